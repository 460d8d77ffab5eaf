/*
 * Queues downloads, runs them on at most MAX_THREAD_COUNT worker threads and hands outcomes to
 * callbacks on the thread that calls Update. DownloadAsync puts a task in _readyList; a worker
 * takes it, runs one attempt without the lock, then files its units in _completeList or sends the
 * task back, at once or through _waitingList after a pause. Update must be called regularly, since
 * it delivers the results and joins ended workers. The lists are guarded by _lock, which methods
 * ending in Locked expect to be held already. DownloadSync keeps its task out of the lists and
 * works on the caller's thread.
 */
#include "BrindleTools/DownloadMgr.h"

#include <filesystem>

#include "BrindleTools/FileTool.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/HttpTransfer.h"

namespace BrindleTools {
using Engine::Log;

namespace {
constexpr const char* kLog = "DownloadMgr";
}

// Built on first use, which the language makes thread-safe for a local static; its destructor, and
// so the joining of workers, runs at normal process exit.
DownloadMgr& DownloadMgr::Instance() {
    static DownloadMgr instance;
    return instance;
}

DownloadMgr::DownloadMgr() {
    // Every file of a song list can come from one host at once.
    Engine::HttpTransfer::SetMaxConnectionsPerHost(maxConnectionsPerHost);
}

DownloadMgr::~DownloadMgr() {
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard<std::mutex> lk(_lock);
        stopping_ = true;
        for (auto& [raw, w] : _runningList) w->http->Cancel();
    }
    _wake.notify_all();
    // Workers leave at their next look at the queue; their transfers fail at once when cancelled.
    for (;;) {
        std::unique_ptr<Worker> w;
        {
            // The lock covers only the removal. Joining under it would deadlock, because a worker
            // needs _lock to notice stopping_ and end. The Worker object itself lives until its
            // thread is joined, as the thread still writes to it.
            std::lock_guard<std::mutex> lk(_lock);
            if (_runningList.empty()) break;
            w = std::move(_runningList.begin()->second);
            _runningList.erase(_runningList.begin());
        }
        if (w->thread.joinable()) w->thread.join();
    }
}

