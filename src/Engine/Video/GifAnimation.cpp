/*
 * Turns GIF bytes into a GifAnimation by walking the file's records with giflib. Bytes from
 * memory, or from a size-checked file, reach Decode, which feeds them to giflib through a read
 * cursor on its own stack and stores one Frame for each picture record. Extension records only
 * change state for later: a graphics control waits for the next picture, and a loop block sets the
 * repeat count. Pictures are not composed here; each keeps its own rectangle, indexes, palette and
 * timing. A giflib read error discards the whole animation unless the input simply ran out between
 * records after a stored picture.
 */
#include "Engine/Video/GifAnimation.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Engine {

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// The input callback giflib calls for more bytes. Copying no more than what remains keeps pos at
// or below size, so the subtraction cannot wrap. A request for 255 bytes with 10 left returns 10,
// and giflib takes the short count as a read failure.
int ReadBytes(GifFileType* gif, GifByteType* buf, int n) {
    auto* r = static_cast<Reader*>(gif->UserData);
    if (n <= 0) return 0;
    const size_t k = std::min(static_cast<size_t>(n), r->size - r->pos);
    std::memcpy(buf, r->data + r->pos, k);
    r->pos += k;
    return static_cast<int>(k);
}

// Lets a unique_ptr close the giflib handle on every return path of Decode. The close error is
// dropped because the pictures have been copied out by then.
struct GifCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "error " + std::to_string(code);
}

// Entry i starts at byte i * 4. The table has 256 entries whatever the file gives, so a one-byte
// index needs no range check when drawn. A 4-colour map fills bytes 0 to 15 and leaves the others
// opaque black.
std::shared_ptr<const std::vector<uint8_t>> MakePalette(const ColorMapObject* map) {
    auto p = std::make_shared<std::vector<uint8_t>>(256 * 4, 0);
    for (int i = 0; i < 256; ++i) (*p)[i * 4 + 3] = 255;
    const int n = std::min(map->ColorCount, 256);
    for (int i = 0; i < n; ++i) {
        (*p)[i * 4 + 0] = map->Colors[i].Red;
        (*p)[i * 4 + 1] = map->Colors[i].Green;
        (*p)[i * 4 + 2] = map->Colors[i].Blue;
    }
    return p;
}

}  // namespace

std::shared_ptr<GifAnimation> GifAnimation::FromFile(const std::string& path, std::string* error) {
    std::error_code ec;
    // With an error_code the call reports a missing file through ec instead of throwing.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (error) *error = "cannot open " + path;
        return nullptr;
    }
    if (size > static_cast<uintmax_t>(kMaxFileBytes)) {
        if (error) *error = "file of " + std::to_string(size) + " bytes is larger than a GIF we play";
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return nullptr;
    }
    std::ostringstream s;
    s << in.rdbuf();
    // The temporary string lives until Decode returns, and the frames own their data, so nothing
    // points into it afterwards.
    return Decode(s.str(), error);
}

