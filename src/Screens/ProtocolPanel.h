#pragma once
#include <memory>

#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"

namespace Engine {
class SceneObject;
class Transform;
class Tween;
}  // namespace Engine

// The privacy-terms dialog of the title scene. Until the player accepts, nothing else goes on;
// declining quits the game, and the decline button only appears after 2.5 s, so the choice is
// never made by a stray tap. Accepting is stored and posted (MainSceneEvent::Protocol), and the
// title screen proceeds. A player who has accepted before never sees it.
//
// The terms of service and the privacy policy open in the system's browser, from the policy
// host of the configuration.
class ProtocolPanel : public UIBase {
public:
    static constexpr const char* kTemplate = "UIPanel/ProtocolPanel";
    static constexpr float kDeclineDelay = 2.5f;

    Engine::Ref<Engine::SceneObject> closeBtn;  // the decline button

    void Awake() override;
    void AcceptTouch();
    void CloseClick();
    void TermsTouch();
    void PolicyTouch();

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // `--show PROTOCOL`: the dialog of a first launch over the title's sky. A player who has
    // accepted before sees it too; the stored acceptance is left as it is.
    static void RegisterPreview();

private:
    void HoldDecline();
    std::shared_ptr<Engine::Tween> declineTimer_;
};
