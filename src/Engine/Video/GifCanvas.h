#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Video/GifAnimation.h"

namespace Engine {

// Composes a GIF's pictures in order onto its logical screen, as RGBA8 bottom row first (the
// layout of Texture). Only the screen and, for pictures that ask to be undone, the rectangle
// they cover are held, so memory follows the screen size and not the picture count.
class GifCanvas {
public:
    explicit GifCanvas(std::shared_ptr<const GifAnimation> animation);

    // Back to before the first picture: all transparent.
    void Reset();
    // Draws the next picture (the first after Reset or after the last), first disposing of the
    // one before it as that one asked. Returns the index drawn.
    int Advance();
    // Index of the picture on the canvas (-1 after Reset).
    int current() const { return current_; }

    int width() const { return animation_->width(); }
    int height() const { return animation_->height(); }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    void Dispose(const GifAnimation::Frame& f);
    void Draw(const GifAnimation::Frame& f);
    // The part of a picture's rectangle inside the screen (all zero when none is).
    struct Span {
        int x0, y0, x1, y1;
    };
    Span Clip(const GifAnimation::Frame& f) const;

    std::shared_ptr<const GifAnimation> animation_;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> saved_;  // what a Previous-disposal picture covered, row by row
    int current_ = -1;
};

}  // namespace Engine
