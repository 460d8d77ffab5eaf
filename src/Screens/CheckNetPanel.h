#pragma once
#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"

// The network-unavailable notice (CHECKNET). The ad controller's network watch opens it after
// repeated failed checks and closes it after the first check that passes; the player can only
// acknowledge it, and then sees that the game is waiting for the network.
class CheckNetPanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/CheckNetPanel";

    Engine::Ref<Engine::SceneObject> btnOk;
    Engine::Ref<Engine::SceneObject> loadingIcon;  // shown while waiting after the acknowledgement

    // Every opening: the button, no spinner.
    void RefreshUI() override;
    void ClickOk();

    // Registers the template at kTemplatePath (again replaces it).
    static void RegisterTemplate();
    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    // `--show CHECKNET`: the notice as the network watch opens it.
    static void RegisterPreview();
};
