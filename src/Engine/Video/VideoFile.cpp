/*
 * Opens a container file, decodes its picture stream in order and delivers RGBA pictures with
 * times in seconds from the stream's start. `Open` checks the size, finds a length and decodes one
 * picture as proof, which the first `Next` hands out. Later calls go through `Decode`, which feeds
 * packets to the decoder until a picture comes out, and `Convert`, which works out its time,
 * scales it and flips the rows. `Seek` goes only to a key frame, so a caller who wants an exact
 * picture has to decode onward from there.
 */
#include "Engine/Video/VideoFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Core/Log.h"
#include "Engine/Video/LibavSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace Engine {

namespace {
// Damaged packets are skipped; this many in a row means the rest is not worth reading.
constexpr int kMaxErrorsInARow = 64;
}  // namespace

struct VideoFile::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    uint8_t* scratch[4] = {};
    int scratchStride[4] = {};
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool hasAudio = false;
    int width = 0, height = 0;
    double timeBase = 0.0;
    int64_t startPts = 0;
    double length = 0.0;
    double frameRate = 0.0;
    std::string codecName;
    std::string path;
    bool draining = false;
    bool damageLogged = false;
    int errorsInARow = 0;
    // Negative while no picture has been converted since the file was opened or moved.
    double lastTime = -1.0;
    // The picture Open decoded to prove the file plays; the first Next() hands it out.
    bool havePending = false;
    VideoFrame pending;

    ~Impl() {
        // The planes of `scratch` share one allocation, freed through the first pointer. The calls
        // here accept null, so a half-finished `Open` cleans up the same way.
        av_freep(&scratch[0]);
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    void Damage(const std::string& what) {
        if (damageLogged) return;
        damageLogged = true;
        Log::Warning("Video", "'", path, "': ", what, "; skipping the damaged part");
    }

    bool Convert(VideoFrame& out) {
        int64_t pts = frame->best_effort_timestamp;
        double t;
        // Without a timestamp the picture follows the previous one by one frame: at 30 fps, 1.000
        // s is followed by about 1.033 s. When the file states no rate, 30 fps is assumed.
        if (pts == AV_NOPTS_VALUE)
            t = lastTime < 0 ? 0.0 : lastTime + (frameRate > 0 ? 1.0 / frameRate : 1.0 / 30.0);
        else
            t = static_cast<double>(pts - startPts) * timeBase;
        lastTime = t;
        // Pictures whose size changes mid-stream are scaled to the size the file started with.
        sws =
            sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) {
            Damage("a picture in an unsupported format");
            return false;
        }
        // A picture stamped before the stream's start time would come out negative; it counts as
        // due at 0.
        out.time = std::max(0.0, t);
        // The converter writes whole SIMD blocks past a row's end, so it gets a padded picture of
        // its own; the rows are then copied bottom first, the layout of a texture.
        if (!scratch[0] && av_image_alloc(scratch, scratchStride, width, height, AV_PIX_FMT_RGBA, 64) < 0) {
            Damage("out of memory");
            return false;
        }
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, scratch, scratchStride);
        // A row of `scratch` can be longer than the picture's: at a width of 1080 it is 4352 bytes
        // for 4320 of pixels. That is why rows are copied one by one and not as a single block.
        // With a height of 3, row 0 goes to row 2.
        const size_t row = static_cast<size_t>(width) * 4;
        out.rgba.resize(row * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(out.rgba.data() + static_cast<size_t>(height - 1 - y) * row,
                        scratch[0] + static_cast<size_t>(y) * scratchStride[0], row);
        return true;
    }

    // The next picture from the decoder, feeding it packets as it asks.
    bool Decode(VideoFrame& out) {
        for (;;) {
            // Pictures are taken out before packets go in. EAGAIN means the decoder wants input,
            // and several packets may pass before the first picture appears.
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                errorsInARow = 0;
                bool ok = Convert(out);
                av_frame_unref(frame);
                if (ok) return true;
                if (++errorsInARow > kMaxErrorsInARow) return false;
                continue;
            }
            if (r == AVERROR_EOF) return false;
            if (r != AVERROR(EAGAIN)) {
                Damage("a picture does not decode (" + LibavSupport::ErrorText(r) + ")");
                if (++errorsInARow > kMaxErrorsInARow) return false;
                continue;
            }
            // After the flush there is no more input to give, so a decoder that still asks for
            // some is finished.
            if (draining) return false;
            r = av_read_frame(format, packet);
            if (r < 0) {
                if (r != AVERROR_EOF) Damage("the file ends early (" + LibavSupport::ErrorText(r) + ")");
                // The null packet makes the decoder release the pictures it has held back for
                // reordering, then report AVERROR_EOF. An unreadable rest of the file is treated
                // like its end, so those pictures are not lost.
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // Packets of the other streams arrive here as well and are dropped.
            if (packet->stream_index == stream) {
                r = avcodec_send_packet(codec, packet);
                if (r < 0 && r != AVERROR(EAGAIN)) {
                    Damage("a damaged packet (" + LibavSupport::ErrorText(r) + ")");
                    if (++errorsInARow > kMaxErrorsInARow) {
                        // This exit bypasses the release at the bottom of the loop, so the packet
                        // is let go here.
                        av_packet_unref(packet);
                        return false;
                    }
                }
            }
            av_packet_unref(packet);
        }
    }

    // Last moment any stream of the file covers, from its packets, for files that do not say.
    double ScanLength() {
        // Reads packets to the end of the file without decoding them, so the caller has to rewind
        // before it can decode.
        double end = 0.0;
        while (av_read_frame(format, packet) >= 0) {
            AVStream* s = format->streams[packet->stream_index];
            int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (ts != AV_NOPTS_VALUE) {
                double st = s->start_time != AV_NOPTS_VALUE ? static_cast<double>(s->start_time) : 0.0;
                // Example: a packet at tick 2900 lasting 100 ticks, with a start of 0 and a time
                // base of 0.001 s, ends at 3.0 s. The maximum is kept because streams are
                // interleaved and packets need not come in order of display.
                double e = (static_cast<double>(ts) - st + std::max<int64_t>(packet->duration, 0)) *
                           av_q2d(s->time_base);
                end = std::max(end, e);
            }
            av_packet_unref(packet);
        }
        return end;
    }

    // Tries the picture stream's start first, then the whole file at time 0 or earlier. The
    // decoder and the counters are reset even when both seeks fail; the result tells whether the
    // file moved.
    bool Rewind() {
        int r = av_seek_frame(format, stream, startPts, AVSEEK_FLAG_BACKWARD);
        if (r < 0) r = avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0);
        avcodec_flush_buffers(codec);
        draining = false;
        errorsInARow = 0;
        lastTime = -1.0;
        return r >= 0;
    }
};

