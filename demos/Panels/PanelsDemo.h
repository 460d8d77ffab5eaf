#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Routine.h"
#include "Panel/UIManager.h"

// `rhythmora --demo panels`: the panel manager at work on a backdrop of its own. It opens a
// menu panel, stacks a dialog on it and shows a toast; afterwards the buttons and the back key
// (Escape) drive it by hand.
//
// The demo's two panels are templates of its own. It lends them two stacked panel types the
// game never opens, so the manager treats them exactly as it treats the game's panels.
class PanelsDemo : public Engine::Component {
public:
    static constexpr const char* kMenuName = "DemoMenuPanel";
    static constexpr const char* kDialogName = "DemoDialogPanel";
    static constexpr UIManager::UIType kMenuType = UIManager::UIType::GRADE;
    static constexpr UIManager::UIType kDialogType = UIManager::UIType::RANK;

    // Registers the demo templates and builds the demo's objects in the active scene.
    static void Launch();
    static void RegisterTemplates();

    void Start() override;

private:
    Engine::Routine Script();
};
