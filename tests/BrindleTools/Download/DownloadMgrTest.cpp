/*
 * Runs the download manager against local HTTP servers and checks the files on disk, the callbacks
 * heard and the requests made. A typical test builds a unit, queues it with DownloadAsync,
 * attaches a Heard with Listen and then pumps. Workers transfer in the background, while results
 * reach the callbacks through Update on the test's own thread; that is why listeners may be
 * attached after queuing, as long as no Update has run in between. Requests are counted because an
 * unneeded transfer would still leave a correct file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "BrindleTools/DownloadMgr.h"
#include "BrindleTools/DownloadValidator.h"
#include "BrindleTools/MD5Utils.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/HttpTransfer.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"
#include "server/ContentServer.h"

using namespace BrindleTools;

namespace {

// Everything a unit heard, in order, with the thread it heard it on.
struct Heard {
    // One list for all three kinds of callback, so that a test can check their order relative to
    // each other.
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    int completes = 0;
    int errors = 0;
    std::vector<std::string> errorTexts;
    // Stays at -1 until the first progress callback, so "nothing heard yet" differs from a report
    // of 0 bytes.
    std::pair<int64_t, int64_t> lastProgress{-1, -1};
};

// Gives each test its own served folder, servers and manager. Files to serve go into content,
// while downloads land under dataDir(), so a served file is never mistaken for a downloaded one.
class DownloadMgrTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        content = std::make_unique<rhtest::TempDir>();
        mgr = std::make_unique<DownloadMgr>();
        // Retries here are about what is retried, not how long it waits (tests of that set their own).
        mgr->SetRetryBackoff({5, 50, 2.0, 0.5});
    }
    // The manager goes first, while the servers its workers may still talk to exist. The served
    // folder goes after the servers that read from it.
    void TearDown() override {
        mgr.reset();
        servers.clear();
        content.reset();
        EngineTest::TearDown();
    }
    // Sets the root itself, so a root in the passed options has no effect and several servers in
    // one test offer the same files. The servers are held by pointer, so a returned reference
    // stays valid when a later call grows the vector. A failed start is recorded as a test
    // failure, but the server is still returned.
    ContentTools::ContentServer& Serve(ContentTools::ContentServer::Options o = {}) {
        o.root = content->path();
        servers.push_back(std::make_unique<ContentTools::ContentServer>());
        std::string err;
        EXPECT_TRUE(servers.back()->Start(o, &err)) << err;
        return *servers.back();
    }
    // Returns what it wrote, for comparison with the download. Using a name again replaces the
    // served file, which is how a test publishes a newer version.
    std::string AddFile(const std::string& name, size_t n, uint32_t seed) {
        std::string bytes = rhtest::RandomBytes(n, seed);
        rhtest::WriteFile(content->file(name), bytes);
        return bytes;
    }
    // What an earlier attempt leaves behind: the first bytes of the file, and the server's validator.
    void LeaveTemp(const DownloadUnit::Ptr& u, const std::string& bytes, const std::string& etag) {
        rhtest::WriteFile(u->savePath + ".temp", bytes);
        DownloadValidator v;
        v.url = u->downUrl;
        v.etag = etag;
        ASSERT_TRUE(v.Save(DownloadFileMac::ValidatorPathFor(u->savePath)));
    }
    // Asks the server object directly instead of over HTTP, so the request counts checked by the
    // tests are not disturbed. An empty result means the path could not be opened.
    std::string ETag(ContentTools::ContentServer& server, const std::string& path) {
        auto f = server.Open(path);
        return f ? f->etag : "";
    }
    // Only builds the unit; nothing is queued yet. The save path lies under dataDir(), since the
    // manager refuses paths outside it.
    DownloadUnit::Ptr Unit(const std::string& url, const std::string& saveName) {
        return DownloadUnit::Make(saveName, url, dataDir() + "/" + saveName);
    }
    // The handlers keep a reference to h, so h must stay in place for as long as the unit can
    // still report. They are added to the handlers already there, not put in their stead.
    void Listen(const DownloadUnit::Ptr& u, Heard& h) {
        u->progressFun += [&h](const DownloadUnit::Ptr&, int64_t cur, int64_t all) {
            h.events.push_back("progress " + std::to_string(cur) + "/" + std::to_string(all));
            h.threads.push_back(std::this_thread::get_id());
            h.lastProgress = {cur, all};
        };
        u->completeFun += [&h](const DownloadUnit::Ptr&) {
            h.events.push_back("complete");
            h.threads.push_back(std::this_thread::get_id());
            ++h.completes;
        };
        u->errorFun += [&h](const DownloadUnit::Ptr&, const std::string& msg) {
            h.events.push_back("error " + msg);
            h.threads.push_back(std::this_thread::get_id());
            ++h.errors;
            h.errorTexts.push_back(msg);
        };
    }
    // Calls Update while it waits. Without that no callback would be delivered, and a condition on
    // a Heard would never come true.
    bool Pump(const std::function<bool()>& until, double seconds = 20) {
        return rhtest::WaitFor(until, seconds, [&] { mgr->Update(); });
    }
    // For showing that something does not happen: there is no condition to wait for, so it pumps
    // for a fixed time and the caller then checks that nothing changed.
    void PumpFor(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            mgr->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Pumps until every worker has ended and been collected.
    bool PumpUntilIdle(double seconds = 20) {
        // An ended worker still counts in ThreadCount until an Update collects it, so this needs
        // the pump and cannot just wait for the transfers to finish.
        return Pump([&] { return mgr->ThreadCount() == 0 && mgr->QueuedCount() == 0; }, seconds);
    }

    std::unique_ptr<rhtest::TempDir> content;
    std::vector<std::unique_ptr<ContentTools::ContentServer>> servers;
    std::unique_ptr<DownloadMgr> mgr;
};

}  // namespace

TEST_F(DownloadMgrTest, TwentyFiveUnitsStartTwentyThreadsAndTheOtherFiveWait) {
    ContentTools::ContentServer::Options o;
    // Each 4000-byte file goes out as four chunks with 40 ms per chunk, so bodies last long enough
    // to overlap and be counted.
    o.delayPerChunkMs = 40;
    o.chunkSize = 1000;
    auto& server = Serve(o);
    std::vector<std::string> bytes;
    std::vector<DownloadUnit::Ptr> units;
    // Sized up front because Listen keeps references to the elements; growing the vector later
    // would leave the handlers with dangling ones.
    std::vector<Heard> heard(25);
    for (int i = 0; i < 25; ++i) {
        bytes.push_back(AddFile("f" + std::to_string(i) + ".bin", 4000, 100 + i));
        units.push_back(Unit(server.baseUrl() + "/f" + std::to_string(i) + ".bin", "f" + std::to_string(i)));
        ASSERT_TRUE(mgr->DownloadAsync(units.back()));
        Listen(units.back(), heard[i]);
    }
    EXPECT_EQ(mgr->ThreadCount(), DownloadMgr::MAX_THREAD_COUNT);
    EXPECT_GE(mgr->QueuedCount(), 5u);
    int maxTransfers = 0, maxThreads = 0;
    ASSERT_TRUE(Pump([&] {
        // The peaks are sampled at each poll of the condition, so a short peak of transfers can be
        // missed. Hence the check below asks for at least 15 side by side, while the thread count
        // is compared exactly.
        maxTransfers = std::max(maxTransfers, Engine::HttpTransfer::ActiveConnections(server.baseUrl()));
        maxThreads = std::max(maxThreads, mgr->ThreadCount());
        int done = 0;
        for (auto& h : heard) done += h.completes;
        return done == 25;
    }));
    EXPECT_EQ(maxThreads, DownloadMgr::MAX_THREAD_COUNT);
    EXPECT_GE(maxTransfers, 15);                             // they really ran side by side...
    EXPECT_LE(maxTransfers, DownloadMgr::MAX_THREAD_COUNT);  // ...and never more than twenty
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(rhtest::ReadFile(units[i]->savePath), bytes[i]) << i;
        EXPECT_EQ(heard[i].completes, 1);
        // Every callback must have arrived on the thread that pumps, not on a worker.
        for (auto& t : heard[i].threads) EXPECT_EQ(t, std::this_thread::get_id());
    }
    ASSERT_TRUE(PumpUntilIdle());
}

TEST_F(DownloadMgrTest, AnExistingFileCountsOnlyWhenItsLengthOrMd5ShowsItIsTheFile) {
    auto& server = Serve();
    std::string bytes = AddFile("a.bin", 1000, 1);
    // The right length: complete on the size question alone.
    auto unit = Unit(server.baseUrl() + "/a.bin", "a.bin");
    rhtest::WriteFile(unit->savePath, bytes);
    Heard h;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    ASSERT_TRUE(Pump([&] { return h.completes == 1; }));
    EXPECT_EQ(server.http().requestCount(), 1);  // the size question only
    EXPECT_EQ(h.lastProgress, (std::pair<int64_t, int64_t>(1000, 1000)));
    // Knowing the size, not even that.
    auto again = Unit(server.baseUrl() + "/a.bin", "a.bin");
    // With the size given in advance, the 1000 bytes on disk already match, so the total request
    // count below stays at 1.
    again->size = 1000;
    Heard h2;
    mgr->DownloadAsync(again);
    Listen(again, h2);
    ASSERT_TRUE(Pump([&] { return h2.completes == 1; }));
    EXPECT_EQ(server.http().requestCount(), 1);

    struct Case {
        const char* name;
        std::string there;  // what lies at the save path
        bool withMd5;
    } cases[] = {
        {"ten bytes for a 1000-byte file", "0123456789", false},
        {"the right length but not the file, MD5 known", rhtest::RandomBytes(1000, 99), true},
        {"nothing to compare it with", "a file of no known length", false},
    };
    ContentTools::ContentServer::Options chunked;
    chunked.sendContentLength = false;  // for the last case: the server tells no length
    auto& noLength = Serve(chunked);
    int index = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before index is advanced in the next statement. The third case needs the server
        // that sends no length, so that neither a size nor a digest can vouch for the file found.
        const bool last = index == 2;
        auto u =
            Unit((last ? noLength : server).baseUrl() + "/a.bin", "x" + std::to_string(index++) + ".bin");
        // The second case has the right length of 1000 bytes, so without the digest it would be
        // accepted as complete.
        if (c.withMd5) u->md5 = MD5Utils::GetMD5Hash(bytes);
        rhtest::WriteFile(u->savePath, c.there);
        Heard hx;
        mgr->DownloadAsync(u);
        Listen(u, hx);
        ASSERT_TRUE(Pump([&] { return hx.completes == 1; }));
        EXPECT_EQ(rhtest::ReadFile(u->savePath), bytes);  // fetched again and put in its place
    }
}

TEST_F(DownloadMgrTest, AFolderAtTheSavePathIsAnErrorNeverACompletion) {
    auto& server = Serve();
    AddFile("a.bin", 1000, 1);
    auto unit = Unit(server.baseUrl() + "/a.bin", "a.bin");
    std::filesystem::create_directories(unit->savePath + "/inside");
    Heard h;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    ASSERT_TRUE(Pump([&] { return h.errors >= 1; }));
    EXPECT_EQ(h.completes, 0);
    // rfind with position 0 is a starts-with test: it returns 0 only if the text begins with the
    // phrase. What follows the phrase is left open.
    EXPECT_EQ(h.errorTexts[0].rfind("Download Error the save path is a folder", 0), 0u) << h.errorTexts[0];
    EXPECT_TRUE(std::filesystem::is_directory(unit->savePath + "/inside"));  // left alone
    // A failing unit is retried again and again, so it has to be cancelled before the manager can
    // become idle.
    mgr->ClearAllDownloads();
    ASSERT_TRUE(PumpUntilIdle());
}

TEST_F(DownloadMgrTest, APartialTempFileOfTheSameFileIsResumedWithIfRange) {
    auto& server = Serve();
    std::vector<std::pair<std::string, std::string>> asked;  // Range, If-Range
    std::mutex m;
    // The observer fills the list while the server handles requests, apart from the test's thread,
    // so both sides take the mutex.
    server.SetObserver([&](const ServerTools::HttpRequest& q) {
        std::lock_guard<std::mutex> lk(m);
        asked.emplace_back(q.Header("Range"), q.Header("If-Range"));
    });
    std::string bytes = AddFile("song.mp3", 1000, 2);
    const std::string etag = ETag(server, "/song.mp3");
    auto unit = Unit(server.baseUrl() + "/song.mp3", "song.mp3");
    // Bytes 0 to 399 of 1000 are already there, with the tag that proves which version they belong
    // to. The first request asks for the size and the second must start at byte 400.
    LeaveTemp(unit, bytes.substr(0, 400), etag);
    Heard h;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    ASSERT_TRUE(Pump([&] { return h.completes == 1; }));
    EXPECT_EQ(rhtest::ReadFile(unit->savePath), bytes);
    EXPECT_FALSE(rhtest::Exists(unit->savePath + ".temp"));
    EXPECT_FALSE(rhtest::Exists(DownloadFileMac::ValidatorPathFor(unit->savePath)));
    std::lock_guard<std::mutex> lk(m);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], (std::pair<std::string, std::string>("bytes=400-", etag)));
}

// The same length, another version: an old head must never be stitched to the new tail.
TEST_F(DownloadMgrTest, ATempFileOfAnOlderVersionIsNeverStitchedToTheNewOne) {
    auto& server = Serve();
    std::string older = AddFile("song.mp3", 1000, 20);
    const std::string oldTag = ETag(server, "/song.mp3");
    // Puts time between the two writes. The check below then makes sure that the tag really
    // changed; with equal tags the cases would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string newer = AddFile("song.mp3", 1000, 21);
    ASSERT_NE(ETag(server, "/song.mp3"), oldTag);
    struct Case {
        const char* name;
        std::string etag;  // what the earlier attempt recorded; empty: nothing (an older game's temp)
        std::string md5;
        bool sizeKnown;  // no size question: only If-Range can tell
    } cases[] = {
        {"recorded validator of the old version", oldTag, "", false},
        {"recorded validator, sent in If-Range", oldTag, "", true},
        {"nothing recorded", "", "", false},
        {"nothing recorded, MD5 known", "", MD5Utils::GetMD5Hash(newer), false},
    };
    int index = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = Unit(server.baseUrl() + "/song.mp3", "s" + std::to_string(index++) + ".mp3");
        unit->md5 = c.md5;
        // Skips the size question, whose answer would already reveal the new tag. The body request
        // then has to find out by itself that the kept 400 bytes are outdated.
        if (c.sizeKnown) unit->size = 1000;
        if (c.etag.empty())
            rhtest::WriteFile(unit->savePath + ".temp", older.substr(0, 400));
        else
            LeaveTemp(unit, older.substr(0, 400), c.etag);
        Heard h;
        mgr->DownloadAsync(unit);
        Listen(unit, h);
        ASSERT_TRUE(Pump([&] { return h.completes == 1; }));
        // A stitched file would be 400 old bytes plus 600 new ones, again 1000 long, so only
        // comparing the content can expose it.
        EXPECT_EQ(rhtest::ReadFile(unit->savePath), newer);
    }
}

TEST_F(DownloadMgrTest, AFullTempFileBecomesTheFinalFileWithoutABodyRequest) {
    auto& server = Serve();
    std::string bytes = AddFile("song.mp3", 1000, 3);
    auto unit = Unit(server.baseUrl() + "/song.mp3", "song.mp3");
    // All 1000 bytes are kept under the current tag, so nothing is left to fetch. A range starting
    // at byte 1000 would lie past the end of the file.
    LeaveTemp(unit, bytes, ETag(server, "/song.mp3"));
    Heard h;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    ASSERT_TRUE(Pump([&] { return h.completes == 1; }));
    EXPECT_EQ(rhtest::ReadFile(unit->savePath), bytes);
    EXPECT_FALSE(rhtest::Exists(unit->savePath + ".temp"));
    EXPECT_EQ(server.http().requestCount(), 1);  // the size question, whose answer vouches for the bytes
}

TEST_F(DownloadMgrTest, ProgressIsFullRightBeforeCompletionAndNothingFollows) {
    ContentTools::ContentServer::Options o;
    // Ten chunks of 100 bytes at 20 ms each make the transfer last about 200 ms, enough for
    // several partial reports.
    o.delayPerChunkMs = 20;
    o.chunkSize = 100;
    auto& server = Serve(o);
    AddFile("song.mp3", 1000, 4);
    auto unit = Unit(server.baseUrl() + "/song.mp3", "song.mp3");
    Heard h;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    ASSERT_TRUE(Pump([&] { return h.completes == 1; }));
    // Pumps on after completion, so that a late progress report or a second completion would show
    // up in the list.
    PumpFor(0.1);
    ASSERT_GE(h.events.size(), 2u);
    EXPECT_EQ(h.events.back(), "complete");
    EXPECT_EQ(h.events[h.events.size() - 2], "progress 1000/1000");
    // Progress came in while the transfer ran, every pump, never beyond the total.
    int partial = 0;
    // Leaves out the last two events, which were checked above. Reports of the full size may come
    // earlier too, so only smaller ones are counted as partial.
    for (size_t i = 0; i + 2 < h.events.size(); ++i) {
        EXPECT_EQ(h.events[i].rfind("progress ", 0), 0u);
        if (h.events[i] != "progress 1000/1000") ++partial;
    }
    EXPECT_GT(partial, 3);
    EXPECT_TRUE(unit->isDelete);
}

TEST_F(DownloadMgrTest, AUnitThatAlwaysFailsIsReportedAfterAttempts3And10And100Only) {
    rhtest::ScriptedServer broken([](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        r.status = 500;
        r.body = "down";
    });
    // Over a hundred attempts are needed, and the fixture's pauses of up to 50 ms between them
    // would add seconds.
    mgr->SetRetryBackoff(RetryBackoff::None());
    auto unit = Unit(broken.url("/song.mp3"), "song.mp3");
    Heard h;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    // Each attempt asks for the size once; 100 attempts are 100 requests.
    ASSERT_TRUE(Pump([&] { return broken.count() >= 130; }, 60));
    PumpFor(0.05);
    EXPECT_EQ(h.errors, 3);
    EXPECT_EQ(h.completes, 0);
    for (auto& t : h.errorTexts) EXPECT_EQ(t.rfind("Request File Length Error", 0), 0u) << t;
    EXPECT_FALSE(rhtest::Exists(unit->savePath));
    mgr->ClearAllDownloads();
    ASSERT_TRUE(PumpUntilIdle());
}

TEST_F(DownloadMgrTest, NothingIsDeliveredAfterClearAllDownloads) {
    ContentTools::ContentServer::Options o;
    // Each 20000-byte file takes 40 chunks at 10 ms, about 400 ms, so that the transfers are still
    // under way when the cancel comes.
    o.delayPerChunkMs = 10;
    o.chunkSize = 500;
    auto& server = Serve(o);
    std::vector<DownloadUnit::Ptr> units;
    std::vector<Heard> heard(24);
    for (int i = 0; i < 24; ++i) {  // 20 running, 4 queued
        AddFile("c" + std::to_string(i), 20000, 200 + i);
        units.push_back(Unit(server.baseUrl() + "/c" + std::to_string(i), "c" + std::to_string(i)));
        mgr->DownloadAsync(units.back());
        Listen(units.back(), heard[i]);
    }
    // Twenty bodies on their way (a slow machine may take a while to get there).
    ASSERT_TRUE(Pump([&] {
        int flowing = 0;
        // The initial -1 and a report of 0 bytes both count as not flowing; only received bytes
        // do.
        for (auto& h : heard) flowing += h.lastProgress.first > 0 ? 1 : 0;
        return flowing >= 20;
    }));
    mgr->ClearAllDownloads();
    // Taken right after the cancel, with no Update in between. An event added later must therefore
    // have been delivered despite the cancel.
    std::vector<size_t> before;
    for (auto& h : heard) before.push_back(h.events.size());
    ASSERT_TRUE(PumpUntilIdle(30));
    PumpFor(0.05);
    for (size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i].events.size(), before[i]) << i;
    // Running attempts went on to their end; what they fetched is kept for a later resume.
    int kept = 0;
    // A unit counts once whether it left the finished file or a partial one. The four queued units
    // may have left nothing, so 20 is the least to expect.
    for (auto& u : units) kept += rhtest::Exists(u->savePath) || rhtest::Exists(u->savePath + ".temp");
    EXPECT_GE(kept, 20);
}

TEST_F(DownloadMgrTest, CallbacksAttachedAfterQueuingAreAllDelivered) {
    auto& server = Serve();
    AddFile("a.bin", 3000, 5);
    auto unit = Unit(server.baseUrl() + "/a.bin", "a.bin");
    // The worker may even finish before the handlers are attached; the result still waits for the
    // first Update, so none of them misses it.
    mgr->DownloadAsync(unit);
    int completes = 0, progresses = 0;
    unit->completeFun += [&](const DownloadUnit::Ptr&) { ++completes; };
    unit->completeFun += [&](const DownloadUnit::Ptr&) { ++completes; };
    unit->progressFun += [&](const DownloadUnit::Ptr&, int64_t, int64_t) { ++progresses; };
    ASSERT_TRUE(Pump([&] { return completes == 2; }));
    EXPECT_GE(progresses, 1);
}

TEST_F(DownloadMgrTest, ACallbackThatThrowsDoesNotStopTheOthers) {
    auto& server = Serve();
    AddFile("a.bin", 3000, 5);
    auto unit = Unit(server.baseUrl() + "/a.bin", "a.bin");
    mgr->DownloadAsync(unit);
    bool second = false;
    // Attached first, so the exception comes up before the second handler has had its turn.
    unit->completeFun += [&](const DownloadUnit::Ptr&) { throw std::runtime_error("boom"); };
    unit->completeFun += [&](const DownloadUnit::Ptr&) { second = true; };
    // Must exist before the pump, because the exception is logged during an Update.
    rhtest::LogCapture log;
    ASSERT_TRUE(Pump([&] { return second; }));
    EXPECT_TRUE(log.Contains("UpdateComplete boom"));
}

TEST_F(DownloadMgrTest, Md5MismatchDeletesTheFileTwicePerAttemptAndFails) {
    auto& server = Serve();
    std::string bytes = AddFile("a.bin", 2000, 6);
    auto unit = Unit(server.baseUrl() + "/a.bin", "a.bin");
    unit->md5 = std::string(32, '0');
    std::atomic<int> mismatches{0};
    // Each failed check writes a log message, and counting those shows the repeat inside a single
    // attempt, which the final state alone would hide. The sink refers to the local counter, so it
    // is removed before the counter goes away.
    int sink = Engine::Log::AddSink([&](Engine::LogLevel, std::string_view, std::string_view msg) {
        if (msg.find("文件MD5校验出错：a.bin") != std::string_view::npos) ++mismatches;
    });
    // Runs the task directly on this thread without the manager. That gives exactly one attempt,
    // with no retry to blur the counts.
    DownloadFileMac task(unit);
    Engine::HttpTransfer http;
    task.Run(http);
    Engine::Log::RemoveSink(sink);
    EXPECT_EQ(task._state, DownloadMacState::Error);
    EXPECT_EQ(task._error.get(), "Check MD5 Error ");
    // The first body fails the check, is deleted and fetched again; the second fails too and ends
    // the attempt.
    EXPECT_EQ(mismatches.load(), 2);
    EXPECT_EQ(server.http().requestCount(), 3);  // size, body, body again
    EXPECT_FALSE(rhtest::Exists(unit->savePath));
    EXPECT_FALSE(rhtest::Exists(unit->savePath + ".temp"));

    // The right digest passes.
    auto good = Unit(server.baseUrl() + "/a.bin", "b.bin");
    good->md5 = MD5Utils::GetMD5Hash(bytes);
    Heard h;
    mgr->DownloadAsync(good);
    Listen(good, h);
    ASSERT_TRUE(Pump([&] { return h.completes == 1; }));
    EXPECT_EQ(rhtest::ReadFile(good->savePath), bytes);
}

TEST_F(DownloadMgrTest, ABodyThatEndsShortIsAFailedAttemptNeverACompletion) {
    std::string bytes = rhtest::RandomBytes(1000, 7);
    // The first body closes after 500 of its 1000 bytes, with or without a length; then the server
    // behaves and the next attempt resumes from 500.
    for (bool withLength : {true, false}) {
        SCOPED_TRACE(withLength ? "with Content-Length" : "close-delimited");
        std::atomic<int> requests{0};
        rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
            // Request 1 is the size question, request 2 the body that breaks off, and request 3
            // the resumed one. Both the counter and the server are new for each pass of the loop.
            int n = ++requests;
            r.body = bytes;
            r.headers.emplace_back("ETag", "\"v1\"");  // so the kept bytes are known to be this file's
            if (n == 2) {
                r.dropAfter = 500;
                // Without a length in this reply, the closed connection looks like a normal end of
                // the body. Only the 1000 bytes learned from the size question reveal that 500 are
                // missing.
                r.sendContentLength = withLength;
            } else if (q.Header("Range") == "bytes=500-") {
                r.status = 206;
                r.body = bytes.substr(500);
                r.headers.emplace_back("Content-Range", "bytes 500-999/1000");
            }
        });
        auto unit = Unit(server.url("/s.mp3"), withLength ? "s1.mp3" : "s2.mp3");
        Heard h;
        mgr->DownloadAsync(unit);
        Listen(unit, h);
        ASSERT_TRUE(Pump([&] { return h.completes == 1; }));
        EXPECT_EQ(rhtest::ReadFile(unit->savePath), bytes);
        std::vector<std::string> ranges;
        for (auto& r : server.seen()) ranges.push_back(r.range);
        // The size question and the first body carry no range; the third request asks only for the
        // missing half.
        EXPECT_EQ(ranges, (std::vector<std::string>{"", "", "bytes=500-"}));
        EXPECT_EQ(h.completes, 1);
    }
}

TEST_F(DownloadMgrTest, AServerThatIgnoresRangesRestartsTheFileFromZero) {
    ContentTools::ContentServer::Options o;
    o.ignoreRanges = true;
    auto& server = Serve(o);
    std::string bytes = AddFile("song.mp3", 1000, 8);
    auto unit = Unit(server.baseUrl() + "/song.mp3", "song.mp3");
    // This server answers with the whole file whatever range is asked for. Appending that to the
    // 400 bytes kept here would make a file of 1400 bytes.
    rhtest::WriteFile(unit->savePath + ".temp", bytes.substr(0, 400));
    Heard h;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    ASSERT_TRUE(Pump([&] { return h.completes == 1; }));
    EXPECT_EQ(rhtest::ReadFile(unit->savePath), bytes);
}

TEST_F(DownloadMgrTest, WithoutALengthTheBodyIsFetchedToItsEnd) {
    ContentTools::ContentServer::Options o;
    o.sendContentLength = false;
    auto& server = Serve(o);
    std::string bytes = AddFile("list.json", 5000, 9);
    // A body of zero bytes that ends properly is a whole file, so it has to complete and leave an
    // empty file behind.
    AddFile("empty.json", 0, 9);
    auto unit = Unit(server.baseUrl() + "/list.json", "list.json");
    auto empty = Unit(server.baseUrl() + "/empty.json", "empty.json");
    Heard h, he;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    mgr->DownloadAsync(empty);
    Listen(empty, he);
    ASSERT_TRUE(Pump([&] { return h.completes == 1 && he.completes == 1; }));
    EXPECT_EQ(rhtest::ReadFile(unit->savePath), bytes);
    // With no length announced, the total becomes known when the body ends, and the last report
    // still shows the full size on both sides.
    EXPECT_EQ(h.lastProgress, (std::pair<int64_t, int64_t>(5000, 5000)));
    EXPECT_TRUE(rhtest::Exists(empty->savePath));
    EXPECT_EQ(rhtest::ReadFile(empty->savePath), "");
}

TEST_F(DownloadMgrTest, TwoUnitsForOneFileShareOneTransferAndBothHearOfIt) {
    ContentTools::ContentServer::Options o;
    o.delayPerChunkMs = 5;
    o.chunkSize = 1000;
    auto& server = Serve(o);
    std::string bytes = AddFile("song.mp3", 20000, 10);
    auto a = Unit(server.baseUrl() + "/song.mp3", "song.mp3");
    // The same address and the same save path as the first unit. Two separate transfers would
    // write to one temporary file.
    auto b = Unit(server.baseUrl() + "/song.mp3", "song.mp3");
    Heard ha, hb;
    mgr->DownloadAsync(a);
    Listen(a, ha);
    mgr->DownloadAsync(b);
    Listen(b, hb);
    ASSERT_TRUE(Pump([&] { return ha.completes == 1 && hb.completes == 1; }));
    EXPECT_EQ(rhtest::ReadFile(a->savePath), bytes);
    EXPECT_EQ(server.http().requestCount(), 2);  // one size question, one body
    EXPECT_EQ(hb.lastProgress, (std::pair<int64_t, int64_t>(20000, 20000)));
    // Cancelling one of them leaves the other's download alone.
    auto c = Unit(server.baseUrl() + "/song.mp3", "again.mp3");
    auto d = Unit(server.baseUrl() + "/song.mp3", "again.mp3");
    Heard hc, hd;
    mgr->DownloadAsync(c);
    Listen(c, hc);
    mgr->DownloadAsync(d);
    Listen(d, hd);
    // Cancels the unit that was queued first, before any Update. The transfer must go on for the
    // other unit, while this one hears nothing at all.
    mgr->DeleteDownload(c);
    ASSERT_TRUE(Pump([&] { return hd.completes == 1; }));
    PumpFor(0.05);
    EXPECT_TRUE(hc.events.empty());
}

TEST_F(DownloadMgrTest, SavePathsOutsideTheDataFolderAreRefused) {
    auto& server = Serve();
    AddFile("a.bin", 10, 1);
    rhtest::TempDir elsewhere;
    // A path that climbs out with "..", an absolute path elsewhere, the data folder itself and a
    // relative path: each must be refused.
    std::vector<std::string> paths = {dataDir() + "/../escaped.bin", elsewhere.file("x.bin"), dataDir(),
                                      "relative.bin"};
    for (auto& p : paths) {
        SCOPED_TRACE(p);
        auto unit = DownloadUnit::Make("bad", server.baseUrl() + "/a.bin", p);
        Heard h;
        // The refusal is returned at once, but the error callback waits for the next Update, so a
        // listener attached afterwards still hears it.
        EXPECT_FALSE(mgr->DownloadAsync(unit));
        Listen(unit, h);
        mgr->Update();
        ASSERT_EQ(h.errors, 1);
        EXPECT_EQ(h.errorTexts[0].rfind("Invalid Save Path", 0), 0u);
        EXPECT_FALSE(mgr->DownloadSync(unit));
    }
    EXPECT_EQ(server.http().requestCount(), 0);
    EXPECT_FALSE(rhtest::Exists(elsewhere.file("x.bin")));
}

TEST_F(DownloadMgrTest, DownloadSyncRunsUpToThreeAttemptsOnTheCallingThread) {
    auto& server = Serve();
    std::string bytes = AddFile("a.bin", 3000, 12);
    auto unit = Unit(server.baseUrl() + "/a.bin", "a.bin");
    // No Update is called here: the synchronous call does the whole download itself before it
    // returns.
    EXPECT_TRUE(mgr->DownloadSync(unit));
    EXPECT_EQ(rhtest::ReadFile(unit->savePath), bytes);

    rhtest::ScriptedServer broken(
        [](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) { r.status = 503; });
    auto bad = Unit(broken.url("/a.bin"), "bad.bin");
    EXPECT_FALSE(mgr->DownloadSync(bad));
    // Each attempt stops at its size question, so three requests mean three attempts.
    EXPECT_EQ(broken.count(), 3u);
}

TEST_F(DownloadMgrTest, WithoutANetworkThePumpStartsNoNewThreads) {
    auto& server = Serve();
    std::vector<DownloadUnit::Ptr> units;
    for (int i = 0; i < 21; ++i) {
        AddFile("n" + std::to_string(i), 100, 300 + i);
        units.push_back(Unit(server.baseUrl() + "/n" + std::to_string(i), "n" + std::to_string(i)));
    }
    for (int i = 0; i < 20; ++i) mgr->DownloadAsync(units[i]);
    // All twenty finish and their threads end, still registered until a pump sees them.
    ASSERT_TRUE(rhtest::WaitFor([&] { return mgr->EndedThreadCount() == 20; }));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(rhtest::Exists(units[i]->savePath));
    mgr->DownloadAsync(units[20]);  // twenty threads registered: it waits in the queue
    EXPECT_EQ(mgr->ThreadCount(), 20);
    EXPECT_EQ(mgr->QueuedCount(), 1u);

    platform().setNetworkReachable(false);
    EXPECT_FALSE(mgr->CheckNetworkActive());
    // Without a network, Update still collects the twenty ended threads but leaves the queued unit
    // where it is, although there is now room for it.
    PumpFor(0.05);
    EXPECT_EQ(mgr->ThreadCount(), 0);
    EXPECT_EQ(mgr->QueuedCount(), 1u);

    platform().setNetworkReachable(true);
    EXPECT_TRUE(mgr->CheckNetworkActive());
    ASSERT_TRUE(Pump([&] { return rhtest::Exists(units[20]->savePath); }));
    ASSERT_TRUE(PumpUntilIdle());
}

TEST_F(DownloadMgrTest, AnUntrustedCertificateFailsTheAttempt) {
    rhtest::SelfSignedTlsServer tls(content->path());
    ASSERT_TRUE(tls.ready());
    auto unit = Unit(tls.url() + "song.mp3", "tls.mp3");
    Heard h;
    mgr->DownloadAsync(unit);
    Listen(unit, h);
    ASSERT_TRUE(Pump([&] { return h.errors >= 1; }, 30));
    EXPECT_EQ(h.completes, 0);
    // The connection is rejected during the size question, so the error is the same as for a
    // server that fails there.
    EXPECT_EQ(h.errorTexts[0].rfind("Request File Length Error", 0), 0u);
    mgr->ClearAllDownloads();
    ASSERT_TRUE(PumpUntilIdle());
}

// ---- pauses between attempts --------------------------------------------------------------------

TEST(RetryBackoffTest, PausesGrowToTheirCapWithJitterTakenOff) {
    // First pause, cap, growth factor and jitter share. The pause is the first one times the
    // factor for each further failure, held to the cap, then shortened by up to the jitter share.
    RetryBackoff b{500, 30000, 2.0, 0.5};
    struct Case {
        int failures;
        double random;
        int64_t pause;
    } cases[] = {
        {0, 0.0, 0},     {1, 0.0, 500},        {1, 0.999999, 250}, {2, 0.0, 1000},        {3, 0.5, 1500},
        {7, 0.0, 30000}, {7, 0.999999, 15000}, {1000, 0.0, 30000}, {1000000, 1.0, 15000}, {-3, 0.0, 0},
    };
    // Three failures with random 0.5 give 500 * 2 * 2 = 2000, less a quarter, so 1500. Seven give
    // 32000, which is cut to 30000 before the jitter halves it to 15000; the other order would
    // give 16000. A million failures must still end at the cap, and zero or negative counts mean
    // no pause.
    for (auto& c : cases)
        EXPECT_EQ(b.PauseMs(c.failures, c.random), c.pause) << c.failures << " " << c.random;
    EXPECT_EQ(RetryBackoff::None().PauseMs(50, 0.3), 0);
}

// A total of zero or less means the length is unknown. That must not be shown as 0, which is the
// real fraction of a download that has just begun.
TEST(DownloadUnitTest, ProgressFractionIsUnknownWhileTheLengthIs) {
    EXPECT_EQ(DownloadUnit::ProgressFraction(0, 0), std::nullopt);
    EXPECT_EQ(DownloadUnit::ProgressFraction(5000, 0), std::nullopt);
    EXPECT_EQ(DownloadUnit::ProgressFraction(5000, -1), std::nullopt);
    EXPECT_EQ(DownloadUnit::ProgressFraction(0, 1000), 0.0f);
    EXPECT_EQ(DownloadUnit::ProgressFraction(250, 1000), 0.25f);
    EXPECT_EQ(DownloadUnit::ProgressFraction(1000, 1000), 1.0f);
    EXPECT_EQ(DownloadUnit::ProgressFraction(1500, 1000), 1.0f);  // never past the whole
}

// A missing file is asked for again after a pause that doubles, not thousands of times a second.
TEST_F(DownloadMgrTest, AFailingUnitWaitsLongerAfterEachFailure) {
    std::mutex m;
    std::vector<std::chrono::steady_clock::time_point> times;
    rhtest::ScriptedServer missing([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        std::lock_guard<std::mutex> lk(m);
        times.push_back(std::chrono::steady_clock::now());
        r.status = 404;
    });
    mgr->SetRetryBackoff({30, 120, 2.0, 0.0});  // 30, 60, 120, 120 ... ms
    auto unit = Unit(missing.url("/gone.mp3"), "gone.mp3");
    mgr->DownloadAsync(unit);
    PumpFor(0.6);
    mgr->ClearAllDownloads();
    ASSERT_TRUE(PumpUntilIdle());
    std::lock_guard<std::mutex> lk(m);
    // 0, 30, 90, 210, 330, 450, 570 ms: seven at most, where a loop without pauses sends thousands.
    ASSERT_GE(times.size(), 4u);
    EXPECT_LE(times.size(), 7u);
    // Six pauses lie between at most seven attempts. Only a lower bound is checked, because a busy
    // machine can stretch a gap but must not shorten it; the 2 ms of slack allow for times being
    // cut to whole milliseconds.
    const int64_t pauses[] = {30, 60, 120, 120, 120, 120};
    for (size_t i = 1; i < times.size(); ++i) {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]).count();
        EXPECT_GE(gap, pauses[i - 1] - 2) << "after attempt " << i;
    }
}

// Twenty units that fail and wait hold no worker busy: a new unit runs at once, and cancelling
// the waiting ones ends them at once.
TEST_F(DownloadMgrTest, WaitingUnitsNeitherBlockOthersNorOutliveACancel) {
    rhtest::ScriptedServer missing(
        [](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) { r.status = 404; });
    // A pause of 60 seconds is far longer than the waits further down, so a retry seen within them
    // cannot come from a pause that ran out.
    mgr->SetRetryBackoff({60000, 60000, 2.0, 0.0});
    std::vector<DownloadUnit::Ptr> failing;
    for (int i = 0; i < DownloadMgr::MAX_THREAD_COUNT; ++i) {
        failing.push_back(Unit(missing.url("/gone" + std::to_string(i)), "gone" + std::to_string(i)));
        mgr->DownloadAsync(failing.back());
    }
    // All twenty have failed once and are pausing. If a pause kept its worker, the twenty would
    // take up the whole limit and the good unit below could not start.
    ASSERT_TRUE(Pump([&] { return mgr->WaitingCount() == failing.size(); }));
    const size_t asked = missing.count();
    EXPECT_EQ(asked, failing.size());  // one attempt each, then the pause

    auto& server = Serve();
    std::string bytes = AddFile("a.bin", 3000, 30);
    auto good = Unit(server.baseUrl() + "/a.bin", "a.bin");
    Heard h;
    mgr->DownloadAsync(good);
    Listen(good, h);
    ASSERT_TRUE(Pump([&] { return h.completes == 1; }, 10));
    EXPECT_EQ(rhtest::ReadFile(good->savePath), bytes);
    EXPECT_EQ(missing.count(), asked);  // nobody was retried early
    EXPECT_LE(mgr->ThreadCount(), DownloadMgr::MAX_THREAD_COUNT);

    auto t0 = std::chrono::steady_clock::now();
    mgr->ClearAllDownloads();
    ASSERT_TRUE(PumpUntilIdle(5));
    // The cancel has to end the pauses themselves; waiting them out would take a minute.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
    EXPECT_EQ(mgr->WaitingCount(), 0u);
}

// A file waiting out a long pause after failures is asked for again (the player's retry once the
// server is back): the next attempt comes at once, not when the pause ends.
TEST_F(DownloadMgrTest, AskingAgainForAWaitingFileTriesItAtOnce) {
    // Switched by the test while the server's handler reads it, hence atomic.
    std::atomic<bool> up{false};
    const std::string bytes = rhtest::RandomBytes(5000, 44);
    rhtest::ScriptedServer flaky([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        if (!up) {
            r.status = 503;
            return;
        }
        r.status = 200;
        r.body = bytes;
    });
    mgr->SetRetryBackoff({60000, 60000, 2.0, 0.0});
    auto first = Unit(flaky.url("/song.mp3"), "song.mp3");
    Heard h1;
    Listen(first, h1);
    mgr->DownloadAsync(first);
    ASSERT_TRUE(Pump([&] { return mgr->WaitingCount() == 1; }));
    const size_t asked = flaky.count();

    up = true;
    // A new unit for the same address and save path. It joins the one that is waiting and cuts its
    // pause short, so both units must hear the completion.
    auto again = Unit(flaky.url("/song.mp3"), "song.mp3");
    Heard h2;
    Listen(again, h2);
    mgr->DownloadAsync(again);
    // Ten seconds is well below the 60-second pause, so success here means the attempt was brought
    // forward.
    ASSERT_TRUE(Pump([&] { return h1.completes == 1 && h2.completes == 1; }, 10)) << "waited out the pause";
    EXPECT_GT(flaky.count(), asked);
    EXPECT_EQ(rhtest::ReadFile(again->savePath), bytes);
    EXPECT_EQ(mgr->WaitingCount(), 0u);
}

TEST_F(DownloadMgrTest, DeletingADownloadedFileTakesItsTemporaryFilesWithIt) {
    const std::string save = dataDir() + "/GameData/SongList_v2.json";
    rhtest::WriteFile(save, "stale list");
    rhtest::WriteFile(save + ".temp", "stale list, half");
    // All three files are put there by hand, so the deletion is tested without any transfer. A
    // leftover partial file and its validator could otherwise be picked up by the next download of
    // this path.
    rhtest::WriteFile(DownloadFileMac::ValidatorPathFor(save), "url http://x/\netag \"1\"\n");
    DownloadMgr::DeleteDownloadedFile(save);
    EXPECT_FALSE(rhtest::Exists(save));
    EXPECT_FALSE(rhtest::Exists(save + ".temp"));
    EXPECT_FALSE(rhtest::Exists(DownloadFileMac::ValidatorPathFor(save)));
}
