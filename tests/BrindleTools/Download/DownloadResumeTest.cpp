// How one attempt treats each answer a server can give to a resumed (or fresh) request.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "BrindleTools/DownloadFileMac.h"
#include "BrindleTools/DownloadValidator.h"
#include "BrindleTools/MD5Utils.h"
#include "Engine/Net/HttpTransfer.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

using namespace BrindleTools;

namespace {

enum class Partial { None, Some };  // no temporary file, or the first 400 bytes of the file
enum class CR { Match, Absent, Mismatch };
enum class CL { Present, Absent };
// The tests branch only on Fail. Append, Restart and Complete must all end with the same finished
// file, so telling them apart serves the row's description and the reader.
enum class Action { Append, Restart, Complete, Fail };

// The switch has no default, so a compiler with switch warnings on can point out an enumerator
// added without a name.
const char* Name(Action a) {
    switch (a) {
        case Action::Append:
            return "append";
        case Action::Restart:
            return "restart";
        case Action::Complete:
            return "complete";
        case Action::Fail:
            return "fail";
    }
    return "?";
}

// One case of the table: what is on disk before the attempt, what the server answers, and how the
// attempt must end.
struct Row {
    Partial partial;
    int status;
    CR contentRange;
    CL contentLength;
    Action expect;
};

// The Content-Range strings in the tests spell out 999 and 1000 as literals, so a new size means
// editing them too.
constexpr int64_t kSize = 1000;
// Has to lie strictly between 0 and kSize, and differ from the 300 that the mismatching
// Content-Range starts at. The second test also writes 400 out in its headers.
constexpr int64_t kPart = 400;

// The size is known (1000); the server answers every request with the row's status and headers.
const Row kRows[] = {
    // fresh download: no Range is sent
    {Partial::None, 200, CR::Match, CL::Present, Action::Append},
    {Partial::None, 200, CR::Match, CL::Absent, Action::Append},
    {Partial::None, 200, CR::Absent, CL::Present, Action::Append},
    {Partial::None, 200, CR::Absent, CL::Absent, Action::Append},
    {Partial::None, 200, CR::Mismatch, CL::Present, Action::Append},
    {Partial::None, 200, CR::Mismatch, CL::Absent, Action::Append},
    {Partial::None, 206, CR::Match, CL::Present, Action::Append},
    {Partial::None, 206, CR::Match, CL::Absent, Action::Append},
    {Partial::None, 206, CR::Absent, CL::Present, Action::Fail},
    {Partial::None, 206, CR::Absent, CL::Absent, Action::Fail},
    {Partial::None, 206, CR::Mismatch, CL::Present, Action::Fail},
    {Partial::None, 206, CR::Mismatch, CL::Absent, Action::Fail},
    {Partial::None, 416, CR::Match, CL::Present, Action::Fail},
    {Partial::None, 416, CR::Match, CL::Absent, Action::Fail},
    {Partial::None, 416, CR::Absent, CL::Present, Action::Fail},
    {Partial::None, 416, CR::Absent, CL::Absent, Action::Fail},
    {Partial::None, 416, CR::Mismatch, CL::Present, Action::Fail},
    {Partial::None, 416, CR::Mismatch, CL::Absent, Action::Fail},
    // resumed download: Range from 400 is sent
    {Partial::Some, 200, CR::Match, CL::Present, Action::Restart},
    {Partial::Some, 200, CR::Match, CL::Absent, Action::Restart},
    {Partial::Some, 200, CR::Absent, CL::Present, Action::Restart},
    {Partial::Some, 200, CR::Absent, CL::Absent, Action::Restart},
    {Partial::Some, 200, CR::Mismatch, CL::Present, Action::Restart},
    {Partial::Some, 200, CR::Mismatch, CL::Absent, Action::Restart},
    {Partial::Some, 206, CR::Match, CL::Present, Action::Append},
    {Partial::Some, 206, CR::Match, CL::Absent, Action::Append},
    {Partial::Some, 206, CR::Absent, CL::Present, Action::Fail},
    {Partial::Some, 206, CR::Absent, CL::Absent, Action::Fail},
    {Partial::Some, 206, CR::Mismatch, CL::Present, Action::Fail},
    {Partial::Some, 206, CR::Mismatch, CL::Absent, Action::Fail},
    {Partial::Some, 416, CR::Match, CL::Present, Action::Fail},
    {Partial::Some, 416, CR::Match, CL::Absent, Action::Fail},
    {Partial::Some, 416, CR::Absent, CL::Present, Action::Fail},
    {Partial::Some, 416, CR::Absent, CL::Absent, Action::Fail},
    {Partial::Some, 416, CR::Mismatch, CL::Present, Action::Fail},
    {Partial::Some, 416, CR::Mismatch, CL::Absent, Action::Fail},
};

// Gives -1 when stat fails, which keeps a missing file apart from an empty one.
int64_t FileSize(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Builds the trace text for a row, for example "partial 206 CR=match CL=yes -> append", so that a
// failure inside the loop names its row.
std::string Describe(const Row& r) {
    return std::string(r.partial == Partial::Some ? "partial" : "fresh") + " " + std::to_string(r.status) +
           " CR=" +
           (r.contentRange == CR::Match    ? "match"
            : r.contentRange == CR::Absent ? "absent"
                                           : "mismatch") +
           " CL=" + (r.contentLength == CL::Present ? "yes" : "no") + " -> " + Name(r.expect);
}

// Checks, as each request arrives, that its Range is exactly the temporary file's length.
class RangeChecker {
public:
    explicit RangeChecker(std::string temp) : temp_(std::move(temp)) {}
    // Runs inside the server's handler, so a wrong Range is recorded for the test to assert on
    // after Run rather than asserted here. With 400 bytes held the header must be "bytes=400-".
    void Check(const ServerTools::HttpRequest& q) {
        // Measured anew at each request, because the file can grow between two requests of the
        // same attempt.
        int64_t have = FileSize(temp_);
        // A missing file (-1) and an empty one (0) both call for no Range at all.
        std::string want = have > 0 ? "bytes=" + std::to_string(have) + "-" : "";
        std::lock_guard<std::mutex> lk(m_);
        if (q.Header("Range") != want)
            bad_.push_back(q.Header("Range") + " with " + std::to_string(have) + " held");
    }
    // Returns a copy made under the lock, so the caller can read it without holding the mutex.
    std::vector<std::string> bad() const {
        std::lock_guard<std::mutex> lk(m_);
        return bad_;
    }

private:
    std::string temp_;
    // Mutable because bad() is const and still has to lock.
    mutable std::mutex m_;
    std::vector<std::string> bad_;
};

// What an earlier attempt leaves: the first bytes, and the validator the server gave ("v1").
void LeaveTemp(const DownloadUnit::Ptr& u, const std::string& bytes) {
    rhtest::WriteFile(u->savePath + ".temp", bytes);
    DownloadValidator v;
    // The validator carries the unit's own address, so it describes the same download the unit is
    // about to resume.
    v.url = u->downUrl;
    // The inner quotes belong to the value: an HTTP entity tag is a quoted string.
    v.etag = "\"v1\"";
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper only,
    // not the test that called it.
    ASSERT_TRUE(v.Save(DownloadFileMac::ValidatorPathFor(u->savePath)));
}

class DownloadResumeTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Random bytes rather than a repeated pattern, so a piece written at the wrong offset
        // shows up when the files are compared.
        source = rhtest::RandomBytes(kSize, 11);
    }
    std::string source;
};

}  // namespace

