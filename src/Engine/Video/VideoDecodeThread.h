#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Engine/Video/VideoFile.h"

namespace Engine {

// Decodes a video's pictures ahead of the clock on a thread of its own, into a short queue that
// the main thread takes due pictures from. The queue is bounded, so a paused or slow reader
// costs a few pictures of memory, not the file; picture buffers are recycled.
class VideoDecodeThread {
public:
    static constexpr size_t kQueueFrames = 3;

    explicit VideoDecodeThread(std::unique_ptr<VideoFile> file);
    ~VideoDecodeThread();
    VideoDecodeThread(const VideoDecodeThread&) = delete;
    VideoDecodeThread& operator=(const VideoDecodeThread&) = delete;

    const VideoFile& file() const { return *file_; }

    // Drops what is queued; the next pictures are the one shown at `seconds` and those after it.
    void Seek(double seconds);

    // Takes the latest queued picture due at `clock` (time ≤ clock), dropping earlier ones; its
    // pixels are swapped into `pixels` (whose old buffer is recycled). With `wait`, it first waits
    // until the decoder is past `clock` or at the end, so the picture depends only on the clock.
    // False when no picture was due.
    bool TakeDue(double clock, bool wait, std::vector<uint8_t>& pixels, double& time);
    // Takes the next picture whatever its time (waiting for it with `wait`).
    bool TakeNext(bool wait, std::vector<uint8_t>& pixels, double& time);

    // The decoder has reached the end and everything it decoded has been taken.
    bool ended() const;
    int64_t framesDecoded() const;
    // Pictures decoded but never shown because a later one was already due.
    int64_t framesSkipped() const;

private:
    void Worker();
    std::vector<uint8_t> BufferLocked();
    void RecycleLocked(std::vector<uint8_t>&& buffer);

    std::unique_ptr<VideoFile> file_;
    mutable std::mutex mutex_;
    std::condition_variable workCv_;  // the worker waits for room or a seek
    std::condition_variable dataCv_;  // a waiting reader waits for pictures
    std::deque<VideoFrame> queue_;
    std::vector<std::vector<uint8_t>> pool_;
    // While seeking, the latest picture at or before the target, held until a later one shows up.
    std::optional<VideoFrame> candidate_;
    bool seeking_ = true;
    double seekTarget_ = 0.0;
    bool seekPending_ = false;
    uint64_t generation_ = 0;
    bool endOfStream_ = false;
    bool quit_ = false;
    int64_t decoded_ = 0;
    int64_t skipped_ = 0;
    std::thread worker_;
};

}  // namespace Engine
