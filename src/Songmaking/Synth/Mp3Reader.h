#pragma once
#include <string>
#include <string_view>

#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// Decodes a whole MPEG audio file (any rate, mono or stereo) to float samples with mpg123,
// dropping the encoder's delay and padding where the file says how much.
class Mp3Reader {
public:
    // False with `error` set for data that is not MPEG audio or is damaged before any sound.
    static bool Decode(std::string_view bytes, StereoBuffer& out, std::string& error);
};

}  // namespace ContentTools