// Each row gets its own folder, server and task, and makes one attempt. A refused answer must
// leave the temporary file as it was; any other outcome must produce the whole file under its
// final name.
TEST_F(DownloadResumeTest, EveryAnswerToAResumeIsAppendedRestartedOrRefusedWithoutHarmingTheTempFile) {
    int index = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(Describe(row));
        // A folder per row keeps the temporary file and validator of one row out of the next.
        const std::string save = dataDir() + "/row" + std::to_string(index++) + "/song.mp3";
        const std::string temp = save + ".temp";
        // Zero for a fresh row, which also makes the substr(0, resume) calls below yield an empty
        // string.
        const int64_t resume = row.partial == Partial::Some ? kPart : 0;

        // Declared before the server because the handler holds a reference to it, so it is
        // destroyed after the server.
        RangeChecker ranges(temp);
        rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
            // Checked before the answer is filled in, while the temporary file still has the
            // length the request was based on.
            ranges.Check(q);
            r.status = row.status;
            // Only a 206 starts at the asked offset; a 200 carries the file from byte 0 even when
            // a Range was sent. Resuming from 400, a 206 has 600 bytes and a 200 has 1000.
            int64_t first = row.status == 206 ? resume : 0;
            if (row.status == 416) {
                r.body = "";
                if (row.contentRange == CR::Match) r.headers.emplace_back("Content-Range", "bytes */1000");
                if (row.contentRange == CR::Mismatch) r.headers.emplace_back("Content-Range", "bytes */400");
            } else {
                r.body = source.substr(static_cast<size_t>(first));
                if (row.contentRange == CR::Match)
                    r.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-999/1000");
                // 300 is neither 0 nor 400, so it is wrong for fresh and resumed rows alike, while
                // the end and total stay right. The rows expect this to sink a 206 and to be
                // ignored on a 200.
                if (row.contentRange == CR::Mismatch)
                    r.headers.emplace_back("Content-Range", "bytes 300-999/1000");
            }
            r.sendContentLength = row.contentLength == CL::Present;
        });

        auto unit = DownloadUnit::Make("song", server.url("/song.mp3"), save);
        // With the size given beforehand no size question is asked, which is why one request is
        // expected below.
        unit->size = kSize;
        if (resume > 0) LeaveTemp(unit, source.substr(0, resume));
        DownloadFileMac task(unit);
        Engine::HttpTransfer http;
        task.Run(http);

        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(ranges.bad().empty()) << ranges.bad().front();
        // A restart must also make do with one request: the 200 that answers the Range already
        // carries the whole file.
        EXPECT_EQ(server.count(), 1u);
        if (row.expect == Action::Fail) {
            EXPECT_EQ(task._state, DownloadMacState::Error);
            EXPECT_FALSE(rhtest::Exists(save));
            // The temporary file still holds exactly what it held: a clean prefix of the file.
            EXPECT_EQ(rhtest::ReadFile(temp), source.substr(0, resume));
        } else {
            EXPECT_EQ(task._state, DownloadMacState::Complete) << task._error.get();
            EXPECT_FALSE(rhtest::Exists(temp));
            // Catches a 200 appended to the held bytes, which would give 400 + 1000 = 1400 bytes
            // instead of 1000.
            EXPECT_EQ(rhtest::ReadFile(save), source);
            EXPECT_EQ(task._curSize, kSize);
        }
    }
}

