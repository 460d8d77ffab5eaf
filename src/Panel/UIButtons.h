#pragma once
#include <string>

#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"
#include "Panel/UIStyle.h"

namespace Engine {
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace Engine
class MyButton;

// The game's buttons. Every one is a MyButton on its own element (bind `button->onClick`), with
// a face that darkens while pressed and a springy press (UIPressScale). Captions sit in a child
// named "Text", icons in a child named "Icon".
//
//   auto play = UIButtons::Primary(card, "Play", {}, UIIcons::kPlay);
//   play.button->onClick.AddListener([this] { Play(); });
class UIButtons {
public:
    enum class Kind {
        Primary,    // the one main action of a screen: pink
        Secondary,  // other actions: violet
        Reward,     // "watch a video" and claims: green
        Ghost,      // a quiet action ("No, thanks"): outline only
    };
    struct Parts {
        Engine::RectTransform* root = nullptr;
        MyButton* button = nullptr;
        Engine::Image* face = nullptr;  // tinted while pressed; recolour it to restyle
        Engine::Text* label = nullptr;  // null for icon-only buttons
        Engine::Image* icon = nullptr;  // null when there is none
    };

    // A chunky pill: a darker lip under the coloured face, a soft gloss on its upper half, a
    // bold caption with an optional icon before it. A zero size means the standard
    // UIStyle::kButtonWidth x kButtonHeight.
    static Parts Make(Engine::Transform* parent, Kind kind, const std::string& caption,
                      Engine::Vector2 size = {}, const std::string& iconPath = "",
                      const std::string& name = "");
    static Parts Primary(Engine::Transform* parent, const std::string& caption, Engine::Vector2 size = {},
                         const std::string& iconPath = "");
    static Parts Secondary(Engine::Transform* parent, const std::string& caption, Engine::Vector2 size = {},
                           const std::string& iconPath = "");
    static Parts Ghost(Engine::Transform* parent, const std::string& caption, Engine::Vector2 size = {});
    // The rewarded-video button: green, with the video icon before the caption.
    static Parts Video(Engine::Transform* parent, const std::string& caption, Engine::Vector2 size = {});

    // A round button holding one white glyph (settings, pause, more games).
    static Parts Icon(Engine::Transform* parent, const std::string& iconPath,
                      float size = UIStyle::kIconButtonSize,
                      Engine::Color face = UIStyle::Palette::surfaceRaised, const std::string& name = "");
    // A small pill: a price, a multiplier ("X3"), a chip; an optional icon before the caption.
    // Its width follows the caption.
    static Parts Pill(Engine::Transform* parent, const std::string& caption, const std::string& iconPath = "",
                      Engine::Color face = UIStyle::Palette::secondary, float height = UIStyle::kPillHeight);
    // The close button of dialogs (an X in a translucent circle) and the back button of headers.
    static MyButton* Close(Engine::Transform* parent);
    static MyButton* Back(Engine::Transform* parent);

    // Puts a new caption on a button made here, keeping icon and caption centred together.
    static void SetCaption(MyButton* button, const std::string& caption);
};
