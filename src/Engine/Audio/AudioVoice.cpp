/*
 * Renders one source's sound. The transport says what plays and where; a queue of stereo frames
 * holds the audio around cursor_. For each block Render fills the queue as far as the resampler
 * will look, copies or resamples, and lets Advance move the cursor and count loops, then applies
 * volume, mixes, records history and publishes the status. Commands change the transport through
 * Step and StepClip, which the game also runs for its predictions. Settings and history cross
 * between threads through atomics.
 */
#include "Engine/Audio/AudioVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioStream.h"
#include "Engine/Audio/Resampler.h"

namespace Engine {

// Frames kept behind the cursor: half the widest kernel plus two.
const int AudioVoice::kKeep = Resampler::HalfTaps(Resampler::kMaxDecimation) + 2;

// Two interleaved floats per frame. They are atomics because the game copies them while the
// renderer writes.
AudioVoice::HistoryRing::HistoryRing(size_t n) : frames(n), data(new std::atomic<float>[n * 2]) {
    for (size_t i = 0; i < n * 2; ++i) data[i].store(0.0f, std::memory_order_relaxed);
}

AudioVoice::AudioVoice() : ring_(std::make_unique<HistoryRing>(kDefaultHistory)) {
    ringView_.store(ring_.get(), std::memory_order_release);
    // The new ring is all zeros, so it counts as already silent and WriteHistory can skip it until
    // something plays.
    silentRun_ = ring_->frames;
    ResetQueue();
    report_ = HeldReport(t_, pitchNow_, loopNow_);
    Publish();
}

AudioVoice::~AudioVoice() = default;

// ---- Transport: the one state machine, run by the renderer and foreseen by the game.

bool AudioVoice::Step(Transport& t, Op op, double seekFrames) {
    // The result tells the caller whether the position jumped and the queue must be rebuilt. The
    // generation rises for each accepted op, including those that keep the queue.
    switch (op) {
        case Op::Play:
            if (!t.hasClip) return false;
            if (t.state == State::Playing) {
                t.loops = 0;
                t.clipPos = 0;
                t.frac = 0.0;
                t.state = State::Playing;
                ++t.generation;
                return true;
            }
            // Starting from paused or stopped keeps the position and the queue, so what was
            // decoded ahead is still used.
            t.state = State::Playing;
            ++t.generation;
            return false;
        case Op::Pause:
            if (t.state != State::Playing) return false;
            t.state = State::Paused;
            ++t.generation;
            return false;
        case Op::UnPause:
            if (t.state != State::Paused) return false;
            t.state = State::Playing;
            ++t.generation;
            return false;
        case Op::Stop:
            // Accepted even when already stopped, so the generation rises and the queue is rebuilt
            // each time.
            t.state = State::Stopped;
            t.loops = 0;
            t.clipPos = 0;
            t.frac = 0.0;
            ++t.generation;
            return true;
        case Op::Seek: {
            if (!t.hasClip) return false;
            const auto length = static_cast<double>(t.length);
            double frames = seekFrames;
            if (!(frames >= 0.0)) frames = 0.0;  // also NaN
            // Keeps clipPos below the length: seeking to 1000 in a clip of 1000 frames gives frame
            // 999 and a fraction just under 1. The state is untouched, so a playing voice plays on
            // from there.
            if (frames >= length) frames = std::nextafter(length, 0.0);
            const double whole = std::floor(frames);
            t.loops = 0;
            t.clipPos = static_cast<int64_t>(whole);
            t.frac = frames - whole;
            ++t.generation;
            return true;
        }
    }
    return false;
}

void AudioVoice::StepClip(Transport& t, const AudioClip* clip) {
    // Without a clip, Play and Seek are refused from here on.
    t.hasClip = clip != nullptr;
    t.frequency = clip ? clip->frequency() : 0;
    t.length = clip ? clip->samples() : 0;
    t.state = State::Stopped;
    t.loops = 0;
    t.clipPos = 0;
    t.frac = 0.0;
    ++t.generation;
}

PositionReport AudioVoice::HeldReport(const Transport& t, float pitch, bool loop) {
    PositionReport r;
    r.generation = t.generation;
    // Counts completed passes too: length 1000, 2 loops and frame 250.5 give position 2250.5 but
    // clipPosition 250.5.
    r.position = static_cast<double>(t.loops) * static_cast<double>(t.length) +
                 static_cast<double>(t.clipPos) + t.frac;
    r.clipPosition = static_cast<double>(t.clipPos) + t.frac;
    r.advancing = false;
    r.span = 0.0;
    r.frequency = t.frequency;
    r.length = t.length;
    r.rate = t.frequency * static_cast<double>(pitch);
    r.loop = loop;
    return r;
}

void AudioVoice::Apply(Op op, double seekFrames) {
    // Raised for ignored ops as well, to match the count the source keeps of what it posted.
    ++applied_;
    const uint64_t before = t_.generation;
    if (Step(t_, op, seekFrames)) ResetQueue();
    if (t_.generation != before) report_ = HeldReport(t_, pitchNow_, loopNow_);
}

void AudioVoice::ApplyClip(std::shared_ptr<AudioClip>& clip, std::unique_ptr<AudioStream>& stream) {
    ++applied_;
    // The swaps leave the old clip and stream with the caller, so they are not destroyed here on
    // the rendering path.
    std::swap(clip_, clip);
    std::swap(stream_, stream);
    if (stream_) stream_->SetLoop(loopNow_);
    // Must precede ResetQueue(), which starts the queue at the transport's position.
    StepClip(t_, clip_.get());
    ResetQueue();
    report_ = HeldReport(t_, pitchNow_, loopNow_);
}

void AudioVoice::ApplyHistory(std::unique_ptr<HistoryRing>& ring) {
    // A ring that is no larger stays with the caller, so the history does not shrink.
    if (!ring || ring->frames <= ring_->frames) return;
    // Keep what was played: the newest frames go where the new ring's indexing puts them.
    const uint64_t w = written_.load(std::memory_order_relaxed);
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(w, ring_->frames));
    for (size_t i = 0; i < keep; ++i) {
        // With 5000 frames written, growing from 2048 to 4096 keeps frames 2952 to 4999: frame
        // 2952 moves from slot 904 to slot 2952, and frame 4999 stays in slot 903. Slots without a
        // kept frame stay zero.
        const uint64_t frame = w - keep + i;
        const size_t from = static_cast<size_t>(frame % ring_->frames) * 2;
        const size_t to = static_cast<size_t>(frame % ring->frames) * 2;
        for (int c = 0; c < 2; ++c)
            ring->data[to + c].store(ring_->data[from + c].load(std::memory_order_relaxed),
                                     std::memory_order_relaxed);
    }
    // The old ring goes back to the caller. A reader still copying from it sees that ringView_
    // changed and tries again.
    std::swap(ring_, ring);
    ringView_.store(ring_.get(), std::memory_order_release);
}

