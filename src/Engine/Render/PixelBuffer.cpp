/*
 * Reads single pixels from an image and saves it as a PNG. Saving flips the rows, encodes into
 * memory, writes a temporary file and renames it to the target.
 */
#include "Engine/Render/PixelBuffer.h"

#include "Engine/Core/Log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>

namespace Engine {

Color PixelBuffer::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

namespace {
// The encoder hands over its output through this callback; ctx is the vector that collects it.
void AppendBytes(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    auto* b = static_cast<uint8_t*>(data);
    out->insert(out->end(), b, b + size);
}
}  // namespace

bool PixelBuffer::WritePng(const std::string& path) const {
    // The size check matters because the row copies below read the array without checking again.
    if (empty() || rgba.size() < static_cast<size_t>(width) * height * 4) {
        Log::Error("Render", "no pixels to write to ", path);
        return false;
    }
    std::vector<uint8_t> encoded;
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(stride * height);
    // With height 3, output row 0 comes from stored row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba.data() + static_cast<size_t>(height - 1 - y) * stride, stride,
                    flipped.data() + y * stride);
    if (!stbi_write_png_to_func(AppendBytes, &encoded, width, height, 4, flipped.data(),
                                static_cast<int>(stride))) {
        Log::Error("Render", "PNG encoding failed for ", path);
        return false;
    }
    // Written beside the target first so a failed write never leaves half a file under its name.
    std::string temp = path + ".temp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        Log::Error("Render", "cannot open ", path, " for writing");
        return false;
    }
    bool ok = std::fwrite(encoded.data(), 1, encoded.size(), f) == encoded.size();
    // fclose stands first so the file is closed even after a short write. Its result counts
    // because buffered data may fail to reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        Log::Error("Render", "writing ", path, " failed");
        return false;
    }
    return true;
}

}  // namespace Engine
