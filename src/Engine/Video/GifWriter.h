#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// Writes GIF89a files with giflib: every field a player reads (rectangles, colour tables,
// transparency, disposal, delays, interlacing, the repeat count), so the content build can make
// promotion pictures and tests can make GIFs of known content.
class GifWriter {
public:
    struct Frame {
        int left = 0, top = 0, width = 0, height = 0;
        std::vector<uint8_t> indices;  // width × height, top row first
        std::vector<uint8_t> palette;  // RGB triples of its own colour table; empty: the file's
        int transparentIndex = -1;
        int disposal = 0;  // 0 unspecified, 1 keep, 2 clear to background, 3 restore previous
        int delayCentiseconds = 10;
        bool interlaced = false;
    };
    struct Animation {
        int width = 0, height = 0;
        std::vector<uint8_t> palette;  // the file's colour table, RGB triples (may be empty)
        int backgroundIndex = 0;
        int loopCount = 0;  // -1: no repeat block (plays once); 0: forever; n: n more times
        std::vector<Frame> frames;
    };

    // The file's bytes; empty, with the reason in `error`, when the description is inconsistent.
    static std::string Encode(const Animation& animation, std::string* error);

    // Full-screen RGBA pictures (top row first, width × height each), all with one delay, reduced
    // to one shared table of at most 255 colours; pixels with alpha under 128 become transparent.
    static std::string EncodeRgba(int width, int height, const std::vector<std::vector<uint8_t>>& frames,
                                  int delayCentiseconds, int loopCount, std::string* error);
};

}  // namespace Engine
