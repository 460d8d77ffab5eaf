#include "BrindleTools/DownloadFileMac.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "BrindleTools/MD5Utils.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/HttpTransfer.h"

namespace BrindleTools {
namespace fs = std::filesystem;
using Engine::HttpTransfer;
using Engine::Log;

namespace {
constexpr const char* kLog = "DownloadMgr";

// "bytes 100-199/1000", "bytes 100-199/*" or "bytes */1000".
struct ContentRange {
    bool valid = false;
    bool unsatisfied = false;  // "*/total"
    int64_t first = -1, last = -1, total = -1;
};

bool ParseInt(const std::string& s, int64_t& out) {
    if (s.empty() || s.size() > 18) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

ContentRange ParseContentRange(const std::string& v) {
    ContentRange r;
    if (v.rfind("bytes ", 0) != 0) return r;
    std::string rest = v.substr(6);
    size_t slash = rest.find('/');
    if (slash == std::string::npos) return r;
    std::string span = rest.substr(0, slash), total = rest.substr(slash + 1);
    if (total != "*" && !ParseInt(total, r.total)) return r;
    if (span == "*") {
        r.unsatisfied = true;
        r.valid = r.total >= 0;
        return r;
    }
    size_t dash = span.find('-');
    if (dash == std::string::npos) return r;
    if (!ParseInt(span.substr(0, dash), r.first) || !ParseInt(span.substr(dash + 1), r.last)) return r;
    if (r.last < r.first || (r.total >= 0 && r.last >= r.total)) return r;
    r.valid = true;
    return r;
}

bool WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

DownloadFileMac::DownloadFileMac(DownloadUnit::Ptr unit) : _downUnit(std::move(unit)) {}

std::vector<DownloadUnit::Ptr> DownloadFileMac::Units() const {
    std::vector<DownloadUnit::Ptr> all;
    all.reserve(1 + _followers.size());
    all.push_back(_downUnit);
    all.insert(all.end(), _followers.begin(), _followers.end());
    return all;
}

bool DownloadFileMac::AllCancelled() const {
    if (!_downUnit->isDelete) return false;
    for (auto& f : _followers)
        if (!f->isDelete) return false;
    return true;
}

std::string DownloadFileMac::Describe() const {
    return _downUnit->name + " " + _downUnit->downUrl + " -> " + _downUnit->savePath;
}

void DownloadFileMac::Fail(const std::string& text) {
    _error.set(text);
    _state = DownloadMacState::Error;
}

void DownloadFileMac::Run(HttpTransfer& http) {
    try {
        _state = DownloadMacState::ResetSize;
        ++_tryCount;
        if (_downUnit->size <= 0 && !QuerySize(http)) return;
        _allSize = _downUnit->size.load();
        _curSize = 0;

        _state = DownloadMacState::Download;
        if (!Fetch(http)) return;
        _state = DownloadMacState::Md5;
        if (!Check()) {
            _state = DownloadMacState::Download;
            if (!Fetch(http)) return;
            _state = DownloadMacState::Md5;
            if (!Check()) return;
        }
        _state = DownloadMacState::Complete;
    } catch (const std::exception& e) {
        Fail(std::string("Download Error ") + e.what());
    }
}

bool DownloadFileMac::QuerySize(HttpTransfer& http) {
    HttpTransfer::Options o;
    o.responseTimeoutMs = TimeOutWait;
    o.readTimeoutMs = ReadWriteTimeOut;
    long status = 0;
    int64_t length = -1;
    // The headers are all we want: stopping there closes the connection without reading the body.
    auto r = http.Run(
        _downUnit->downUrl, o,
        [&](const HttpTransfer::Response& resp) {
            status = resp.status;
            length = resp.contentLength;
            return false;
        },
        nullptr);
    if (!r.gotHeaders) {
        Fail("Request File Length Error " + r.error);
        return false;
    }
    if (status < 200 || status >= 300) {
        Fail("Request File Length Error HTTP " + std::to_string(status));
        return false;
    }
    if (length > 0) {
        _downUnit->size = length;
    } else {
        // Without a length the file is fetched to the end of its body rather than dropped.
        Log::Debug(kLog, "no length for ", _downUnit->name, ", fetching to the end of the body");
    }
    return true;
}

bool DownloadFileMac::PromoteTemp(const std::string& temp, const std::string& final, int fd) {
    // On disk before it gets its final name, so that even a power cut never leaves a partial file
    // under the final name.
    if (syncBeforeRename) ::fdatasync(fd);
    ::close(fd);
    std::error_code ec;
    fs::rename(temp, final, ec);
    if (ec) {
        Log::Error(kLog, "临时文件操作出错：", ec.message());
        Fail("Download Error " + ec.message());
        return false;
    }
    return true;
}

bool DownloadFileMac::Fetch(HttpTransfer& http) {
    DownloadUnit& unit = *_downUnit;
    const std::string final = unit.savePath;
    const std::string temp = TempPath();
    int64_t expected = _allSize;
    std::error_code ec;

    if (fs::exists(final, ec)) {
        _curSize = expected > 0 ? expected : static_cast<int64_t>(fs::file_size(final, ec));
        return true;
    }

    int fd = -1;
    int64_t resume = 0;
    if (fs::exists(temp, ec)) {
        fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            off_t end = ::lseek(fd, 0, SEEK_END);
            resume = end < 0 ? 0 : static_cast<int64_t>(end);
            if (expected > 0 && resume == expected) {
                _curSize = resume;
                return PromoteTemp(temp, final, fd);
            }
            if (expected > 0 && resume > expected) {
                // Longer than the file itself: not a piece of it. Start again.
                Log::Warning(kLog, "temporary file longer than ", expected, " bytes, restarting ", unit.name);
                if (::ftruncate(fd, 0) != 0) resume = -1;
                ::lseek(fd, 0, SEEK_SET);
                if (resume >= 0) resume = 0;
            }
        }
    } else {
        fs::create_directories(fs::path(temp).parent_path(), ec);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0 || resume < 0) {
        std::string msg = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        Log::Error(kLog, "临时文件操作出错：", msg, " (", temp, ")");
        Fail("Download Error " + msg);
        return false;
    }
    _curSize = resume;

    enum class Mode { Undecided, Append, Restart, AlreadyComplete, Rejected };
    Mode mode = Mode::Undecided;
    std::string reject;
    int64_t base = resume;  // where this attempt's bytes start in the temporary file
    int64_t pos = resume;
    bool overflow = false, writeError = false, discard = false;
    std::string writeMessage;

    auto accept200 = [&](const HttpTransfer::Response& resp) {
        // The whole file from its first byte, whatever was asked for.
        if (resume > 0) {
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
                writeError = true;
                writeMessage = std::strerror(errno);
                return false;
            }
            Log::Debug(kLog, "server sent the whole file, restarting ", unit.name, " from 0");
        }
        base = pos = 0;
        _curSize = 0;
        if (resp.contentLength >= 0 && resp.contentLength != expected) {
            expected = resp.contentLength;
            if (expected > 0) unit.size = expected;
            _allSize = expected;
        }
        mode = resume > 0 ? Mode::Restart : Mode::Append;
        return true;
    };

