/*
 * Holds RGBA8 images in CPU memory and makes them from encoded bytes, a checker pattern or a flat
 * colour. The factories fill pixels without calling Apply(): a new texture starts at version 1
 * while its GPU copy is marked 0, so the two already differ.
 */
#include "Engine/Render/Texture.h"

#include <algorithm>

#include "Engine/Core/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace Engine {

// Sizes below 1 become 1, so GetPixel() has a pixel to clamp to. The fill of 255 makes a new
// texture opaque white.
Texture::Texture(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<size_t>(width_) * height_ * 4, 255) {}

Color Texture::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    // Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5, then 128.
    auto b = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    p[0] = b(c.r);
    p[1] = b(c.g);
    p[2] = b(c.b);
    p[3] = b(c.a);
}

std::shared_ptr<Texture> Texture::FromEncoded(const std::string& bytes) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = nullptr;
    // The size limit keeps the cast to int in range. Four channels are requested whatever the
    // image holds, which the row copy below relies on.
    if (!bytes.empty() && bytes.size() < (1u << 30))
        data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!data) {
        Log::Warning("Texture", "image did not decode (", bytes.size(), " bytes); using placeholder");
        return Placeholder();
    }
    auto t = std::make_shared<Texture>(w, h);
    // Stored bottom row first, as GL and the interface's coordinates expect.
    for (int y = 0; y < h; ++y)
        std::copy_n(data + static_cast<size_t>(h - 1 - y) * w * 4, static_cast<size_t>(w) * 4,
                    t->pixels_.data() + static_cast<size_t>(y) * w * 4);
    stbi_image_free(data);
    return t;
}

std::shared_ptr<Texture> Texture::Placeholder() {
    // The same 8x8 a failed image download produces on a device.
    auto t = std::make_shared<Texture>(8, 8);
    // Squares are 2x2 pixels: (0, 0) is dark, (2, 0) magenta, (2, 2) dark again.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            t->SetPixel(x, y, ((x / 2 + y / 2) % 2) ? Color(1, 0, 1, 1) : Color(0.1f, 0.1f, 0.1f, 1));
    t->placeholder_ = true;
    t->name = "placeholder";
    return t;
}

std::shared_ptr<Texture> Texture::Solid(Color c, int size) {
    auto t = std::make_shared<Texture>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->SetPixel(x, y, c);
    return t;
}

std::shared_ptr<Texture> Texture::White() {
    // A weak pointer shares the texture while someone holds it without keeping it alive; the next
    // call after its release makes another.
    static std::weak_ptr<Texture> cached;
    if (auto t = cached.lock()) return t;
    auto t = Solid(Color::white());
    t->name = "white";
    cached = t;
    return t;
}

}  // namespace Engine
