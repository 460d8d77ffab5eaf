#pragma once
#include <functional>

#include "Engine/Math/Vector3.h"

namespace Engine {
class Transform;
}

// The coin fly-in played wherever coins are granted (the daily chest, the coin shop, the results
// screen, the main menu's video): ten coins pop up around a start point, hop, and stream one
// after another along a curve into the balance's coin, each arrival sounding "getgold" and
// pulsing that coin.
//
//   // Grant first, then show it: a quit during the flight loses nothing.
//   PlayerLocalData::SetCoin(PlayerLocalData::Coin() + 80);
//   CollectCoinsEff::CollectCoin(panel, {0, 0, 0}, CollectCoinsEff::LocalPositionIn(panel, coinIcon),
//                                coinIcon);
//
// The effect only shows coins; it never touches the balance. It runs on real time, so it also
// plays over a paused game.
class CollectCoinsEff {
public:
    static constexpr const char* kCoinTemplate = "CoinEff/coin";
    static constexpr int kCoinCount = 10;
    // Each coin starts this far at most from the start point: [-100, 99] across, [-40, 39] up.
    static constexpr int kSpreadX = 100;
    static constexpr int kSpreadY = 40;
    // Coin i waits i x kStagger before it pops up and again before it flies.
    static constexpr float kStagger = 0.02f;
    static constexpr float kPopSeconds = 0.2f;
    static constexpr float kHopSeconds = 0.2f;
    static constexpr float kHopHeight = 10.0f;
    static constexpr float kFlySeconds = 0.4f;
    // The arrival pulse of the target: from this scale back to 1.
    static constexpr float kPulseScale = 0.8f;
    static constexpr float kPulseSeconds = 0.2f;

    // When coin i (0 to 9) arrives, in seconds after the call: 0.8 + 0.04 i.
    static constexpr float ArrivalSeconds(int i) {
        return 2 * i * kStagger + kPopSeconds + kHopSeconds + kFlySeconds;
    }
    // When the last coin arrives: 1.16 s.
    static constexpr float DurationSeconds() { return ArrivalSeconds(kCoinCount - 1); }

    // Plays the effect under `parent`; `starPos` and `endPos` are in its local space. `scaleObj`,
    // when given, pulses as each coin arrives; `actionEnd`, when given, runs once the last coin
    // has arrived. Coins whose parent goes away on the way vanish with it, and then `actionEnd`
    // does not run. Nothing happens without a parent.
    static void CollectCoin(Engine::Transform* parent, Engine::Vector3 starPos, Engine::Vector3 endPos,
                            Engine::Transform* scaleObj = nullptr, std::function<void()> actionEnd = nullptr);

    // Where `target` is in `parent`'s local space (the end point of a flight into an icon that
    // lives elsewhere in the panel). The layout is brought up to date first.
    static Engine::Vector3 LocalPositionIn(Engine::Transform* parent, Engine::Transform* target);
};
