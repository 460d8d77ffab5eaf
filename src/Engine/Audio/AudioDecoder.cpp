#include "Engine/Audio/AudioDecoder.h"

#include <cstring>

#include "Engine/Audio/Mp3Decoder.h"
#include "Engine/Audio/WavDecoder.h"

namespace Engine {

AudioFormat AudioDecoder::Sniff(const ByteSource& source) {
    unsigned char head[12] = {};
    int64_t n = source.ReadAt(0, head, sizeof head);
    if (n >= 12 && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0) &&
        std::memcmp(head + 8, "WAVE", 4) == 0)
        return AudioFormat::Wav;
    if (n >= 3 && std::memcmp(head, "ID3", 3) == 0) return AudioFormat::Mp3;
    // An MPEG audio frame sync: 11 set bits, a valid layer and a valid bitrate/rate index.
    if (n >= 4 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0 &&
        (head[2] & 0xF0) != 0xF0 && (head[2] & 0x0C) != 0x0C)
        return AudioFormat::Mp3;
    return AudioFormat::Unknown;
}

std::unique_ptr<AudioDecoder> AudioDecoder::Open(std::shared_ptr<const ByteSource> source,
                                                 std::string* error) {
    if (!source || source->size() == 0) {
        if (error) *error = "no data";
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> d;
    switch (Sniff(*source)) {
        case AudioFormat::Wav:
            d = WavDecoder::Open(source, error);
            break;
        case AudioFormat::Mp3:
            d = Mp3Decoder::Open(source, error);
            break;
        case AudioFormat::Unknown:
            // MP3 files may carry junk before the first frame; the MP3 reader searches for a sync
            // within a short limit and proves it by decoding.
            d = Mp3Decoder::Open(source, error);
            if (!d && error) *error = "not a WAV or MP3 file (" + *error + ")";
            break;
    }
    return d;
}

}  // namespace Engine
