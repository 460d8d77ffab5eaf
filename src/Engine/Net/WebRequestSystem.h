#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Engine/Core/App.h"

typedef void CURLM;

namespace Engine {

class WebRequest;
struct WebRequestJob;

// Runs every WebRequest of the App: one libcurl multi handle on one network thread does the
// transfers; the main thread, at the Update phase, takes finished requests, completes them (their
// callbacks run there) and stops requests whose owning component has been destroyed.
class WebRequestSystem : public EngineSystem {
public:
    WebRequestSystem();
    ~WebRequestSystem() override;

    void OnPhase(FramePhase phase) override;

    // Main thread only.
    void Submit(const std::shared_ptr<WebRequest>& request);
    void Cancel(WebRequest& request);
    size_t inFlight() const { return inflight_.size(); }

private:
    void EnsureThread();
    void ThreadMain();
    void StartJob(const std::shared_ptr<WebRequestJob>& job);
    void RunFileJob(WebRequestJob& job);
    void FinishJob(const std::shared_ptr<WebRequestJob>& job, int curlCode);
    void Deliver();

    // Main thread state.
    struct InFlight {
        std::shared_ptr<WebRequest> request;
        std::shared_ptr<WebRequestJob> job;
    };
    std::unordered_map<WebRequestJob*, InFlight> inflight_;

    // Shared with the network thread, under mutex_.
    std::mutex mutex_;
    std::vector<std::shared_ptr<WebRequestJob>> incoming_;
    std::vector<std::shared_ptr<WebRequestJob>> cancels_;
    std::vector<std::shared_ptr<WebRequestJob>> finished_;
    bool stop_ = false;

    // Network thread state.
    std::unordered_map<WebRequestJob*, std::shared_ptr<WebRequestJob>> running_;
    CURLM* multi_ = nullptr;
    std::thread thread_;
};

}  // namespace Engine
