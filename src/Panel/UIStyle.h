#pragma once
#include <memory>

#include "Art/UIIcons.h"
#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"
#include "Panel/UIBase.h"

namespace Engine {
class CanvasScaler;
class Font;
class SceneObject;
}  // namespace Engine

// The kinds of text the interface writes, each with one size and face.
enum class TextStyle {
    Title,    // a screen's name, the big moments ("New best!")
    Heading,  // a dialog's title, a section
    Body,     // sentences, list row names
    Caption,  // secondary lines, hints, labels under icons
    Number,   // figures shown for their own sake: coins, stars, score
    Button,   // button captions
    Badge,    // the words on corner badges and red dots
};

// The interface style: every colour, size, space, radius, shadow and motion the screens use, in
// one place, so the whole game looks like one game. Builders (UIKit, UIButtons, UIBadges) read it;
// screens use the builders and name these constants when they need a colour or a gap of their own.
//
// Layout is designed at 720 x 1280 portrait. The canvas scales to show the whole of that area on
// any screen (ExpandScaler): a tall phone gains height, a wide desktop window gains width on both
// sides. Screens therefore keep their content in a 720-unit column centred on the canvas
// (UIKit::Screen) and let only backdrops and bars stretch across the full width.
class UIStyle {
public:
    // ---- Palette ----
    struct Palette {
        // The night sky behind every screen: a vertical gradient.
        static constexpr Engine::Color backgroundTop = Engine::Color::FromBytes(44, 24, 96);
        static constexpr Engine::Color backgroundBottom = Engine::Color::FromBytes(12, 14, 42);
        static constexpr Engine::Color background = Engine::Color::FromBytes(24, 18, 60);
        // Surfaces on it: bars and lists, raised rows and chips, dialog cards.
        static constexpr Engine::Color surface = Engine::Color::FromBytes(34, 26, 78);
        static constexpr Engine::Color surfaceRaised = Engine::Color::FromBytes(52, 42, 110);
        static constexpr Engine::Color card = Engine::Color::FromBytes(42, 33, 92);
        static constexpr Engine::Color cardEdge = Engine::Color{1, 1, 1, 0.10f};
        // A dark translucent well (slider tracks, the coin counter's pill) that reads on any
        // surface.
        static constexpr Engine::Color well = Engine::Color{0.02f, 0.0f, 0.08f, 0.40f};
        // The main action and the highlight colour.
        static constexpr Engine::Color primary = Engine::Color::FromBytes(255, 60, 140);
        static constexpr Engine::Color primaryDeep = Engine::Color::FromBytes(176, 22, 96);
        static constexpr Engine::Color accent = Engine::Color::FromBytes(40, 212, 255);
        static constexpr Engine::Color accentDeep = Engine::Color::FromBytes(12, 128, 196);
        // Secondary actions.
        static constexpr Engine::Color secondary = Engine::Color::FromBytes(104, 86, 214);
        static constexpr Engine::Color secondaryDeep = Engine::Color::FromBytes(62, 46, 150);
        // Text on the dark surfaces.
        static constexpr Engine::Color textPrimary = Engine::Color::FromBytes(255, 255, 255);
        static constexpr Engine::Color textSecondary = Engine::Color::FromBytes(190, 180, 232);
        static constexpr Engine::Color textDisabled = Engine::Color::FromBytes(120, 120, 120);
        // Text on light fills (badges in gold or cyan).
        static constexpr Engine::Color textOnLight = Engine::Color::FromBytes(36, 20, 70);
        // States. Success is also the colour of reward (video) buttons.
        static constexpr Engine::Color success = Engine::Color::FromBytes(46, 204, 120);
        static constexpr Engine::Color successDeep = Engine::Color::FromBytes(20, 130, 80);
        static constexpr Engine::Color warn = Engine::Color::FromBytes(255, 164, 29);
        static constexpr Engine::Color danger = Engine::Color::FromBytes(255, 64, 82);
        // Money and prizes: the coin's own gold.
        static constexpr Engine::Color coinGold = UIIcons::kGold;
        static constexpr Engine::Color coinGoldLight = UIIcons::kGoldLight;
        static constexpr Engine::Color coinGoldDeep = UIIcons::kGoldDeep;
        // The three track colours, as the tiles and the ball show them.
        static constexpr Engine::Color trackBlue = Engine::Color{0.16f, 0.56f, 1.00f};
        static constexpr Engine::Color trackRed = Engine::Color{1.00f, 0.27f, 0.36f};
        static constexpr Engine::Color trackYellow = Engine::Color{1.00f, 0.80f, 0.16f};
        // Over whatever lies below a dialog.
        static constexpr Engine::Color dimmer = Engine::Color{0.02f, 0.01f, 0.08f, 0.70f};
        static constexpr Engine::Color shadow = Engine::Color{0.01f, 0.0f, 0.05f, 1.0f};
        // The red dot that says "something new here".
        static constexpr Engine::Color redDot = Engine::Color::FromBytes(255, 52, 72);
        // The "AD" mark on a promoted app: a dark tag that reads on any picture.
        static constexpr Engine::Color adMark = Engine::Color{0.05f, 0.02f, 0.12f, 0.72f};
    };