void AudioVoice::Restart() {
    Bump();
}

// Marks a break in the reports without moving the position; until the next block plays, the report
// stands still.
void AudioVoice::Bump() {
    ++t_.generation;
    report_ = HeldReport(t_, pitchNow_, loopNow_);
}

void AudioVoice::ResetQueue() {
    queue_.assign(static_cast<size_t>(kKeep) * 2, 0.0f);  // silence before the first frame
    // Queue positions are absolute counts from here on. The clip frame at clipPos lands at kKeep,
    // behind the silence the kernel can look back into.
    queueBase_ = 0;
    cursor_ = kKeep;
    fillClip_ = t_.clipPos;
    fillEnded_ = false;
    wrapMarks_.clear();
    // The maximum value means that the end has not been queued yet.
    endMark_ = std::numeric_limits<int64_t>::max();
    // A stream already standing at the spot (a fresh one at 0) keeps what it decoded ahead.
    if (stream_ && stream_->position() != t_.clipPos) stream_->Seek(t_.clipPos);
}

double AudioVoice::unwrapped() const {
    return static_cast<double>(t_.loops) * static_cast<double>(t_.length) + static_cast<double>(t_.clipPos) +
           t_.frac;
}

// Render calls this on both of its exits, so the count of applied commands appears together with
// the state they led to.
void AudioVoice::Publish() {
    Status s;
    s.transport = t_;
    s.report = report_;
    s.underruns = underruns_;
    s.applied = applied_;
    s.bufferBytes = OwnBytes() + (stream_ ? stream_->bufferBytes() : 0);
    status_.Write(s);
}

