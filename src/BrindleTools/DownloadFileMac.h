#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BrindleTools/DownloadMacState.h"
#include "BrindleTools/DownloadUnit.h"
#include "BrindleTools/DownloadValidator.h"

namespace Engine {
class HttpTransfer;
}

namespace BrindleTools {

// The download manager's task for one queued unit: one call of Run is one attempt (size, fetch with
// resume, MD5 check, then the final name). Runs on a worker thread; the manager moves it between its
// lists under its lock.
//
// The bytes go to savePath + ".temp"; the file takes its final name only once it is known whole: its
// length reached, or (length unknown) a transfer that ended cleanly, and its MD5 when one is given.
// A temporary file is resumed only when it is known to hold the start of the same file: the server's
// validator recorded beside it (sent back in If-Range), or the expected MD5, which checks the result.
class DownloadFileMac {
public:
    static constexpr size_t oneReadLen = 16384;
    static constexpr size_t Md5ReadLen = 16384;
    static constexpr int ReadWriteTimeOut = 2000;  // ms: silence allowed while asking for the size
    static constexpr int TimeOutWait = 5000;       // ms: waiting for an answer, and silence in a body
    // Range answers that leave the file's end open ("bytes 0-99/*") followed in one attempt.
    static constexpr int maxOpenEndedRounds = 64;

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
    // Whether the last attempt added bytes of the file.
    std::atomic<bool> _madeProgress{false};
    // Failed attempts in a row that added nothing (the pause before the next grows with it).
    // Guarded by the manager's lock.
    int _failStreak = 0;

    // Units queued later for the same file: they share this transfer and hear its outcome.
    // Guarded by the manager's lock.
    std::vector<DownloadUnit::Ptr> _followers;
    // The lead unit and the followers (manager's lock held).
    std::vector<DownloadUnit::Ptr> Units() const;
    bool AllCancelled() const;

    std::string TempPath() const { return TempPathFor(_downUnit->savePath); }
    std::string Describe() const;

    static std::string TempPathFor(const std::string& savePath) { return savePath + ".temp"; }
    static std::string ValidatorPathFor(const std::string& savePath) { return savePath + ".temp.validator"; }
    // Deletes a download's final file, its temporary file and the temporary file's validator; false
    // (and why) when the final file could not be deleted.
    static bool DeleteFiles(const std::string& savePath, std::string* error = nullptr);

private:
    enum class Ready { None, Temp, Final };  // which file holds the whole download

    bool QuerySize(Engine::HttpTransfer& http);
    bool Fetch(Engine::HttpTransfer& http);
    bool Check();
    bool Promote();
    void Fail(const std::string& text);
    bool FinishTemp(int fd, int64_t length);

    Ready ready_ = Ready::None;
    std::optional<DownloadValidator> sizeValidator_;  // what the size question's answer carried
};

}  // namespace BrindleTools
