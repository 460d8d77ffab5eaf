#pragma once
#include <memory>
#include <string>

#include "Engine/Audio/AudioDecoder.h"

struct mpg123_handle_struct;

namespace Engine {

// MPEG audio (MP3, also MP2) through libmpg123: float output, gapless (encoder delay and padding
// from the LAME tag are removed), and a full frame index for sample-accurate seeking.
class Mp3Decoder : public AudioDecoder {
public:
    static std::unique_ptr<Mp3Decoder> Open(std::shared_ptr<const ByteSource> source, std::string* error);
    ~Mp3Decoder() override;

    int64_t Read(float* out, int64_t frames) override;
    bool Seek(int64_t frame) override;

    // Called through libmpg123's reader hooks.
    int64_t ReadBytes(void* dst, size_t count);
    int64_t SeekBytes(int64_t offset, int whence);

private:
    Mp3Decoder() = default;
    std::shared_ptr<const ByteSource> source_;
    int64_t offset_ = 0;
    mpg123_handle_struct* handle_ = nullptr;
    bool failed_ = false;
};

}  // namespace Engine
