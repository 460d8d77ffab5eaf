#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BrindleTools/DownloadMacState.h"
#include "BrindleTools/DownloadUnit.h"

namespace Engine {
class HttpTransfer;
}

namespace BrindleTools {

// The download manager's task for one queued unit: one call of Run is one attempt (size, fetch with
// resume, MD5 check). Runs on a worker thread; the manager moves it between its lists under its lock.
class DownloadFileMac {
public:
    static constexpr size_t oneReadLen = 16384;
    static constexpr size_t Md5ReadLen = 16384;
    static constexpr int ReadWriteTimeOut = 2000;  // ms: silence allowed while asking for the size
    static constexpr int TimeOutWait = 5000;       // ms: waiting for an answer, and silence in a body

    // The failure text, read by the pump while a worker may already be retrying.
    class ErrorText {
    public:
        std::string get() const {
            std::lock_guard<std::mutex> lk(m_);
            return text_;
        }
        void set(std::string t) {
            std::lock_guard<std::mutex> lk(m_);
            text_ = std::move(t);
        }

    private:
        mutable std::mutex m_;
        std::string text_;
    };

    explicit DownloadFileMac(DownloadUnit::Ptr unit);

    // One attempt. Never throws; the outcome is in _state (Complete or Error).
    void Run(Engine::HttpTransfer& http);

    DownloadUnit::Ptr _downUnit;
    std::atomic<int64_t> _curSize{0};
    std::atomic<int64_t> _allSize{0};  // 0 while the server has not told the length
    std::atomic<DownloadMacState> _state{DownloadMacState::None};
    std::atomic<int> _tryCount{0};
    ErrorText _error;
    bool syncBeforeRename = true;  // flush the bytes to storage before the final rename

    // Units queued later for the same file: they share this transfer and hear its outcome.
    // Guarded by the manager's lock.
    std::vector<DownloadUnit::Ptr> _followers;
    // The lead unit and the followers (manager's lock held).
    std::vector<DownloadUnit::Ptr> Units() const;
    bool AllCancelled() const;

    std::string TempPath() const { return _downUnit->savePath + ".temp"; }
    std::string Describe() const;

private:
    bool QuerySize(Engine::HttpTransfer& http);
    bool Fetch(Engine::HttpTransfer& http);
    bool Check();
    void Fail(const std::string& text);
    bool PromoteTemp(const std::string& temp, const std::string& final, int fd);
};

}  // namespace BrindleTools
