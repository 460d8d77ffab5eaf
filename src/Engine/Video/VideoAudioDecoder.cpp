/*
 * Decodes the sound track of a container file to interleaved float samples, mono or stereo, at the
 * track's own rate. `Open` sets up demuxer, decoder and converter and decodes a first block as
 * proof. `Read` copies out of `pending`, which `Refill` tops up by pulling frames from the decoder
 * and feeding it packets. `Seek` only moves the demuxer and resets state; the surplus between
 * landing point and target is dropped by `DropSkipped` at the next `Read`. These steps share one
 * `Impl` without a lock, so calls must not overlap.
 */
#include "Engine/Video/VideoAudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Engine/Core/Log.h"
#include "Engine/Video/LibavSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace Engine {

namespace {
// Failures allowed without a converted block in between; the 65th ends the track.
constexpr int kMaxErrorsInARow = 64;

// Matroska keeps each track's length as a "DURATION" tag, "HH:MM:SS.fraction".
double TaggedSeconds(const AVDictionary* tags) {
    const AVDictionaryEntry* e = av_dict_get(tags, "DURATION", nullptr, 0);
    if (!e || !e->value) return 0.0;
    int h = 0, m = 0;
    double s = 0.0;
    // "00:01:02.500" gives 0 + 60 + 2.5 = 62.5 s. A missing or negative field gives 0, which makes
    // `Open` fall back to the length of the whole file.
    if (std::sscanf(e->value, "%d:%d:%lf", &h, &m, &s) != 3 || h < 0 || m < 0 || s < 0) return 0.0;
    return h * 3600.0 + m * 60.0 + s;
}
}  // namespace

struct VideoAudioDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // Output channels, 1 or 2, whatever the file has. Buffer sizes are divided by it, so it must
    // be set before the first `Refill`.
    int channels = 0;
    double timeBase = 0.0;
    int64_t startPts = 0;
    std::string path;
    bool draining = false;
    bool ended = false;
    bool damageLogged = false;
    int errorsInARow = 0;
    // Converted frames not yet read, starting at clip frame `pendingAt`.
    std::vector<float> pending;
    size_t pendingOffset = 0;  // frames of `pending` already read
    int64_t position = 0;      // clip frame of the next frame Read gives
    int64_t skipUntil = 0;     // after a seek: frames before this are decoded and dropped
    // False from a seek to a frame other than 0 until a block with a timestamp shows where
    // decoding resumed.
    bool positionKnown = true;

    // The free functions accept null pointers, so an object whose `Open` failed half way is
    // destroyed the same way.
    ~Impl() {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // One warning for the decoder's lifetime, seeks included; later problems pass silently.
    void Damage(const std::string& what) {
        if (damageLogged) return;
        damageLogged = true;
        Log::Warning("Video", "sound of '", path, "': ", what, "; skipping the damaged part");
    }

    // Converts the decoded frame and appends it to `pending`.
    bool Convert() {
        const int in = frame->nb_samples;
        if (in <= 0) return true;
        // An upper bound that counts samples held inside the converter, so `got` may be smaller
        // and only that many frames are appended.
        const int room = swr_get_out_samples(swr, in);
        if (room <= 0) return false;
        std::vector<float> out(static_cast<size_t>(room) * channels);
        uint8_t* dst = reinterpret_cast<uint8_t*>(out.data());
        const int got = swr_convert(swr, &dst, room, const_cast<const uint8_t**>(frame->extended_data), in);
        if (got < 0) return false;
        // Example: a stamp 2000 ticks past `startPts`, with a time base of 0.001 s and 48000 Hz,
        // puts the block at frame 96000. `pending` restarts with this block so that its first
        // frame is the one `position` names.
        if (!positionKnown && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            // After a seek the decoder says where it landed; DropSkipped trims up to the target.
            const int64_t at = std::llround(static_cast<double>(frame->best_effort_timestamp - startPts) *
                                            timeBase * codec->sample_rate);
            position = std::max<int64_t>(0, at);
            pending.clear();
            pendingOffset = 0;
            positionKnown = true;
        }
        pending.insert(pending.end(), out.begin(), out.begin() + static_cast<ptrdiff_t>(got) * channels);
        return true;
    }

    // Decodes until some frames are pending or the stream ends.
    bool Refill() {
        while (!ended) {
            // Frames are taken out before packets go in: once the decoder answers EAGAIN it has
            // room, so the send below is not turned away. One packet may yield several frames or
            // none.
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                bool ok = Convert();
                av_frame_unref(frame);
                if (!ok) {
                    Damage("sound in a format that does not convert");
                    if (++errorsInARow > kMaxErrorsInARow) ended = true;
                    continue;
                }
                errorsInARow = 0;
                // A block can convert without error and still add no frames; the loop then goes on
                // to the next one.
                if (pending.size() / channels > pendingOffset) return true;
                continue;
            }
            if (r == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (r != AVERROR(EAGAIN)) {
                Damage("a block does not decode (" + LibavSupport::ErrorText(r) + ")");
                if (++errorsInARow > kMaxErrorsInARow) ended = true;
                continue;
            }
            // No packets follow the flush, so a decoder still asking for input has nothing more to
            // give.
            if (draining) {
                ended = true;
                break;
            }
            r = av_read_frame(format, packet);
            if (r < 0) {
                if (r != AVERROR_EOF) Damage("the file ends early (" + LibavSupport::ErrorText(r) + ")");
                // The null packet starts draining: the decoder hands out the frames it still
                // holds, then reports AVERROR_EOF. A read error takes the same path, so sound
                // already sent to the decoder is still heard.
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) {
                r = avcodec_send_packet(codec, packet);
                if (r < 0 && r != AVERROR(EAGAIN)) {
                    Damage("a damaged packet (" + LibavSupport::ErrorText(r) + ")");
                    if (++errorsInARow > kMaxErrorsInARow) ended = true;
                }
            }
            // `packet` is reused for the next read, so its data is released whether it was
            // decoded, damaged or from another stream.
            av_packet_unref(packet);
        }
        return pending.size() / channels > pendingOffset;
    }

    // Drops pending frames that lie before `skipUntil`.
    void DropSkipped() {
        // Example: landing at frame 95000 for a target of 96000, a block of 1024 frames loses 1000
        // and keeps 24. `Refill` may itself move `position` after a seek, so the condition is
        // tested again after it. A landing past the target drops nothing.
        while (position < skipUntil) {
            size_t avail = pending.size() / channels - pendingOffset;
            if (avail == 0) {
                if (!Refill()) return;
                continue;
            }
            size_t n =
                static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(avail), skipUntil - position));
            pendingOffset += n;
            position += static_cast<int64_t>(n);
        }
    }
};

