#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Font;
}

namespace ContentTools {

// A colour with straight alpha, channels 0..1.
struct Paint {
    float r = 0, g = 0, b = 0, a = 1;
    Paint WithAlpha(float alpha) const { return {r, g, b, a * alpha}; }
    static Paint Hsv(float hueDegrees, float s, float v, float a = 1);
    static Paint Mix(const Paint& x, const Paint& y, float t);
};

// RGBA8 pixels, top row first, with anti-aliased shapes and text: the promotion pictures and
// the promotional video are drawn on it. Shapes are measured in pixels from the top left.
class PromoCanvas {
public:
    PromoCanvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    void Clear(Paint p);
    // Top colour to bottom colour.
    void VerticalGradient(Paint top, Paint bottom);
    void Circle(float cx, float cy, float radius, Paint p);
    void Ring(float cx, float cy, float radius, float thickness, Paint p);
    // A rectangle of w × h centred on (cx, cy) with rounded corners, turned `degrees` clockwise.
    void RoundedRect(float cx, float cy, float w, float h, float cornerRadius, Paint p, float degrees = 0);
    // The same with a colour running from `top` to `bottom` of the rectangle (not turned).
    void RoundedRectGradient(float cx, float cy, float w, float h, float cornerRadius, Paint top,
                             Paint bottom);
    // A convex polygon, points in order.
    void Polygon(const std::vector<float>& xy, Paint p);
    // A star with `points` tips.
    void Star(float cx, float cy, float outer, float inner, int points, float degrees, Paint p);

    // Text with its baseline's left end at (x, y); returns the advance in pixels.
    float Text(Engine::Font& font, const std::string& utf8, float x, float y, int pixelSize, Paint p);
    // Centred on x.
    void TextCentred(Engine::Font& font, const std::string& utf8, float cx, float y, int pixelSize, Paint p);
    static float MeasureText(Engine::Font& font, const std::string& utf8, int pixelSize);

    // PNG bytes of the canvas.
    std::string Png() const;

private:
    // Blends `p` at pixel (x, y) with `coverage` 0..1.
    void Blend(int x, int y, Paint p, float coverage);
    template <class Coverage>
    void Fill(float x0, float y0, float x1, float y1, Paint p, Coverage coverage);
    template <class Coverage, class Colour>
    void FillShaded(float x0, float y0, float x1, float y1, Coverage coverage, Colour colour);

    int width_, height_;
    std::vector<uint8_t> pixels_;
};

}  // namespace ContentTools