// Works on the text alone: "a/./b/../c" and "a/c" give one key, while a symbolic link and its
// target, or a relative and an absolute path, stay different.
std::string DownloadMgr::PathKey(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

void DownloadMgr::SetSaveRoot(std::string folder) {
    std::lock_guard<std::mutex> lk(_lock);
    saveRoot_ = std::move(folder);
}

// Each async task copies the flag when it is created, so a change leaves tasks already queued as
// they were.
void DownloadMgr::SetSyncBeforeRename(bool on) {
    std::lock_guard<std::mutex> lk(_lock);
    syncBeforeRename_ = on;
}

// Counts from the next failure on; units already waiting keep the due time they were given.
void DownloadMgr::SetRetryBackoff(const RetryBackoff& backoff) {
    std::lock_guard<std::mutex> lk(_lock);
    backoff_ = backoff;
}

RetryBackoff DownloadMgr::GetRetryBackoff() const {
    std::lock_guard<std::mutex> lk(_lock);
    return backoff_;
}

bool DownloadMgr::DeleteDownloadedFile(const std::string& savePath, std::string* error) {
    return DownloadFileMac::DeleteFiles(savePath, error);
}

std::string DownloadMgr::SaveRoot() const {
    std::lock_guard<std::mutex> lk(_lock);
    return saveRoot_.empty() ? Engine::Application::persistentDataPath() : saveRoot_;
}

// Takes _lock through SaveRoot, and the mutex is not recursive, so callers must not hold it.
bool DownloadMgr::CheckSavePath(const DownloadUnit& unit, std::string& why) const {
    if (unit.downUrl.empty()) {
        why = "Invalid Download Url (empty)";
        return false;
    }
    std::string root = SaveRoot();
    if (!FileTool::IsInsideFolder(unit.savePath, root)) {
        why = "Invalid Save Path " + unit.savePath + " (must lie inside " + root + ")";
        return false;
    }
    return true;
}

// Comparing the lead unit's path is enough, since followers join only when their key equals it. A
// finished task is in none of these three lists, so asking for its path again creates a new task.
std::shared_ptr<DownloadFileMac> DownloadMgr::FindTaskLocked(const std::string& key) const {
    for (auto& t : _readyList)
        if (PathKey(t->_downUnit->savePath) == key) return t;
    for (auto& [raw, w] : _runningList)
        if (w->task && PathKey(w->task->_downUnit->savePath) == key) return w->task;
    for (auto& wt : _waitingList)
        if (PathKey(wt.task->_downUnit->savePath) == key) return wt.task;
    return nullptr;
}

// Moves waiting tasks whose pause is over to the ready queue. Tasks with all units cancelled are
// dropped here without any callback.
void DownloadMgr::PromoteDueLocked(Clock::time_point now) {
    for (auto it = _waitingList.begin(); it != _waitingList.end();) {
        if (it->task->AllCancelled()) {
            it = _waitingList.erase(it);
        } else if (it->due <= now) {
            _readyList.push_back(it->task);
            it = _waitingList.erase(it);
        } else {
            ++it;
        }
    }
}

// Three failures in a row without new bytes give streaks 1, 2 and 3; if the fourth attempt adds
// bytes and then fails, the streak is 1 again. The lock is needed for backoff_ and for rng_, which
// all threads share.
int64_t DownloadMgr::NextPauseMsLocked(DownloadFileMac& task) {
    // An attempt that brought bytes was making headway: the pauses start over.
    task._failStreak = task._madeProgress ? 1 : task._failStreak + 1;
    return backoff_.PauseMs(task._failStreak, std::uniform_real_distribution<double>(0.0, 1.0)(rng_));
}

void DownloadMgr::RequeueFailedLocked(const std::shared_ptr<DownloadFileMac>& task) {
    int64_t pause = NextPauseMsLocked(*task);
    if (pause <= 0) {
        // Goes to the back, behind tasks already ready. No wake is needed: the worker that calls
        // this looks at the queue again right after.
        _readyList.push_back(task);
    } else {
        _waitingList.push_back({Clock::now() + std::chrono::milliseconds(pause), task});
        _wake.notify_all();  // a sleeping worker may now have an earlier task to wake for
    }
}

bool DownloadMgr::DownloadAsync(const DownloadUnit::Ptr& unit) {
    if (!unit) return false;
    std::string why;
    if (!CheckSavePath(*unit, why)) {
        Log::Error(kLog, "DownloadAsync refused ", unit->name, ": ", why);
        std::lock_guard<std::mutex> lk(_lock);
        // The caller gets false now, and the unit's errorFun still hears the reason at the next
        // Update.
        _refusedList.emplace_back(unit, why);
        return false;
    }
    std::lock_guard<std::mutex> lk(_lock);
    // The same file already on its way (even if cancelled and still running): share it, so that two
    // writers never meet in one temporary file.
    if (auto same = FindTaskLocked(PathKey(unit->savePath))) {
        // A unit queued twice is kept once, otherwise its callbacks would be run twice for each
        // event.
        if (same->_downUnit != unit) {
            bool known = false;
            for (auto& f : same->_followers) known = known || f == unit;
            if (!known) same->_followers.push_back(unit);
        }
        // Asked for again while it waits out a pause after failures (a player's retry): the asker
        // wants it now, so the next attempt comes at once and its pauses start over.
        for (auto it = _waitingList.begin(); it != _waitingList.end(); ++it) {
            if (it->task != same) continue;
            // Erasing invalidates the iterator, hence the break below; the task survives because
            // same also holds it.
            _waitingList.erase(it);
            same->_failStreak = 0;
            _readyList.push_back(same);
            if (!stopping_ && _runningList.size() < static_cast<size_t>(MAX_THREAD_COUNT))
                StartWorkerLocked();
            _wake.notify_all();
            break;
        }
        return true;
    }
    auto task = std::make_shared<DownloadFileMac>(unit);
    task->syncBeforeRename = syncBeforeRename_;
    _readyList.push_back(task);
    if (!stopping_ && _runningList.size() < static_cast<size_t>(MAX_THREAD_COUNT)) StartWorkerLocked();
    _wake.notify_one();  // or a worker asleep over waiting units takes it
    return true;
}

// The worker is registered before its thread starts, and the thread's first step waits for _lock,
// so it finds itself in the list and its thread member already set. The raw pointer stays valid
// when the map changes, as the Worker lives on the heap.
void DownloadMgr::StartWorkerLocked() {
    auto w = std::make_unique<Worker>();
    Worker* raw = w.get();
    raw->http = std::make_unique<Engine::HttpTransfer>();
    _runningList.emplace(raw, std::move(w));
    raw->thread = std::thread([this, raw] { WorkerMain(raw); });
}

void DownloadMgr::WorkerMain(Worker* w) {
    for (;;) {
        std::shared_ptr<DownloadFileMac> task;
        {
            std::unique_lock<std::mutex> lk(_lock);
            for (;;) {
                // Looked at again after every wake, so a spurious or outdated notification does no
                // harm.
                if (!stopping_) PromoteDueLocked(Clock::now());
                if (!stopping_ && !_readyList.empty()) break;
                // Nothing to run now. Stay (asleep, not spinning) only while waiting units outnumber
                // the workers already asleep for them; otherwise end.
                if (stopping_ || _waitingList.empty() ||
                    idleWaiters_ >= static_cast<int>(_waitingList.size())) {
                    w->task.reset();
                    w->ended = true;  // stays registered until the pump sees it
                    return;
                }
                // Pauses differ in length, so the list is not in order of due time and the
                // earliest has to be searched for. The check above ensures it is not empty.
                Clock::time_point due = _waitingList.front().due;
                for (auto& wt : _waitingList) due = std::min(due, wt.due);
                // With 3 waiting units and 2 workers asleep, a third worker may sleep too; a
                // fourth would find 3 asleep and end. Both changes happen under the lock, which
                // wait_until releases only while sleeping.
                ++idleWaiters_;
                _wake.wait_until(lk, due);
                --idleWaiters_;
            }
            task = _readyList.front();
            _readyList.pop_front();
            // Set under the same lock as the pop, so that FindTaskLocked sees the task at every
            // moment, in the queue or with its worker.
            w->task = task;
            if (task->AllCancelled()) {
                w->task.reset();
                continue;
            }
        }

        // Run without the lock: an attempt can take long, and Update and DownloadAsync must not
        // wait for it.
        task->Run(*w->http);

        DownloadMacState state = task->_state.load();
        bool unexpected = false;
        {
            std::lock_guard<std::mutex> lk(_lock);
            if (state == DownloadMacState::Complete) {
                // Units is read only now, under the lock, so followers that joined during the
                // transfer are told as well. The transfer sets the size on the lead unit alone;
                // followers without one copy it.
                for (auto& u : task->Units()) {
                    if (u->size <= 0) u->size = task->_downUnit->size.load();
                    _completeList.push_back(u);
                }
            } else if (state == DownloadMacState::Error) {
                RequeueFailedLocked(task);
                int n = task->_tryCount.load();
                // Failures are reported at the 3rd, 10th and 100th attempt only, while retrying
                // goes on in between and afterwards. The count belongs to the task and does not
                // start over with _failStreak.
                if (n == 3 || n == 10 || n == 100) _errorList.push_back(task);
            } else {
                unexpected = true;
            }
            w->task.reset();
        }
        if (unexpected) Log::Error(kLog, "Error DownloadMacState ", ToString(state), " ", task->Describe());
    }
}

// Each step copies or swaps what it needs under the lock and calls the callbacks after releasing
// it, so a callback may call DownloadAsync or DeleteDownload without deadlock.
void DownloadMgr::Update() {
    // 1. Completions.
    std::vector<DownloadUnit::Ptr> completed;
    {
        std::lock_guard<std::mutex> lk(_lock);
        completed.swap(_completeList);
    }
    for (auto& u : completed) {
        if (u->isDelete) continue;
        u->isDelete = true;  // delivered once
        int64_t size = u->size.load();
        auto onError = [](const char* m) { Log::Error(kLog, "UpdateComplete ", m); };
        // A last progress call with both numbers equal comes before completion, so a bar ends full
        // even if the file finished between two pumps.
        u->progressFun.InvokeEach(onError, u, size, size);
        u->completeFun.InvokeEach(onError, u);
    }

    // 2. Progress of every running task, each pump.
    std::vector<std::shared_ptr<DownloadFileMac>> running;
    std::vector<std::vector<DownloadUnit::Ptr>> runningUnits;
    {
        std::lock_guard<std::mutex> lk(_lock);
        for (auto& [raw, w] : _runningList) {
            if (!w->task) continue;
            running.push_back(w->task);
            // Copied under the lock because DownloadAsync may add followers at any time; cur and
            // all below are atomics and need no lock.
            runningUnits.push_back(w->task->Units());
        }
    }
    for (size_t i = 0; i < running.size(); ++i) {
        int64_t cur = running[i]->_curSize.load(), all = running[i]->_allSize.load();
        for (auto& u : runningUnits[i]) {
            if (u->isDelete) continue;
            u->progressFun.InvokeEach([](const char* m) { Log::Error(kLog, "UpdateProgress ", m); }, u, cur,
                                      all);
        }
    }

    // 3. Failures.
    std::vector<std::shared_ptr<DownloadFileMac>> failed;
    std::vector<std::vector<DownloadUnit::Ptr>> failedUnits;
    std::vector<std::pair<DownloadUnit::Ptr, std::string>> refused;
    {
        std::lock_guard<std::mutex> lk(_lock);
        failed.swap(_errorList);
        for (auto& t : failed) failedUnits.push_back(t->Units());
        refused.swap(_refusedList);
    }
    auto onErrorFail = [](const char* m) { Log::Error(kLog, "UpdateError ", m); };
    for (auto& [u, why] : refused) {
        if (u->isDelete) continue;
        u->isDelete = true;
        u->errorFun.InvokeEach(onErrorFail, u, why);
    }
    for (size_t i = 0; i < failed.size(); ++i) {
        std::string text = failed[i]->_error.get();
        for (auto& u : failedUnits[i]) {
            // Unlike a refused unit, a failed one is not marked as done, because its task is still
            // being retried.
            if (u->isDelete) continue;
            u->errorFun.InvokeEach(onErrorFail, u, text);
        }
        // The text is left as it is: the worker may already be on its next attempt, and clearing
        // here could wipe the text of a failure it has just reported.
    }

    // 4. Worker threads: collect the ended ones, and start one more while work waits.
    std::vector<std::unique_ptr<Worker>> ended;
    {
        std::lock_guard<std::mutex> lk(_lock);
        if (!_runningList.empty()) {
            for (auto it = _runningList.begin(); it != _runningList.end();) {
                if (it->second->ended) {
                    if (it->second->task) _readyList.push_back(it->second->task);
                    // Moved out so the join below happens without the lock. The wait is short: a
                    // worker sets ended as its last step before leaving.
                    ended.push_back(std::move(it->second));
                    it = _runningList.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Covers units that come due when no worker is asleep to take them.
        if (!stopping_) PromoteDueLocked(Clock::now());
        // Starts at most one worker per call, and none while the network is unreachable; ready
        // tasks then stay queued for a later pump.
        if (!stopping_ && !_readyList.empty() &&
            _runningList.size() < static_cast<size_t>(MAX_THREAD_COUNT) && CheckNetworkActive())
            StartWorkerLocked();
    }
    for (auto& w : ended)
        if (w->thread.joinable()) w->thread.join();
}

// Only marks the units. Queued and waiting tasks are dropped when a worker or Update next meets
// them; a running attempt goes on to its end, but its units get no more callbacks.
void DownloadMgr::ClearAllDownloads() {
    std::lock_guard<std::mutex> lk(_lock);
    auto cancel = [](const std::shared_ptr<DownloadFileMac>& t) {
        for (auto& u : t->Units()) u->isDelete = true;
    };
    for (auto& t : _readyList) cancel(t);
    for (auto& [raw, w] : _runningList)
        if (w->task) cancel(w->task);
    for (auto& t : _errorList) cancel(t);
    for (auto& wt : _waitingList) cancel(wt.task);
    for (auto& u : _completeList) u->isDelete = true;
    for (auto& [u, why] : _refusedList) u->isDelete = true;
    _wake.notify_all();  // sleeping workers drop the cancelled units and end
}

// Other units sharing the transfer keep it going; it is given up only when all are cancelled.
// Setting the flag under the lock keeps a worker from missing it between its last check and
// falling asleep.
void DownloadMgr::DeleteDownload(const DownloadUnit::Ptr& unit) {
    if (!unit) return;
    std::lock_guard<std::mutex> lk(_lock);
    unit->isDelete = true;
    _wake.notify_all();
}

// Makes up to three attempts with a pause after the first and second. The outcome is told only by
// the return value; the unit's callbacks are not run.
bool DownloadMgr::DownloadSync(const DownloadUnit::Ptr& unit) {
    if (!unit) return false;
    try {
        std::string why;
        if (!CheckSavePath(*unit, why)) {
            Log::Error(kLog, "Error DownloadSync ", unit->name, ": ", why);
            return false;
        }
        {
            std::lock_guard<std::mutex> lk(_lock);
            if (FindTaskLocked(PathKey(unit->savePath))) {
                Log::Error(kLog, "Error DownloadSync ", unit->name, ": ", unit->savePath,
                           " is being downloaded");
                return false;
            }
        }
        DownloadFileMac task(unit);
        {
            std::lock_guard<std::mutex> lk(_lock);
            task.syncBeforeRename = syncBeforeRename_;
        }
        Engine::HttpTransfer http;
        for (int attempt = 0; attempt < 3; ++attempt) {
            task.Run(http);
            if (task._state == DownloadMacState::Complete) return true;
            if (attempt == 2) break;
            int64_t pause;
            {
                // Held for the shared backoff_ and rng_ only, and released before the sleep so
                // that workers can go on.
                std::lock_guard<std::mutex> lk(_lock);
                pause = NextPauseMsLocked(task);
            }
            // The caller asked to wait for the outcome: the pause is spent on its thread.
            if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        }
        Log::Warning(kLog, "DownloadSync failed ", task.Describe(), ": ", task._error.get());
        return false;
    } catch (const std::exception& e) {
        Log::Error(kLog, "Error DownloadSync ", unit->name, " ", e.what());
        return false;
    }
}

bool DownloadMgr::CheckNetworkActive() {
    return Engine::Application::internetReachability() != Engine::NetworkReachability::NotReachable;
}

// Includes workers asleep over waiting units and ended ones that Update has not collected yet.
int DownloadMgr::ThreadCount() const {
    std::lock_guard<std::mutex> lk(_lock);
    return static_cast<int>(_runningList.size());
}

int DownloadMgr::EndedThreadCount() const {
    std::lock_guard<std::mutex> lk(_lock);
    int n = 0;
    for (auto& [raw, w] : _runningList) n += w->ended ? 1 : 0;
    return n;
}

// Ready tasks only: those running or waiting out a pause are not counted, and followers do not add
// to the number.
size_t DownloadMgr::QueuedCount() const {
    std::lock_guard<std::mutex> lk(_lock);
    return _readyList.size();
}

size_t DownloadMgr::WaitingCount() const {
    std::lock_guard<std::mutex> lk(_lock);
    return _waitingList.size();
}

}  // namespace BrindleTools
