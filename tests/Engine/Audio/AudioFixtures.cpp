/*
 * Builds audio test data in memory and measures what comes back. Tone and Ramp make interleaved
 * float samples, which MakeWav and MakeMp3 turn into complete encoded files held in a string,
 * ready for a decoder or for WriteFile. RampValue gives the expected sample at a position without
 * keeping the source buffer, so exact paths can be compared value by value. FitSine serves lossy
 * paths, where only amplitude and error can be judged.
 */
#include "AudioFixtures.h"

#include <lame/lame.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace AudioTest {

// Phase starts at zero, so frame 0 is silent on each channel. With freq 440 and two channels, the
// left carries 440 Hz and the right 880 Hz.
std::vector<float> Tone(double freq, double amp, int rate, int channels, int64_t frames) {
    std::vector<float> v(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[i * channels + c] = static_cast<float>(amp * std::sin(2.0 * M_PI * freq * (c + 1) * i / rate));
    return v;
}

// Values run from -1.0 to 0.999 and repeat after 2000 frames, because 7 and 2000 share no factor.
// Frame 0 gives -1.0 on channel 0 and -0.997 on channel 1; frame 1 on channel 0 gives -0.993. A
// slip of one frame or a channel swap therefore changes the value.
float RampValue(int64_t frame, int channel) {
    return static_cast<float>(((frame * 7 + channel * 3) % 2000) - 1000) / 1000.0f;
}

std::vector<float> Ramp(int channels, int64_t frames) {
    std::vector<float> v(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) v[i * channels + c] = RampValue(i, c);
    return v;
}

namespace {
// Writes the low byte first, as RIFF requires, whatever the byte order of the host.
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

// Samples are encoded into `data` first, because the chunk sizes written ahead of them depend on
// its length. Integer kinds are clamped to -1..1 and rounded, while float kinds keep the input
// value as it is, including values beyond that range.
std::string MakeWav(const std::vector<float>& x, int channels, int rate, WavKind kind) {
    int bits = 16;
    // Stays 1 for the integer kinds; the two float cases change it to 3.
    uint16_t format = 1;
    switch (kind) {
        case WavKind::U8:
            bits = 8;
            break;
        case WavKind::S16:
        case WavKind::Extensible16:
            bits = 16;
            break;
        case WavKind::S24:
            bits = 24;
            break;
        case WavKind::S32:
            bits = 32;
            break;
        case WavKind::F32:
            bits = 32;
            format = 3;
            break;
        case WavKind::F64:
            bits = 64;
            format = 3;
            break;
    }
    std::string data;
    for (float f : x) {
        double v = std::max(-1.0, std::min(1.0, static_cast<double>(f)));
        switch (kind) {
            case WavKind::U8:
                // Eight-bit WAV is unsigned with silence at 128: -1.0 becomes 0, 0.0 becomes 128,
                // and 1.0 is held at 127 before the offset and becomes 255.
                data.push_back(
                    static_cast<char>(static_cast<uint8_t>(std::min(std::lround(v * 128.0), 127L) + 128)));
                break;
            case WavKind::S16:
            case WavKind::Extensible16:
                // Full scale is asymmetric: -1.0 maps to -32768, but 1.0 would give 32768, which
                // does not fit, so it is held at 32767. The wider integer kinds cap their positive
                // end in the same way.
                Put16(data, static_cast<uint16_t>(
                                static_cast<int16_t>(std::min(std::lround(v * 32768.0), 32767L))));
                break;
            case WavKind::S24: {
                auto s = static_cast<int32_t>(std::min(std::lround(v * 8388608.0), 8388607L));
                for (int i = 0; i < 3; ++i) data.push_back(static_cast<char>((s >> (8 * i)) & 0xFF));
                break;
            }
            case WavKind::S32:
                // Uses llround because 2147483648 does not fit a 32-bit long, and the cap can be
                // applied only after rounding.
                Put32(data, static_cast<uint32_t>(static_cast<int32_t>(
                                std::min(std::llround(v * 2147483648.0), 2147483647LL))));
                break;
            case WavKind::F32: {
                uint32_t b;
                float g = f;
                std::memcpy(&b, &g, 4);
                Put32(data, b);
                break;
            }
            case WavKind::F64: {
                uint64_t b;
                double g = f;
                std::memcpy(&b, &g, 8);
                // Low word before high word, so the eight bytes come out in little-endian order.
                Put32(data, static_cast<uint32_t>(b));
                Put32(data, static_cast<uint32_t>(b >> 32));
                break;
            }
        }
    }
    const bool ext = kind == WavKind::Extensible16;
    std::string fmt;
    Put16(fmt, ext ? 0xFFFE : format);
    Put16(fmt, static_cast<uint16_t>(channels));
    Put32(fmt, static_cast<uint32_t>(rate));
    Put32(fmt, static_cast<uint32_t>(rate * channels * bits / 8));
    Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(fmt, static_cast<uint16_t>(bits));
    if (ext) {
        // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
        // GUID make 22. It must change if fields are added here.
        Put16(fmt, 22);
        Put16(fmt, static_cast<uint16_t>(bits));
        Put32(fmt, channels == 1 ? 0x4 : 0x3);
        const unsigned char guid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.append(reinterpret_cast<const char*>(guid), 16);
    }
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size() + 8 + 4));
    out += "WAVE";
    // An unknown block before the format, as many editors write: readers must skip it.
    out += "LIST";
    Put32(out, 4);
    out += "INFO";
    out += "fmt ";
    Put32(out, static_cast<uint32_t>(fmt.size()));
    out += fmt;
    out += "data";
    Put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    // RIFF chunks start on even offsets, so odd data gets a pad byte that the chunk's own size
    // leaves out. Three mono U8 samples state size 3 and occupy 4 bytes.
    if (data.size() & 1) out.push_back('\0');
    return out;
}

