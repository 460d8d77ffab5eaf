#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BrindleTools/DownloadFileMac.h"
#include "BrindleTools/DownloadUnit.h"
#include "BrindleTools/RetryBackoff.h"

namespace Engine {
class HttpTransfer;
}

namespace BrindleTools {

// Background downloads of content files. Callers fill a DownloadUnit, queue it with DownloadAsync,
// attach callbacks, and pump Update once per frame on the main thread; up to MAX_THREAD_COUNT worker
// threads do the transfers, resume from savePath + ".temp", retry without end until cancelled, and
// rename the temporary file to savePath once it is complete. Every callback runs inside Update.
//
// A failed unit waits before its next attempt, longer after each failure in a row (RetryBackoff),
// so that a missing file is not asked for thousands of times a second. The wait holds no worker
// busy: waiting units sit in their own list, other units run meanwhile, and a worker with nothing
// else to do sleeps until the next one is due.
//
// One lock guards the queue, the thread map and the result lists; it is held only to move tasks,
// never during a transfer or a callback. Two units for the same savePath share one transfer and both
// hear its outcome. Save paths must lie inside the save root (the persistent data folder unless set).
class DownloadMgr {
public:
    static constexpr int MAX_THREAD_COUNT = 20;
    static constexpr int maxConnectionsPerHost = 100;

    static DownloadMgr& Instance();

    DownloadMgr();
    ~DownloadMgr();
    DownloadMgr(const DownloadMgr&) = delete;
    DownloadMgr& operator=(const DownloadMgr&) = delete;

    // Queues the unit and returns at once (false when refused: its errorFun hears why at the next
    // Update). Callbacks may be attached right after this call, in the same frame.
    bool DownloadAsync(const DownloadUnit::Ptr& unit);
    // The pump, main thread: completions, progress, failures, then worker threads.
    void Update();
    // Cancels every queued, running and failed unit; no callback of them is delivered any more.
    // Running attempts finish; temporary files stay for a later resume.
    void ClearAllDownloads();
    void DeleteDownload(const DownloadUnit::Ptr& unit);
    // Runs the unit on the calling thread, up to 3 attempts, without callbacks.
    bool DownloadSync(const DownloadUnit::Ptr& unit);
    bool CheckNetworkActive();

    // Folder every save path must lie inside; empty (the default) means the persistent data folder.
    void SetSaveRoot(std::string folder);
    std::string SaveRoot() const;

    // Whether a finished file is flushed to storage before it takes its final name (default on): a
    // power cut then never leaves a partial final file. Off trades that for write speed.
    void SetSyncBeforeRename(bool on);

    // The pauses between failed attempts (tests use short ones).
    void SetRetryBackoff(const RetryBackoff& backoff);
    RetryBackoff GetRetryBackoff() const;

    // Deletes a downloaded file together with its temporary file and what was recorded about it, so
    // that a stale or damaged copy is never resumed. False (and why) when the file itself stays.
    static bool DeleteDownloadedFile(const std::string& savePath, std::string* error = nullptr);

    // For diagnostics and tests.
    int ThreadCount() const;
    // Registered threads that have ended and wait for the pump to collect them.
    int EndedThreadCount() const;
    size_t QueuedCount() const;
    // Failed units waiting for their next attempt.
    size_t WaitingCount() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<DownloadFileMac> task;
        std::unique_ptr<Engine::HttpTransfer> http;
        bool ended = false;
    };

    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Clock::time_point due;
        std::shared_ptr<DownloadFileMac> task;
    };

    void WorkerMain(Worker* w);
    void StartWorkerLocked();
    // Moves due waiting tasks to the back of the queue and drops cancelled ones.
    void PromoteDueLocked(Clock::time_point now);
    // Puts a failed task back: at once, or into the waiting list for its pause.
    void RequeueFailedLocked(const std::shared_ptr<DownloadFileMac>& task);
    int64_t NextPauseMsLocked(DownloadFileMac& task);
    std::shared_ptr<DownloadFileMac> FindTaskLocked(const std::string& key) const;
    bool CheckSavePath(const DownloadUnit& unit, std::string& why) const;
    static std::string PathKey(const std::string& path);

    mutable std::mutex _lock;
    std::deque<std::shared_ptr<DownloadFileMac>> _readyList;
    std::map<Worker*, std::unique_ptr<Worker>> _runningList;
    std::vector<DownloadUnit::Ptr> _completeList;
    std::vector<std::shared_ptr<DownloadFileMac>> _errorList;
    std::vector<std::pair<DownloadUnit::Ptr, std::string>> _refusedList;
    std::vector<Waiting> _waitingList;
    std::condition_variable _wake;  // new work, a cancellation, a stop, or a pause's end
    int idleWaiters_ = 0;           // workers asleep until a waiting task is due
    RetryBackoff backoff_;
    std::mt19937_64 rng_{std::random_device{}()};
    std::string saveRoot_;
    bool syncBeforeRename_ = true;
    bool stopping_ = false;
};

}  // namespace BrindleTools
