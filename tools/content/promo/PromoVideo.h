#pragma once
#include <string>

#include "Songmaking/Synth/StereoBuffer.h"
#include "promo/PromoApps.h"
#include "promo/PromoCanvas.h"

namespace Engine {
class Font;
}

namespace ContentTools {

// The in-house promotional video: an animated card for one of the maker's apps (its tile and
// title, planets and a hopping ball on the beat, taglines, a call to action) over an excerpt of
// a song made by our synthesiser, written as WebM (VP8 and Vorbis).
class PromoVideo {
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 640;
    static constexpr int kFps = 30;
    static constexpr double kSeconds = 24.0;
    static constexpr int kVideoKbps = 520;
    static constexpr int kAudioKbps = 96;
    // Where the scenes change.
    static constexpr double kPlayStarts = 3.5;
    static constexpr double kEndCardStarts = 16.5;

    struct Fonts {
        Engine::Font& bold;
        Engine::Font& regular;
    };

    // The font files' bytes: each drawing thread makes its own fonts of them.
    struct FontFiles {
        std::string regular;
        std::string bold;
    };
    // Pictures are drawn on up to this many threads while the encoder takes them in order.
    static constexpr int kDrawThreads = 4;

    // Renders and encodes the whole clip into `path`.
    static bool Write(const std::string& path, const PromoApp& app, const FontFiles& fonts,
                      std::string* error);

    // The sound: kSeconds of a song from its build-up on, faded out at the end; `bpm` is its tempo.
    static StereoBuffer Soundtrack(double& bpm);
    // One picture of the clip at time `t`.
    static void DrawFrame(PromoCanvas& c, const PromoApp& app, Fonts fonts, double t, double bpm);
};

}  // namespace ContentTools
