// When a download is whole: of unknown length, only a transfer that ended cleanly (a chunked
// body's terminator, or the orderly close that ends a body without a length) or bytes that match
// the expected MD5; a range answer with an unknown total ("*") is never the end of the file; a reply
// whose lengths disagree is a failed attempt.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

#include "BrindleTools/DownloadFileMac.h"
#include "BrindleTools/DownloadValidator.h"
#include "BrindleTools/MD5Utils.h"
#include "Engine/Net/HttpTransfer.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

using namespace BrindleTools;

namespace {

// Whether a file of the given name was ever created in, or renamed into, a folder.
class NameWatch {
public:
    // Must be constructed before the download starts, since inotify reports only what happens
    // after the watch is added. The folder is created first because a watch needs an existing
    // path.
    NameWatch(const std::string& dir, std::string name) : name_(std::move(name)) {
        std::filesystem::create_directories(dir);
        // Non-blocking, so that the read in Seen() returns at once when no event is waiting.
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~NameWatch() { ::close(fd_); }
    // Drains the queued events and remembers a hit in seen_, so later calls still return true
    // although the event is gone.
    bool Seen() {
        // Aligned for inotify_event because the bytes are read through a pointer to that type.
        alignas(inotify_event) char buf[8192];
        // One read can return several events; the loop ends when read gives 0, or -1 for an empty
        // queue.
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                // An event without a name has len 0, and its name must not be read.
                if (e->len > 0 && name_ == e->name) seen_ = true;
                // Events vary in size: len counts the name with its padding, so the next one
                // begins right after it.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return seen_;
    }

private:
    int fd_ = -1;
    std::string name_;
    bool seen_ = false;
};

class DownloadWholeTest : public rhtest::EngineTest {
protected:
    // Files go into the "whole" folder, the one NameWatch is pointed at.
    DownloadUnit::Ptr Unit(const std::string& url, const std::string& name) {
        return DownloadUnit::Make(name, url, dataDir() + "/whole/" + name);
    }
};

// Encodes the body in chunks of at most 300 bytes, each led by its length in hex. 2000 bytes
// become six chunks marked "12c" and one marked "c8". Without the terminator the chunks are
// complete but the body's end is not announced.
std::string Chunked(const std::string& body, bool terminator) {
    std::string out;
    for (size_t i = 0; i < body.size(); i += 300) {
        std::string piece = body.substr(i, 300);
        char len[16];
        std::snprintf(len, sizeof len, "%zx\r\n", piece.size());
        out += len + piece + "\r\n";
    }
    return terminator ? out + "0\r\n\r\n" : out;
}

}  // namespace

TEST_F(DownloadWholeTest, AFileOfUnknownLengthIsWholeOnlyWhenItsTransferEndedCleanlyOrItsMd5Matches) {
    const std::string body = rhtest::RandomBytes(2000, 5);
    // Orderly lets the connection close normally after the answer; Reset breaks it off, which the
    // client sees as an error even when all bytes arrived.
    enum class End { Orderly, Reset };
    struct Case {
        const char* name;
        std::string answer;  // after the status line
        End end;
        // The MD5 given is that of the full 2000 bytes, also in the cases where the answer is cut
        // short.
        bool withMd5;
        bool whole;
    } cases[] = {
        {"chunked, with its terminator", "Transfer-Encoding: chunked\r\n\r\n" + Chunked(body, true),
         End::Orderly, false, true},
        {"chunked, closed before the terminator", "Transfer-Encoding: chunked\r\n\r\n" + Chunked(body, false),
         End::Orderly, false, false},
        {"chunked, cut short, MD5 known",
         "Transfer-Encoding: chunked\r\n\r\n" + Chunked(body.substr(0, 900), false), End::Orderly, true,
         false},
        {"no length, closed in order", "Connection: close\r\n\r\n" + body, End::Orderly, false, true},
        {"no length, reset halfway", "Connection: close\r\n\r\n" + body.substr(0, 1000), End::Reset, false,
         false},
        {"no length, reset after the last byte, MD5 known", "Connection: close\r\n\r\n" + body, End::Reset,
         true, true},
        {"no length, closed in order halfway, MD5 known", "Connection: close\r\n\r\n" + body.substr(0, 1000),
         End::Orderly, true, false},
    };
    int index = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler needs the server object to reset the connection, but is itself an argument
        // of that server's constructor. The pointer is filled in right after, before Run makes the
        // first request.
        rhtest::RawServer* self = nullptr;
        rhtest::RawServer server([&](int fd, const std::string&, int) {
            // Every request gets the same answer, whatever it asks for.
            rhtest::RawSend(fd, "HTTP/1.1 200 OK\r\n" + c.answer);
            if (c.end == End::Reset) {
                ::shutdown(fd, SHUT_RD);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the bytes leave first
                self->Reset(fd);
            }
        });
        self = &server;
        const std::string name = "f" + std::to_string(index++) + ".bin";
        auto unit = Unit(server.url("/f"), name);
        if (c.withMd5) unit->md5 = MD5Utils::GetMD5Hash(body);
        // Set up before Run so that even a short-lived rename to the final name is noticed.
        NameWatch watch(dataDir() + "/whole", name);
        DownloadFileMac task(unit);
        Engine::HttpTransfer http;
        task.Run(http);
        if (c.whole) {
            EXPECT_EQ(task._state, DownloadMacState::Complete) << task._error.get();
            EXPECT_EQ(rhtest::ReadFile(unit->savePath), body);
            // The length was not told by any header, so it has to come from the bytes received.
            EXPECT_EQ(unit->size, 2000);
        } else {
            EXPECT_EQ(task._state, DownloadMacState::Error);
            EXPECT_FALSE(rhtest::Exists(unit->savePath));
            // The final name never appeared, not even for a moment.
            EXPECT_FALSE(watch.Seen());
        }
    }
}