VideoFile::VideoFile() : impl_(std::make_unique<Impl>()) {}
VideoFile::~VideoFile() = default;

std::unique_ptr<VideoFile> VideoFile::Open(const std::string& path, std::string* error) {
    LibavSupport::Initialise();
    std::unique_ptr<VideoFile> file(new VideoFile());
    Impl& d = *file->impl_;
    d.path = path;
    auto fail = [&](const std::string& why) -> std::unique_ptr<VideoFile> {
        if (error) *error = why;
        return nullptr;
    };
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", LibavSupport::kAllowedFormats, 0);
    av_dict_set(&options, "protocol_whitelist", LibavSupport::kAllowedProtocols, 0);
    int r = avformat_open_input(&d.format, path.c_str(), nullptr, &options);
    // The dictionary still holds the options that were not used, so it is freed before the result
    // is looked at.
    av_dict_free(&options);
    if (r < 0) return fail("cannot read the file (" + LibavSupport::ErrorText(r) + ")");
    r = avformat_find_stream_info(d.format, nullptr);
    if (r < 0) return fail("not a video file (" + LibavSupport::ErrorText(r) + ")");
    const AVCodec* codec = nullptr;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d.stream < 0 || !codec) return fail("no picture stream we can decode");
    // No decoder is asked for, so this says only that a sound track exists; opening its decoder
    // can still fail.
    d.hasAudio = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    AVStream* st = d.format->streams[d.stream];
    d.width = st->codecpar->width;
    d.height = st->codecpar->height;
    // Checked before a picture is allocated: at the limit one takes 4096 x 4096 x 4 = 67,108,864
    // bytes.
    if (d.width <= 0 || d.height <= 0 || d.width > kMaxSide || d.height > kMaxSide)
        return fail("picture size " + std::to_string(d.width) + "x" + std::to_string(d.height) +
                    " is out of range");
    d.timeBase = av_q2d(st->time_base);
    d.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    AVRational fr = av_guess_frame_rate(d.format, st, nullptr);
    d.frameRate = fr.num > 0 && fr.den > 0 ? av_q2d(fr) : 0.0;
    d.codecName = codec->name;

    d.codec = avcodec_alloc_context3(codec);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.codec || !d.packet || !d.frame) return fail("out of memory");
    if ((r = avcodec_parameters_to_context(d.codec, st->codecpar)) < 0 ||
        (r = avcodec_open2(d.codec, codec, nullptr)) < 0)
        return fail("the " + d.codecName + " decoder does not open (" + LibavSupport::ErrorText(r) + ")");

    // The container's duration comes first because it covers all streams, and sound may outlast
    // the pictures. The picture stream's own duration is second choice, and reading through the
    // file the last.
    if (d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0)
        d.length = static_cast<double>(d.format->duration) / AV_TIME_BASE;
    else if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        d.length = static_cast<double>(st->duration) * d.timeBase;
    if (!(d.length > 0.0)) {
        d.length = d.ScanLength();
        // The scan has used up the packets, so without this the decode below would find the end of
        // the file.
        d.Rewind();
    }
    if (!std::isfinite(d.length) || d.length <= 0.0) return fail("the file states no length");

    if (!d.Decode(d.pending)) return fail("no picture of the " + d.codecName + " stream decodes");
    d.havePending = true;
    return file;
}