VideoAudioDecoder::VideoAudioDecoder() : impl_(std::make_unique<Impl>()) {}
VideoAudioDecoder::~VideoAudioDecoder() = default;

std::unique_ptr<VideoAudioDecoder> VideoAudioDecoder::Open(const std::string& path, std::string* error) {
    LibavSupport::Initialise();
    std::unique_ptr<VideoAudioDecoder> dec(new VideoAudioDecoder());
    Impl& d = *dec->impl_;
    d.path = path;
    auto fail = [&](const std::string& why) -> std::unique_ptr<VideoAudioDecoder> {
        if (error) *error = why;
        return nullptr;
    };
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", LibavSupport::kAllowedFormats, 0);
    av_dict_set(&options, "protocol_whitelist", LibavSupport::kAllowedProtocols, 0);
    int r = avformat_open_input(&d.format, path.c_str(), nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (r < 0) return fail("cannot read the file (" + LibavSupport::ErrorText(r) + ")");
    if ((r = avformat_find_stream_info(d.format, nullptr)) < 0)
        return fail("not a video file (" + LibavSupport::ErrorText(r) + ")");
    const AVCodec* codec = nullptr;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d.stream < 0 || !codec) return fail("no sound track we can decode");
    // Only the sound track is read: the demuxer skips the pictures without handing them over.
    for (unsigned i = 0; i < d.format->nb_streams; ++i)
        if (static_cast<int>(i) != d.stream) d.format->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = d.format->streams[d.stream];
    d.timeBase = av_q2d(st->time_base);
    d.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;

    d.codec = avcodec_alloc_context3(codec);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.codec || !d.packet || !d.frame) return fail("out of memory");
    if ((r = avcodec_parameters_to_context(d.codec, st->codecpar)) < 0 ||
        (r = avcodec_open2(d.codec, codec, nullptr)) < 0)
        return fail(std::string("the ") + codec->name + " decoder does not open (" +
                    LibavSupport::ErrorText(r) + ")");
    const int rate = d.codec->sample_rate;
    const int inChannels = d.codec->ch_layout.nb_channels;
    if (rate < kMinFrequency || rate > kMaxFrequency || inChannels < 1 || inChannels > kMaxChannels)
        return fail("sound of " + std::to_string(inChannels) + " channels at " + std::to_string(rate) +
                    " Hz is out of range");
    d.channels = inChannels == 1 ? 1 : 2;
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, d.channels);
    // Input and output rates are equal: only the sample format and the channel layout change, so
    // frame counts in the file and in the output match.
    r = swr_alloc_set_opts2(&d.swr, &outLayout, AV_SAMPLE_FMT_FLT, rate, &d.codec->ch_layout,
                            d.codec->sample_fmt, rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (r < 0 || swr_init(d.swr) < 0) return fail("the sound does not convert to our format");

    // The track's own length where the file states it; the whole file's otherwise.
    double seconds = st->duration != AV_NOPTS_VALUE && st->duration > 0
                         ? static_cast<double>(st->duration) * d.timeBase
                         : TaggedSeconds(st->metadata);
    if (!(seconds > 0.0) && d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0)
        seconds = static_cast<double>(d.format->duration) / AV_TIME_BASE;
    if (!std::isfinite(seconds) || seconds <= 0.0) return fail("the sound track states no length");
    // The frames decoded here stay in `pending` with `position` at 0, so the first `Read` starts
    // with them.
    if (!d.Refill()) return fail("no block of the sound track decodes");

    dec->channels_ = d.channels;
    dec->frequency_ = rate;
    dec->length_ = std::llround(seconds * rate);
    return dec;
}

