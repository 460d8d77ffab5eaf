#pragma once
#include <memory>

namespace Engine {
class Font;
}

// The skin lists' label fonts. Their texts are written the way the skin lists have always written
// them: a video skin's count is the videos watched, the character "6" and the videos needed
// ("265" for 2 of 5), and the in-run video button reads "06" and the number ("065" for 5). These
// fonts draw those texts as a player reads them: the count font draws "6" as "/" (2/5), the
// button font draws a leading "06" as a play mark and a times sign (5 videos). The texts stay as
// they are; only their drawing is ours.
//
// So that the count reads one way only, no video skin needs 6 videos or more (a "6" of the
// numbers themselves would be drawn as a stroke too): SkinCatalogue keeps to that.
class SkinLabelFonts {
public:
    static constexpr char32_t kVideoMark = U'\u25B6';  // a play triangle, in the interface face
    // unlockFonts[0]: the video count, "6" drawn as "/".
    static std::shared_ptr<Engine::Font> VideoCount();
    // unlockFonts[1]: the price, drawn as written.
    static std::shared_ptr<Engine::Font> Price();
    // The in-run video button's label: "06" drawn as the play mark and a times sign.
    static std::shared_ptr<Engine::Font> VideoButton();
};