    // ---- Type ----
    static constexpr int kTitleSize = 60;
    static constexpr int kHeadingSize = 42;
    static constexpr int kBodySize = 30;
    static constexpr int kCaptionSize = 24;
    static constexpr int kNumberSize = 40;
    static constexpr int kButtonSize = 34;
    static constexpr int kBadgeSize = 20;
    static int FontSize(TextStyle style);
    static bool IsBold(TextStyle style);
    // DejaVu Sans for body text, DejaVu Sans Bold for titles, buttons, figures and badges (the
    // regular face when the bold one is missing).
    static std::shared_ptr<Engine::Font> FontFor(TextStyle style);
    static std::shared_ptr<Engine::Font> RegularFont();
    static std::shared_ptr<Engine::Font> BoldFont();
    static constexpr const char* kBoldFontPath = "Fonts/DejaVuSans-Bold";

    // ---- Spacing scale (canvas units) ----
    struct Space {
        static constexpr float xxs = 4;
        static constexpr float xs = 8;
        static constexpr float s = 12;
        static constexpr float m = 16;
        static constexpr float l = 24;
        static constexpr float xl = 32;
        static constexpr float xxl = 48;
        static constexpr float xxxl = 64;
    };

    // ---- Corner radii ----
    struct Radius {
        static constexpr int small = 12;   // badges, chips, thumbnails
        static constexpr int medium = 20;  // list rows, inputs
        static constexpr int large = 36;   // cards and dialogs
    };
    // The radius that makes an element of this height a pill (buttons, bars, counters).
    static int PillRadius(float height) { return static_cast<int>(height * 0.5f + 0.5f); }

    // ---- Shadows ----
    // A soft shadow under an element: moved by `offset`, grown by `spread`, blurred over `blur`.
    struct ShadowStyle {
        Engine::Vector2 offset;
        float spread = 0;
        float blur = 0;
        float alpha = 0;
    };
    static constexpr ShadowStyle kCardShadow{{0, -16}, 6, 30, 0.55f};
    static constexpr ShadowStyle kButtonShadow{{0, -8}, 2, 14, 0.35f};
    static constexpr ShadowStyle kFloatShadow{{0, -6}, 2, 18, 0.40f};
    // How far a button's darker lip shows below its face.
    static constexpr float kButtonLip = 7;

    // ---- Sizes ----
    static constexpr float kReferenceWidth = 720;
    static constexpr float kReferenceHeight = 1280;
    static constexpr float kColumnWidth = 720;   // the content column of every screen
    static constexpr float kCardMaxWidth = 640;  // widest dialog card
    static constexpr float kScreenPadding = 32;  // between the column's edges and its content
    static constexpr float kHeaderHeight = 112;
    static constexpr float kTabBarHeight = 84;
    static constexpr float kRowHeight = 140;
    static constexpr float kButtonHeight = 96;
    static constexpr float kButtonSmallHeight = 72;
    static constexpr float kButtonWidth = 440;
    static constexpr float kIconButtonSize = 88;
    static constexpr float kIconSize = 48;  // a glyph on a button
    static constexpr float kCloseButtonSize = 68;
    static constexpr float kPillHeight = 60;
    static constexpr float kBadgeHeight = 34;
    static constexpr Engine::Vector2 kAdMarkSize{44, 26};
    static constexpr float kRedDotSize = 30;
    static constexpr float kProgressHeight = 26;
    static constexpr float kSliderHeight = 64;  // its touch area; the track is thinner
    static constexpr float kSliderTrack = 14;
    static constexpr float kSliderKnob = 44;
    static constexpr Engine::Vector2 kToggleSize{104, 56};

    // ---- Motion ----
    // Panels open and close with UIBase's pop and fade; the same numbers, for screens that time
    // something against them.
    static constexpr float kPanelOpenSeconds = UIBase::kPopInScaleSeconds;
    static constexpr float kPanelCloseSeconds = UIBase::kPopOutSeconds;
    // A pressed button shrinks and springs back.
    static constexpr float kPressScale = 0.94f;
    static constexpr float kPressSeconds = 0.08f;
    static constexpr float kReleaseSeconds = 0.18f;
    // List rows slide in from the right one after another.
    static constexpr float kEntranceOffset = 720;
    static constexpr float kEntranceSeconds = 0.4f;
    static constexpr float kEntranceStagger = 0.1f;
    // A tab's underline grows in under the chosen tab.
    static constexpr float kTabUnderlineSeconds = 0.6f;
    // A figure that has just changed pops.
    static constexpr float kPopScale = 1.1f;
    static constexpr float kPopSeconds = 0.1f;

    // ---- Canvas ----
    // Sets a canvas scaler to the reference size, keeping the whole reference area visible.
    static void ExpandScaler(Engine::CanvasScaler& scaler);
    // A root interface canvas on `object` (canvas and scaler added where missing).
    static void MakeCanvas(Engine::SceneObject* object, int sortingOrder = 0);
};
