#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Audio/ByteSource.h"

namespace Engine {

enum class AudioFormat { Unknown, Wav, Mp3 };

// Turns encoded bytes into interleaved float frames. One decoder belongs to one reader at a time
// (a clip being decoded whole, or one stream's worker thread).
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Exact length in frames, known once the decoder is open.
    int64_t lengthFrames() const { return length_; }

    // Decodes up to `frames` frames into `out` (frames × channels floats). Returns the frames
    // written, 0 at the end, -1 when the data is damaged beyond this point.
    virtual int64_t Read(float* out, int64_t frames) = 0;
    // Moves to a frame (0 ≤ frame ≤ length). False when the data does not allow it.
    virtual bool Seek(int64_t frame) = 0;

    static AudioFormat Sniff(const ByteSource& source);
    // The right decoder for the bytes, or null with the reason in `error`.
    static std::unique_ptr<AudioDecoder> Open(std::shared_ptr<const ByteSource> source, std::string* error);

    // Limits of what we accept from a file: anything outside is damage, not audio.
    static constexpr int kMaxChannels = 8;
    static constexpr int kMinFrequency = 4000;
    static constexpr int kMaxFrequency = 192000;

protected:
    int channels_ = 0;
    int frequency_ = 0;
    int64_t length_ = 0;
};

}  // namespace Engine