int VideoFile::width() const {
    return impl_->width;
}
int VideoFile::height() const {
    return impl_->height;
}
double VideoFile::length() const {
    return impl_->length;
}
double VideoFile::frameRate() const {
    return impl_->frameRate;
}
bool VideoFile::hasAudio() const {
    return impl_->hasAudio;
}
const std::string& VideoFile::codecName() const {
    return impl_->codecName;
}

// The swap hands over the picture `Open` decoded without copying its pixels.
bool VideoFile::Next(VideoFrame& out) {
    if (impl_->havePending) {
        impl_->havePending = false;
        out.time = impl_->pending.time;
        std::swap(out.rgba, impl_->pending.rgba);
        return true;
    }
    return impl_->Decode(out);
}

bool VideoFile::Seek(double seconds) {
    Impl& d = *impl_;
    // The picture kept from `Open` belongs to the start of the file and must not come out after a
    // move.
    d.havePending = false;
    if (seconds <= 0.0) return d.Rewind();
    int64_t ts = d.startPts + static_cast<int64_t>(seconds / d.timeBase);
    int r = av_seek_frame(d.format, d.stream, ts, AVSEEK_FLAG_BACKWARD);
    // If the seek fails, decoding restarts from the beginning: a caller that skips forward to its
    // target still gets there, only more slowly. False is returned only when the rewind fails as
    // well.
    if (r < 0) return d.Rewind();
    // Pictures still inside the decoder belong to the old position, and a decoder that was drained
    // accepts packets again only after a flush.
    avcodec_flush_buffers(d.codec);
    d.draining = false;
    d.errorsInARow = 0;
    d.lastTime = -1.0;
    return true;
}

}  // namespace Engine
