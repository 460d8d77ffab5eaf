/*
 * Turns float stereo blocks into a constant-bitrate MP3 held in memory, with an ID3 tag in front.
 * The calls go Start, any number of Add, then Finish; a non-null gf_ marks an encoder that is
 * running, and Add and Finish refuse to work without one. Start notes where the audio begins, so
 * that Finish can go back and patch the info frame there.
 */
#include "Songmaking/Synth/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ContentTools {

Mp3Encoder::~Mp3Encoder() {
    if (gf_) lame_close(gf_);
}

// Starting again drops an unfinished file and its encoder.
bool Mp3Encoder::Start(int sampleRate, const Mp3Writer::Options& o, std::string& error) {
    if (gf_) lame_close(gf_);
    bytes_.clear();
    framesIn_ = 0;
    gf_ = lame_init();
    if (!gf_) {
        error = "the MP3 encoder could not start";
        return false;
    }
    lame_set_in_samplerate(gf_, sampleRate);
    lame_set_out_samplerate(gf_, sampleRate);
    lame_set_num_channels(gf_, 2);
    lame_set_mode(gf_, JOINT_STEREO);
    lame_set_brate(gf_, o.kbps);
    lame_set_VBR(gf_, vbr_off);
    lame_set_quality(gf_, std::clamp(o.quality, 0, 9));
    lame_set_bWriteVbrTag(gf_, 1);
    // LAME takes its settings only before this call. On failure the handle is cleared, so that Add
    // refuses and the destructor does not close it twice.
    if (lame_init_params(gf_) < 0) {
        lame_close(gf_);
        gf_ = nullptr;
        error = "the MP3 encoder refused its settings (sample rate " + std::to_string(sampleRate) + ")";
        return false;
    }
    bytes_ = Mp3Writer::Id3Tag(o.title, o.artist);
    // The first MP3 frame lands right after the tag, and this is its offset.
    audioStart_ = bytes_.size();
    return true;
}

bool Mp3Encoder::Add(const float* left, const float* right, size_t frames, std::string& error) {
    if (!gf_) {
        error = "the MP3 encoder was not started";
        return false;
    }
    // The whole block is checked before any of it is encoded, so a refused block leaves the stream
    // as it was. The reported frame counts from the song's start: index 10 after 8192 accepted
    // frames is 8202.
    for (size_t i = 0; i < frames; ++i) {
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) {
            error =
                "the audio holds a sample that is not a number (frame " + std::to_string(framesIn_ + i) + ")";
            return false;
        }
    }
    const size_t chunk = 8192;
    // LAME's worst case for one call is 1.25 bytes per sample plus 7200, here 17440 bytes.
    std::vector<unsigned char> buf(static_cast<size_t>(1.25 * chunk + 7200));
    for (size_t i = 0; i < frames; i += chunk) {
        const int count = static_cast<int>(std::min(chunk, frames - i));
        const int w = lame_encode_buffer_ieee_float(gf_, left + i, right + i, count, buf.data(),
                                                    static_cast<int>(buf.size()));
        if (w < 0) {
            error = "the MP3 encoder failed (" + std::to_string(w) + ")";
            return false;
        }
        // LAME buffers input until it has whole frames, so w may be 0.
        bytes_.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(w));
    }
    framesIn_ += frames;
    return true;
}

bool Mp3Encoder::Finish(std::string& out, std::string& error) {
    if (!gf_) {
        error = "the MP3 encoder was not started";
        return false;
    }
    std::vector<unsigned char> buf(16384);
    // The flush must come before the info frame is fetched, since its last frames count in the
    // totals.
    const int w = lame_encode_flush(gf_, buf.data(), static_cast<int>(buf.size()));
    if (w > 0) bytes_.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(w));
    // The info frame written up front was a placeholder; now it can say how long the music is.
    std::vector<unsigned char> info(8192);
    const size_t infoSize = lame_get_lametag_frame(gf_, info.data(), info.size());
    // The frame is overwritten in place, so nothing after it moves; if it does not fit, the
    // placeholder stays.
    if (infoSize > 0 && infoSize <= info.size() && audioStart_ + infoSize <= bytes_.size())
        std::memcpy(bytes_.data() + audioStart_, info.data(), infoSize);
    lame_close(gf_);
    gf_ = nullptr;
    out = std::move(bytes_);
    bytes_.clear();
    return true;
}

}  // namespace ContentTools