// With the size unknown (no Content-Length to the size question), the range answer is the only
// word on the file's length.
TEST_F(DownloadResumeTest, WithTheSizeUnknownTheRangeAnswerDecides) {
    struct Case {
        const char* name;
        int64_t fileSize;  // what the server holds
        int status;
        std::string contentRange;
        bool contentLength;
        Action expect;
    } cases[] = {
        {"416 naming our length: we hold it all", kPart, 416, "bytes */400", true, Action::Complete},
        {"416 naming another length", kSize, 416, "bytes */1000", true, Action::Fail},
        {"206 from our offset without a length", kSize, 206, "bytes 400-999/1000", false, Action::Append},
        // the total unknown: the range's end is not the end of the file, so the server is asked
        // for what follows, and its 416 naming our length ends it
        {"206 from our offset, total unknown", kSize, 206, "bytes 400-999/*", true, Action::Append},
        {"200 whole file without a length", kSize, 200, "", false, Action::Restart},
    };
    int index = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string save = dataDir() + "/u" + std::to_string(index++) + "/song.mp3";
        const std::string temp = save + ".temp";
        // In the case where the server holds 400 bytes, this equals the temporary file exactly, so
        // nothing is left to fetch.
        const std::string file = source.substr(0, static_cast<size_t>(c.fileSize));
        RangeChecker ranges(temp);
        // Counts the requests of one case only; the handler picks its answer by this number.
        int requests = 0;
        rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
            if (++requests > 1) ranges.Check(q);  // the first is the size question, not a fetch
            if (requests == 1) {                  // the size question: no length given
                r.body = file;
                r.sendContentLength = false;
                return;
            }
            if (requests == 3 && q.Header("Range") == "bytes=1000-") {  // what follows an open range
                r.status = 416;
                r.headers.emplace_back("Content-Range", "bytes */1000");
                return;
            }
            r.status = c.status;
            // A 206 sends the 600 bytes after the held 400, a 200 sends everything, and a 416
            // sends no body.
            if (c.status != 416) r.body = c.status == 206 ? file.substr(kPart) : file;
            if (!c.contentRange.empty()) r.headers.emplace_back("Content-Range", c.contentRange);
            r.sendContentLength = c.contentLength;
        });
        // The unit's size is left unset here, so the attempt begins with the size question.
        auto unit = DownloadUnit::Make("song", server.url("/song.mp3"), save);
        LeaveTemp(unit, source.substr(0, kPart));
        DownloadFileMac task(unit);
        Engine::HttpTransfer http;
        task.Run(http);
        EXPECT_TRUE(ranges.bad().empty());
        if (c.expect == Action::Fail) {
            EXPECT_EQ(task._state, DownloadMacState::Error);
            EXPECT_FALSE(rhtest::Exists(save));
            EXPECT_EQ(rhtest::ReadFile(temp), source.substr(0, kPart));
        } else {
            EXPECT_EQ(task._state, DownloadMacState::Complete) << task._error.get();
            EXPECT_EQ(rhtest::ReadFile(save), file);
            // The length learned along the way must be stored in the unit: 400 from the 416 that
            // names our length, 1000 in the other cases that complete.
            EXPECT_EQ(unit->size, c.fileSize);
        }
    }
}

