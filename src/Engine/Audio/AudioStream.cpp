/*
 * Decodes a clip on a worker thread into a ring that Read drains. written_ and read_ count frames
 * since the last seek and do not wrap: their difference is what is buffered, and each modulo
 * capacity_ gives a ring slot. The places where the clip ends are kept as write counts in wraps_
 * or endAt_, and Read stops at them. Seek empties the ring and raises generation_, by which the
 * worker recognises a block decoded for the old position. mutex_ guards this shared state, while
 * decoding runs outside it.
 */
#include "Engine/Audio/AudioStream.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/Log.h"

namespace Engine {

// The worker only decodes when a whole chunk fits, so the ring holds at least two: a request for
// 1000 frames gives 8192. channels_ reads decoder_, which works because decoder_ is declared
// first.
AudioStream::AudioStream(std::unique_ptr<AudioDecoder> decoder, int64_t lengthFrames, int64_t capacityFrames,
                         std::string name)
    : decoder_(std::move(decoder)),
      channels_(decoder_->channels()),
      length_(lengthFrames),
      name_(std::move(name)),
      capacity_(std::max<int64_t>(capacityFrames, kChunkFrames * 2)) {
    ring_.assign(static_cast<size_t>(capacity_ * channels_), 0.0f);
    scratch_.assign(static_cast<size_t>(kChunkFrames * channels_), 0.0f);
    // Started last, because the worker uses both buffers and the counters at once.
    worker_ = std::thread([this] { Worker(); });
}

AudioStream::~AudioStream() {
    {
        // Set under the lock so that a waiting thread cannot test quit_ and then sleep through the
        // notification. The join below lasts until a block being decoded is finished.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    workCv_.notify_all();
    dataCv_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// Call with mutex_ held and room for the frames. With capacity 8192 and written_ at 6000, a push
// of 4096 puts 2192 frames at the tail and 1904 at the front.
void AudioStream::PushLocked(const float* src, int64_t frames) {
    int64_t start = written_ % capacity_;
    int64_t first = std::min(frames, capacity_ - start);
    std::memcpy(ring_.data() + start * channels_, src,
                static_cast<size_t>(first * channels_) * sizeof(float));
    if (frames > first)
        std::memcpy(ring_.data(), src + first * channels_,
                    static_cast<size_t>((frames - first) * channels_) * sizeof(float));
    written_ += frames;
}

void AudioStream::Worker() {
    int64_t decodePos = 0;  // clip frame the decoder is at
    bool decoderBroken = false;
    uint64_t gen = 0;
    std::unique_lock lock(mutex_);
    gen = generation_;
    for (;;) {
        // Once endAt_ is set, only a seek or quitting gets past this wait.
        workCv_.wait(lock, [&] {
            if (quit_ || seekPending_) return true;
            bool finished = endAt_ >= 0;
            return !finished && capacity_ - (written_ - read_) >= kChunkFrames;
        });
        if (quit_) return;
        if (seekPending_) {
            // The flag is cleared and the generation taken together. A further Seek during the
            // unlocked decoder call sets the flag again, and the next turn serves it.
            seekPending_ = false;
            gen = generation_;
            decodePos = seekTarget_;
            lock.unlock();
            decoderBroken = !decoder_->Seek(decodePos);
            if (decoderBroken)
                Log::Warning("Audio", "cannot seek in '", name_, "'; the rest plays as silence");
            lock.lock();
            continue;
        }
        // Sampled once per block; the value seen with the clip's last block decides whether
        // another pass follows.
        const bool loop = loop_;
        lock.unlock();

        // Keeps a block from crossing the clip's end: 10000 frames are decoded as 4096, 4096 and
        // 1808.
        int64_t want = std::min<int64_t>(kChunkFrames, length_ - decodePos);
        int64_t got = 0;
        if (!decoderBroken && want > 0) {
            got = decoder_->Read(scratch_.data(), want);
            if (got < 0) {
                decoderBroken = true;
                Log::Warning("Audio", "damaged audio in '", name_, "' at frame ", decodePos,
                             "; the rest plays as silence");
                got = 0;
            } else if (got == 0 && decodePos < length_) {
                // The decoder ended before the length it promised: keep time with silence.
                decoderBroken = true;
            }
        }
        // Silence takes the place of the whole block. A read that is merely short is pushed as it
        // is, and the next turn asks for the rest.
        if (decoderBroken && want > 0 && got == 0) {
            std::fill(scratch_.begin(), scratch_.begin() + want * channels_, 0.0f);
            got = want;
        }
        decodePos += got;
        bool atEnd = decodePos >= length_;
        bool rewound = false;
        if (atEnd && loop) {
            // A rewind that succeeds also clears the broken state, so a clip with a damaged tail
            // is heard again from its start on the next pass.
            decoderBroken = !decoder_->Seek(0);
            rewound = true;
        }

        lock.lock();
        // decodePos and the decoder may be wrong here, but the pending seek resets both on the
        // next turn.
        if (gen != generation_) continue;  // a seek came in while we decoded; that block is stale
        if (got > 0) PushLocked(scratch_.data(), got);
        if (atEnd) {
            if (rewound) {
                wraps_.push_back(written_);
                decodePos = 0;
            } else {
                endAt_ = written_;
            }
        }
        dataCv_.notify_all();
    }
}

AudioStream::ReadResult AudioStream::Read(float* out, int64_t frames, bool wait) {
    ReadResult r;
    std::unique_lock lock(mutex_);
    auto boundaryAhead = [&]() -> int64_t {
        // Wraps come first: the worker stops decoding at endAt_, so a queued wrap cannot lie
        // beyond it.
        if (!wraps_.empty()) return wraps_.front();
        return endAt_;
    };
    auto atBoundary = [&] {
        int64_t b = boundaryAhead();
        return b >= 0 && read_ == b;
    };
    // The boundary test matters at the clip's end, where no more data arrives and a waiting reader
    // would otherwise sleep on.
    if (wait) dataCv_.wait(lock, [&] { return quit_ || written_ > read_ || atBoundary(); });
    int64_t avail = written_ - read_;
    int64_t limit = frames;
    int64_t b = boundaryAhead();
    // With read_ at 9000 and a wrap at 10000, a request for 4096 frames gets 1000 and reports the
    // boundary.
    if (b >= 0) limit = std::min(limit, b - read_);
    int64_t n = std::min(avail, limit);
    if (n > 0) {
        int64_t start = read_ % capacity_;
        int64_t first = std::min(n, capacity_ - start);
        std::memcpy(out, ring_.data() + start * channels_,
                    static_cast<size_t>(first * channels_) * sizeof(float));
        if (n > first)
            std::memcpy(out + first * channels_, ring_.data(),
                        static_cast<size_t>((n - first) * channels_) * sizeof(float));
        read_ += n;
        readPos_ += n;
    }
    r.frames = n;
    if (b >= 0 && read_ == b) {
        r.boundary = true;
        // A wrap is used up once reported, while endAt_ stays, so later reads at the end return 0
        // frames and the boundary again.
        if (!wraps_.empty()) {
            wraps_.pop_front();
            r.wrapped = true;
            readPos_ = 0;
        }
    } else if (n < frames && !wait) {
        underruns_.fetch_add(1);
    }
    if (n > 0) workCv_.notify_one();
    return r;
}

// Returns without waiting for the decoder; position() gives the new frame at once. Seeking to the
// full length leads straight to the end.
void AudioStream::Seek(int64_t frame) {
    {
        std::lock_guard lock(mutex_);
        frame = std::clamp<int64_t>(frame, 0, length_);
        ++generation_;
        written_ = read_ = 0;
        wraps_.clear();
        endAt_ = -1;
        readPos_ = frame;
        seekTarget_ = frame;
        seekPending_ = true;
    }
    workCv_.notify_one();
}

// Does not wake a worker that has already set endAt_; the reader must Seek to get another pass.
void AudioStream::SetLoop(bool loop) {
    std::lock_guard lock(mutex_);
    loop_ = loop;
}

int64_t AudioStream::position() const {
    std::lock_guard lock(mutex_);
    return readPos_;
}

bool AudioStream::endReached() const {
    std::lock_guard lock(mutex_);
    return endAt_ >= 0 && read_ == endAt_;
}

int64_t AudioStream::bufferedFrames() const {
    std::lock_guard lock(mutex_);
    return written_ - read_;
}

// Takes no lock because both vectors keep the size the constructor gave them.
size_t AudioStream::bufferBytes() const {
    return (ring_.size() + scratch_.size()) * sizeof(float);
}

}  // namespace Engine
