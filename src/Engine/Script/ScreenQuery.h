#pragma once
#include <string>
#include <vector>

#include "Engine/Math/Vector2.h"
#include "Engine/Platform/Platform.h"

namespace Engine {

class Button;
class SceneObject;
class Text;

// What a player can see and press on the screen right now, read from the interface as it would be
// drawn (UISystem::CollectShown): shown means active, enabled, not wholly transparent, not
// masked away and at least partly on the screen.
class ScreenQuery {
public:
    struct ShownText {
        Text* text = nullptr;
        Rect screen;
    };
    struct PressableButton {
        Button* button = nullptr;
        Rect screen;       // where it shows (its own graphic, else everything of it that shows)
        Vector2 tapPoint;  // the middle of what shows of it
    };

    // The first active object of that name in the loaded scenes (the persistent one included).
    static SceneObject* FindActiveObject(const std::string& name);
    // Shown text elements with text, bottom first.
    static std::vector<ShownText> ShownTexts();
    // Whether a shown text element's text contains `text`.
    static bool IsTextShown(const std::string& text);
    // Shown buttons that take a press now (interactable, with every canvas group above allowing
    // it), bottom first.
    static std::vector<PressableButton> PressableButtons();
    // A button's label: the text of the first text element inside it with any, else its
    // object's name.
    static std::string LabelOf(const Button& button);
    // The topmost pressable button whose label or object name is `label` and whose middle a
    // press would reach (nothing drawn over it catches the press). False, with the reason in
    // `why`, when there is none.
    static bool FindButton(const std::string& label, PressableButton& out, std::string& why);
    // The object the event system would give a press at a screen point to first (the topmost
    // element there that catches rays), or null.
    static SceneObject* TopTarget(Vector2 screen);

    // Lists for messages: up to `max` quoted items, "none" when empty.
    static std::string ListForMessage(const std::vector<std::string>& items, size_t max = 12);
};

}  // namespace Engine
