/*
 * Turns a RIFF WAVE file into left and right floats, a block of frames at a time. Open walks the
 * chunks up to the audio and leaves the stream at its first frame, with the frame size and count
 * that Read and Rewind depend on, so it must succeed before either is called. Read counts the
 * frames it hands out, and Rewind sets that count and the stream back for another pass.
 */
#include "Songmaking/Import/WavFileReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace ContentTools {
namespace {

// Builds the value from the last byte down, so the host's byte order does not matter: 44 AC 00 00
// gives 0xAC44, or 44100.
uint32_t LE(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

bool WavFileReader::Open(const std::string& path, std::string& error) {
    path_ = path;
    kind_ = AudioFormat::Kind::Wav;
    framesRead_ = 0;
    in_ = std::ifstream(path, std::ios::binary);
    if (!in_) {
        error = "the WAV file cannot be opened";
        return false;
    }
    in_.seekg(0, std::ios::end);
    const std::streamoff fileSize = in_.tellg();
    in_.seekg(0);
    unsigned char head[12];
    if (!in_.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return false;
    }
    bool haveFormat = false;
    int format = 0;
    // Goes on until the audio is found or fewer than 8 bytes remain for a chunk header; the error
    // after the loop then depends on whether a format was seen.
    for (;;) {
        unsigned char ch[8];
        if (!in_.read(reinterpret_cast<char*>(ch), 8)) break;
        const uint32_t size = LE(ch + 4, 4);
        const std::streamoff body = in_.tellg();
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            // The fields read below reach to byte 15, so a shorter header would be read past its
            // end; the upper bound keeps a false size from asking for a huge buffer.
            if (size < 16 || size > 4096) {
                error = "a WAV file with a damaged format header";
                return false;
            }
            std::vector<unsigned char> f(size);
            if (!in_.read(reinterpret_cast<char*>(f.data()), size)) break;
            format = static_cast<int>(LE(f.data(), 2));
            channels_ = static_cast<int>(LE(f.data() + 2, 2));
            sampleRate_ = static_cast<int>(LE(f.data() + 4, 4));
            bits_ = static_cast<int>(LE(f.data() + 14, 2));
            // The extensible header names its real format in the first two bytes of its GUID.
            if (format == 0xFFFE && size >= 26) format = static_cast<int>(LE(f.data() + 24, 2));
            haveFormat = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (!haveFormat) {
                error = "a WAV file whose audio comes before its format";
                return false;
            }
            isFloat_ = format == 3;
            const bool pcmOk = format == 1 && (bits_ == 8 || bits_ == 16 || bits_ == 24 || bits_ == 32);
            const bool floatOk = format == 3 && (bits_ == 32 || bits_ == 64);
            if (!pcmOk && !floatOk) {
                error = "a WAV file in a sample format we do not read (format " + std::to_string(format) +
                        ", " + std::to_string(bits_) + " bits): save it as 16-bit PCM or as an MP3";
                return false;
            }
            if (channels_ < 1 || channels_ > 32 || sampleRate_ < 8000 || sampleRate_ > 192000) {
                error = "a WAV file with an impossible header (" + std::to_string(channels_) +
                        " channels at " + std::to_string(sampleRate_) + " Hz)";
                return false;
            }
            // One sample of every channel: 24-bit stereo takes 2 * 3 = 6 bytes. The checks above
            // keep this from being zero, as it divides below.
            frameBytes_ = static_cast<size_t>(channels_) * (bits_ / 8);
            dataStart_ = body;
            // Streamed recorders leave the size unset or too large: the file's end is the end.
            const uint64_t available = static_cast<uint64_t>(fileSize - body);
            // Whole frames only: 1003 bytes of 16-bit stereo make 250 frames, and the last 3 bytes
            // are left out.
            dataFrames_ = std::min<uint64_t>(size, available) / frameBytes_;
            in_.seekg(dataStart_);
            return true;
        } else {
            // Chunks are padded to an even length, so a size of 5 moves on by 6; without the pad
            // byte the next header would be read one byte off.
            in_.seekg(body + static_cast<std::streamoff>(size + (size & 1)));
        }
        if (!in_) break;
    }
    error = haveFormat ? "a WAV file without audio data" : "a WAV file without a format header";
    return false;
}

size_t WavFileReader::Read(float* left, float* right, size_t frames, std::string& error) {
    (void)error;
    const uint64_t left_ = dataFrames_ - framesRead_;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(frames, left_));
    if (want == 0) return 0;
    std::vector<unsigned char> raw(want * frameBytes_);
    in_.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    const size_t got = static_cast<size_t>(in_.gcount()) / frameBytes_;
    const int bytes = bits_ / 8;
    auto sample = [&](const unsigned char* p) -> float {
        if (isFloat_) {
            if (bits_ == 32) {
                float f;
                std::memcpy(&f, p, 4);
                return f;
            }
            double d;
            std::memcpy(&d, p, 8);
            return static_cast<float>(d);
        }
        switch (bits_) {
            case 8:
                // 8-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 gives about
                // 0.992.
                return (static_cast<int>(p[0]) - 128) / 128.0f;
            case 16:
                return static_cast<int16_t>(LE(p, 2)) / 32768.0f;
            case 24: {
                // Moves the sign bit up to bit 31 and back down to extend it: FF FF FF becomes
                // FFFFFF00, then -1.
                int32_t v = static_cast<int32_t>(LE(p, 3) << 8) >> 8;
                return v / 8388608.0f;
            }
            default:
                return static_cast<float>(static_cast<int32_t>(LE(p, 4)) / 2147483648.0);
        }
    };
    for (size_t i = 0; i < got; ++i) {
        const unsigned char* f = raw.data() + i * frameBytes_;
        left[i] = sample(f);
        right[i] = channels_ > 1 ? sample(f + bytes) : left[i];
    }
    framesRead_ += got;
    // Position then reaches 1 and the next call returns 0 without touching the failed stream.
    if (got < want) dataFrames_ = framesRead_;  // the file ended early
    return got;
}

bool WavFileReader::Rewind(std::string& error) {
    (void)error;
    // A read past the end leaves the stream failed, and a seek on a failed stream does nothing.
    in_.clear();
    in_.seekg(dataStart_);
    framesRead_ = 0;
    return static_cast<bool>(in_);
}

}  // namespace ContentTools
