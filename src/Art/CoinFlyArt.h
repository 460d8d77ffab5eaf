#pragma once
#include "Art/ArtFittings.h"
#include "Art/GameArt.h"

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

// The coin that flies into a balance when coins are granted (the daily chest, the coin shop, the
// results screen, the main menu's video): the gold coin icon on an interface element, registered
// as "CoinEff/coin". It catches no touches, so a stream of coins never blocks a button.
class CoinFlyArt {
public:
    static constexpr const char* kCoinTemplate = "CoinEff/coin";
    // Canvas units, square.
    static constexpr float kCoinSize = 64.0f;

    // The templates of this file, for GameArt::Register.
    static void AddTemplates(GameArt::TemplateList& list, const ArtFittings& fittings);
    static Engine::SceneObject* BuildCoin(Engine::Transform* parent);
};
