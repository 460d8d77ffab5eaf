#pragma once
#include <string>

#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"
#include "Engine/UI/TextGenerator.h"
#include "Panel/UIStyle.h"

namespace Engine {
class CanvasGroup;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace Engine
class MyButton;
class UIBase;

// Builders of the interface's structure in the game's style: plain nodes, labels, icons, cards,
// dialogs and whole screens with their header bar, list rows. Each makes ordinary interface
// elements (RectTransform, Image, Text, CanvasGroup, MyButton) under a parent and returns them,
// so a screen's template is a few lines of layout and keeps full access to what was made.
//
// Positions are canvas units at the 720 x 1280 reference; anchors are chosen so that the same
// layout holds on a tall phone and on a wide desktop window (see UIStyle).
class UIKit {
public:
    // ---- Plain elements ----
    // An empty element with both anchors at `anchor` (fractions of the parent), `position` from
    // that point to its centre and `size`.
    static Engine::RectTransform* Node(const std::string& name, Engine::Transform* parent,
                                       Engine::Vector2 anchor = {0.5f, 0.5f}, Engine::Vector2 position = {},
                                       Engine::Vector2 size = {100, 100});
    // An element covering its parent, `inset` units in from every edge.
    static Engine::RectTransform* Stretch(const std::string& name, Engine::Transform* parent,
                                          float inset = 0);
    // A strip across the top of the parent: `height` high, `fromTop` below the top edge, `side`
    // units in from the left and right edges.
    static Engine::RectTransform* TopStrip(const std::string& name, Engine::Transform* parent, float height,
                                           float fromTop = 0, float side = 0);
    // The same along the bottom edge.
    static Engine::RectTransform* BottomStrip(const std::string& name, Engine::Transform* parent,
                                              float height, float fromBottom = 0, float side = 0);

    // A text of one of the style's kinds on a new element of `size` (0 x 0: as wide as the text,
    // one line high). Labels never catch touches and never wrap unless the caller says so.
    static Engine::Text* Label(Engine::Transform* parent, const std::string& name, const std::string& text,
                               TextStyle style, Engine::Color colour = UIStyle::Palette::textPrimary,
                               Engine::TextAnchor align = Engine::TextAnchor::MiddleCenter,
                               Engine::Vector2 size = {});
    // Gives an existing text the style's size, face and colour.
    static void Style(Engine::Text* text, TextStyle style,
                      Engine::Color colour = UIStyle::Palette::textPrimary);
    // A picture loaded by resource path (the icons of UIIcons), `size` units square, tinted.
    static Engine::Image* Icon(Engine::Transform* parent, const std::string& name,
                               const std::string& spritePath, float size,
                               Engine::Color tint = Engine::Color::white());
    // A rounded rectangle of `colour` on `rt` (nine-sliced, any size).
    static Engine::Image* Rounded(Engine::RectTransform* rt, Engine::Color colour, int radius);
    // A soft shadow as the first child of `rt` (drawn under everything else of it).
    static Engine::Image* Shadow(Engine::RectTransform* rt, const UIStyle::ShadowStyle& style, int radius);
    // A hairline across the parent, `y` from its centre (a separator between list sections).
    static Engine::Image* Divider(Engine::Transform* parent, float width, float y = 0);

    // ---- Cards, dialogs, screens ----
    struct CardParts {
        Engine::RectTransform* root = nullptr;  // the card: position and scale it
        Engine::Image* face = nullptr;          // its fill: recolour it
    };
    // A card: shadow, rounded face, faint top edge. Content goes on `root`.
    static CardParts Card(Engine::Transform* parent, const std::string& name, Engine::Vector2 size,
                          Engine::Vector2 position = {}, Engine::Color colour = UIStyle::Palette::card,
                          int radius = UIStyle::Radius::large);

    struct DialogParts {
        Engine::RectTransform* root = nullptr;  // full screen: add the panel component here
        Engine::CanvasGroup* group = nullptr;
        Engine::Image* dimmer = nullptr;
        Engine::RectTransform* card = nullptr;  // the panel's bgform: it pops in and out
        Engine::Text* title = nullptr;          // null when the dialog has no title
        MyButton* close = nullptr;              // null when asked for none
        Engine::RectTransform* body = nullptr;  // the card below the title, inside its padding
        // Sets the panel's bgform and canvasGroup, so it opens and closes with the style's motion.
        void Wire(UIBase* panel) const;
    };
    // A dialog: a full-screen root with a dimmer that keeps touches off what lies below, and a
    // centred card (width capped at UIStyle::kCardMaxWidth) with a title and a close button in
    // its top-right corner. Returns the parts; the caller adds its panel component to `root`.
    static DialogParts Dialog(Engine::Transform* parent, const std::string& name, Engine::Vector2 cardSize,
                              const std::string& title, bool closeButton = true);
    // The dialog's card alone (title, close button, body) at `position`, for a card that sits in
    // a screen rather than over it; root, group and dimmer stay null.
    static DialogParts TitledCard(Engine::Transform* parent, const std::string& name,
                                  Engine::Vector2 cardSize, const std::string& title, bool closeButton = true,
                                  Engine::Vector2 position = {});

    struct ScreenParts {
        Engine::RectTransform* root = nullptr;  // full screen: add the panel component here
        Engine::CanvasGroup* group = nullptr;
        Engine::Image* backdrop = nullptr;        // the night-sky gradient (null when asked for none)
        Engine::RectTransform* safe = nullptr;    // the screen's safe area
        Engine::RectTransform* column = nullptr;  // 720 wide, centred, the safe area's full height
        void Wire(UIBase* panel) const;
    };
    // A full screen: backdrop, safe area and the centred content column that every screen lays
    // its content in. Wide windows show more backdrop on both sides; tall ones a taller column.
    static ScreenParts Screen(Engine::Transform* parent, const std::string& name, bool backdrop = true);

    struct HeaderParts {
        Engine::RectTransform* root = nullptr;   // the bar's content row, in the column
        Engine::RectTransform* strip = nullptr;  // its backdrop, the full width of the screen
        MyButton* back = nullptr;                // null when asked for none
        Engine::Text* title = nullptr;
        Engine::RectTransform* right = nullptr;  // a slot at the right end (a coin counter)
    };
    // The bar along the top of a screen: back button, centred title, a slot on the right.
    static HeaderParts HeaderBar(const ScreenParts& screen, const std::string& title, bool back = true);

    struct ListRowParts {
        Engine::RectTransform* root = nullptr;
        Engine::Image* background = nullptr;
        Engine::Image* thumb = nullptr;  // the cover: set its sprite
        Engine::Text* title = nullptr;
        Engine::Text* subtitle = nullptr;
        Engine::RectTransform* trailing = nullptr;  // a slot at the right end (buttons)
        Engine::RectTransform* info = nullptr;      // a slot under the subtitle (badges, stars)
    };
    // A list row: a raised rounded background, a square thumbnail with rounded corners on the
    // left, title and subtitle beside it, a slot on the right. Anchored to the top of its parent
    // at `y` (negative, downwards), full width less `side`.
    static ListRowParts ListRow(Engine::Transform* parent, const std::string& name, float y,
                                float height = UIStyle::kRowHeight, float side = 0);
};