void AudioVoice::Append(const float* src, int64_t frames, int channels) {
    size_t at = queue_.size();
    queue_.resize(at + static_cast<size_t>(frames) * 2);
    // Taken after the resize, which may move the storage.
    float* dst = queue_.data() + at;
    if (channels == 2) {
        std::memcpy(dst, src, static_cast<size_t>(frames) * 2 * sizeof(float));
    } else if (channels == 1) {
        for (int64_t i = 0; i < frames; ++i) dst[2 * i] = dst[2 * i + 1] = src[i];
    } else {
        // Beyond stereo: front left and right, the usual first two channels.
        for (int64_t i = 0; i < frames; ++i) {
            dst[2 * i] = src[i * channels];
            dst[2 * i + 1] = src[i * channels + 1];
        }
    }
}

void AudioVoice::AppendSilence(int64_t frames) {
    queue_.resize(queue_.size() + static_cast<size_t>(frames) * 2, 0.0f);
}

void AudioVoice::Fill(int64_t needEnd, bool wait) {
    // Drop what the widest kernel no longer reaches.
    const int64_t dead = cursor_ - kKeep - queueBase_;
    // Waits for 8192 dead frames so that the remaining queue is not moved on every block. Raising
    // queueBase_ by the same amount keeps cursor_ and the marks valid.
    if (dead > 8192) {
        queue_.erase(queue_.begin(), queue_.begin() + dead * 2);
        queueBase_ += dead;
    }
    const int64_t length = clip_->samples();
    const int channels = clip_->channels();
    while (queueEnd() < needEnd) {
        const int64_t want = needEnd - queueEnd();
        if (fillEnded_) {
            // The kernel looks past the last frame of the clip, so silence is queued behind it.
            AppendSilence(want);
            return;
        }
        if (!stream_) {
            if (clip_->loadType() == AudioClipLoadType::Streaming) {
                // A stream that could not be opened plays as silence of the right length.
                int64_t n = std::min(want, length - fillClip_);
                AppendSilence(n);
                fillClip_ += n;
            } else {
                int64_t n = std::min(want, length - fillClip_);
                Append(clip_->pcm().data() + fillClip_ * channels, n, channels);
                fillClip_ += n;
            }
            if (fillClip_ >= length) {
                if (loopNow_) {
                    // Advance counts a loop when the cursor gets to this mark, not now, since the
                    // queue runs ahead of what is heard. A clip of 1000 frames played from its
                    // start has its first mark at kKeep + 1000.
                    wrapMarks_.push_back(queueEnd());
                    fillClip_ = 0;
                } else {
                    fillEnded_ = true;
                    endMark_ = queueEnd();
                }
            }
            continue;
        }
        // Limits the read buffer to one chunk; the loop asks again for the rest.
        const int64_t ask = std::min<int64_t>(want, AudioStream::kChunkFrames);
        readBuf_.resize(static_cast<size_t>(ask * channels));
        AudioStream::ReadResult r = stream_->Read(readBuf_.data(), ask, wait);
        Append(readBuf_.data(), r.frames, channels);
        fillClip_ += r.frames;
        if (r.boundary) {
            if (r.wrapped) {
                wrapMarks_.push_back(queueEnd());
                fillClip_ = 0;
            } else if (loopNow_) {
                // Looping was switched on after the stream had stopped at the end.
                stream_->Seek(0);
                wrapMarks_.push_back(queueEnd());
                fillClip_ = 0;
            } else {
                fillEnded_ = true;
                endMark_ = queueEnd();
            }
        } else if (r.frames < ask && !wait) {
            return;  // not decoded yet: the caller plays what there is
        }
    }
}

