#pragma once
#include <cstddef>
#include <string>

#include "Songmaking/Synth/Mp3Writer.h"

typedef struct lame_global_struct lame_global_flags;

namespace ContentTools {

// LAME fed a block at a time, so that a long song never has to be held as samples: the file's
// bytes grow as blocks come in. The encoder's info frame is written up front as a placeholder
// and filled in by Finish, so decoders drop the encoder's delay and padding.
class Mp3Encoder {
public:
    Mp3Encoder() = default;
    ~Mp3Encoder();
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    bool Start(int sampleRate, const Mp3Writer::Options& options, std::string& error);
    // Samples must be finite; a block holding one that is not is refused.
    bool Add(const float* left, const float* right, size_t frames, std::string& error);
    // The whole file; the encoder is done after this.
    bool Finish(std::string& out, std::string& error);

private:
    lame_global_flags* gf_ = nullptr;
    std::string bytes_;
    size_t audioStart_ = 0;
    size_t framesIn_ = 0;
};

}  // namespace ContentTools
