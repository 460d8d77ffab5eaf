/*
 * Parses a WAV header once and then converts samples to float on demand. Open walks the chunk
 * list, checks the format it finds and returns a decoder only when all of it is usable; otherwise
 * it returns null with a reason. Read relies on those checks: it turns a frame position into a
 * byte offset, fetches raw bytes and converts them by sample type. Seek only moves the frame
 * position that the next Read starts from.
 */
#include "Engine/Audio/WavDecoder.h"

#include <cstring>

#include "Engine/Core/Log.h"

namespace Engine {
namespace {
// Assembling values byte by byte works on any host byte order and at unaligned addresses.
uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The reason is optional: a null error pointer just drops it.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}
}  // namespace

std::unique_ptr<WavDecoder> WavDecoder::Open(std::shared_ptr<const ByteSource> source, std::string* error) {
    unsigned char riff[12];
    if (source->ReadAt(0, riff, 12) != 12) {
        Fail(error, "WAV header cut short");
        return nullptr;
    }
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        Fail(error, "not a little-endian RIFF WAVE file");
        return nullptr;
    }
    const int64_t fileSize = source->size();
    int64_t at = 12;
    bool haveFmt = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    int64_t dataOffset = -1, dataSize = 0;
    while (at + 8 <= fileSize) {
        unsigned char ch[8];
        if (source->ReadAt(at, ch, 8) != 8) break;
        // Held in 64 bits so that adding a chunk size near 4 GB to an offset cannot overflow.
        const int64_t size = U32(ch + 4);
        const int64_t body = at + 8;
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char f[40] = {};
            if (size < 16) {
                Fail(error, "WAV format block too short");
                return nullptr;
            }
            // Longer format blocks are read only up to the 40 bytes used here; for shorter ones
            // the rest of f stays zero.
            int64_t want = size < 40 ? size : 40;
            if (source->ReadAt(body, f, want) != want) {
                Fail(error, "WAV format block cut short");
                return nullptr;
            }
            format = U16(f);
            channels = U16(f + 2);
            rate = U32(f + 4);
            blockAlign = U16(f + 12);
            bits = U16(f + 14);
            if (format == kFormatExtensible) {
                if (size < 40) {
                    Fail(error, "WAV extensible format block too short");
                    return nullptr;
                }
                // The extensible tag only says that the real format code is stored further on, so
                // it is replaced here and the checks below see plain PCM or float.
                format = U16(f + 24);  // first two bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            dataOffset = body;
            dataSize = size;
            // A writer that never came back to fill in the size leaves 0 or all ones: take the rest.
            if (dataSize == 0xFFFFFFFFLL || dataSize == 0 || body + dataSize > fileSize) {
                // Only a real size that overruns the file is worth a warning; the two placeholder
                // values are accepted silently. With data starting at byte 44 of a 1044-byte file,
                // a stated size of 5000 becomes 1000.
                if (body + dataSize > fileSize && dataSize != 0xFFFFFFFFLL && dataSize != 0)
                    Log::Warning("Audio",
                                 "WAV data block runs past the end of the file; playing what is there");
                dataSize = fileSize - body;
            }
            // With the format already known nothing further is needed. If the data block came
            // first, the walk goes on to look for the format block.
            if (haveFmt) break;
        }
        // Chunks are padded to an even length and the size leaves the padding out: a 5-byte chunk
        // takes up 6.
        at = body + size + (size & 1);
    }
    if (!haveFmt) {
        Fail(error, "WAV file without a format block");
        return nullptr;
    }
    if (dataOffset < 0) {
        Fail(error, "WAV file without a data block");
        return nullptr;
    }
    Sample sample;
    if (format == kFormatPcm && bits == 8)
        sample = Sample::U8;
    else if (format == kFormatPcm && bits == 16)
        sample = Sample::S16;
    else if (format == kFormatPcm && bits == 24)
        sample = Sample::S24;
    else if (format == kFormatPcm && bits == 32)
        sample = Sample::S32;
    else if (format == kFormatFloat && bits == 32)
        sample = Sample::F32;
    else if (format == kFormatFloat && bits == 64)
        sample = Sample::F64;
    else {
        Fail(error, "unsupported WAV sample format");
        return nullptr;
    }
    if (channels < 1 || channels > kMaxChannels) {
        Fail(error, "WAV channel count out of range");
        return nullptr;
    }
    if (rate < static_cast<uint32_t>(kMinFrequency) || rate > static_cast<uint32_t>(kMaxFrequency)) {
        Fail(error, "WAV sample rate out of range");
        return nullptr;
    }
    // Read steps through samples by their own width but through frames by blockAlign, so the two
    // must agree: 16-bit stereo needs 4. This also rules out zero as a divisor below.
    if (blockAlign != channels * (bits / 8)) {
        Fail(error, "WAV block size does not match its format");
        return nullptr;
    }
    std::unique_ptr<WavDecoder> d(new WavDecoder());
    d->source_ = std::move(source);
    d->sample_ = sample;
    d->blockAlign_ = blockAlign;
    d->dataOffset_ = dataOffset;
    d->channels_ = channels;
    d->frequency_ = static_cast<int>(rate);
    // Whole frames only; leftover bytes at the end are ignored.
    d->length_ = dataSize / blockAlign;
    return d;
}