// Returns false when playback ends. It goes mark by mark because one call can cross several: from
// frame 900 of a 1000-frame clip, 2300 frames go 100, 1000, 1000 and 200, leaving 3 more loops and
// frame 200.
bool AudioVoice::Advance(int64_t frames) {
    int64_t c = cursor_;
    const int64_t target = cursor_ + frames;
    while (c < target) {
        const int64_t nextWrap =
            wrapMarks_.empty() ? std::numeric_limits<int64_t>::max() : wrapMarks_.front();
        const int64_t stop = std::min({target, nextWrap, endMark_});
        t_.clipPos += stop - c;
        c = stop;
        if (c == endMark_) {
            if (!loopNow_) {
                cursor_ = c;
                return false;
            }
            // Looping switched on after the end was queued: go round from the start.
            ++t_.loops;
            t_.clipPos = 0;
            t_.frac = 0.0;
            // Behind the end mark the queue may hold only silence, so it is rebuilt from frame 0.
            // Whatever was left of this advance is dropped.
            ResetQueue();
            return true;
        }
        if (c == nextWrap) {
            wrapMarks_.pop_front();
            if (!loopNow_) {  // looping switched off after the wrap was queued
                cursor_ = c;
                return false;
            }
            ++t_.loops;
            // The fraction is kept: a wrap falls between whole frames, and the resampler carries
            // on at the same offset.
            t_.clipPos = 0;
        }
    }
    cursor_ = c;
    return true;
}

void AudioVoice::Finish() {
    t_.state = State::Stopped;
    // Cleared before ResetQueue(), which then takes the stream back to frame 0, so a later Play
    // starts from the beginning. Bump() comes last so that the held report shows the stopped
    // state.
    t_.loops = 0;
    t_.clipPos = 0;
    t_.frac = 0.0;
    ResetQueue();
    Bump();
}