// Loops until the request is filled, so a short count means the track has ended, whether at its
// end or through too many errors.
int64_t VideoAudioDecoder::Read(float* out, int64_t frames) {
    Impl& d = *impl_;
    d.DropSkipped();
    int64_t done = 0;
    while (done < frames) {
        size_t avail = d.pending.size() / d.channels - d.pendingOffset;
        if (avail == 0) {
            if (d.pending.size() > 0) {
                // A used-up buffer is emptied before the refill, or `pending` would grow for as
                // long as the track plays. The offset counts into that buffer and has to go back
                // with it.
                d.pending.clear();
                d.pendingOffset = 0;
            }
            if (!d.Refill()) break;
            continue;
        }
        int64_t n = std::min<int64_t>(static_cast<int64_t>(avail), frames - done);
        std::memcpy(out + done * d.channels, d.pending.data() + d.pendingOffset * d.channels,
                    static_cast<size_t>(n * d.channels) * sizeof(float));
        d.pendingOffset += static_cast<size_t>(n);
        d.position += n;
        done += n;
    }
    return done;
}

bool VideoAudioDecoder::Seek(int64_t frame) {
    Impl& d = *impl_;
    frame = std::clamp<int64_t>(frame, 0, length_);
    // Frame 96000 at 48000 Hz is 2.0 s, or 2000 ticks of 0.001 s after `startPts`. The cast rounds
    // down and the seek goes backward, so both err on the early side, where `DropSkipped` can trim
    // the surplus.
    const int64_t ts =
        d.startPts + static_cast<int64_t>(static_cast<double>(frame) / frequency_ / d.timeBase);
    int r = av_seek_frame(d.format, d.stream, ts, AVSEEK_FLAG_BACKWARD);
    // For the start, a failed seek by track is followed by one on the whole file, to time 0 or
    // earlier. Should that fail too, we return before the decoder state is touched.
    if (r < 0 && frame == 0) r = avformat_seek_file(d.format, -1, INT64_MIN, 0, 0, 0);
    if (r < 0) return false;
    // The decoder may still hold frames from the old position, and after draining it takes no
    // packets until it is flushed.
    avcodec_flush_buffers(d.codec);
    swr_init(d.swr);  // drops samples held back from before the seek
    d.pending.clear();
    d.pendingOffset = 0;
    d.draining = d.ended = false;
    d.errorsInARow = 0;
    d.skipUntil = frame;
    d.position = 0;
    // A seek to 0 counts from 0 without waiting for a timestamp; for other targets `Convert`
    // measures the landing point.
    d.positionKnown = frame == 0;
    return true;
}

}  // namespace Engine
