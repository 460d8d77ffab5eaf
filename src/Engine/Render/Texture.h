#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Math/Color.h"

namespace Engine {

// RGBA8 pixels in CPU memory plus a renderer-owned GPU copy. Headless code only ever sees the
// pixels; the renderer uploads when `version` changes.
class Texture {
public:
    Texture(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<uint8_t>& pixels() { return pixels_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // Call after changing pixels so the renderer uploads them again.
    void Apply() { ++version_; }
    uint64_t version() const { return version_; }
    bool isPlaceholder() const { return placeholder_; }

    std::string name;
    bool linearFilter = true;
    bool repeat = false;

    // PNG or JPEG bytes. Bytes that do not decode give the 8x8 placeholder, never null.
    static std::shared_ptr<Texture> FromEncoded(const std::string& bytes);
    static std::shared_ptr<Texture> Placeholder();
    static std::shared_ptr<Texture> Solid(Color c, int size = 4);
    static std::shared_ptr<Texture> White();

    // Renderer bookkeeping (GL name and the version it holds).
    uint32_t gpuHandle = 0;
    uint64_t gpuVersion = 0;

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
    bool placeholder_ = false;
};

}  // namespace Engine
