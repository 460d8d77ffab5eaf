#include "Engine/Audio/AudioVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioStream.h"
#include "Engine/Audio/Resampler.h"

namespace Engine {

const int AudioVoice::kKeep = Resampler::HalfTaps(Resampler::kMaxDecimation) + 2;

AudioVoice::AudioVoice() {
    history_.assign(historyFrames_ * 2, 0.0f);
    silentRun_ = historyFrames_;
    ReportHeld();
}

AudioVoice::~AudioVoice() = default;

std::unique_ptr<AudioStream> AudioVoice::SetClip(std::shared_ptr<AudioClip> clip,
                                                 std::unique_ptr<AudioStream> stream) {
    std::unique_ptr<AudioStream> old = std::move(stream_);
    clip_ = std::move(clip);
    stream_ = std::move(stream);
    if (stream_) stream_->SetLoop(loop_);
    state_ = State::Stopped;
    loops_ = 0;
    ResetQueue(0);
    BumpGeneration();
    return old;
}

void AudioVoice::SetLoop(bool loop) {
    loop_ = loop;
    if (stream_) stream_->SetLoop(loop);
    report_.loop = loop;
}

void AudioVoice::Play() {
    if (!clip_) return;
    if (state_ == State::Playing) {
        loops_ = 0;
        ResetQueue(0);
    }
    state_ = State::Playing;
    BumpGeneration();
}

void AudioVoice::Pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    BumpGeneration();
}

void AudioVoice::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    BumpGeneration();
}

void AudioVoice::Stop() {
    state_ = State::Stopped;
    loops_ = 0;
    ResetQueue(0);
    BumpGeneration();
}

void AudioVoice::Seek(double frames) {
    if (!clip_) return;
    const auto length = static_cast<double>(clip_->samples());
    if (!(frames >= 0.0)) frames = 0.0;  // also NaN
    if (frames >= length) frames = std::nextafter(length, 0.0);
    loops_ = 0;
    const double whole = std::floor(frames);
    ResetQueue(static_cast<int64_t>(whole));
    frac_ = frames - whole;
    BumpGeneration();
}

void AudioVoice::ResetQueue(int64_t clipFrame) {
    clipPos_ = clipFrame;
    frac_ = 0.0;
    queue_.assign(static_cast<size_t>(kKeep) * 2, 0.0f);  // silence before the first frame
    queueBase_ = 0;
    cursor_ = kKeep;
    fillClip_ = clipFrame;
    fillEnded_ = false;
    wrapMarks_.clear();
    endMark_ = std::numeric_limits<int64_t>::max();
    // A stream already standing at the spot (a fresh one at 0) keeps what it decoded ahead.
    if (stream_ && stream_->position() != clipFrame) stream_->Seek(clipFrame);
}

void AudioVoice::BumpGeneration() {
    ++generation_;
    ReportHeld();
}

double AudioVoice::unwrapped() const {
    const int64_t length = clip_ ? clip_->samples() : 0;
    return static_cast<double>(loops_) * static_cast<double>(length) + static_cast<double>(clipPos_) + frac_;
}

void AudioVoice::ReportHeld() {
    report_.generation = generation_;
    report_.position = unwrapped();
    report_.clipPosition = clipPosition();
    report_.advancing = false;
    report_.span = 0.0;
    report_.frequency = clip_ ? clip_->frequency() : 0;
    report_.length = clip_ ? clip_->samples() : 0;
    report_.rate = clip_ ? clip_->frequency() * static_cast<double>(pitch_) : 0.0;
    report_.loop = loop_;
}

