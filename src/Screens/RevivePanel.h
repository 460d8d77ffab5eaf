#pragma once
#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"

namespace Engine {
class Image;
class Text;
}  // namespace Engine

// The revive offer (REVIVE), opened by the run controller when the ball misses: continue from
// the missed tile for a rewarded video or for 120 coins, under a 5-second countdown. The
// countdown never ends the run; once it has run out the cancel choice shows, and only that ends
// the run. Taps on the offer's touch area hurry the countdown by a second each. Short of coins,
// the coin button opens the coin shop over the offer, which keeps counting down beneath it.
class RevivePanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/RevivePanel";
    static constexpr const char* kPlacement = "video_revive";

    // Set by the template.
    Engine::Ref<Engine::SceneObject> cancelText;  // the cancel choice: shown once time has run out
    Engine::Ref<Engine::SceneObject> fillImage;   // the countdown ring (a filled image)
    Engine::Ref<Engine::Text> timeText;           // remaining seconds, whole
    Engine::Ref<Engine::Text> coinText;           // the balance, "N0"
    Engine::Ref<Engine::Text> revivecoinText;     // the price, "-120"

    bool isTimeEnd = false;
    float reviveTime = 0.0f;  // seconds left

    // First frame: the price label, and the balance redrawn whenever coins change (the coin shop
    // over the offer posts the redraw when it pays).
    void Start() override;
    // The countdown.
    void Update() override;
    // Every opening: a fresh countdown, the cancel choice hidden, the balance.
    void RefreshUI() override;
    void RefreshCoin();

    // The buttons.
    void VideoBtnClic();
    void CoinBtnClick();
    void CancelClick();
    void TouchClick();
    void GameAgain();

    // "F0": seconds rounded to a whole number, halves away from zero.
    static std::string SecondsText(float seconds);

    static void RegisterTemplate();
    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    // `--show REVIVE`: the offer after a death, over a run of the catalogue's first song that the
    // run controller stops and offers to revive, as in play.
    static void RegisterPreview();

private:
    void GameRevive();
    void GameOver();
    void SetFill(float fill);
    // The offer is up and not yet answered: a late video answer to an offer already taken,
    // declined or reopened for a later death revives nothing.
    bool Answerable(int offer) const { return open_ && offer == offer_; }
    void Answered() { open_ = false; }

    int offer_ = 0;
    bool open_ = false;
};
