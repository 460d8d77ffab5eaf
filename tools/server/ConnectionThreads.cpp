/*
 * Runs queued jobs on threads started on demand; one mutex guards the queue, the threads, the idle
 * count and the stop flag.
 */
#include "server/ConnectionThreads.h"

namespace ServerTools {

void ConnectionThreads::enqueue(std::function<void()> fn) {
    std::lock_guard<std::mutex> lk(m_);
    jobs_.push_back(std::move(fn));
    // A notified thread still counts as idle until it wakes, so the queue length matters: one idle
    // thread and two queued jobs (1 < 2) start another.
    if (idle_ < jobs_.size() && threads_.size() < maxThreads_) threads_.emplace_back([this] { Work(); });
    cv_.notify_one();
}

void ConnectionThreads::shutdown() {
    // Joined outside the lock, which Work needs to finish.
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lk(m_);
        stopping_ = true;
        threads.swap(threads_);
    }
    cv_.notify_all();
    for (auto& t : threads)
        if (t.joinable()) t.join();
}

void ConnectionThreads::Work() {
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
        ++idle_;
        cv_.wait(lk, [&] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) return;  // stopping, and nothing left to run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lk.unlock();
        job();
        lk.lock();
    }
}

}  // namespace ServerTools