void AudioVoice::Render(float* mix, int frames, int rate, double now, bool hold, bool wait) {
    // The game's settings as they stand at the block's start.
    const float volumeNow = volume_.load(std::memory_order_relaxed);
    pitchNow_ = pitch_.load(std::memory_order_relaxed);
    const bool loop = loop_.load(std::memory_order_relaxed);
    if (loop != loopNow_) {
        loopNow_ = loop;
        if (stream_) stream_->SetLoop(loop);
        report_.loop = loop;
    }
    const bool playing = t_.state == State::Playing && clip_ && pitchNow_ > 0.0f && rate > 0 && !hold;
    if (!playing) {
        // Replaced only on the first block that stands still; after that the same held report is
        // published again.
        if (report_.advancing) report_ = HeldReport(t_, pitchNow_, loopNow_);
        WriteHistory(nullptr, frames);
        Publish();
        return;
    }
    // Describes the start of the block, so it is filled in before anything advances. The span
    // follows once it is known how much was played.
    report_.generation = t_.generation;
    report_.position = unwrapped();
    report_.clipPosition = static_cast<double>(t_.clipPos) + t_.frac;
    report_.time = now;
    report_.rate = clip_->frequency() * static_cast<double>(pitchNow_);
    report_.frequency = clip_->frequency();
    report_.length = clip_->samples();
    report_.loop = loopNow_;
    report_.advancing = true;

    // Clip frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output gives 0.91875.
    const double step = report_.rate / rate;
    scratch_.assign(static_cast<size_t>(frames) * 2, 0.0f);
    int done = 0;
    bool ended = false;
    while (done < frames) {
        const int want = frames - done;
        // At matching speed and on a whole frame the samples are copied unchanged, and no frames
        // around them are needed.
        const bool exact = step == 1.0 && t_.frac == 0.0;
        const int half = exact ? 0 : Resampler::HalfTaps(step);
        // The end of the input the last output frame needs. 512 exact frames need cursor_ + 512;
        // at step 2 the last one is centred on cursor_ + 1022, with half + 1 more frames behind
        // it.
        const int64_t needEnd =
            cursor_ + static_cast<int64_t>(std::floor(t_.frac + (want - 1) * step)) + (exact ? 1 : half + 1);
        Fill(needEnd, wait);
        int n = want;
        const int64_t have = queueEnd();
        if (have < needEnd) {
            // Solves the same formula for the number of output frames. In the exact case 300
            // queued frames give a room of 299 and n = 300.
            double room = static_cast<double>(have - cursor_ - (exact ? 1 : half + 1)) - t_.frac;
            n = room < 0.0 ? 0 : std::min<int>(want, static_cast<int>(std::floor(room / step)) + 1);
        }
        if (endMark_ != std::numeric_limits<int64_t>::max()) {
            double left = static_cast<double>(endMark_ - cursor_) - t_.frac;
            // Rounded up, since an output frame that starts before the end still sounds: 5 frames
            // left at step 2 give 3, at offsets 0, 2 and 4.
            int toEnd = left <= 0.0 ? 0 : static_cast<int>(std::ceil(left / step));
            n = std::min(n, toEnd);
        }
        if (n <= 0) {
            if (cursor_ >= endMark_ && !loopNow_) {
                ended = true;
            } else {
                ++underruns_;  // not decoded yet: hold the position, play silence
            }
            // What was rendered before this point is still mixed; the rest of the block keeps the
            // zeros scratch_ was filled with.
            break;
        }
        float* out = scratch_.data() + static_cast<size_t>(done) * 2;
        const float* in = queue_.data();
        const int64_t local = cursor_ - queueBase_;
        if (exact) {
            std::memcpy(out, in + local * 2, static_cast<size_t>(n) * 2 * sizeof(float));
        } else {
            resampler_.SetStep(step);
            resampler_.Render(in, queueEnd() - queueBase_, static_cast<double>(local) + t_.frac, out, n);
        }
        done += n;
        // Only whole frames move the cursor: a fraction of 0.5 plus 3 frames at step 0.75 makes
        // 2.75, so it advances by 2 and keeps 0.75.
        const double total = t_.frac + n * step;
        const double whole = std::floor(total);
        t_.frac = total - whole;
        if (!Advance(static_cast<int64_t>(whole))) {
            ended = true;
            break;
        }
    }
    // Seconds really played, less than the block when it ended or ran dry: 480 frames at 48000 Hz
    // are 0.01 s.
    report_.span = static_cast<double>(done) / rate;

    // Volume changes ramp over the block so they do not click.
    const float v0 = appliedVolume_, v1 = std::clamp(volumeNow, 0.0f, 1.0f);
    float* sc = scratch_.data();
    if (v0 == v1) {
        for (int i = 0; i < 2 * frames; ++i) {
            // Scaled in place because scratch_ goes to the history next, which therefore records
            // the sound after volume.
            sc[i] *= v1;
            mix[i] += sc[i];
        }
    } else {
        // Dividing by frames - 1 makes the last frame reach v1, where the next block starts. From
        // 0 to 1 over 5 frames this gives 0, 0.25, 0.5, 0.75 and 1. A single frame takes v1
        // directly, which avoids a division by zero.
        const float dv = frames > 1 ? (v1 - v0) / static_cast<float>(frames - 1) : 0.0f;
        for (int i = 0; i < frames; ++i) {
            const float v = frames > 1 ? v0 + dv * static_cast<float>(i) : v1;
            sc[2 * i] *= v;
            sc[2 * i + 1] *= v;
            mix[2 * i] += sc[2 * i];
            mix[2 * i + 1] += sc[2 * i + 1];
        }
    }
    appliedVolume_ = v1;
    WriteHistory(scratch_.data(), frames);
    // Comes after the span is set, because it replaces the report with a held one at frame 0, and
    // before Publish(), so the end shows in this block's status.
    if (ended) Finish();
    Publish();
}

