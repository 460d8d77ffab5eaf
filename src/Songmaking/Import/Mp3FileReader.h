#pragma once
#include <string>

#include "Songmaking/Import/AudioFileReader.h"

typedef struct mpg123_handle_struct mpg123_handle;

namespace ContentTools {

// MPEG audio from a file with mpg123, gapless (the encoder's delay and padding dropped where the
// file says how much).
class Mp3FileReader : public AudioFileReader {
public:
    ~Mp3FileReader() override;
    bool Open(const std::string& path, std::string& error);
    size_t Read(float* left, float* right, size_t frames, std::string& error) override;
    bool Rewind(std::string& error) override;
    double Position() const override;

private:
    void Close();
    std::string path_;
    mpg123_handle* h_ = nullptr;
    bool ended_ = false;
    size_t framesRead_ = 0;
};

}  // namespace ContentTools
