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

bool DownloadFileMac::DeleteFiles(const std::string& savePath, std::string* error) {
    std::error_code ec, other;
    fs::remove(TempPathFor(savePath), other);
    fs::remove(ValidatorPathFor(savePath), other);
    fs::remove(savePath, ec);
    if (ec && error) *error = ec.message();
    return !ec;
}

void DownloadFileMac::Run(HttpTransfer& http) {
    try {
        _state = DownloadMacState::ResetSize;
        ++_tryCount;
        _madeProgress = false;
        ready_ = Ready::None;
        sizeValidator_.reset();
        if (_downUnit->size <= 0 && !QuerySize(http)) return;
        _allSize = _downUnit->size.load();
        // _curSize keeps what the last attempt left on disk until Fetch looks: a progress bar read
        // meanwhile must not drop to 0 between a cut connection and its resume.

        _state = DownloadMacState::Download;
        if (!Fetch(http)) return;
        _state = DownloadMacState::Md5;
        if (!Check()) {
            _state = DownloadMacState::Download;
            if (!Fetch(http)) return;
            _state = DownloadMacState::Md5;
            if (!Check()) return;
        }
        if (!Promote()) return;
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
            if (status >= 200 && status < 300)
                sizeValidator_ = DownloadValidator::FromResponse(_downUnit->downUrl, resp);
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

bool DownloadFileMac::FinishTemp(int fd, int64_t length) {
    // On disk before it can get its final name, so that even a power cut never leaves a partial
    // file under the final name.
    if (syncBeforeRename) ::fdatasync(fd);
    ::close(fd);
    _curSize = length;
    ready_ = Ready::Temp;
    return true;
}

bool DownloadFileMac::Fetch(HttpTransfer& http) {
    DownloadUnit& unit = *_downUnit;
    const std::string final = unit.savePath;
    const std::string temp = TempPath();
    const std::string validatorPath = ValidatorPathFor(final);
    int64_t expected = _allSize;
    std::error_code ec;
    ready_ = Ready::None;

    // 1. A file already at the save path is this download only when it can be shown to be: by its
    // length, or by its MD5 (which Check then compares). Anything else there is replaced.
    fs::file_status finalStatus = fs::status(final, ec);
    if (fs::is_directory(finalStatus)) {
        Log::Error(kLog, "下载出错：a folder is at the save path ", final);
        Fail("Download Error the save path is a folder: " + final);
        return false;
    }
    if (fs::exists(finalStatus)) {
        if (!fs::is_regular_file(finalStatus)) {
            Fail("Download Error the save path is not a regular file: " + final);
            return false;
        }
        auto have = static_cast<int64_t>(fs::file_size(final, ec));
        if (!ec && (!unit.md5.empty() || (expected > 0 && have == expected))) {
            _curSize = have;
            ready_ = Ready::Final;
            return true;
        }
        Log::Warning(kLog, "the file at ", final, " (", have, " bytes) is not ", unit.name,
                     "; fetching it again");
    }

    // 2. The temporary file: resumed only when it is known to be the start of this same file.
    std::optional<DownloadValidator> held = DownloadValidator::Load(validatorPath);
    if (held && held->url != unit.downUrl) held.reset();
    if (fs::is_directory(fs::status(temp, ec))) {
        Fail("Download Error the temporary path is a folder: " + temp);
        return false;
    }
    int fd = -1;
    int64_t resume = 0;
    if (fs::exists(temp, ec)) {
        fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            off_t end = ::lseek(fd, 0, SEEK_END);
            resume = end < 0 ? -1 : static_cast<int64_t>(end);
            std::string why;
            if (resume > 0 && !held && unit.md5.empty())
                why = "nothing tells what file it is part of";
            else if (resume > 0 && held && sizeValidator_ && held->Contradicts(*sizeValidator_))
                why = "the file changed on the server";
            else if (expected > 0 && resume > expected)
                why = "it is longer than the file";  // not a piece of it
            if (!why.empty()) {
                Log::Debug(kLog, "temporary file of ", unit.name, " started again: ", why);
                resume = ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : -1;
                fs::remove(validatorPath, ec);
                held.reset();
            }
            // Whole, and the size question's answer vouches that it is the same file: no request.
            if (resume > 0 && resume == expected && held && sizeValidator_ && held->SameAs(*sizeValidator_))
                return FinishTemp(fd, resume);
        }
    } else {
        fs::create_directories(fs::path(temp).parent_path(), ec);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        fs::remove(validatorPath, ec);
        held.reset();
    }
    if (fd < 0 || resume < 0) {
        std::string msg = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        Log::Error(kLog, "临时文件操作出错：", msg, " (", temp, ")");
        Fail("Download Error " + msg);
        return false;
    }
    _curSize = resume;

    auto keepValidator = [&](const std::optional<DownloadValidator>& v) {
        held = v;
        if (v)
            v->Save(validatorPath);
        else
            fs::remove(validatorPath, ec);
    };

    // 3. Requests: one, or more while range answers leave the end of the file open.
    for (int round = 0;; ++round) {
        if (round >= maxOpenEndedRounds) {
            ::close(fd);
            Fail("Download Error no end of the file after " + std::to_string(round) + " range answers");
            return false;
        }
        enum class Mode { Undecided, Append, Restart, AlreadyComplete, Rejected };
        Mode mode = Mode::Undecided;
        std::string reject;
        int64_t base = resume;  // where this request's bytes start in the temporary file
        int64_t pos = resume;
        int64_t rangeEnd = -1;  // for an open-ended range answer: where its bytes end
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
            keepValidator(DownloadValidator::FromResponse(unit.downUrl, resp));
            mode = resume > 0 ? Mode::Restart : Mode::Append;
            return true;
        };

        auto onHeaders = [&](const HttpTransfer::Response& resp) -> bool {
            const ContentRange cr = ParseContentRange(resp.Header("Content-Range"));
            if (resp.status == 200) return accept200(resp);
            if (resp.status == 206) {
                auto answered = DownloadValidator::FromResponse(unit.downUrl, resp);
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
                } else if (held && answered && held->Contradicts(*answered)) {
                    // A server that ignored If-Range: the tail of another version of the file.
                    reject = "the range comes from another version of the file";
                    discard = true;
                } else {
                    if (expected <= 0 && cr.total >= 0) {
                        expected = cr.total;
                        unit.size = expected;
                        _allSize = expected;
                    }
                    // With the total unknown ("*") the range's end is not the file's end.
                    if (expected <= 0) rangeEnd = cr.last + 1;
                    if (!held && answered) keepValidator(answered);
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
            const int64_t limit = expected > 0 ? expected : rangeEnd;
            if (limit >= 0 && pos + static_cast<int64_t>(len) > limit) {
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
            if (len > 0) _madeProgress = true;
            return true;
        };

        HttpTransfer::Options o;
        o.rangeFrom = resume > 0 ? resume : -1;
        if (resume > 0 && held) o.requestHeaders.emplace_back("If-Range", held->IfRange());
        o.responseTimeoutMs = TimeOutWait;
        o.readTimeoutMs = TimeOutWait;
        o.pieceSize = oneReadLen;
        auto r = http.Run(unit.downUrl, o, onHeaders, onBody);

        if (mode == Mode::AlreadyComplete) {
            if (expected <= 0) unit.size = resume;
            return FinishTemp(fd, resume);
        }
        if (writeError) {
            ::close(fd);
            Log::Error(kLog, "临时文件操作出错：", writeMessage, " (", temp, ")");
            Fail("Download Error " + writeMessage);
            return false;
        }
        if (mode == Mode::Rejected) {
            if (discard && ::ftruncate(fd, 0) == 0) {
                _curSize = 0;
                fs::remove(validatorPath, ec);
            }
            ::close(fd);
            Log::Debug(kLog, "下载出错：", reject, " (", unit.name, ")");
            Fail("Download Error " + reject);
            return false;
        }
        if (overflow) {
            // More bytes than the file (or the range) has: this request's bytes cannot be trusted.
            if (::ftruncate(fd, base) == 0) _curSize = base;
            ::close(fd);
            Log::Debug(kLog, "下载出错：body longer than announced (", unit.name, ")");
            Fail("Download Error body longer than announced");
            return false;
        }
        if (r.outcome != HttpTransfer::Outcome::Completed) {
            std::string msg = r.error.empty() ? "transfer stopped" : r.error;
            // Of unknown length, the bytes are the file when they match the MD5 the caller gave.
            if (expected <= 0 && rangeEnd < 0 && !unit.md5.empty() && pos > 0 &&
                MD5Utils::GetMD5HashFromFile(temp, Md5ReadLen) == unit.md5) {
                Log::Debug(kLog, "transfer of ", unit.name, " ended with ", msg, ", but its MD5 matches");
                unit.size = pos;
                _allSize = pos;
                return FinishTemp(fd, pos);
            }
            ::close(fd);
            Log::Debug(kLog, "下载出错：", msg, " (", unit.name, ")");
            Fail("Download Error " + msg);
            return false;
        }
        if (rangeEnd >= 0) {
            if (pos != rangeEnd) {
                ::close(fd);
                Fail("Download Error range answer ended after " + std::to_string(pos) + " of " +
                     std::to_string(rangeEnd) + " bytes");
                return false;
            }
            resume = pos;  // ask for what follows: the server tells when the end is reached
            continue;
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
            // Of unknown length: the transfer ended cleanly (a chunked body's terminator, or the
            // close that ends a body without a length), so this is the whole file.
            unit.size = pos;
            _allSize = pos;
        }
        return FinishTemp(fd, pos);
    }
}

bool DownloadFileMac::Check() {
    if (_downUnit->md5.empty()) return true;
    const std::string path = ready_ == Ready::Final ? _downUnit->savePath : TempPath();
    std::string hash = MD5Utils::GetMD5HashFromFile(path, Md5ReadLen);
    if (hash == _downUnit->md5) return true;
    std::error_code ec;
    fs::remove(path, ec);
    if (ready_ == Ready::Temp) fs::remove(ValidatorPathFor(_downUnit->savePath), ec);
    ready_ = Ready::None;
    Log::Warning(kLog, "文件MD5校验出错：", _downUnit->name);
    Fail("Check MD5 Error ");
    return false;
}

bool DownloadFileMac::Promote() {
    if (ready_ == Ready::Final) return true;
    std::error_code ec;
    fs::rename(TempPath(), _downUnit->savePath, ec);
    if (ec) {
        Log::Error(kLog, "临时文件操作出错：", ec.message());
        Fail("Download Error " + ec.message());
        return false;
    }
    fs::remove(ValidatorPathFor(_downUnit->savePath), ec);
    return true;
}

}  // namespace BrindleTools
