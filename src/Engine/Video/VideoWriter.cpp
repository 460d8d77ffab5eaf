/*
 * Encodes RGBA pictures and optional float sound into a WebM file through libav. Create checks the
 * options, opens the encoders, allocates the working buffers and writes the header. After that
 * WriteAudio only queues, while WriteFrame converts and encodes one picture and then encodes
 * queued sound up to that picture's end. Finish encodes the remaining sound, drains the encoders
 * and writes the trailer. The first encoding or writing failure stays in Impl::error, after which
 * WriteFrame refuses and Finish reports it. Sound should be queued before the picture it belongs
 * to, or it is written later than that picture.
 */
#include "Engine/Video/VideoWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Engine/Video/LibavSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace Engine {

namespace {
// Samples per sound block when the encoder takes any size.
constexpr int kDefaultAudioBlock = 1024;
}  // namespace

// Holds the libav objects as raw pointers and frees them in its destructor, so Create can return
// at any step. The two streams belong to `format` and go with it.
struct VideoWriter::Impl {
    Options options;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* sws = nullptr;
    uint8_t* scratch[4] = {};
    int scratchStride[4] = {};
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::vector<float> queued;  // interleaved sound not yet encoded
    size_t queuedOffset = 0;    // frames of `queued` already encoded
    int64_t framesWritten = 0;
    int64_t samplesWritten = 0;
    int audioBlock = kDefaultAudioBlock;
    bool opened = false;
    bool finished = false;
    std::string error;

    ~Impl() {
        // Covers a writer dropped before Finish and a Create that fails at the header. No trailer
        // is written here, so such a file stays incomplete.
        if (opened && !finished && format && format->pb) avio_closep(&format->pb);
        // av_image_alloc makes one block for all planes, so freeing the first pointer frees
        // everything.
        av_freep(&scratch[0]);
        sws_freeContext(sws);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_free_context(format);
    }

    // Keeps only the first reason, as later failures often just follow from it. It returns false
    // so that callers can return its result directly.
    bool Fail(const std::string& what, int code) {
        if (error.empty()) error = what + " (" + LibavSupport::ErrorText(code) + ")";
        return false;
    }

