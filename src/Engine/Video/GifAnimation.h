#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A decoded GIF: each picture as the file stores it (palette indexes over its own rectangle of
// the logical screen) with what it takes to draw it. GifCanvas composes the pictures in order.
//
// Files are checked before anything large is allocated: a logical screen or picture over
// kMaxSide on a side, more than kMaxFrames pictures, or more than kMaxPixels picture pixels in
// all are refused. A damaged file (cut short inside a picture, bad compressed data, no picture)
// gives no animation and a reason; a file that only lacks its closing byte plays.
class GifAnimation {
public:
    static constexpr int kMaxSide = 4096;
    static constexpr int kMaxFrames = 1000;
    static constexpr int64_t kMaxPixels = int64_t{64} << 20;  // one byte each while stored
    // Files larger than this are not read at all.
    static constexpr int64_t kMaxFileBytes = int64_t{32} << 20;
    // Delays of 0 or 1 hundredths play as 10, as browsers do: such files expect it.
    static constexpr int kMinDelayCentiseconds = 2;
    static constexpr int kDefaultDelayCentiseconds = 10;

    enum class Disposal : uint8_t {
        Unspecified = 0,  // treated as Keep
        Keep = 1,         // the picture stays for the next to draw over
        Background = 2,   // its rectangle is cleared (to transparent) before the next
        Previous = 3,     // the screen goes back to what it was before this picture
    };

    struct Frame {
        int left = 0, top = 0, width = 0, height = 0;
        std::vector<uint8_t> indices;  // width × height, top row first
        // 256 RGBA entries: the picture's own table or the file's; indexes past its end are black.
        std::shared_ptr<const std::vector<uint8_t>> palette;
        int transparentIndex = -1;
        Disposal disposal = Disposal::Unspecified;
        int delayCentiseconds = 0;  // as stored
        double delay = 0.0;         // seconds it shows for
    };

    // Null, with the reason in `error`, when the bytes are not a GIF we play.
    static std::shared_ptr<GifAnimation> Decode(std::string_view bytes, std::string* error);
    static std::shared_ptr<GifAnimation> FromFile(const std::string& path, std::string* error);

    int width() const { return width_; }
    int height() const { return height_; }
    // -1: the file asks for no repeats (plays once); 0: forever; n: n more times after the first.
    int loopCount() const { return loopCount_; }
    const std::vector<Frame>& frames() const { return frames_; }
    // One pass through every picture, in seconds.
    double duration() const { return duration_; }

private:
    GifAnimation() = default;
    int width_ = 0, height_ = 0;
    int loopCount_ = -1;
    std::vector<Frame> frames_;
    double duration_ = 0.0;
};

}  // namespace Engine
