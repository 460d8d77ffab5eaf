#include "Songmaking/Import/AudioFormat.h"

#include <cstdint>

namespace ContentTools {
namespace {

uint8_t At(std::string_view s, size_t i) {
    return i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

// Length in bytes of the MPEG audio frame whose header starts at `pos`, 0 when it is not one.
// `sig` receives the fields that stay the same from frame to frame (version, layer, rate).
size_t FrameLength(std::string_view s, size_t pos, uint32_t& sig) {
    if (pos + 4 > s.size()) return 0;
    const uint8_t b1 = At(s, pos + 1), b2 = At(s, pos + 2);
    if (At(s, pos) != 0xFF || (b1 & 0xE0) != 0xE0) return 0;
    const int version = (b1 >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (b1 >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = b2 >> 4, rateIndex = (b2 >> 2) & 3, padding = (b2 >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static const int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static const int kV1[3][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};     // layer III
    static const int kV2[2][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                   {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    const int rate = kRates[version][rateIndex];
    const int layerIndex = 3 - layer;  // 0: I, 1: II, 2: III
    const int kbps =
        version == 3 ? kV1[layerIndex][bitrateIndex] : kV2[layerIndex == 0 ? 0 : 1][bitrateIndex];
    if (rate <= 0 || kbps <= 0) return 0;
    sig = (static_cast<uint32_t>(b1) << 8) | (b2 & 0x0C);
    if (layerIndex == 0) return static_cast<size_t>((12 * kbps * 1000 / rate + padding) * 4);
    const int factor = (layerIndex == 2 && version != 3) ? 72 : 144;
    return static_cast<size_t>(factor * kbps * 1000 / rate + padding);
}

}  // namespace

bool AudioFormat::LooksLikeMpegAudio(std::string_view s) {
    size_t start = 0;
    if (s.size() >= 10 && s.substr(0, 3) == "ID3") {
        // A tag of its own size (sync-safe), then the audio.
        const size_t size = (static_cast<size_t>(At(s, 6) & 0x7F) << 21) | ((At(s, 7) & 0x7F) << 14) |
                            ((At(s, 8) & 0x7F) << 7) | (At(s, 9) & 0x7F);
        start = 10 + size + ((At(s, 5) & 0x10) ? 10 : 0);
        // A tag longer than what we were shown: the audio lies beyond it, as the tag promises.
        if (start >= s.size()) return true;
    }
    for (size_t pos = start; pos + 4 <= s.size() && pos < start + 16384; ++pos) {
        uint32_t sig = 0;
        size_t len = FrameLength(s, pos, sig);
        if (len == 0) continue;
        size_t next = pos + len;
        int run = 1;
        while (run < 3) {
            uint32_t sig2 = 0;
            const size_t l2 = FrameLength(s, next, sig2);
            if (l2 == 0 || sig2 != sig) break;
            next += l2;
            ++run;
        }
        if (run >= 3) return true;
        // A file that ends within a few frames of its start is not a song anyway.
    }
    return false;
}

AudioFormat::Kind AudioFormat::Sniff(std::string_view s) {
    if (s.size() >= 12 && s.substr(0, 4) == "RIFF")
        return s.substr(8, 4) == "WAVE" ? Kind::Wav : Kind::OtherRiff;
    if (s.size() >= 4 && s.substr(0, 4) == "OggS") return Kind::Ogg;
    if (s.size() >= 4 && s.substr(0, 4) == "fLaC") return Kind::Flac;
    if (s.size() >= 8 && s.substr(4, 4) == "ftyp") return Kind::Mp4;
    if (s.size() >= 12 && s.substr(0, 4) == "FORM" && (s.substr(8, 4) == "AIFF" || s.substr(8, 4) == "AIFC"))
        return Kind::Aiff;
    if (s.size() >= 4 && s.substr(0, 4) == "MThd") return Kind::Midi;
    if (s.size() >= 4 && At(s, 0) == 0x30 && At(s, 1) == 0x26 && At(s, 2) == 0xB2 && At(s, 3) == 0x75)
        return Kind::Wma;
    if (LooksLikeMpegAudio(s)) return Kind::Mp3;
    return Kind::Unknown;
}

const char* AudioFormat::Describe(Kind kind) {
    switch (kind) {
        case Kind::Mp3:
            return "an MP3 file";
        case Kind::Wav:
            return "a WAV file";
        case Kind::Ogg:
            return "an Ogg file";
        case Kind::Flac:
            return "a FLAC file";
        case Kind::Mp4:
            return "an MP4/M4A file";
        case Kind::Aiff:
            return "an AIFF file";
        case Kind::Wma:
            return "a WMA file";
        case Kind::Midi:
            return "a MIDI file (notes, not sound)";
        case Kind::OtherRiff:
            return "a RIFF file that is not WAVE audio";
        case Kind::Unknown:
            break;
    }
    return "not a file of any audio format we know";
}

}  // namespace ContentTools
