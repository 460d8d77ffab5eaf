/*
 * Turns a stereo buffer into the bytes of a whole audio file, held in a string. The MP3 path
 * checks the samples, sets up LAME, encodes in chunks behind an ID3 tag, then goes back to fill in
 * the info frame; on failure it returns an empty string and sets the error. The WAV path writes a
 * fixed header and 16-bit samples with no encoder.
 */
#include "synth/Mp3Writer.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ContentTools {
namespace {

// Big-endian with 7 bits to a byte, as ID3 sizes need: 300 becomes 0, 0, 2, 44. Only the low 28
// bits survive.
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
        // The size counts the encoding byte and the text but not the ten-byte frame header, so
        // "Sun" gives 4.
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
    // Major version 4 goes with the sync-safe frame sizes above; version 3 readers expect plain
    // ones.
    tag.push_back(4);
    tag.push_back(0);
    tag.push_back(0);
    PutSyncSafe(tag, static_cast<uint32_t>(frames.size()));
    return tag + frames;
}

std::string Mp3Writer::Encode(const StereoBuffer& audio, const Options& o, std::string& error) {
    for (size_t i = 0; i < audio.frames(); ++i) {
        if (!std::isfinite(audio.left[i]) || !std::isfinite(audio.right[i])) {
            error = "the audio holds a sample that is not a number (frame " + std::to_string(i) + ")";
            return {};
        }
    }
    lame_t gf = lame_init();
    if (!gf) {
        error = "the MP3 encoder could not start";
        return {};
    }
    lame_set_in_samplerate(gf, audio.sampleRate);
    lame_set_out_samplerate(gf, audio.sampleRate);
    lame_set_num_channels(gf, 2);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_brate(gf, o.kbps);
    lame_set_VBR(gf, vbr_off);
    lame_set_quality(gf, std::clamp(o.quality, 0, 9));
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        error = "the MP3 encoder refused its settings";
        return {};
    }
    const std::string tag = Id3Tag(o.title, o.artist);
    std::string out = tag;
    // The info frame follows the ID3 tag, so its place depends on the tag's length.
    const size_t audioStart = out.size();
    const int chunk = 8192;
    // LAME's documented worst case for a chunk, here 17440 bytes.
    std::vector<unsigned char> buf(static_cast<size_t>(1.25 * chunk + 7200));
    const size_t n = audio.frames();
    for (size_t i = 0; i < n; i += chunk) {
        const int count = static_cast<int>(std::min<size_t>(chunk, n - i));
        const int w = lame_encode_buffer_ieee_float(gf, audio.left.data() + i, audio.right.data() + i, count,
                                                    buf.data(), static_cast<int>(buf.size()));
        if (w < 0) {
            lame_close(gf);
            error = "the MP3 encoder failed (" + std::to_string(w) + ")";
            return {};
        }
        out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(w));
    }
    // LAME holds samples back between calls; without the flush the end of the music would be lost.
    const int w = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (w > 0) out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(w));
    // The info frame written up front was a placeholder; now it can say how long the music is.
    std::vector<unsigned char> info(8192);
    // Must come after the flush, when the totals are final, and before the close. A result larger
    // than the buffer means nothing was copied, hence the size checks.
    const size_t infoSize = lame_get_lametag_frame(gf, info.data(), info.size());
    if (infoSize > 0 && infoSize <= info.size() && audioStart + infoSize <= out.size())
        std::memcpy(out.data() + audioStart, info.data(), infoSize);
    lame_close(gf);
    return out;
}

std::string WavWriter::Encode(const StereoBuffer& audio) {
    const uint32_t frames = static_cast<uint32_t>(audio.frames());
    const uint32_t dataBytes = frames * 4;
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 of header less 8 is 36.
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
            // Clamping first keeps loud samples from wrapping in the 16-bit cast. The scale is
            // symmetric: 1 gives 32767 and -1 gives -32767.
            const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
            PutLE(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
        }
    }
    return out;
}

}  // namespace ContentTools