void AudioVoice::WriteHistory(const float* stereo, int frames) {
    HistoryRing& ring = *ring_;
    if (!stereo) {
        // written_ also stays put here, so a long silence costs no writes and readers keep getting
        // zeros.
        if (silentRun_ >= ring.frames) return;  // already all silence
        silentRun_ += static_cast<size_t>(frames);
    } else {
        silentRun_ = 0;
    }
    uint64_t w = written_.load(std::memory_order_relaxed);
    // Only the newest ring.frames frames matter.
    size_t n = static_cast<size_t>(frames);
    if (n > ring.frames) {
        // Skips the oldest input: 3000 frames into a ring of 2048 drop the first 952, and w moves
        // on by 952 so the slots still match the frame numbers.
        if (stereo) stereo += (n - ring.frames) * 2;
        w += n - ring.frames;
        n = ring.frames;
    }
    size_t at = static_cast<size_t>(w % ring.frames);
    for (size_t i = 0; i < n; ++i) {
        ring.data[2 * at].store(stereo ? stereo[2 * i] : 0.0f, std::memory_order_relaxed);
        ring.data[2 * at + 1].store(stereo ? stereo[2 * i + 1] : 0.0f, std::memory_order_relaxed);
        if (++at == ring.frames) at = 0;
    }
    w += n;
    // The release store comes after the samples, so a reader that sees the new count also sees the
    // frames it covers.
    written_.store(w, std::memory_order_release);
}

// Fills the span with the newest frames of channel 0 or 1, oldest first, with zeros in front when
// fewer have been kept.
void AudioVoice::CopyHistory(int channel, std::span<float> out) const {
    const size_t n = out.size();
    // A copy is good when the renderer wrote no further than the oldest frame taken while it was
    // made; otherwise copy again (it writes one block at a time, so this settles at once).
    for (int attempt = 0; attempt < 4; ++attempt) {
        HistoryRing* ring = ringView_.load(std::memory_order_acquire);
        const uint64_t w = written_.load(std::memory_order_acquire);
        const size_t have = static_cast<size_t>(std::min<uint64_t>({w, ring->frames, n}));
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n - have), 0.0f);
        // With 5000 frames written, a ring of 4096 and 1024 wanted, copying starts at frame 3976.
        // Steps of 2 stay on one channel.
        size_t at = static_cast<size_t>((w - have) % ring->frames) * 2 + static_cast<size_t>(channel);
        const size_t wrap = ring->frames * 2;
        for (size_t i = n - have; i < n; ++i) {
            out[i] = ring->data[at].load(std::memory_order_relaxed);
            at += 2;
            if (at >= wrap) at -= wrap;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        const uint64_t after = written_.load(std::memory_order_relaxed);
        // Taking 1024 frames from a ring of 4096 leaves room for 3072 new ones during the copy;
        // taking the full ring leaves none. After the fourth attempt the last copy stands as it
        // is.
        if (ringView_.load(std::memory_order_relaxed) == ring && after - w + have <= ring->frames) return;
    }
}

size_t AudioVoice::historyFrames() const {
    return ringView_.load(std::memory_order_acquire)->frames;
}

size_t AudioVoice::OwnBytes() const {
    // Counts capacity, not size, since the vectors keep their storage when their contents shrink.
    return (queue_.capacity() + scratch_.capacity() + readBuf_.capacity()) * sizeof(float) +
           ring_->frames * 2 * sizeof(std::atomic<float>);
}

}  // namespace Engine