    // Sends one frame, or null to start draining, and writes each packet that is ready. One input
    // may yield no packet or several: EAGAIN means the encoder wants more input, EOF that it is
    // drained, and both count as success.
    bool Encode(AVCodecContext* ctx, AVFrame* frame, AVStream* stream) {
        int r = avcodec_send_frame(ctx, frame);
        if (r < 0) return Fail("the encoder refused a block", r);
        for (;;) {
            r = avcodec_receive_packet(ctx, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return Fail("the encoder failed", r);
            // The encoder counts in pictures or samples, while the muxer may choose another time
            // base for the stream when it writes the header. In milliseconds, picture 45 at 30 per
            // second becomes 1500.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank, so it can be
            // reused without an unref.
            r = av_interleaved_write_frame(format, packet);
            if (r < 0) return Fail("the file cannot be written", r);
        }
    }

    // Encodes queued sound up to clip sample `until` (all of it with `flush`).
    bool PumpAudio(int64_t until, bool flush) {
        if (!audio) return true;
        const int ch = options.audioChannels;
        for (;;) {
            // queued.size() counts floats but queuedOffset counts frames: 4096 stereo floats with
            // an offset of 1024 leave 2048 - 1024 = 1024 frames.
            const int64_t avail =
                static_cast<int64_t>(queued.size() / ch) - static_cast<int64_t>(queuedOffset);
            if (avail <= 0) break;
            // Without `flush` only whole blocks go out, and none once `until` is reached. For an
            // `until` of 1470 and blocks of 1024, blocks start at 0 and 1024, and the loop stops
            // at 2048.
            if (!flush && (avail < audioBlock || samplesWritten >= until)) break;
            const int n = static_cast<int>(std::min<int64_t>(avail, audioBlock));
            // The encoder may still hold the previous block's buffer; this gives the frame a fresh
            // one in that case instead of overwriting it.
            int r = av_frame_make_writable(sound);
            if (r < 0) return Fail("out of memory", r);
            // The encoder takes whole blocks: a short last one is padded with silence.
            for (int c = 0; c < ch; ++c) {
                // The encoder wants one plane per channel, the queue is interleaved. In stereo
                // with an offset of 1024, sample 2 of channel 1 is read from 1026 * 2 + 1 = 2053.
                auto* plane = reinterpret_cast<float*>(sound->data[c]);
                for (int i = 0; i < audioBlock; ++i)
                    plane[i] = i < n ? std::clamp(queued[(queuedOffset + i) * ch + c], -1.0f, 1.0f) : 0.0f;
            }
            sound->nb_samples = audioBlock;
            sound->pts = samplesWritten;
            // The offset moves by the real frames and the time stamp by the whole block, so the
            // two differ only after a padded last block.
            queuedOffset += static_cast<size_t>(n);
            samplesWritten += audioBlock;
            if (!Encode(audio, sound, audioStream)) return false;
        }
        // Encoded sound is dropped only once it makes up about half of the queue, so an erase
        // moves little more than it removes. With 10000 stereo floats that happens from an offset
        // of 2500 frames.
        if (queuedOffset > 0 && queuedOffset * ch >= queued.size() / 2) {
            queued.erase(queued.begin(), queued.begin() + static_cast<ptrdiff_t>(queuedOffset * ch));
            queuedOffset = 0;
        }
        return true;
    }
};

VideoWriter::VideoWriter() : impl_(std::make_unique<Impl>()) {}
VideoWriter::~VideoWriter() = default;

std::unique_ptr<VideoWriter> VideoWriter::Create(const std::string& path, const Options& o,
                                                 std::string* error) {
    LibavSupport::Initialise();
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<VideoWriter> w(new VideoWriter());
    Impl& d = *w->impl_;
    d.options = o;
    auto fail = [&](const std::string& why, int code = 0) -> std::unique_ptr<VideoWriter> {
        if (error) *error = code ? why + " (" + LibavSupport::ErrorText(code) + ")" : why;
        return nullptr;
    };
    // YUV420P stores one colour sample for each 2x2 block of pixels, hence the even sides.
    if (o.width < 16 || o.height < 16 || o.width > 4096 || o.height > 4096 || o.width % 2 || o.height % 2)
        return fail("picture size must be even and within 16..4096");
    if (o.framesPerSecond < 1 || o.framesPerSecond > 120)
        return fail("frames per second must be within 1..120");
    if (o.audio && (o.audioChannels < 1 || o.audioChannels > 2 || o.audioRate < 8000 || o.audioRate > 48000))
        return fail("sound must be mono or stereo at 8..48 kHz");

    int r = avformat_alloc_output_context2(&d.format, nullptr, "webm", path.c_str());
    if (r < 0 || !d.format) return fail("cannot make a WebM file", r);
    // Keeps data that changes from run to run, such as random ids, out of the container.
    d.format->flags |= AVFMT_FLAG_BITEXACT;
    // Such a container wants the codec headers up front instead of inside the packets, and the
    // encoders must be told before they are opened.
    const bool globalHeader = d.format->oformat->flags & AVFMT_GLOBALHEADER;

    const AVCodec* vp8 = avcodec_find_encoder(AV_CODEC_ID_VP8);
    if (!vp8) return fail("this libavcodec has no VP8 encoder");
    d.video = avcodec_alloc_context3(vp8);
    d.video->width = o.width;
    d.video->height = o.height;
    // One tick is one picture, so a picture's time stamp is simply its index.
    d.video->time_base = {1, o.framesPerSecond};
    d.video->framerate = {o.framesPerSecond, 1};
    d.video->pix_fmt = AV_PIX_FMT_YUV420P;
    d.video->bit_rate = static_cast<int64_t>(o.videoKbps) * 1000;
    // The minimum of 1 makes each picture a key frame.
    d.video->gop_size = std::max(1, o.keyFrameInterval);
    d.video->thread_count = 1;  // one thread: the same bytes every time
    d.video->flags |= AV_CODEC_FLAG_BITEXACT;
    if (globalHeader) d.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fastest of libvpx's good-quality settings.
    av_opt_set(d.video->priv_data, "deadline", "good", 0);
    av_opt_set(d.video->priv_data, "cpu-used", "5", 0);
    if ((r = avcodec_open2(d.video, vp8, nullptr)) < 0) return fail("the VP8 encoder does not open", r);
    d.videoStream = avformat_new_stream(d.format, nullptr);
    if (!d.videoStream) return fail("out of memory");
    avcodec_parameters_from_context(d.videoStream->codecpar, d.video);
    d.videoStream->time_base = d.video->time_base;

    if (o.audio) {
        // Asked for by name, because a lookup by codec id could return libavcodec's own Vorbis
        // encoder.
        const AVCodec* vorbis = avcodec_find_encoder_by_name("libvorbis");
        if (!vorbis) return fail("this libavcodec has no Vorbis encoder (libvorbis)");
        d.audio = avcodec_alloc_context3(vorbis);
        d.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        d.audio->sample_rate = o.audioRate;
        av_channel_layout_default(&d.audio->ch_layout, o.audioChannels);
        d.audio->bit_rate = static_cast<int64_t>(o.audioKbps) * 1000;
        d.audio->time_base = {1, o.audioRate};
        d.audio->flags |= AV_CODEC_FLAG_BITEXACT;
        if (globalHeader) d.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((r = avcodec_open2(d.audio, vorbis, nullptr)) < 0)
            return fail("the Vorbis encoder does not open", r);
        // Read after opening, when the encoder has set its block size. `sound` is allocated once
        // at this size and reused for each block.
        d.audioBlock = d.audio->frame_size > 0 ? d.audio->frame_size : kDefaultAudioBlock;
        d.audioStream = avformat_new_stream(d.format, nullptr);
        if (!d.audioStream) return fail("out of memory");
        // Must follow avcodec_open2, which fills in the codec header data that the muxer takes
        // from codecpar.
        avcodec_parameters_from_context(d.audioStream->codecpar, d.audio);
        d.audioStream->time_base = d.audio->time_base;
        d.sound = av_frame_alloc();
        d.sound->format = AV_SAMPLE_FMT_FLTP;
        d.sound->sample_rate = o.audioRate;
        av_channel_layout_copy(&d.sound->ch_layout, &d.audio->ch_layout);
        d.sound->nb_samples = d.audioBlock;
        if ((r = av_frame_get_buffer(d.sound, 0)) < 0) return fail("out of memory", r);
    }

    d.picture = av_frame_alloc();
    d.picture->format = AV_PIX_FMT_YUV420P;
    d.picture->width = o.width;
    d.picture->height = o.height;
    if ((r = av_frame_get_buffer(d.picture, 0)) < 0) return fail("out of memory", r);
    d.packet = av_packet_alloc();
    // Both sizes are equal, so only the colour format changes.
    d.sws = sws_getContext(o.width, o.height, AV_PIX_FMT_RGBA, o.width, o.height, AV_PIX_FMT_YUV420P,
                           SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!d.packet || !d.sws ||
        av_image_alloc(d.scratch, d.scratchStride, o.width, o.height, AV_PIX_FMT_RGBA, 64) < 0)
        return fail("out of memory");

    // Opened after all other setup, so bad options or a missing encoder leave an existing file at
    // this path untouched.
    if ((r = avio_open(&d.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("cannot write " + path, r);
    // Set before the header is written, so that the destructor closes the file if that fails.
    d.opened = true;
    if ((r = avformat_write_header(d.format, nullptr)) < 0) return fail("cannot write the file's header", r);
    return w;
}

bool VideoWriter::WriteAudio(const float* interleaved, int64_t frames) {
    Impl& d = *impl_;
    // Writing no frames succeeds as long as there is a sound track and the writer is not finished.
    if (!d.audio || d.finished || frames <= 0) return d.audio != nullptr && !d.finished;
    // `frames` counts samples per channel: 100 stereo frames copy 200 floats.
    d.queued.insert(d.queued.end(), interleaved, interleaved + frames * d.options.audioChannels);
    return true;
}

bool VideoWriter::WriteFrame(const uint8_t* rgba) {
    Impl& d = *impl_;
    if (d.finished || !d.error.empty()) return false;
    int r = av_frame_make_writable(d.picture);
    if (r < 0) return d.Fail("out of memory", r);
    // The converter reads whole SIMD blocks past a row's end: it reads from a padded copy.
    const size_t row = static_cast<size_t>(d.options.width) * 4;
    for (int y = 0; y < d.options.height; ++y)
        std::memcpy(d.scratch[0] + static_cast<size_t>(y) * d.scratchStride[0], rgba + y * row, row);
    sws_scale(d.sws, d.scratch, d.scratchStride, 0, d.options.height, d.picture->data, d.picture->linesize);
    // The time stamp is the index before the increment, so the count below marks this picture's
    // end: after the first one at 30 per second and 44100 Hz, `until` is 1470.
    d.picture->pts = d.framesWritten++;
    if (!d.Encode(d.video, d.picture, d.videoStream)) return false;
    // Sound up to the end of this picture, so the file interleaves the two closely.
    const int64_t until = d.framesWritten * d.options.audioRate / d.options.framesPerSecond;
    return d.PumpAudio(until, false);
}

bool VideoWriter::Finish(std::string* error) {
    Impl& d = *impl_;
    auto done = [&](bool ok) {
        if (!ok && error) *error = d.error;
        return ok;
    };
    // A repeated call returns the first outcome again without touching the closed file.
    if (d.finished) return done(d.error.empty());
    // Remaining sound must go in before the sound encoder is drained, and the trailer may only
    // follow the last packet. `until` is ignored when flushing, so 0 will do.
    bool ok = d.error.empty() && d.PumpAudio(0, true) && d.Encode(d.video, nullptr, d.videoStream) &&
              (!d.audio || d.Encode(d.audio, nullptr, d.audioStream));
    if (ok) {
        int r = av_write_trailer(d.format);
        if (r < 0) ok = d.Fail("cannot finish the file", r);
    }
    // The file is closed after a failure too, and `finished` then keeps the destructor from doing
    // it again.
    avio_closep(&d.format->pb);
    d.finished = true;
    return done(ok);
}

int64_t VideoWriter::framesWritten() const {
    return impl_->framesWritten;
}

const VideoWriter::Options& VideoWriter::options() const {
    return impl_->options;
}

}  // namespace Engine
