#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "Songmaking/Import/AudioFormat.h"

namespace ContentTools {

// A song file read a block at a time, as two channels of float samples at the file's own rate
// (mono is given to both; of more channels, the first two). Nothing holds the whole song.
class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;

    // Opens the file as what its bytes say it is (an MP3 or a WAV, whatever its name). Null with
    // `error` saying what the file is when it cannot be read as audio.
    static std::unique_ptr<AudioFileReader> Open(const std::string& path, std::string& error);

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    AudioFormat::Kind kind() const { return kind_; }

    // Up to `frames` frames; 0 at the end. A file damaged part way ends there; damage before any
    // sound is an error.
    virtual size_t Read(float* left, float* right, size_t frames, std::string& error) = 0;
    // Back to the first frame, for another pass over the song.
    virtual bool Rewind(std::string& error) = 0;
    // How far through the file reading has come, 0..1 (for progress reports).
    virtual double Position() const = 0;

protected:
    int sampleRate_ = 0;
    int channels_ = 0;
    AudioFormat::Kind kind_ = AudioFormat::Kind::Unknown;
};

}  // namespace ContentTools
