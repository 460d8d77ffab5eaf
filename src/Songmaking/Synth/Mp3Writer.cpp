/*
 * Turns stereo samples into the bytes of an MP3 or WAV file and builds ID3v2.4 tags. The MP3 path
 * hands the work to an Mp3Encoder, while the WAV path writes header and samples itself. Two small
 * helpers append the tag sizes and WAV fields to a string used as a byte buffer.
 */
#include "Songmaking/Synth/Mp3Writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Songmaking/Synth/Mp3Encoder.h"

namespace ContentTools {
namespace {

// Big-endian with seven bits per byte, so only the low 28 bits of v are kept: 200 becomes 0, 0, 1,
// 72.
void PutSyncSafe(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>((v >> 21) & 0x7F));
    out.push_back(static_cast<char>((v >> 14) & 0x7F));
    out.push_back(static_cast<char>((v >> 7) & 0x7F));
    out.push_back(static_cast<char>(v & 0x7F));
}

void PutLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string Mp3Writer::Id3Tag(const std::string& title, const std::string& artist) {
    std::string frames;
    auto frame = [&](const char* id, const std::string& text) {
        if (text.empty()) return;
        frames += id;
        // The size counts the encoding byte pushed below as well as the text, but not the ten-byte
        // frame header.
        PutSyncSafe(frames, static_cast<uint32_t>(text.size() + 1));
        frames.push_back(0);
        frames.push_back(0);
        frames.push_back(3);  // UTF-8
        frames += text;
    };
    frame("TIT2", title);
    frame("TPE1", artist);
    if (frames.empty()) return {};
    std::string tag = "ID3";
    tag.push_back(4);
    tag.push_back(0);
    tag.push_back(0);
    PutSyncSafe(tag, static_cast<uint32_t>(frames.size()));
    return tag + frames;
}

std::string Mp3Writer::Encode(const StereoBuffer& audio, const Options& o, std::string& error) {
    Mp3Encoder enc;
    std::string out;
    // The steps must run in this order; the first failure skips the rest and drops any partial
    // output.
    if (!enc.Start(audio.sampleRate, o, error) ||
        !enc.Add(audio.left.data(), audio.right.data(), audio.frames(), error) || !enc.Finish(out, error))
        return {};
    return out;
}

std::string WavWriter::Encode(const StereoBuffer& audio) {
    const uint32_t frames = static_cast<uint32_t>(audio.frames());
    const uint32_t dataBytes = frames * 4;
    std::string out = "RIFF";
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36.
    PutLE(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);  // PCM
    PutLE(out, 2, 2);
    PutLE(out, static_cast<uint32_t>(audio.sampleRate), 4);
    PutLE(out, static_cast<uint32_t>(audio.sampleRate) * 4, 4);
    PutLE(out, 4, 2);
    PutLE(out, 16, 2);
    out += "data";
    PutLE(out, dataBytes, 4);
    out.reserve(out.size() + dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        for (float s : {audio.left[i], audio.right[i]}) {
            // Clamping first keeps overshoots from wrapping in int16_t: -1.5 gives -32767.
            const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
            PutLE(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
        }
    }
    return out;
}

}  // namespace ContentTools
