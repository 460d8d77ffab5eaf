/*
 * Builds the visible screen from the stored pictures, one Advance at a time. Each step first
 * undoes the picture on screen as its disposal asks, then draws the next one over what is left.
 * The result carries over in pixels_, so a picture cannot be reached without composing those
 * before it.
 */
#include "Engine/Video/GifCanvas.h"

#include <algorithm>
#include <cstring>

namespace Engine {

GifCanvas::GifCanvas(std::shared_ptr<const GifAnimation> animation) : animation_(std::move(animation)) {
    Reset();
}

void GifCanvas::Reset() {
    pixels_.assign(static_cast<size_t>(width()) * height() * 4, 0);
    saved_.clear();
    current_ = -1;
}

// Coordinates count from the top left. A picture 10 wide at left 95 on a screen 100 wide keeps
// columns 95 to 99.
GifCanvas::Span GifCanvas::Clip(const GifAnimation::Frame& f) const {
    Span s{std::max(0, f.left), std::max(0, f.top), std::min(width(), f.left + f.width),
           std::min(height(), f.top + f.height)};
    if (s.x1 <= s.x0 || s.y1 <= s.y0) return {0, 0, 0, 0};  // wholly off the screen
    return s;
}

void GifCanvas::Dispose(const GifAnimation::Frame& f) {
    const Span s = Clip(f);
    const size_t rowBytes = static_cast<size_t>(s.x1 - s.x0) * 4;
    if (rowBytes == 0) return;
    for (int y = s.y0; y < s.y1; ++y) {
        // Rows are flipped here: on a screen 100 high, y = 0 is stored as row 99.
        uint8_t* row = pixels_.data() + (static_cast<size_t>(height() - 1 - y) * width() + s.x0) * 4;
        if (f.disposal == GifAnimation::Disposal::Background)
            std::memset(row, 0, rowBytes);
        else if (f.disposal == GifAnimation::Disposal::Previous && !saved_.empty())
            std::memcpy(row, saved_.data() + static_cast<size_t>(y - s.y0) * rowBytes, rowBytes);
    }
}

void GifCanvas::Draw(const GifAnimation::Frame& f) {
    const Span s = Clip(f);
    const size_t rowBytes = static_cast<size_t>(s.x1 - s.x0) * 4;
    if (rowBytes == 0) return;
    // The save must come before drawing. Dispose clips the same frame to the same span, so the
    // packed rows line up when copied back.
    if (f.disposal == GifAnimation::Disposal::Previous) {
        saved_.resize(rowBytes * (s.y1 - s.y0));
        for (int y = s.y0; y < s.y1; ++y)
            std::memcpy(saved_.data() + static_cast<size_t>(y - s.y0) * rowBytes,
                        pixels_.data() + (static_cast<size_t>(height() - 1 - y) * width() + s.x0) * 4,
                        rowBytes);
    }
    const uint8_t* pal = f.palette->data();
    for (int y = s.y0; y < s.y1; ++y) {
        const uint8_t* src = f.indices.data() + static_cast<size_t>(y - f.top) * f.width + (s.x0 - f.left);
        uint8_t* dst = pixels_.data() + (static_cast<size_t>(height() - 1 - y) * width() + s.x0) * 4;
        for (int x = s.x0; x < s.x1; ++x, ++src, dst += 4) {
            // A transparentIndex of -1 equals no byte, so such a picture draws every pixel.
            if (*src == f.transparentIndex) continue;
            std::memcpy(dst, pal + *src * 4, 4);
        }
    }
}

int GifCanvas::Advance() {
    const auto& frames = animation_->frames();
    int next = current_ + 1;
    // Wrapping clears the screen instead of disposing of the last picture, so each pass starts
    // alike.
    if (next >= static_cast<int>(frames.size())) {
        Reset();
        next = 0;
    } else if (current_ >= 0) {
        Dispose(frames[current_]);
    }
    Draw(frames[next]);
    current_ = next;
    return current_;
}

}  // namespace Engine
