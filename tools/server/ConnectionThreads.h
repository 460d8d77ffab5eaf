#pragma once
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ServerTools {

// The threads that run connections. The HTTP library's own pool has a fixed size, so a few slow
// clients could hold all of it; this one grows on demand, up to `maxThreads`, so that every
// accepted connection is looked at at once (and refused at once when over a limit).
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(size_t maxThreads) : maxThreads_(maxThreads) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    void Work();

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    size_t maxThreads_;
    bool stopping_ = false;
};

}  // namespace ServerTools
