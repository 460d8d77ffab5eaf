/*
 * Runs a `VideoFile` on a worker thread that fills a short queue, from which the reader takes
 * pictures by clock or one by one. `mutex_` guards the state both sides share, but the worker lets
 * go of it while it seeks or decodes, so the reader does not wait for the codec. `Seek` therefore
 * only records a request and raises `generation_`; the worker carries it out and throws away a
 * picture begun under an older generation. After a seek it decodes forward from the key frame and
 * queues nothing until the picture belonging to the target is certain.
 */
#include "Engine/Video/VideoDecodeThread.h"

#include "Engine/Core/Log.h"

namespace Engine {

namespace {
// Buffers kept for reuse: the queue, the seek candidate, the one being decoded and the one shown.
constexpr size_t kPoolLimit = VideoDecodeThread::kQueueFrames + 3;
// Pictures stamped this close after a clock reading or a seek target count as due there:
// containers round picture times to the millisecond (WebM stamps the third picture of a 30 fps
// clip 67 ms, after the 66.7 ms it belongs to), and clocks summed from sound blocks drift.
constexpr double kTimeEpsilon = 0.001;
}  // namespace

// `seeking_` starts out true with a target of 0, so the start works like a seek to 0 that leaves
// the file where it is.
VideoDecodeThread::VideoDecodeThread(std::unique_ptr<VideoFile> file) : file_(std::move(file)) {
    worker_ = std::thread([this] { Worker(); });
}

VideoDecodeThread::~VideoDecodeThread() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    workCv_.notify_all();
    dataCv_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// An empty buffer is a valid answer: the decoder sizes it when it writes the picture.
std::vector<uint8_t> VideoDecodeThread::BufferLocked() {
    if (pool_.empty()) return {};
    std::vector<uint8_t> b = std::move(pool_.back());
    pool_.pop_back();
    return b;
}

void VideoDecodeThread::RecycleLocked(std::vector<uint8_t>&& buffer) {
    if (pool_.size() < kPoolLimit && !buffer.empty()) pool_.push_back(std::move(buffer));
    buffer = {};
}

void VideoDecodeThread::Worker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workCv_.wait(
            lock, [&] { return quit_ || seekPending_ || (!endOfStream_ && queue_.size() < kQueueFrames); });
        if (quit_) return;
        if (seekPending_) {
            seekPending_ = false;
            const double target = seekTarget_;
            // Another `Seek` may arrive while the file is seeking. It sets `seekPending_` again
            // for the next pass, and a failure of the outdated request is not reported.
            const uint64_t gen = generation_;
            lock.unlock();
            const bool ok = file_->Seek(target);
            lock.lock();
            if (!ok && gen == generation_)
                Log::Warning("Video", "cannot seek to ", target, " s; playing on from here");
            continue;
        }
        const uint64_t gen = generation_;
        VideoFrame f;
        f.rgba = BufferLocked();
        lock.unlock();
        const bool ok = file_->Next(f);
        lock.lock();
        if (gen != generation_) {  // a seek came in while we decoded: this picture is stale
            RecycleLocked(std::move(f.rgba));
            continue;
        }
        // Reached only when the generation still matches, so an end met from the old position
        // cannot set `endOfStream_` after `Seek` has cleared it.
        if (!ok) {
            RecycleLocked(std::move(f.rgba));
            // With a target past the last picture no later one turns up, so the held picture is
            // queued here and the reader still gets it.
            if (candidate_) queue_.push_back(std::move(*candidate_));
            candidate_.reset();
            seeking_ = false;
            endOfStream_ = true;
            dataCv_.notify_all();
            continue;
        }
        ++decoded_;
        if (seeking_) {
            // Example: for a target of 1.0 s, pictures at 0.90, 0.95 and 1.00 replace each other
            // as candidate; the one at 1.05 ends the search, and 1.00 and 1.05 are queued in that
            // order.
            if (f.time <= seekTarget_ + kTimeEpsilon) {
                if (candidate_) RecycleLocked(std::move(candidate_->rgba));
                candidate_ = std::move(f);
                continue;
            }
            seeking_ = false;
            if (candidate_) queue_.push_back(std::move(*candidate_));
            candidate_.reset();
        }
        queue_.push_back(std::move(f));
        dataCv_.notify_all();
    }
}

void VideoDecodeThread::Seek(double seconds) {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        for (auto& f : queue_) RecycleLocked(std::move(f.rgba));
        queue_.clear();
        if (candidate_) RecycleLocked(std::move(candidate_->rgba));
        candidate_.reset();
        seeking_ = true;
        seekTarget_ = seconds;
        seekPending_ = true;
        endOfStream_ = false;
    }
    workCv_.notify_one();
}

bool VideoDecodeThread::TakeDue(double clock, bool wait, std::vector<uint8_t>& pixels, double& time) {
    std::unique_lock lock(mutex_);
    std::optional<VideoFrame> taken;
    for (;;) {
        while (!queue_.empty() && queue_.front().time <= clock + kTimeEpsilon) {
            if (taken) {
                RecycleLocked(std::move(taken->rgba));
                ++skipped_;
            }
            taken = std::move(queue_.front());
            queue_.pop_front();
            workCv_.notify_one();
        }
        // A picture left in the queue is later than `clock`, which proves that `taken` is the
        // latest one due. With an empty queue a better match may still be coming, so a waiting
        // caller sleeps and checks again.
        if (!wait || !queue_.empty() || endOfStream_) break;
        dataCv_.wait(lock);
    }
    if (!taken) return false;
    std::swap(pixels, taken->rgba);
    time = taken->time;
    RecycleLocked(std::move(taken->rgba));
    return true;
}

bool VideoDecodeThread::TakeNext(bool wait, std::vector<uint8_t>& pixels, double& time) {
    std::unique_lock lock(mutex_);
    if (wait) dataCv_.wait(lock, [&] { return !queue_.empty() || endOfStream_; });
    if (queue_.empty()) return false;
    VideoFrame f = std::move(queue_.front());
    queue_.pop_front();
    workCv_.notify_one();
    std::swap(pixels, f.rgba);
    time = f.time;
    RecycleLocked(std::move(f.rgba));
    return true;
}

bool VideoDecodeThread::ended() const {
    std::lock_guard lock(mutex_);
    return endOfStream_ && queue_.empty() && !candidate_ && !seekPending_;
}

int64_t VideoDecodeThread::framesDecoded() const {
    std::lock_guard lock(mutex_);
    return decoded_;
}

int64_t VideoDecodeThread::framesSkipped() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

}  // namespace Engine
