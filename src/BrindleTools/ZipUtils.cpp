/*
 * Packs text with zlib into a gzip stream wrapped in Base64, and unpacks it the other way round.
 * Packing reports a zlib failure as an empty string, while unpacking returns nullopt and writes a
 * short reason when the caller passed an error pointer. Once a zlib stream has been started, each
 * return path ends it first so that its internal memory is released.
 */
#include "BrindleTools/ZipUtils.h"

#include <zlib.h>

#include <climits>

#include "BrindleTools/Base64.h"

namespace BrindleTools {
namespace {
// windowBits 15 plus 16: a gzip header and trailer instead of a zlib one.
constexpr int kGzipWindow = 15 + 16;

void SetError(std::string* error, const char* text) {
    if (error) *error = text;
}
}  // namespace

std::string ZipUtils::GzipBytes(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out;
    // deflateBound gives the worst-case size, so a single Z_FINISH call can consume the input and
    // finish the stream.
    out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    size_t written = out.size() - z.avail_out;
    deflateEnd(&z);
    // Even empty text packs to a header and trailer, so an empty result means failure.
    if (rc != Z_STREAM_END) return {};
    out.resize(written);
    return out;
}

std::optional<std::string> ZipUtils::GunzipBytes(std::string_view gz, size_t maxBytes, std::string* error) {
    // avail_in is an unsigned int, and a larger size would be cut by the cast below.
    if (gz.size() > UINT_MAX) {
        SetError(error, "packed data too large");
        return std::nullopt;
    }
    z_stream z{};
    if (inflateInit2(&z, kGzipWindow) != Z_OK) {
        SetError(error, "inflate could not start");
        return std::nullopt;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof(chunk);
        rc = inflate(&z, Z_NO_FLUSH);
        size_t got = sizeof(chunk) - z.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            // Z_BUF_ERROR means inflate could make no progress, here because the input ran out
            // before the stream's end.
            SetError(error, rc == Z_BUF_ERROR ? "gzip stream cut short" : "gzip data damaged");
            return std::nullopt;
        }
        // Checked before appending, so `out` never exceeds the limit. With 4 MiB allowed, 256 full
        // chunks of 16384 bytes pass and one more byte fails.
        if (out.size() + got > maxBytes) {
            inflateEnd(&z);
            SetError(error, "unpacked text larger than allowed");
            return std::nullopt;
        }
        out.append(chunk, got);
        if (rc == Z_OK && got == 0 && z.avail_in == 0) {
            inflateEnd(&z);
            SetError(error, "gzip stream cut short");
            return std::nullopt;
        }
    }
    // inflate stops at the end of the first gzip member, so a second one joined to it counts as
    // trailing bytes too.
    bool trailing = z.avail_in != 0;
    inflateEnd(&z);
    if (trailing) {
        SetError(error, "bytes after the end of the gzip stream");
        return std::nullopt;
    }
    return out;
}

std::string ZipUtils::CompressString(std::string_view text) {
    return Base64::Encode(GzipBytes(text));
}

std::optional<std::string> ZipUtils::DecompressString(std::string_view packed, size_t maxBytes,
                                                      std::string* error) {
    auto gz = Base64::Decode(packed);
    if (!gz) {
        SetError(error, "not Base64 text");
        return std::nullopt;
    }
    return GunzipBytes(*gz, maxBytes, error);
}

}  // namespace BrindleTools
