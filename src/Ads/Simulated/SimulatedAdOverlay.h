#pragma once
#include <functional>
#include <optional>
#include <string>

#include "Ads/AdScript.h"
#include "Ads/IFullScreenAd.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace Engine {
class Image;
class RectTransform;
class Text;
}  // namespace Engine
class UIProgressBar;

// What a simulated network shows while one of its ads plays: a full-screen "sponsored" card over
// everything, with a countdown ring, a progress bar and a close button. A rewarded video earns its
// reward when its time is up, and only then can it be closed; a full-screen ad can be closed once
// its time is up. It runs on real time: a paused game does not hold an ad.
//
// The overlay is the network's own (its canvas is above the game's panels); the game only hears
// the network's events.
class SimulatedAdOverlay : public Engine::Component {
public:
    static constexpr int kSortingOrder = 200;
    // A scripted early close comes this far in, before any reward.
    static constexpr float kEarlyCloseSeconds = 2.0f;
    // A scripted complete show closes itself this long after its time is up.
    static constexpr float kAutoCloseSeconds = 0.5f;

    struct Options {
        IFullScreenAd::Format format = IFullScreenAd::Format::Rewarded;
        double seconds = 15;
        std::string networkName;
        // How the show ends by itself (headless runs, scripts); none: the player closes it.
        std::optional<AdScript::Outcome> answer;
    };

    // Builds and opens the overlay. onRewardEarned is called once, when a rewarded video's time
    // is up; onClosed once, when the overlay closes. Both on the main thread.
    static SimulatedAdOverlay* Open(const Options& options, std::function<void()> onRewardEarned,
                                    std::function<void()> onClosed);
    // The overlay showing now, or null.
    static SimulatedAdOverlay* Current();

    // The close button.
    void Close();
    bool canClose() const { return canClose_; }
    bool rewardEarned() const { return rewarded_; }
    double elapsed() const { return elapsed_; }
    double remaining() const;
    const Options& options() const { return options_; }
    // The countdown as shown ("Reward in 12s").
    std::string countdownText() const;

    void Update() override;
    void OnDestroy() override;

private:
    void Build();
    void Redraw();
    void ShowCloseButton();

    Options options_;
    std::function<void()> onRewardEarned_;
    std::function<void()> onClosed_;
    double elapsed_ = 0;
    double sinceClosable_ = 0;
    bool canClose_ = false;
    bool rewarded_ = false;
    bool closed_ = false;
    Engine::Ref<Engine::Text> countdown_;
    Engine::Ref<Engine::Text> ringNumber_;
    Engine::Ref<Engine::Text> headline_;
    Engine::Ref<Engine::Text> hint_;
    Engine::Ref<Engine::Image> ring_;
    Engine::Ref<Engine::Image> check_;
    Engine::Ref<UIProgressBar> progress_;
    Engine::Ref<Engine::RectTransform> closeButton_;
    static inline Engine::Ref<SimulatedAdOverlay> current_;
};
