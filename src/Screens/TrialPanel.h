#pragma once
#include <memory>

#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"

namespace Engine {
class Text;
class Tweener;
}  // namespace Engine

// The trial theme offer (TRIAL), opened once in a profile's life by the results screen: a
// rewarded video dresses the player's next run in scene theme 5 (TrialTheme). The way to decline
// only appears after 3.5 s, so the offer is seen before it can be waved away.
class TrialPanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/TrialPanel";
    static constexpr const char* kPlacement = "video_trial_theme";
    static constexpr float kDeclineDelaySeconds = 3.5f;

    // Set by the template.
    Engine::Ref<Engine::Text> noText;                // the decline choice's caption
    Engine::Ref<Engine::SceneObject> declineButton;  // the decline choice itself

    // Every opening: the decline choice hidden, and shown once its fade-in has run 3.5 s.
    void RefreshUI() override;
    void VideoBtnClic();
    void CancelClick();

    static void RegisterTemplate();
    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    // `--show TRIAL`: the offer as the results screen opens it.
    static void RegisterPreview();

private:
    std::shared_ptr<Engine::Tweener> reveal_;
};
