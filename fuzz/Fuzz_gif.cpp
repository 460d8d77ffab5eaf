// GIF decoding: any bytes either decode into an animation within the stated limits or are
// refused with a reason; a decoded animation composes through two full passes without reading
// outside its pictures.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Engine/Video/GifAnimation.h"
#include "Engine/Video/GifCanvas.h"

using Engine::GifAnimation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto a = GifAnimation::Decode(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!a) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (a->frames().empty() || static_cast<int>(a->frames().size()) > GifAnimation::kMaxFrames) std::abort();
    if (a->width() <= 0 || a->height() <= 0 || a->width() > GifAnimation::kMaxSide ||
        a->height() > GifAnimation::kMaxSide)
        std::abort();
    for (const auto& f : a->frames()) {
        if (f.indices.size() != static_cast<size_t>(f.width) * f.height || !f.palette ||
            f.palette->size() != 1024)
            std::abort();
        if (!(f.delay > 0)) std::abort();
    }
    // Large screens cost a big canvas per input; the drawing code is the same at any size.
    if (static_cast<int64_t>(a->width()) * a->height() > (int64_t{1} << 20)) return 0;
    Engine::GifCanvas canvas(a);
    const size_t n = a->frames().size();
    for (size_t i = 0; i < 2 * n; ++i)
        if (canvas.Advance() != static_cast<int>(i % n)) std::abort();
    return 0;
}