    auto onHeaders = [&](const HttpTransfer::Response& resp) -> bool {
        const ContentRange cr = ParseContentRange(resp.Header("Content-Range"));
        if (resp.status == 200) return accept200(resp);
        if (resp.status == 206) {
            if (!cr.valid || cr.unsatisfied) {
                reject = "206 without a usable Content-Range";
            } else if (cr.first != resume) {
                reject = "Content-Range starts at " + std::to_string(cr.first) + ", asked for " +
                         std::to_string(resume);
            } else if (resp.contentLength >= 0 && resp.contentLength != cr.last - cr.first + 1) {
                reject = "Content-Length does not match Content-Range";
            } else if (cr.total >= 0 && expected > 0 && cr.total != expected) {
                // The file changed on the server: the bytes we hold belong to the old one.
                reject = "file is now " + std::to_string(cr.total) + " bytes, expected " +
                         std::to_string(expected);
                discard = true;
                unit.size = cr.total;
            } else {
                if (expected <= 0 && cr.total >= 0) {
                    expected = cr.total;
                    unit.size = expected;
                    _allSize = expected;
                }
                mode = Mode::Append;
                return true;
            }
            mode = Mode::Rejected;
            return false;
        }
        if (resp.status == 416 && resume > 0 && cr.valid && cr.unsatisfied && cr.total == resume &&
            (expected <= 0 || expected == resume)) {
            mode = Mode::AlreadyComplete;  // we hold the whole file already
            return false;
        }
        mode = Mode::Rejected;
        reject = "HTTP " + std::to_string(resp.status);
        return false;
    };

