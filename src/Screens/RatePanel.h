#pragma once
#include <array>
#include <memory>
#include <vector>

#include "Engine/Core/Ref.h"
#include "Panel/IExitDialog.h"
#include "Panel/UIBase.h"

namespace Engine {
class RectTransform;
class SceneObject;
class Text;
class Transform;
class Tween;
struct Sprite;
}  // namespace Engine
class AppIcon;

// The rate dialog (RATE). Its rate form, opened by the results screen, asks for stars; its exit
// form, opened by the back key on the main menu, asks whether to quit, with the stars for a
// player who has not rated yet and one of our other games for a player who has. The opener
// chooses the form with SetIsExit right after opening it.
//
// Four stars or fewer thank the player; five open the game's store page. Either way the rating
// is stored and the dialog closes. Declining the rate form ("Not now", shown after 3 s, or the
// rate form's close) stores the time of the prompt, so the next one waits.
class RatePanel : public UIBase, public IExitDialog {
public:
    static constexpr const char* kTemplate = "UIPanel/RatePanel";
    static constexpr float kNotNowDelay = 3.0f;
    static constexpr const char* kThanks = "Thank you!";
    static constexpr float kThanksSeconds = 1.5f;

    std::array<std::shared_ptr<Engine::Sprite>, 2> starsSp;  // 0 empty, 1 filled
    std::array<Engine::Ref<Engine::SceneObject>, 5> starsBtn;
    Engine::Ref<Engine::SceneObject> rateNode;    // the rate form's content
    Engine::Ref<Engine::SceneObject> adExitNode;  // the exit form's, for a player who has not rated
    Engine::Ref<Engine::SceneObject> adNode;      // the exit form's, for a player who has
    Engine::Ref<Engine::SceneObject> closeBtn;
    Engine::Ref<Engine::Text> titleText;
    Engine::Ref<Engine::Text> exitText;
    Engine::Ref<Engine::Text> notText;
    int starNum = 1;
    bool isExit = false;

    void SetIsExit(bool value) override;
    // Star button `num` (1..5).
    void StarTouch(int num);
    void CloseClick();
    void NoNowClick();
    void RateUs();
    void Exit();
    void RefreshUI() override {}

    // Nothing of the star wave is left running behind a closed dialog.
    void OnHide(bool animation) override;

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // `--show RATE`: the rate form, as the results screen opens it.
    static void RegisterPreview();

private:
    void ShowNotNow(bool show);
    void StopMotion();
    void SetStar(int i, bool filled);
    void FitCard();

    std::vector<std::shared_ptr<Engine::Tween>> wave_;
    std::shared_ptr<Engine::Tween> notNowTimer_;
    Engine::Ref<Engine::SceneObject> notNowButton_;  // the button notText labels
    Engine::Ref<Engine::SceneObject> exitActions_;   // "Keep playing" and "Quit"
    Engine::Ref<Engine::SceneObject> banner_;        // adNode's game, hidden with no catalogue
    Engine::Ref<Engine::SceneObject> noBanner_;      // what adNode says instead
    Engine::Ref<AppIcon> bannerIcon_;
    Engine::Ref<Engine::RectTransform> card_;
};
