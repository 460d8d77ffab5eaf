#pragma once
#include <fstream>
#include <string>

#include "Songmaking/Import/AudioFileReader.h"

namespace ContentTools {

// RIFF WAVE audio from a file: PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits, any
// number of channels (the first two are used), the plain and the extensible header alike.
class WavFileReader : public AudioFileReader {
public:
    bool Open(const std::string& path, std::string& error);
    size_t Read(float* left, float* right, size_t frames, std::string& error) override;
    bool Rewind(std::string& error) override;
    double Position() const override {
        return dataFrames_ ? static_cast<double>(framesRead_) / static_cast<double>(dataFrames_) : 1.0;
    }

private:
    std::string path_;
    std::ifstream in_;
    bool isFloat_ = false;
    int bits_ = 16;
    size_t frameBytes_ = 0;
    std::streamoff dataStart_ = 0;
    uint64_t dataFrames_ = 0;
    uint64_t framesRead_ = 0;
};

}  // namespace ContentTools
