/*
 * Builds a GIF file in memory from a description of its pictures. Encode checks the whole
 * description first, then writes through giflib in the order the format needs: the screen, an
 * optional loop block, then for each picture its graphics control, header and rows. EncodeRgba
 * works in front of it: it maps RGBA pictures to one shared colour table, exactly when the colours
 * fit and by quantizing when they do not, and hands the result to Encode.
 */
#include "Engine/Video/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace Engine {

namespace {

// The output callback giflib calls with finished bytes. Returning n reports them all as written;
// giflib would take a smaller count as a write error.
int Collect(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    return n;
}

// The table is allocated by giflib, so giflib has to free it.
struct MapDeleter {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using MapPtr = std::unique_ptr<ColorMapObject, MapDeleter>;

// A colour table from RGB triples, padded to the power of two the format needs.
MapPtr MakeMap(const std::vector<uint8_t>& rgb) {
    // No triples gives a null map, which giflib takes to mean that there is no colour table at
    // this level.
    if (rgb.empty()) return nullptr;
    const int colours = static_cast<int>(rgb.size() / 3);
    // 5 colours give a table of 8 and 200 give 256, with black in the spare entries. One colour
    // still gives 2, the smallest table.
    int size = 2;
    while (size < colours) size *= 2;
    std::vector<GifColorType> c(static_cast<size_t>(size), GifColorType{0, 0, 0});
    for (int i = 0; i < colours; ++i) c[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
    return MapPtr(GifMakeMapObject(size, c.data()));
}

std::string GifError(int code) {
    const char* t = GifErrorString(code);
    return t ? t : "error " + std::to_string(code);
}

}  // namespace

std::string GifWriter::Encode(const Animation& a, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    // The format stores the screen's width and height in 16 bits each.
    if (a.width <= 0 || a.height <= 0 || a.width > 65535 || a.height > 65535) return fail("bad screen size");
    if (a.frames.empty()) return fail("no pictures");
    if (a.palette.size() % 3 || a.palette.size() > 256 * 3) return fail("bad colour table");
    // All pictures are checked before giflib is opened, so these failures have nothing to close.
    // The row copies further down rely on indices holding exactly width x height bytes.
    for (const auto& f : a.frames) {
        if (f.width <= 0 || f.height <= 0 || f.indices.size() != static_cast<size_t>(f.width) * f.height)
            return fail("a picture's indexes do not fill its rectangle");
        if (f.palette.empty() && a.palette.empty()) return fail("a picture has no colour table");
        if (f.palette.size() % 3 || f.palette.size() > 256 * 3) return fail("bad colour table");
    }
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, &Collect, &err);
    if (!gif) return fail(GifError(err));
    // Once the handle is open, every return goes through here so that it is released. Closing also
    // writes the file's last byte, so out is read only afterwards. A close error is reported only
    // if nothing failed before it.
    auto close = [&](bool ok, const std::string& why) {
        int e = 0;
        if (EGifCloseFile(gif, &e) == GIF_ERROR && ok) return fail(GifError(e));
        return ok ? out : fail(why);
    };
    // Has to come before the screen descriptor, because the version is written at the head of the
    // file with it.
    EGifSetGifVersion(gif, true);
    MapPtr global = MakeMap(a.palette);
    if (EGifPutScreenDesc(gif, a.width, a.height, 8, a.backgroundIndex, global.get()) == GIF_ERROR)
        return close(false, GifError(gif->Error));
    if (a.loopCount >= 0) {
        const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // A count of 300 is written as 1, 44, 1: the block's id, then the low byte and the high
        // byte.
        const GifByteType loop[] = {1, static_cast<GifByteType>(a.loopCount & 0xff),
                                    static_cast<GifByteType>((a.loopCount >> 8) & 0xff)};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof app, app) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return close(false, GifError(gif->Error));
    }
    for (const auto& f : a.frames) {
        // The control block has to be written just ahead of its picture's header, since it applies
        // to the picture that follows.
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = f.disposal;
        gcb.UserInputFlag = false;
        gcb.DelayTime = f.delayCentiseconds;
        gcb.TransparentColor = f.transparentIndex;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        // giflib makes its own copy of the table, so this one can be freed when the loop moves on.
        MapPtr local = MakeMap(f.palette);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_ERROR ||
            EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local.get()) == GIF_ERROR)
            return close(false, GifError(gif->Error));
        // Lists the rows in the order they go into the file. Interlaced with a height of 6 that is
        // 0, 4, 2, 1, 3, 5; the indexes themselves stay top row first.
        std::vector<int> rows;
        if (f.interlaced) {
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < f.height; y += kStep[pass]) rows.push_back(y);
        } else {
            for (int y = 0; y < f.height; ++y) rows.push_back(y);
        }
        // A scratch row, because EGifPutLine takes a pointer it may write through and the caller's
        // indexes are const.
        std::vector<GifPixelType> line(static_cast<size_t>(f.width));
        for (int y : rows) {
            std::memcpy(line.data(), f.indices.data() + static_cast<size_t>(y) * f.width, line.size());
            if (EGifPutLine(gif, line.data(), f.width) == GIF_ERROR)
                return close(false, GifError(gif->Error));
        }
    }
    return close(true, "");
}

