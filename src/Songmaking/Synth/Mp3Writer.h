#pragma once
#include <string>

#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// MP3 encoding with LAME: 44.1 kHz stereo, constant bit rate, with the encoder's info frame so
// that decoders drop its delay and padding and sample 0 of the file is sample 0 of the music.
// An ID3v2 tag carries title and artist. Same samples in, same bytes out.
class Mp3Writer {
public:
    struct Options {
        int kbps = 160;
        int quality = 5;  // LAME's 0 (slowest) .. 9 (fastest)
        std::string title;
        std::string artist;
    };
    // Returns the file's bytes; empty with `error` set when the encoder refuses.
    static std::string Encode(const StereoBuffer& audio, const Options& options, std::string& error);
    // The ID3v2.4 tag alone (UTF-8 frames), empty when there is nothing to say.
    static std::string Id3Tag(const std::string& title, const std::string& artist);
};

// 16-bit PCM WAV, for the short interface sounds.
class WavWriter {
public:
    static std::string Encode(const StereoBuffer& audio);
};

}  // namespace ContentTools
