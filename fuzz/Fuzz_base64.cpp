// Base64: decoding any text never crashes, and what decodes re-encodes to text that decodes to
// the same bytes; any bytes survive an encode/decode round trip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "BrindleTools/Base64.h"

using BrindleTools::Base64;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    if (auto bytes = Base64::Decode(in)) {
        std::string again = Base64::Encode(*bytes);
        auto back = Base64::Decode(again);
        if (!back || *back != *bytes) std::abort();
        if (bytes->size() > in.size()) std::abort();
    }
    std::string text = Base64::Encode(in);
    auto round = Base64::Decode(text);
    if (!round || *round != in || text.size() % 4 != 0) std::abort();
    return 0;
}
