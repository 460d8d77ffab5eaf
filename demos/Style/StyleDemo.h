#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Routine.h"
#include "Panel/UIManager.h"

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

// `rhythmora --demo style` and `demo_style_sheet`: the interface style's sheet, every part of it
// on one screen as the game's screens use them (header bar, tabs, palette and type, a dialog
// card, a list row, the buttons, the controls, the icon set). docs/screens/ui-style.png is this
// screen at 720 x 1280; ui-style-wide.png the same in a wide window.
//
// The sheet is a screen of its own opened through the panel manager, and its "Rate" button
// opens a dialog built with UIKit::Dialog on top of it. They borrow two panel types the game
// never opens.
class StyleDemo : public Engine::Component {
public:
    static constexpr const char* kSheetName = "StyleSheetPanel";
    static constexpr const char* kDialogName = "StyleDialogPanel";
    static constexpr UIManager::UIType kSheetType = UIManager::UIType::MATCH;
    static constexpr UIManager::UIType kDialogType = UIManager::UIType::CHALLENGE;

    // Registers the templates and builds the demo's camera and canvas in the active scene; the
    // sheet opens on the first frame. With `openDialog` the dialog opens over it soon after,
    // with a toast (a picture of the dimmer, the dialog and the toast).
    static void Launch(bool openDialog = false);
    static void RegisterTemplates();
    // The sheet's and the dialog's templates.
    static Engine::SceneObject* BuildSheet(Engine::Transform* parent);
    static Engine::SceneObject* BuildDialog(Engine::Transform* parent);

    bool openDialog = false;
    void Start() override;

private:
    Engine::Routine OpenDialog();
};
