#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Engine/Audio/AudioDecoder.h"

namespace Engine {

// RIFF WAVE: integer PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits, plain or
// in the extensible layout. Reads straight from the byte source, so streaming costs no copy.
class WavDecoder : public AudioDecoder {
public:
    static std::unique_ptr<WavDecoder> Open(std::shared_ptr<const ByteSource> source, std::string* error);

    int64_t Read(float* out, int64_t frames) override;
    bool Seek(int64_t frame) override;

private:
    enum class Sample { U8, S16, S24, S32, F32, F64 };
    WavDecoder() = default;

    std::shared_ptr<const ByteSource> source_;
    Sample sample_ = Sample::S16;
    int blockAlign_ = 0;
    int64_t dataOffset_ = 0;
    int64_t position_ = 0;
    std::vector<unsigned char> raw_;
};

}  // namespace Engine
