#pragma once
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Panel/UIBase.h"

namespace Engine {
class Text;
}

// The daily reward (DAILY), opened by the main menu once per calendar day: a closed chest worth
// 100 coins, or 300 for a rewarded video. Either choice records the day, pays, opens the chest,
// flies the coins into the balance, shows the toast and closes the panel by itself. The plain
// choice appears a second after the panel, so the video offer is seen first.
//
// The day is recorded and the coins stored before anything moves, and a choice on a day already
// paid does nothing: a double tap, a late video answer or a second showing pays once.
class DailyPanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/DailyPanel";
    static constexpr const char* kPlacement = "video_get_coin_daily";
    static constexpr int kVideoCoin = 300;
    static constexpr float kCancelDelaySeconds = 1.0f;
    // After a choice: the coins fly, the toast shows, the panel closes.
    static constexpr float kFlyDelaySeconds = 0.5f;
    static constexpr float kTipDelaySeconds = 1.0f;
    static constexpr float kCloseDelaySeconds = 2.0f;
    // The coins start this far above the chest.
    static constexpr float kFlyRise = 40.0f;

    // Set by the template.
    Engine::Ref<Engine::SceneObject> box;         // the chest figure: "idle" (looped), "open"
    Engine::Ref<Engine::SceneObject> cancelText;  // the plain choice
    Engine::Ref<Engine::Text> coinText;           // the chest's worth, "+100"
    Engine::Ref<Engine::Text> playerCoin;         // the balance, plain digits
    Engine::Ref<Engine::Transform> coinObj;       // the balance's coin: where the coins fly

    bool isOpen = false;

    // Every opening.
    void RefreshUI() override;
    // The plain choice's worth.
    int GetCoin() const { return 100; }

    void CancelClick();
    void VideoBtnClic();
    void CloseClick();
    void Openbox(int coin);
    void ObjVisible();

    static void RegisterTemplate();
    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    // `--show DAILY`: the reward as the main menu opens it.
    static void RegisterPreview();

private:
    Engine::Routine OpenSequence(int coin);
};