std::string GifWriter::EncodeRgba(int width, int height, const std::vector<std::vector<uint8_t>>& frames,
                                  int delayCentiseconds, int loopCount, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    // A negative size gives a meaningless value here, but the next line refuses it before pixels
    // is used.
    const size_t pixels = static_cast<size_t>(width) * height;
    if (width <= 0 || height <= 0 || frames.empty()) return fail("no pictures");
    for (const auto& f : frames)
        if (f.size() != pixels * 4) return fail("a picture is not width x height RGBA");

    // Index 255 is kept for transparency; the opaque colours share the other 255.
    constexpr int kTransparent = 255;
    // Gives each opaque colour an index in the order it is first seen, from 0 to 254. The key
    // packs red, green and blue, so 255, 128, 0 is 0xFF8000.
    std::map<uint32_t, uint8_t> exact;
    bool fits = true;
    for (const auto& f : frames) {
        for (size_t i = 0; i < pixels && fits; ++i) {
            if (f[i * 4 + 3] < 128) continue;
            const uint32_t key = f[i * 4] << 16 | f[i * 4 + 1] << 8 | f[i * 4 + 2];
            if (exact.count(key)) continue;
            // The 256th distinct colour is the one that does not fit. The scan of pixels then
            // stops, and the partly filled map is not used.
            if (exact.size() >= kTransparent)
                fits = false;
            else
                exact.emplace(key, static_cast<uint8_t>(exact.size()));
        }
    }
    Animation a;
    a.width = width;
    a.height = height;
    a.loopCount = loopCount;
    // The table has all 256 entries from the start, so index 255 exists in it; both branches below
    // fill only entries under 255.
    a.palette.assign(256 * 3, 0);
    std::vector<std::vector<uint8_t>> indexed(frames.size(), std::vector<uint8_t>(pixels));
    if (fits) {
        for (const auto& [key, idx] : exact) {
            a.palette[idx * 3] = static_cast<uint8_t>(key >> 16);
            a.palette[idx * 3 + 1] = static_cast<uint8_t>(key >> 8);
            a.palette[idx * 3 + 2] = static_cast<uint8_t>(key);
        }
        for (size_t k = 0; k < frames.size(); ++k)
            for (size_t i = 0; i < pixels; ++i) {
                // The scan above added every opaque colour, so the lookup in exact finds its entry
                // and does not insert a new one.
                const auto& f = frames[k];
                indexed[k][i] = f[i * 4 + 3] < 128 ? kTransparent
                                                   : exact[f[i * 4] << 16 | f[i * 4 + 1] << 8 | f[i * 4 + 2]];
            }
    } else {
        // One table for the whole animation: the pictures are reduced together, stacked as one.
        const size_t total = pixels * frames.size();
        // Pixel i of picture k sits at k * pixels + i. Three pictures of 100 x 50 are therefore
        // quantized as one of 100 x 150, which keeps a colour on the same index throughout the
        // animation.
        std::vector<GifByteType> r(total), g(total), b(total), out(total);
        for (size_t k = 0; k < frames.size(); ++k)
            for (size_t i = 0; i < pixels; ++i) {
                r[k * pixels + i] = frames[k][i * 4];
                g[k * pixels + i] = frames[k][i * 4 + 1];
                b[k * pixels + i] = frames[k][i * 4 + 2];
            }
        // Passed in as the most colours allowed and handed back as the number produced, which
        // bounds the copy into the palette.
        int size = kTransparent;
        std::vector<GifColorType> map(256);
        if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height * frames.size()),
                              &size, r.data(), g.data(), b.data(), out.data(), map.data()) == GIF_ERROR)
            return fail("the colours could not be reduced");
        for (int i = 0; i < std::min(size, kTransparent); ++i) {
            a.palette[i * 3] = map[i].Red;
            a.palette[i * 3 + 1] = map[i].Green;
            a.palette[i * 3 + 2] = map[i].Blue;
        }
        // Alpha decides before colour does. Opaque pixels are held to at most 254, because one
        // that landed on 255 would disappear.
        for (size_t k = 0; k < frames.size(); ++k)
            for (size_t i = 0; i < pixels; ++i)
                indexed[k][i] = frames[k][i * 4 + 3] < 128
                                    ? kTransparent
                                    : std::min<uint8_t>(out[k * pixels + i], kTransparent - 1);
    }
    for (auto& ix : indexed) {
        Frame f;
        f.width = width;
        f.height = height;
        f.indices = std::move(ix);
        f.transparentIndex = kTransparent;
        f.disposal = 2;  // each picture replaces the last, transparent parts included
        f.delayCentiseconds = delayCentiseconds;
        a.frames.push_back(std::move(f));
    }
    // Encode applies its own checks to the finished description and reports through the same error
    // string.
    return Encode(a, error);
}

}  // namespace Engine