void AudioVoice::Append(const float* src, int64_t frames, int channels) {
    size_t at = queue_.size();
    queue_.resize(at + static_cast<size_t>(frames) * 2);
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
    if (dead > 8192) {
        queue_.erase(queue_.begin(), queue_.begin() + dead * 2);
        queueBase_ += dead;
    }
    const int64_t length = clip_->samples();
    const int channels = clip_->channels();
    while (queueEnd() < needEnd) {
        const int64_t want = needEnd - queueEnd();
        if (fillEnded_) {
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
                if (loop_) {
                    wrapMarks_.push_back(queueEnd());
                    fillClip_ = 0;
                } else {
                    fillEnded_ = true;
                    endMark_ = queueEnd();
                }
            }
            continue;
        }
        const int64_t ask = std::min<int64_t>(want, AudioStream::kChunkFrames);
        readBuf_.resize(static_cast<size_t>(ask * channels));
        AudioStream::ReadResult r = stream_->Read(readBuf_.data(), ask, wait);
        Append(readBuf_.data(), r.frames, channels);
        fillClip_ += r.frames;
        if (r.boundary) {
            if (r.wrapped) {
                wrapMarks_.push_back(queueEnd());
                fillClip_ = 0;
            } else if (loop_) {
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

bool AudioVoice::Advance(int64_t frames) {
    int64_t c = cursor_;
    const int64_t target = cursor_ + frames;
    while (c < target) {
        const int64_t nextWrap =
            wrapMarks_.empty() ? std::numeric_limits<int64_t>::max() : wrapMarks_.front();
        const int64_t stop = std::min({target, nextWrap, endMark_});
        clipPos_ += stop - c;
        c = stop;
        if (c == endMark_) {
            if (!loop_) {
                cursor_ = c;
                return false;
            }
            // Looping switched on after the end was queued: go round from the start.
            ++loops_;
            ResetQueue(0);
            return true;
        }
        if (c == nextWrap) {
            wrapMarks_.pop_front();
            if (!loop_) {  // looping switched off after the wrap was queued
                cursor_ = c;
                return false;
            }
            ++loops_;
            clipPos_ = 0;
        }
    }
    cursor_ = c;
    return true;
}

void AudioVoice::Finish() {
    state_ = State::Stopped;
    loops_ = 0;
    ResetQueue(0);
    BumpGeneration();
}

void AudioVoice::Render(float* mix, int frames, int rate, double now, bool hold, bool wait) {
    const bool playing = state_ == State::Playing && clip_ && pitch_ > 0.0f && rate > 0 && !hold;
    if (!playing) {
        if (report_.advancing) ReportHeld();
        WriteHistory(nullptr, frames);
        return;
    }
    report_.generation = generation_;
    report_.position = unwrapped();
    report_.clipPosition = clipPosition();
    report_.time = now;
    report_.rate = clip_->frequency() * static_cast<double>(pitch_);
    report_.frequency = clip_->frequency();
    report_.length = clip_->samples();
    report_.loop = loop_;
    report_.advancing = true;

    const double step = report_.rate / rate;
    scratch_.assign(static_cast<size_t>(frames) * 2, 0.0f);
    int done = 0;
    bool ended = false;
    while (done < frames) {
        const int want = frames - done;
        const bool exact = step == 1.0 && frac_ == 0.0;
        const int half = exact ? 0 : Resampler::HalfTaps(step);
        const int64_t needEnd =
            cursor_ + static_cast<int64_t>(std::floor(frac_ + (want - 1) * step)) + (exact ? 1 : half + 1);
        Fill(needEnd, wait);
        int n = want;
        const int64_t have = queueEnd();
        if (have < needEnd) {
            double room = static_cast<double>(have - cursor_ - (exact ? 1 : half + 1)) - frac_;
            n = room < 0.0 ? 0 : std::min<int>(want, static_cast<int>(std::floor(room / step)) + 1);
        }
        if (endMark_ != std::numeric_limits<int64_t>::max()) {
            double left = static_cast<double>(endMark_ - cursor_) - frac_;
            int toEnd = left <= 0.0 ? 0 : static_cast<int>(std::ceil(left / step));
            n = std::min(n, toEnd);
        }
        if (n <= 0) {
            if (cursor_ >= endMark_ && !loop_) {
                ended = true;
            } else {
                ++underruns_;  // not decoded yet: hold the position, play silence
            }
            break;
        }
        float* out = scratch_.data() + static_cast<size_t>(done) * 2;
        const float* in = queue_.data();
        const int64_t local = cursor_ - queueBase_;
        if (exact) {
            std::memcpy(out, in + local * 2, static_cast<size_t>(n) * 2 * sizeof(float));
        } else {
            resampler_.SetStep(step);
            resampler_.Render(in, queueEnd() - queueBase_, static_cast<double>(local) + frac_, out, n);
        }
        done += n;
        const double total = frac_ + n * step;
        const double whole = std::floor(total);
        frac_ = total - whole;
        if (!Advance(static_cast<int64_t>(whole))) {
            ended = true;
            break;
        }
    }
    report_.span = static_cast<double>(done) / rate;

    // Volume changes ramp over the block so they do not click.
    const float v0 = appliedVolume_, v1 = std::clamp(volume_, 0.0f, 1.0f);
    float* sc = scratch_.data();
    if (v0 == v1) {
        for (int i = 0; i < 2 * frames; ++i) {
            sc[i] *= v1;
            mix[i] += sc[i];
        }
    } else {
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
    if (ended) Finish();
}

void AudioVoice::WriteHistory(const float* stereo, int frames) {
    if (!stereo) {
        if (silentRun_ >= historyFrames_) return;  // already all silence
        silentRun_ += static_cast<size_t>(frames);
    } else {
        silentRun_ = 0;
    }
    // Only the newest historyFrames_ frames matter.
    size_t n = static_cast<size_t>(frames);
    if (n > historyFrames_) {
        if (stereo) stereo += (n - historyFrames_) * 2;
        n = historyFrames_;
    }
    while (n > 0) {
        const size_t run = std::min(n, historyFrames_ - historyWrite_);
        float* dst = history_.data() + historyWrite_ * 2;
        if (stereo) {
            std::memcpy(dst, stereo, run * 2 * sizeof(float));
            stereo += run * 2;
        } else {
            std::fill(dst, dst + run * 2, 0.0f);
        }
        historyWrite_ = (historyWrite_ + run) % historyFrames_;
        n -= run;
    }
}

void AudioVoice::CopyHistory(int channel, std::span<float> out) {
    const size_t n = out.size();
    if (n > historyFrames_) {
        // Grow the record; what was never kept reads as silence.
        std::vector<float> grown(n * 2, 0.0f);
        for (size_t i = 0; i < historyFrames_; ++i) {
            size_t from = (historyWrite_ + i) % historyFrames_;
            size_t to = n - historyFrames_ + i;
            grown[to * 2] = history_[from * 2];
            grown[to * 2 + 1] = history_[from * 2 + 1];
        }
        history_ = std::move(grown);
        historyFrames_ = n;
        historyWrite_ = 0;
    }
    const size_t start = (historyWrite_ + historyFrames_ - n) % historyFrames_;
    for (size_t i = 0; i < n; ++i) out[i] = history_[((start + i) % historyFrames_) * 2 + channel];
}

size_t AudioVoice::bufferBytes() const {
    size_t own =
        (queue_.capacity() + scratch_.capacity() + readBuf_.capacity() + history_.capacity()) * sizeof(float);
    return own + (stream_ ? stream_->bufferBytes() : 0);
}

}  // namespace Engine