std::shared_ptr<GifAnimation> GifAnimation::Decode(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<GifAnimation> {
        if (error) *error = why;
        return nullptr;
    };
    // Declared before gif so that it is destroyed after it: giflib holds a pointer to this cursor
    // for as long as the handle is open.
    Reader reader{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, &ReadBytes, &err));
    if (!gif) return fail("not a GIF (" + GifError(err) + ")");
    std::shared_ptr<GifAnimation> a(new GifAnimation());
    a->width_ = gif->SWidth;
    a->height_ = gif->SHeight;
    if (a->width_ <= 0 || a->height_ <= 0 || a->width_ > kMaxSide || a->height_ > kMaxSide)
        return fail("logical screen " + std::to_string(a->width_) + "x" + std::to_string(a->height_) +
                    " is out of range");
    // Shared by the pictures that have no table of their own. It stays null when the file has no
    // table either, which is refused once such a picture turns up.
    std::shared_ptr<const std::vector<uint8_t>> globalPalette;
    if (gif->SColorMap) globalPalette = MakePalette(gif->SColorMap);

    // The control block read most recently and still waiting for its picture. If two come before
    // one picture, the later one overwrites the earlier.
    GraphicsControlBlock gcb{};
    bool haveGcb = false;
    int64_t pixels = 0;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // Only the closing byte missing after whole pictures: keep them.
            if (reader.pos >= reader.size && !a->frames_.empty()) break;
            return fail("damaged after picture " + std::to_string(a->frames_.size()) + " (" +
                        GifError(gif->Error) + ")");
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
                return fail("damaged extension block (" + GifError(gif->Error) + ")");
            bool netscape = false;
            // ext[0] is the length of the data block and the data starts at ext[1], so the length
            // is tested before the contents are read.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) haveGcb = true;
            } else if (code == APPLICATION_EXT_FUNC_CODE && ext && ext[0] == 11 &&
                       (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 ||
                        std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0)) {
                netscape = true;
            }
            // The remaining data blocks are read to the end even when the extension means nothing
            // here, because the next record can only be found after them. giflib sets ext to null
            // at the end of the chain.
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
                    return fail("damaged extension block (" + GifError(gif->Error) + ")");
                if (netscape && ext && ext[0] >= 3 && ext[1] == 1) {
                    // The count is stored low byte first: bytes 44 and 1 give 44 | (1 << 8) = 300.
                    // Clearing the flag makes the first matching block of this extension the one
                    // that counts.
                    a->loopCount_ = ext[2] | (ext[3] << 8);
                    netscape = false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return fail("unknown block in the file");
        if (static_cast<int>(a->frames_.size()) >= kMaxFrames)
            return fail("more than " + std::to_string(kMaxFrames) + " pictures");
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return fail("damaged picture header (" + GifError(gif->Error) + ")");
        const GifImageDesc& desc = gif->Image;
        Frame f;
        f.left = desc.Left;
        f.top = desc.Top;
        f.width = desc.Width;
        f.height = desc.Height;
        if (f.width <= 0 || f.height <= 0 || f.width > kMaxSide || f.height > kMaxSide)
            return fail("picture " + std::to_string(a->frames_.size()) + " of " + std::to_string(f.width) +
                        "x" + std::to_string(f.height) + " is out of range");
        // The total is checked before the indexes are allocated. A 4096 x 4096 picture is
        // 16,777,216 pixels, so four of them exactly reach kMaxPixels and one more pixel is
        // refused.
        pixels += static_cast<int64_t>(f.width) * f.height;
        if (pixels > kMaxPixels) return fail("more than " + std::to_string(kMaxPixels) + " pixels in all");
        if (desc.ColorMap)
            f.palette = MakePalette(desc.ColorMap);
        else
            f.palette = globalPalette;
        if (!f.palette) return fail("picture " + std::to_string(a->frames_.size()) + " has no colour table");
        f.indices.resize(static_cast<size_t>(f.width) * f.height);
        // Decodes the next row of the compressed stream into row y. The stream can only be read
        // forwards, so the caller must ask for rows in the order the file stores them.
        auto line = [&](int y) {
            return DGifGetLine(gif.get(), f.indices.data() + static_cast<size_t>(y) * f.width, f.width);
        };
        bool ok = true;
        if (desc.Interlace) {
            // Interlaced rows come in four passes. For a height of 10 they are 0, 8, then 4, then
            // 2, 6, then 1, 3, 5, 7, 9, and each goes straight to its final place.
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4 && ok; ++pass)
                for (int y = kStart[pass]; y < f.height && ok; y += kStep[pass]) ok = line(y) == GIF_OK;
        } else {
            for (int y = 0; y < f.height && ok; ++y) ok = line(y) == GIF_OK;
        }
        if (!ok)
            return fail("picture " + std::to_string(a->frames_.size()) + " does not decode (" +
                        GifError(gif->Error) + ")");
        if (haveGcb) {
            f.transparentIndex = gcb.TransparentColor;
            // The stored field can hold values above 3, which have no Disposal name, so those
            // become Unspecified before the cast can produce an unnamed value.
            f.disposal = gcb.DisposalMode >= 0 && gcb.DisposalMode <= 3
                             ? static_cast<Disposal>(gcb.DisposalMode)
                             : Disposal::Unspecified;
            f.delayCentiseconds = gcb.DelayTime;
        }
        // A control block covers one picture only. Without this the next picture would inherit its
        // delay, transparency and disposal.
        haveGcb = false;
        // A stored 1 becomes 10, or 0.1 s, while a stored 2 stays 0.02 s. A picture without a
        // control block has 0 and so also shows for 0.1 s.
        const int cs =
            f.delayCentiseconds < kMinDelayCentiseconds ? kDefaultDelayCentiseconds : f.delayCentiseconds;
        f.delay = cs / 100.0;
        a->duration_ += f.delay;
        a->frames_.push_back(std::move(f));
    }
    if (a->frames_.empty()) return fail("no pictures in the file");
    return a;
}

}  // namespace Engine