// Returns the number of frames written, 0 at the end and −1 when the source yields no whole frame.
// The out buffer needs room for frames × channels floats.
int64_t WavDecoder::Read(float* out, int64_t frames) {
    if (frames <= 0 || position_ >= length_) return 0;
    if (frames > length_ - position_) frames = length_ - position_;
    raw_.resize(static_cast<size_t>(frames * blockAlign_));
    int64_t got = source_->ReadAt(dataOffset_ + position_ * blockAlign_, raw_.data(), frames * blockAlign_);
    if (got < 0) return -1;
    // A short read is cut to whole frames, and position_ moves by just those, so a partly read
    // frame is fetched again next time.
    const int64_t n = got / blockAlign_;
    if (n == 0) return -1;  // the file lost its tail after we opened it
    const int64_t count = n * channels_;
    const unsigned char* p = raw_.data();
    switch (sample_) {
        case Sample::U8:
            // 8-bit samples are unsigned with silence at 128: 0 becomes −1.0 and 255 becomes about
            // 0.992.
            for (int64_t i = 0; i < count; ++i) out[i] = (static_cast<int>(p[i]) - 128) / 128.0f;
            break;
        case Sample::S16:
            for (int64_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(U16(p + 2 * i)) / 32768.0f;
            break;
        case Sample::S24:
            for (int64_t i = 0; i < count; ++i) {
                const unsigned char* s = p + 3 * i;
                // The three bytes go into the top of the word so that the shift back down carries
                // the sign along: 00 00 80 becomes −8388608, which is −1.0.
                int32_t v = static_cast<int32_t>((static_cast<uint32_t>(s[0]) << 8) |
                                                 (static_cast<uint32_t>(s[1]) << 16) |
                                                 (static_cast<uint32_t>(s[2]) << 24)) >>
                            8;
                out[i] = static_cast<float>(v / 8388608.0);
            }
            break;
        case Sample::S32:
            for (int64_t i = 0; i < count; ++i)
                out[i] = static_cast<float>(static_cast<int32_t>(U32(p + 4 * i)) / 2147483648.0);
            break;
        case Sample::F32:
            for (int64_t i = 0; i < count; ++i) {
                uint32_t bitsv = U32(p + 4 * i);
                float f;
                // Copying the bits reinterprets them as a float; a cast would convert the
                // integer's value instead.
                std::memcpy(&f, &bitsv, 4);
                out[i] = f;
            }
            break;
        case Sample::F64:
            for (int64_t i = 0; i < count; ++i) {
                uint64_t bitsv =
                    static_cast<uint64_t>(U32(p + 8 * i)) | (static_cast<uint64_t>(U32(p + 8 * i + 4)) << 32);
                double f;
                std::memcpy(&f, &bitsv, 8);
                out[i] = static_cast<float>(f);
            }
            break;
    }
    // Float files can hold anything; the mixer must never see NaN or infinity.
    if (sample_ == Sample::F32 || sample_ == Sample::F64)
        for (int64_t i = 0; i < count; ++i)
            if (!(out[i] == out[i]) || out[i] > 1e6f || out[i] < -1e6f) out[i] = 0.0f;
    position_ += n;
    return n;
}

// The end itself is a valid target, after which Read returns 0. A rejected frame leaves the
// position as it was.
bool WavDecoder::Seek(int64_t frame) {
    if (frame < 0 || frame > length_) return false;
    position_ = frame;
    return true;
}

}  // namespace Engine
