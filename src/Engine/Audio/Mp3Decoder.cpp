/*
 * Decodes MPEG audio by letting libmpg123 pull encoded bytes through two hooks, which lead back to
 * ReadBytes and SeekBytes on the decoder itself. Open sets the options, scans the whole source,
 * checks the format and decodes a probe before it hands out a decoder rewound to frame 0. From
 * then on Read and Seek count in audio frames, while offset_ tracks the byte position in the
 * source. Both positions are state of the instance, so each concurrent playback needs its own
 * decoder, though the source can be shared.
 */
#include "Engine/Audio/Mp3Decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <vector>

namespace Engine {
namespace {
ssize_t ReadHook(void* handle, void* dst, size_t count) {
    return static_cast<ssize_t>(static_cast<Mp3Decoder*>(handle)->ReadBytes(dst, count));
}
off_t SeekHook(void* handle, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<Mp3Decoder*>(handle)->SeekBytes(offset, whence));
}
}  // namespace

int64_t Mp3Decoder::ReadBytes(void* dst, size_t count) {
    int64_t n = source_->ReadAt(offset_, dst, static_cast<int64_t>(count));
    // Neither the end of the source (0) nor an error (-1) moves the offset.
    if (n > 0) offset_ += n;
    return n;
}

int64_t Mp3Decoder::SeekBytes(int64_t offset, int whence) {
    // Anything but SEEK_SET and SEEK_CUR counts from the end: with 1000 bytes, an offset of -128
    // leads to 872. A position past the end is accepted, and reads there return 0.
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? offset_ : source_->size();
    int64_t to = base + offset;
    if (to < 0) return -1;
    offset_ = to;
    return to;
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::Open(std::shared_ptr<const ByteSource> source, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Mp3Decoder> {
        if (error) *error = why;
        return nullptr;
    };
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return fail(std::string("MP3 decoder unavailable: ") + mpg123_plain_strerror(err));
    std::unique_ptr<Mp3Decoder> d(new Mp3Decoder());
    // From here the decoder owns the handle, so the failure returns below release it through the
    // destructor.
    d->handle_ = mh;
    d->source_ = std::move(source);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0);
    // A growing index holds every frame, so seeks land on the exact sample.
    mpg123_param(mh, MPG123_INDEX_SIZE, -1000, 0);
    // Look past damage of any size for the next good frame: a download cut short in the middle
    // or a few bad sectors should cost those frames, not the rest of the song.
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0);
    // Clears the accepted formats, so that only 32-bit float in mono or stereo is let in again, at
    // each rate the library lists.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    // The library keeps the raw pointer d.get(). It stays valid because returning the unique_ptr
    // does not move the decoder object.
    if (mpg123_replace_reader_handle(mh, ReadHook, SeekHook, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh, d.get()) != MPG123_OK)
        return fail(std::string("MP3 open failed: ") + mpg123_strerror(mh));
    // The scan walks all frames, which makes the length below exact rather than estimated.
    if (mpg123_scan(mh) != MPG123_OK) return fail(std::string("MP3 scan failed: ") + mpg123_strerror(mh));
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK)
        return fail(std::string("no MPEG audio frames: ") + mpg123_strerror(mh));
    if (encoding != MPG123_ENC_FLOAT_32 || channels < 1 || channels > 2 || rate < kMinFrequency ||
        rate > kMaxFrequency)
        return fail("unsupported MPEG audio format");
    off_t length = mpg123_length(mh);
    if (length <= 0) return fail("MP3 without audio frames");
    d->channels_ = channels;
    d->frequency_ = static_cast<int>(rate);
    d->length_ = static_cast<int64_t>(length);
    // A stray sync word in junk passes the header checks; real audio also decodes.
    std::vector<float> probe(1152 * 2);
    if (d->Read(probe.data(), 1152) <= 0) return fail("MPEG frames do not decode");
    // The probe consumed frames, so playback has to be set back to the start.
    if (!d->Seek(0)) return fail("MP3 cannot be rewound");
    return d;
}

Mp3Decoder::~Mp3Decoder() {
    if (handle_) {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
}

int64_t Mp3Decoder::Read(float* out, int64_t frames) {
    if (failed_ || frames <= 0) return failed_ ? -1 : 0;
    // The library counts bytes. In stereo a frame takes 8, so 4096 bytes done are 512 frames.
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(channels_);
    int64_t got = 0;
    while (got < frames) {
        size_t done = 0;
        int r = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + got * channels_),
                            static_cast<size_t>(frames - got) * frameBytes, &done);
        // Counted before the result is looked at, since a call that ends or fails may still have
        // delivered samples.
        got += static_cast<int64_t>(done / frameBytes);
        if (r == MPG123_OK) continue;
        if (r == MPG123_DONE) break;
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(handle_, &rate, &ch, &enc);
            // The library also announces a format when decoding begins. If it matches what Open
            // found, reading goes on.
            if (ch == channels_ && rate == frequency_) continue;
        }
        // A change of format or a hard error: the rest of the file is not this clip's audio.
        failed_ = true;
        // Frames already decoded are delivered first; the next call then returns -1 until a Seek
        // clears failed_.
        return got > 0 ? got : -1;
    }
    return got;
}

bool Mp3Decoder::Seek(int64_t frame) {
    // Seeking to length_ itself is allowed and leaves nothing to read.
    if (frame < 0 || frame > length_) return false;
    failed_ = false;
    return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0;
}

}  // namespace Engine