    auto onBody = [&](const char* data, size_t len) -> bool {
        if (expected > 0 && pos + static_cast<int64_t>(len) > expected) {
            overflow = true;
            return false;
        }
        if (!WriteAll(fd, data, len)) {
            writeError = true;
            writeMessage = std::strerror(errno);
            return false;
        }
        pos += static_cast<int64_t>(len);
        _curSize = pos;
        return true;
    };

    HttpTransfer::Options o;
    o.rangeFrom = resume > 0 ? resume : -1;
    o.responseTimeoutMs = TimeOutWait;
    o.readTimeoutMs = TimeOutWait;
    o.pieceSize = oneReadLen;
    auto r = http.Run(unit.downUrl, o, onHeaders, onBody);

    if (mode == Mode::AlreadyComplete) {
        _curSize = resume;
        if (expected <= 0) unit.size = resume;
        return PromoteTemp(temp, final, fd);
    }
    if (writeError) {
        ::close(fd);
        Log::Error(kLog, "临时文件操作出错：", writeMessage, " (", temp, ")");
        Fail("Download Error " + writeMessage);
        return false;
    }
    if (mode == Mode::Rejected) {
        if (discard && ::ftruncate(fd, 0) == 0) _curSize = 0;
        ::close(fd);
        Log::Debug(kLog, "下载出错：", reject, " (", unit.name, ")");
        Fail("Download Error " + reject);
        return false;
    }
    if (overflow) {
        // More bytes than the file has: this attempt's bytes cannot be trusted.
        if (::ftruncate(fd, base) == 0) _curSize = base;
        ::close(fd);
        Log::Debug(kLog, "下载出错：body longer than ", expected, " bytes (", unit.name, ")");
        Fail("Download Error body longer than " + std::to_string(expected) + " bytes");
        return false;
    }
    if (r.outcome != HttpTransfer::Outcome::Completed) {
        ::close(fd);
        std::string msg = r.error.empty() ? "transfer stopped" : r.error;
        Log::Debug(kLog, "下载出错：", msg, " (", unit.name, ")");
        Fail("Download Error " + msg);
        return false;
    }
    if (expected > 0 && pos != expected) {
        // The body ended early without a transfer error: keep the bytes for the next attempt.
        ::close(fd);
        std::string msg =
            "body ended after " + std::to_string(pos) + " of " + std::to_string(expected) + " bytes";
        Log::Debug(kLog, "下载出错：", msg, " (", unit.name, ")");
        Fail("Download Error " + msg);
        return false;
    }
    if (expected <= 0) {
        unit.size = pos;
        _allSize = pos;
    }
    _curSize = pos;
    return PromoteTemp(temp, final, fd);
}

bool DownloadFileMac::Check() {
    if (_downUnit->md5.empty()) return true;
    std::string hash = MD5Utils::GetMD5HashFromFile(_downUnit->savePath, Md5ReadLen);
    if (hash == _downUnit->md5) return true;
    std::error_code ec;
    fs::remove(_downUnit->savePath, ec);
    Log::Warning(kLog, "文件MD5校验出错：", _downUnit->name);
    Fail("Check MD5 Error ");
    return false;
}

}  // namespace BrindleTools
