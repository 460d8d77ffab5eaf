#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Audio/AudioDecoder.h"

namespace Engine {

// One playback of a long clip: a worker thread decodes ahead into a ring of PCM frames, and the
// mixer reads from it. The stream delivers exactly the clip's length per pass, whatever the
// decoder does at the tail (a short or damaged tail is padded with silence), so positions
// counted by the reader always agree with the clip.
class AudioStream {
public:
    AudioStream(std::unique_ptr<AudioDecoder> decoder, int64_t lengthFrames, int64_t capacityFrames,
                std::string name);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    struct ReadResult {
        int64_t frames = 0;
        bool boundary = false;  // the frames read end at the clip's end
        bool wrapped = false;   // ... and the next frames start again at frame 0 (looping)
    };
    // Reads up to `frames` frames from the stream position, stopping at the clip's end. With
    // `wait` it blocks until the worker has data; without, it returns what is decoded already.
    ReadResult Read(float* out, int64_t frames, bool wait);
    // Drops everything decoded ahead and continues from `frame`.
    void Seek(int64_t frame);
    // Whether the worker carries on from frame 0 after the end (decided when it gets there).
    void SetLoop(bool loop);

    int channels() const { return channels_; }
    // Clip frame of the next frame Read returns.
    int64_t position() const;
    bool endReached() const;
    int64_t bufferedFrames() const;
    // PCM held by the ring and the worker's scratch block.
    size_t bufferBytes() const;
    int64_t underruns() const { return underruns_.load(); }

    static constexpr int64_t kChunkFrames = 4096;

private:
    void Worker();
    void PushLocked(const float* src, int64_t frames);

    std::unique_ptr<AudioDecoder> decoder_;
    const int channels_;
    const int64_t length_;
    const std::string name_;

    mutable std::mutex mutex_;
    std::condition_variable workCv_;  // the worker waits for room or a seek
    std::condition_variable dataCv_;  // a waiting reader waits for data
    std::vector<float> ring_;
    const int64_t capacity_;
    int64_t written_ = 0;        // frames pushed since the last seek
    int64_t read_ = 0;           // frames taken since the last seek
    std::deque<int64_t> wraps_;  // write counts where a new pass from frame 0 begins
    int64_t endAt_ = -1;         // write count where the clip ended without looping
    int64_t readPos_ = 0;        // clip frame of the next read
    uint64_t generation_ = 0;
    bool seekPending_ = false;
    int64_t seekTarget_ = 0;
    bool loop_ = false;
    bool quit_ = false;
    std::atomic<int64_t> underruns_{0};
    std::vector<float> scratch_;
    std::thread worker_;
};

}  // namespace Engine
