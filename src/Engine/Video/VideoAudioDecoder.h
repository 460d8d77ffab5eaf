#pragma once
#include <memory>
#include <string>

#include "Engine/Audio/AudioDecoder.h"

namespace Engine {

// The sound track of a video file as PCM for the mixer: a decoder of its own over the file,
// read by one audio stream's worker thread. Mono stays mono; anything wider mixes to stereo.
class VideoAudioDecoder : public AudioDecoder {
public:
    // Null, with the reason in `error`, when the file has no sound track that decodes.
    static std::unique_ptr<VideoAudioDecoder> Open(const std::string& path, std::string* error);
    ~VideoAudioDecoder() override;

    int64_t Read(float* out, int64_t frames) override;
    bool Seek(int64_t frame) override;

private:
    VideoAudioDecoder();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
