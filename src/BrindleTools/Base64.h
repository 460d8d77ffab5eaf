#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace BrindleTools {

// Standard-alphabet Base64 with "=" padding, written without line breaks.
class Base64 {
public:
    static std::string Encode(std::string_view bytes);
    // Spaces, tabs and line breaks anywhere in the text are ignored. Anything else that is not
    // canonical Base64 (foreign characters, a length that is not a multiple of 4 once white space
    // is gone, "=" other than at the very end) fails with no value.
    static std::optional<std::string> Decode(std::string_view text);
};

}  // namespace BrindleTools