// The total unknown: "bytes 100000-165535/*" is a piece of the file, not its end.
TEST_F(DownloadWholeTest, ARangeAnswerWithAnUnknownTotalIsNotTheEndOfTheFile) {
    const std::string file = rhtest::RandomBytes(1048576, 6);
    // The held bytes and the first piece together make 165536, the offset the next request must
    // ask from.
    constexpr size_t kHeld = 100000, kPiece = 65536;
    rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        // Sent with every answer and equal to the tag saved below, so the file counts as unchanged
        // between requests.
        r.headers.emplace_back("ETag", "\"v1\"");
        const std::string range = q.Header("Range");
        if (range.empty()) {  // the size question: no length told
            r.body = file;
            r.chunked = true;
            r.sendContentLength = false;
        } else if (range == "bytes=100000-") {
            r.status = 206;
            r.body = file.substr(kHeld, kPiece);
            r.headers.emplace_back("Content-Range", "bytes 100000-165535/*");
        } else if (range == "bytes=165536-") {
            // The last 883040 bytes, this time with the total named, which lets the attempt know
            // it has reached the end.
            r.status = 206;
            r.body = file.substr(kHeld + kPiece);
            r.headers.emplace_back("Content-Range", "bytes 165536-1048575/1048576");
        } else {
            // A request from any other offset gets no bytes, so a wrong resume position cannot
            // pass unnoticed.
            r.status = 416;
        }
    });
    auto unit = Unit(server.url("/big.bin"), "big.bin");
    rhtest::WriteFile(unit->savePath + ".temp", file.substr(0, kHeld));
    DownloadValidator v;
    v.url = unit->downUrl;
    v.etag = "\"v1\"";
    ASSERT_TRUE(v.Save(DownloadFileMac::ValidatorPathFor(unit->savePath)));
    DownloadFileMac task(unit);
    Engine::HttpTransfer http;
    task.Run(http);
    EXPECT_EQ(task._state, DownloadMacState::Complete) << task._error.get();
    EXPECT_EQ(rhtest::ReadFile(unit->savePath).size(), file.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of a megabyte each.
    EXPECT_TRUE(rhtest::ReadFile(unit->savePath) == file);
    EXPECT_EQ(unit->size, 1048576);
    // The size question, the piece with the unknown total, and the rest.
    EXPECT_EQ(server.count(), 3u);
}

// Each answer adds ten bytes and leaves the total open, so the file would grow without end. The
// attempt must give up after a fixed number of such rounds.
TEST_F(DownloadWholeTest, RangeAnswersThatNeverTellTheEndStopTheAttempt) {
    rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        r.headers.emplace_back("ETag", "\"v1\"");
        const std::string range = q.Header("Range");
        if (range.empty()) {
            r.body = "0123456789";
            r.chunked = true;
            r.sendContentLength = false;
            return;
        }
        int64_t from = std::stoll(range.substr(6));
        r.status = 206;
        r.body = "0123456789";
        r.headers.emplace_back("Content-Range",
                               "bytes " + std::to_string(from) + "-" + std::to_string(from + 9) + "/*");
    });
    auto unit = Unit(server.url("/endless.bin"), "endless.bin");
    rhtest::WriteFile(unit->savePath + ".temp", "0123456789");
    DownloadValidator v;
    v.url = unit->downUrl;
    v.etag = "\"v1\"";
    ASSERT_TRUE(v.Save(DownloadFileMac::ValidatorPathFor(unit->savePath)));
    DownloadFileMac task(unit);
    Engine::HttpTransfer http;
    task.Run(http);
    EXPECT_EQ(task._state, DownloadMacState::Error);
    EXPECT_NE(task._error.get().find("no end of the file"), std::string::npos) << task._error.get();
    EXPECT_FALSE(rhtest::Exists(unit->savePath));
    // One request for the size question, then one for each round allowed.
    EXPECT_EQ(server.count(), 1u + DownloadFileMac::maxOpenEndedRounds);
}

// Two Content-Length headers: libcurl would read by the last, and half the file would be taken
// for all of it.
TEST_F(DownloadWholeTest, AReplyWithConflictingLengthsIsAFailedAttempt) {
    const std::string body = rhtest::RandomBytes(1000, 7);
    // A known size leads straight to the fetch, and an unknown one meets the conflict already in
    // the size question, so both paths are covered.
    for (bool sizeKnown : {false, true}) {
        SCOPED_TRACE(sizeKnown ? "size known" : "size asked for");
        rhtest::RawServer server([&](int fd, const std::string&, int) {
            // All 1000 bytes are sent, so the conflict between the headers is the only thing wrong
            // with the reply.
            rhtest::RawSend(fd,
                            "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Length: 500\r\n"
                            "Connection: close\r\n\r\n" +
                                body);
        });
        auto unit = Unit(server.url("/f"), sizeKnown ? "known.bin" : "asked.bin");
        if (sizeKnown) unit->size = 1000;
        DownloadFileMac task(unit);
        Engine::HttpTransfer http;
        task.Run(http);
        EXPECT_EQ(task._state, DownloadMacState::Error);
        // The wording before "conflicting" tells at which of the two steps the reply was refused.
        const std::string prefix =
            sizeKnown ? "Download Error conflicting" : "Request File Length Error conflicting";
        // rfind with position 0 can match only at the start, so this tests that the error begins
        // with the prefix.
        EXPECT_EQ(task._error.get().rfind(prefix, 0), 0u) << task._error.get();
        EXPECT_FALSE(rhtest::Exists(unit->savePath));
    }
}
