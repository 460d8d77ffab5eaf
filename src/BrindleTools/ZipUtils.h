#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace BrindleTools {

// Packed text: text as UTF-8, compressed as one gzip stream, written as standard Base64 with
// padding. Used for the save file and the account server's snapshots.
class ZipUtils {
public:
    // Unpacking never produces more than this unless asked: a small packed text can otherwise
    // inflate to gigabytes.
    static constexpr size_t kDefaultMaxUnpackedBytes = 4u << 20;

    static std::string CompressString(std::string_view text);
    // The text back, or nothing when the input is not Base64, not a whole gzip stream (bad
    // header, damaged data, failed checksum, bytes after the end), or would unpack to more than
    // maxBytes. Inflating stops as soon as the limit is passed, so the work is bounded by it.
    static std::optional<std::string> DecompressString(std::string_view packed,
                                                       size_t maxBytes = kDefaultMaxUnpackedBytes,
                                                       std::string* error = nullptr);

    // The gzip layer alone.
    static std::string GzipBytes(std::string_view bytes);
    static std::optional<std::string> GunzipBytes(std::string_view gz, size_t maxBytes,
                                                  std::string* error = nullptr);
};

}  // namespace BrindleTools