TEST_F(DownloadResumeTest, ATempFileLongerThanTheFileIsStartedAgain) {
    const std::string save = dataDir() + "/long/song.mp3";
    // 1500 bytes against a known size of 1000, and all 'z', so any held byte that survived would
    // spoil the comparison with the source.
    rhtest::WriteFile(save + ".temp", std::string(1500, 'z'));
    RangeChecker ranges(save + ".temp");
    rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        ranges.Check(q);
        // Whatever Range arrives, the answer is the whole file.
        r.body = source;
    });
    auto unit = DownloadUnit::Make("song", server.url("/song.mp3"), save);
    unit->size = kSize;
    DownloadFileMac task(unit);
    Engine::HttpTransfer http;
    task.Run(http);
    EXPECT_EQ(task._state, DownloadMacState::Complete);
    EXPECT_EQ(rhtest::ReadFile(save), source);
    // A temporary file removed or emptied before the request calls for no Range; one still 1500
    // bytes long would call for "bytes=1500-".
    EXPECT_TRUE(ranges.bad().empty());
}

// The unit expects 1000 bytes and holds 400 of the old file, while the server now has 1200
// different ones. The 206 starts at the right offset, so its total is what gives the change away.
TEST_F(DownloadResumeTest, AFileThatChangedOnTheServerIsNotStitchedToTheOldBytes) {
    const std::string save = dataDir() + "/changed/song.mp3";
    const std::string newer = rhtest::RandomBytes(1200, 12);
    rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        // Serves the attempt that starts over; a request with a Range gets the 800 bytes from 400
        // on.
        if (q.Header("Range").empty()) {
            r.body = newer;
            return;
        }
        r.status = 206;
        r.body = newer.substr(kPart);
        r.headers.emplace_back("Content-Range", "bytes 400-1199/1200");
    });
    auto unit = DownloadUnit::Make("song", server.url("/song.mp3"), save);
    unit->size = kSize;  // what we believed
    LeaveTemp(unit, source.substr(0, kPart));
    DownloadFileMac task(unit);
    Engine::HttpTransfer http;
    task.Run(http);
    EXPECT_EQ(task._state, DownloadMacState::Error);
    EXPECT_FALSE(rhtest::Exists(save));
    // The failed attempt still corrects the believed size from 1000 to 1200, which the next one
    // relies on.
    EXPECT_EQ(unit->size, 1200);
    // The next attempt starts over and gets the new file whole.
    task.Run(http);
    // The same task and transfer objects are run again, so a failed Run must leave them fit for
    // another.
    EXPECT_EQ(task._state, DownloadMacState::Complete) << task._error.get();
    EXPECT_EQ(rhtest::ReadFile(save), newer);
}