// Encodes in blocks, flushes, then patches the tag. That order matters: the tag's final contents
// are known only after the flush, and it has to be fetched before the encoder is closed.
std::string MakeMp3(const std::vector<float>& x, int channels, int rate, int kbps) {
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        throw std::runtime_error("lame_init_params failed");
    }
    const int frames = static_cast<int>(x.size() / channels);
    std::vector<float> left(frames), right(frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = x[i * channels];
        // Mono input is copied to the right as well, so both pointers passed to the encoder are
        // valid.
        right[i] = channels > 1 ? x[i * channels + 1] : left[i];
    }
    std::string out;
    // LAME's worst-case output for n samples is 1.25 × n + 7200 bytes, so this size is tied to the
    // 8192-frame block below; raise both together.
    std::vector<unsigned char> buf(static_cast<size_t>(1.25 * 8192 + 7200));
    for (int at = 0; at < frames; at += 8192) {
        int n = std::min(8192, frames - at);
        int w = lame_encode_buffer_ieee_float(gf, left.data() + at, right.data() + at, n, buf.data(),
                                              static_cast<int>(buf.size()));
        if (w < 0) throw std::runtime_error("lame encode failed");
        out.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(w));
    }
    int w = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (w > 0) out.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(w));
    // The tag frame at the start was a placeholder: write the final one over it.
    unsigned char tag[4096];
    size_t t = lame_get_lametag_frame(gf, tag, sizeof tag);
    if (t > 0 && t <= out.size()) std::memcpy(out.data(), tag, t);
    lame_close(gf);
    return out;
}

// Binary mode stops line-end translation from altering audio bytes on Windows. An existing file is
// replaced.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Least-squares fit of a·sin + b·cos, solved from the 2×2 normal equations. A sine of amplitude
// 0.5 at phase p gives a = 0.5·cos p and b = 0.5·sin p, so the amplitude comes out as 0.5 wherever
// the slice begins. `x` must be one channel, not interleaved, and not empty; at freq 0 the sine
// terms vanish, the determinant is zero and the result is not a number.
SineFit FitSine(const std::vector<float>& x, double freq, int rate) {
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double s = std::sin(2 * M_PI * freq * i / rate), c = std::cos(2 * M_PI * freq * i / rate);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    double det = ss * cc - sc * sc;
    double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double res = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double e =
            x[i] - (a * std::sin(2 * M_PI * freq * i / rate) + b * std::cos(2 * M_PI * freq * i / rate));
        // What the fitted sine cannot explain, such as noise, gaps or other frequencies, collects
        // here.
        res += e * e;
    }
    SineFit f;
    f.amplitude = std::sqrt(a * a + b * b);
    f.residualRms = std::sqrt(res / static_cast<double>(x.size()));
    return f;
}

}  // namespace AudioTest
