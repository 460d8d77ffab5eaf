/*
 * Checks a small HTTP file server from the outside: a temporary folder is served on a loopback
 * port and fetched, and status, headers and body are compared with the bytes on disk. Fixtures
 * build the tree before each test, but the test starts the server itself, since limits and fault
 * settings are given at start. Ordinary requests go through Fetch and HttpTransfer; malformed
 * heads and half-sent requests go over raw sockets, where the test controls each byte. The
 * pipelining test near the end uses no socket and runs HttpServer over a transport in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "Engine/Net/HttpTransfer.h"
#include "Engine/Net/Url.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"
#include "server/ContentServer.h"
#include "server/MemoryTransport.h"

using ContentTools::ContentServer;
using Engine::HttpTransfer;

namespace {

// What one transfer left behind. A status of 0 means no response head was seen, and a
// contentLength of -1 means the server gave no length, which differs from the 0 of an empty file.
struct Answer {
    HttpTransfer::Outcome outcome;
    long status = 0;
    std::string contentRange;
    int64_t contentLength = -1;
    std::string body;
};

// The range goes out as a plain header, so malformed text reaches the server unchanged; an empty
// string adds no header at all. The callbacks fill the answer while data arrives, so after a
// failed transfer the body still holds the part that came through, which the drop tests compare.
Answer Fetch(const std::string& url, const std::string& method = "GET", const std::string& range = "") {
    HttpTransfer http;
    HttpTransfer::Options o;
    o.method = method;
    if (!range.empty()) o.requestHeaders.emplace_back("Range", range);
    Answer a;
    auto r = http.Run(
        url, o,
        [&](const HttpTransfer::Response& resp) {
            a.status = resp.status;
            a.contentRange = resp.Header("Content-Range");
            a.contentLength = resp.contentLength;
            return true;
        },
        [&](const char* d, size_t n) {
            a.body.append(d, n);
            return true;
        });
    a.outcome = r.outcome;
    return a;
}

class ContentServerTest : public ::testing::Test {
protected:
    // Overwrites any root in the options passed in, so callers set only the other fields. A failed
    // ASSERT leaves just this helper, and the test body carries on after it.
    void Start(ContentServer::Options o = {}) {
        o.root = dir.path() + "/root";
        std::string err;
        ASSERT_TRUE(server.Start(o, &err)) << err;
    }
    void SetUp() override {
        // A length of 1000 makes the range arithmetic easy to follow: the last byte has position
        // 999.
        data = rhtest::RandomBytes(1000, 3);
        rhtest::WriteFile(dir.path() + "/root/Rhythmora/level/x-hard.json", data);
        rhtest::WriteFile(dir.path() + "/root/music/audition/My Song.mp3", "mp3!");
        rhtest::WriteFile(dir.path() + "/root/empty.bin", "");
        // Sits beside the served root, one level up, so any answer containing "outside" has left
        // the tree.
        rhtest::WriteFile(dir.path() + "/secret.txt", "outside");
        // The link points at the parent of the root, so /escape/secret.txt would name a real file
        // for a server that followed links.
        std::filesystem::create_directory_symlink(dir.path(), dir.path() + "/root/escape");
    }
    std::string url(const std::string& p) { return server.baseUrl() + p; }
    // Declared before the server and therefore destroyed after it, so the folder object outlives
    // the server that reads from it.
    rhtest::TempDir dir;
    std::string data;
    ContentServer server;
};

}  // namespace

TEST_F(ContentServerTest, RangesAndStatuses) {
    Start();
    const std::string f = "/Rhythmora/level/x-hard.json";
    // An empty contentRange means the header must be absent. Positions are inclusive and cut to
    // the file: bytes=990-5000 ends at 999 and gives 10 bytes, bytes=-100 starts at 1000 - 100 =
    // 900, and bytes=-5000 starts at 0. A start of 1000 or more is 416, while text that is not a
    // valid range is ignored and gives the whole file.
    struct Case {
        std::string range;
        long status;
        std::string contentRange;
        std::string body;
    } cases[] = {
        {"", 200, "", data},
        {"bytes=400-", 206, "bytes 400-999/1000", data.substr(400)},
        {"bytes=0-", 206, "bytes 0-999/1000", data},
        {"bytes=10-19", 206, "bytes 10-19/1000", data.substr(10, 10)},
        {"bytes=990-5000", 206, "bytes 990-999/1000", data.substr(990)},
        {"bytes=-100", 206, "bytes 900-999/1000", data.substr(900)},
        {"bytes=1000-", 416, "bytes */1000", ""},
        {"bytes=5000-", 416, "bytes */1000", ""},
        {"bytes=0-0", 206, "bytes 0-0/1000", data.substr(0, 1)},
        {"bytes=999-", 206, "bytes 999-999/1000", data.substr(999)},
        {"bytes=-5000", 206, "bytes 0-999/1000", data},
        {"BYTES=10-19", 206, "bytes 10-19/1000", data.substr(10, 10)},  // the unit has no case
        {"Bytes=-100", 206, "bytes 900-999/1000", data.substr(900)},
        {"bytes=-0", 416, "bytes */1000", ""},  // a suffix of no bytes cannot be satisfied
        {"bytes=0-1,5-6", 200, "", data},       // several ranges: the whole file, as servers may answer
        {"bytes=abc", 200, "", data},           // malformed: ignored
        {"bytes=5abc", 200, "", data},
        {"bytes=5-abc", 200, "", data},
        {"bytes=20-10", 200, "", data},  // last before first: not a range
        {"bytes 0-10", 200, "", data},
        {"items=0-1", 200, "", data},
    };
    for (auto& c : cases) {
        Answer a = Fetch(url(f), "GET", c.range);
        EXPECT_EQ(a.outcome, HttpTransfer::Outcome::Completed) << c.range;
        EXPECT_EQ(a.status, c.status) << c.range;
        EXPECT_EQ(a.contentRange, c.contentRange) << c.range;
        EXPECT_EQ(a.body, c.body) << c.range;
        // The length is that of the part sent, not of the file: 10 for bytes=10-19. For a 416 the
        // table makes no demand on the length.
        if (c.status != 416) {
            EXPECT_EQ(a.contentLength, static_cast<int64_t>(c.body.size())) << c.range;
        }
    }
}

TEST_F(ContentServerTest, HeadGivesTheLengthWithoutABody) {
    Start();
    Answer a = Fetch(url("/Rhythmora/level/x-hard.json"), "HEAD");
    EXPECT_EQ(a.status, 200);
    // HEAD must announce the size a GET would have, although no byte of it follows.
    EXPECT_EQ(a.contentLength, 1000);
    EXPECT_TRUE(a.body.empty());
    // An empty file still states its length: 0 here, not the -1 of a missing header.
    Answer e = Fetch(url("/empty.bin"));
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.contentLength, 0);
}

TEST_F(ContentServerTest, PathsStayInsideTheFolder) {
    Start();
    // The file name on disk has a space, so this passes only if the server decodes percent
    // escapes. That is why the escaped dots and the escaped NUL below have to be caught after
    // decoding as well.
    EXPECT_EQ(Fetch(url("/music/audition/My%20Song.mp3")).body, "mp3!");
    // Climbing out, links, folders and missing names all get the same 404, so the status does not
    // tell a client which of them it hit.
    for (std::string p :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/music/../../secret.txt", "/escape/secret.txt", "/",
          "/music", "/nothing.json", "/music/audition/My%00Song.mp3"}) {
        Answer a = Fetch(url(p));
        EXPECT_EQ(a.status, 404) << p;
        EXPECT_EQ(a.body.find("outside"), std::string::npos) << p;
    }
    // Asks the server object directly, with no HTTP client in between that could tidy the path
    // first.
    EXPECT_FALSE(server.Open("/escape/secret.txt"));
    EXPECT_TRUE(server.Open("/Rhythmora/level/x-hard.json"));
}

TEST_F(ContentServerTest, OnlyLoopbackAddressesAreServed) {
    ContentServer::Options o;
    o.root = dir.path() + "/root";
    // The wildcard address would listen on every interface. Start has to fail and name the reason
    // in the error text.
    o.server.bind = "0.0.0.0";
    std::string err;
    EXPECT_FALSE(server.Start(o, &err));
    EXPECT_NE(err.find("loopback"), std::string::npos);
    // A separate server with the default bind address, so the missing folder is the one reason for
    // Start to fail.
    ContentServer missing;
    ContentServer::Options m;
    m.root = dir.path() + "/none";
    EXPECT_FALSE(missing.Start(m, &err));
}

TEST_F(ContentServerTest, FaultOptions) {
    ContentServer::Options o;
    // A probability of 1.0 makes the random fault certain, so one request is enough to see it.
    o.errorProbability = 1.0;
    Start(o);
    EXPECT_EQ(Fetch(url("/Rhythmora/level/x-hard.json")).status, 500);
    server.Stop();

    ContentServer dropping;
    ContentServer::Options d;
    d.root = dir.path() + "/root";
    d.dropProbability = 1.0;
    // The cut comes after exactly 300 body bytes of the 1000 announced, so the client can tell
    // that the transfer is incomplete.
    d.dropAfterBytes = 300;
    ASSERT_TRUE(dropping.Start(d));
    Answer a = Fetch(dropping.baseUrl() + "/Rhythmora/level/x-hard.json");
    EXPECT_EQ(a.outcome, HttpTransfer::Outcome::Failed);
    EXPECT_EQ(a.body, data.substr(0, 300));
    // One drop for one Fetch also shows that the client did not quietly try again.
    EXPECT_EQ(dropping.drops(), 1);
    dropping.Stop();

    ContentServer ignoring;
    ContentServer::Options g;
    g.root = dir.path() + "/root";
    g.ignoreRanges = true;
    g.sendContentLength = false;
    ASSERT_TRUE(ignoring.Start(g));
    // A server without range support answers 200 from byte 0, so a client that resumes has to look
    // at the status before it appends.
    Answer b = Fetch(ignoring.baseUrl() + "/Rhythmora/level/x-hard.json", "GET", "bytes=400-");
    EXPECT_EQ(b.status, 200);
    EXPECT_EQ(b.contentLength, -1);
    EXPECT_EQ(b.body, data);
}

TEST_F(ContentServerTest, RandomDropsLandInsideTheBody) {
    ContentServer::Options o;
    // No dropAfterBytes is given, so the server picks the cut. It must fall before byte 1000,
    // because a cut at the very end would look like a complete transfer.
    o.dropProbability = 1.0;
    o.seed = 99;
    Start(o);
    for (int i = 0; i < 20; ++i) {
        Answer a = Fetch(url("/Rhythmora/level/x-hard.json"));
        EXPECT_EQ(a.outcome, HttpTransfer::Outcome::Failed);
        EXPECT_LT(a.body.size(), 1000u);
        // Whatever arrived must be an unchanged beginning of the file; an empty body passes too.
        EXPECT_EQ(a.body, data.substr(0, a.body.size()));
    }
}

TEST_F(ContentServerTest, ObserverSeesEveryRequest) {
    Start();
    std::vector<std::string> ranges;
    std::mutex m;
    // The callback may run on a server thread, hence the mutex around the list. It holds
    // references to locals of this test, so no request may arrive once the test body has ended.
    server.SetObserver([&](const ServerTools::HttpRequest& q) {
        std::lock_guard<std::mutex> lk(m);
        ranges.push_back(q.Header("Range"));
    });
    Fetch(url("/empty.bin"));
    Fetch(url("/empty.bin"), "GET", "bytes=5-");
    std::lock_guard<std::mutex> lk(m);
    // Header gives an empty string for a header that was not sent, which is the first entry. The
    // comparison also relies on the observer having run before Fetch returns.
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=5-"}));
}

TEST_F(ContentServerTest, AnEmptyFileHasNoRangeToGive) {
    Start();
    Answer a = Fetch(url("/empty.bin"), "GET", "bytes=0-");
    // Even position 0 lies past the end of a file of 0 bytes, so an open range from 0 is as
    // unsatisfiable as bytes=1000- is for 1000 bytes.
    EXPECT_EQ(a.status, 416);
    EXPECT_EQ(a.contentRange, "bytes */0");
}

// Heads the HTTP library would read one way and another server (or a proxy) another.
TEST_F(ContentServerTest, HeadsThatCouldMeanTwoThingsAreRefused) {
    Start();
    const std::string f = "/Rhythmora/level/x-hard.json";
    // Closes every head that uses it properly, and asks for the connection to be closed so that
    // the exchange comes to an end.
    const std::string end = "Host: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // The "plain" case is the control: it succeeds, so a refusal comes from the one thing a case
    // changes. The 12345 after some heads is what two readers would split differently: with a
    // length of 5 it is a body, with 0 it starts the next request. Two lengths are refused even
    // when they agree.
    struct Case {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"plain", "GET " + f + " HTTP/1.1\r\n" + end, 200},
        {"no leading slash", "GET Rhythmora/level/x-hard.json HTTP/1.1\r\n" + end, 400},
        {"absolute form", "GET http://127.0.0.1" + f + " HTTP/1.1\r\n" + end, 400},
        {"asterisk", "OPTIONS * HTTP/1.1\r\n" + end, 400},
        {"Content-Length 5abc", "GET " + f + " HTTP/1.1\r\nContent-Length: 5abc\r\n" + end + "12345", 400},
        {"two equal lengths",
         "GET " + f + " HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n" + end + "12345", 400},
        {"two lengths",
         "GET " + f + " HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 0\r\n" + end + "12345", 400},
        {"length list", "GET " + f + " HTTP/1.1\r\nContent-Length: 5, 5\r\n" + end + "12345", 400},
        {"space before the colon", "GET " + f + " HTTP/1.1\r\nContent-Length : 5\r\n" + end + "12345", 400},
        {"folded line", "GET " + f + " HTTP/1.1\r\nX-A: 1\r\n 2\r\n" + end, 400},
        {"bare LF", "GET " + f + " HTTP/1.1\nHost: 127.0.0.1\nConnection: close\n\n", 400},
        {"chunked body", "POST " + f + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + end + "0\r\n\r\n",
         501},
        {"control byte", "GET " + f + " HTTP/1.1\r\nX-A: a\x01z\r\n" + end, 400},
        {"version", "GET " + f + " HTTP/2.0\r\n" + end, 400},
        {"long target", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n" + end, 414},
        {"huge head", "GET " + f + " HTTP/1.1\r\nX-A: " + std::string(20000, 'a') + "\r\n" + end, 431},
        {"put", "PUT " + f + " HTTP/1.1\r\nContent-Length: 1\r\n" + end + "x", 405},
    };
    for (auto& c : cases) {
        std::string raw = rhtest::RawExchange(server.port(), c.request);
        EXPECT_EQ(rhtest::RawStatus(raw), c.status) << c.name << ": " << raw.substr(0, 60);
        if (c.status != 200) {
            // The first 32 random bytes are enough to recognise the file, so a refusal that still
            // sent content would show up here.
            EXPECT_EQ(raw.find(data.substr(0, 32)), std::string::npos) << c.name;
        }
    }
    // Two Range headers: neither counts, the whole file comes.
    std::string two = rhtest::RawExchange(
        server.port(), "GET " + f + " HTTP/1.1\r\nRange: bytes=0-9\r\nRange: bytes=10-19\r\n" + end);
    EXPECT_EQ(rhtest::RawStatus(two), 200);
}

// If-Range protects a resumed download: when the validator no longer fits, the whole file comes
// with 200, so the client cannot join parts of two versions.
TEST_F(ContentServerTest, IfRangeLetsARangeThroughOnlyForTheFileTheClientHas) {
    Start();
    const std::string f = url("/Rhythmora/level/x-hard.json");
    HttpTransfer http;
    std::string etag, lastModified;
    http.Run(
        f,
        [] {
            HttpTransfer::Options o;
            o.method = "HEAD";
            return o;
        }(),
        [&](const HttpTransfer::Response& r) {
            etag = r.Header("ETag");
            lastModified = r.Header("Last-Modified");
            return true;
        },
        nullptr);
    ASSERT_FALSE(etag.empty());
    // A leading quote marks a strong tag, as a weak one starts with W/. If-Range needs a strong
    // match, which is why the same tag with W/ in front gets 200 below.
    ASSERT_EQ(etag.front(), '"');
    ASSERT_FALSE(lastModified.empty());
    struct Case {
        std::string ifRange;
        long status;
    } cases[] = {
        {etag, 206}, {lastModified, 206}, {"\"another\"", 200}, {"W/" + etag, 200}, {"yesterday", 200}};
    for (auto& c : cases) {
        HttpTransfer t;
        HttpTransfer::Options o;
        // Asks for everything from byte 400 on. When the answer is 200 the client does not skip
        // those 400 bytes but hands over the full body, as the comparison below shows.
        o.rangeFrom = 400;
        o.requestHeaders.emplace_back("If-Range", c.ifRange);
        long status = 0;
        std::string body;
        t.Run(
            f, o,
            [&](const HttpTransfer::Response& r) {
                status = r.status;
                return true;
            },
            [&](const char* d, size_t n) {
                body.append(d, n);
                return true;
            });
        EXPECT_EQ(status, c.status) << c.ifRange;
        EXPECT_EQ(body, c.status == 206 ? data.substr(400) : data) << c.ifRange;
    }
    // The file changes: the old validator no longer matches.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    rhtest::WriteFile(dir.path() + "/root/Rhythmora/level/x-hard.json", rhtest::RandomBytes(1000, 4));
    auto now = server.Open("/Rhythmora/level/x-hard.json");
    ASSERT_TRUE(now);
    EXPECT_NE(now->etag, etag);
}

namespace {
// Lists the ways of resolving a path that work on this system. The per-component one is always
// tested, openat2 only where it is available, so each caller loops over one or two.
std::vector<ServerTools::RootFolder::Resolver> Resolvers() {
    std::vector<ServerTools::RootFolder::Resolver> r{ServerTools::RootFolder::Resolver::PerComponent};
    if (ServerTools::RootFolder::Openat2Available()) r.push_back(ServerTools::RootFolder::Resolver::Openat2);
    return r;
}
const char* Name(ServerTools::RootFolder::Resolver r) {
    return r == ServerTools::RootFolder::Resolver::Openat2 ? "openat2" : "per component";
}
}  // namespace

TEST_F(ContentServerTest, LinksAreNeverFollowedAndOnlyRegularFilesAreServed) {
    namespace fs = std::filesystem;
    const std::string root = dir.path() + "/root";
    // The target is a served file inside the root, and still the answer must be 404: links are
    // refused as such, not only those that lead out.
    fs::create_symlink(root + "/Rhythmora/level/x-hard.json", root + "/inside-link.json");
    fs::create_directory_symlink(root + "/music", root + "/music-link");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // careless open would hang the request.
    ASSERT_EQ(::mkfifo((root + "/pipe.mp3").c_str(), 0644), 0);
    for (auto resolver : Resolvers()) {
        SCOPED_TRACE(Name(resolver));
        ContentServer s;
        ContentServer::Options o;
        o.root = root;
        o.resolver = resolver;
        ASSERT_TRUE(s.Start(o));
        // Makes sure the requested resolver is in use; a silent fallback would test the same one
        // twice.
        EXPECT_EQ(s.folder().resolver(), resolver);
        for (std::string p : {"/escape/secret.txt", "/inside-link.json", "/music-link/audition/My%20Song.mp3",
                              "/pipe.mp3", "/music/audition"}) {
            Answer a = Fetch(s.baseUrl() + p);
            EXPECT_EQ(a.status, 404) << p;
        }
        EXPECT_EQ(Fetch(s.baseUrl() + "/music/audition/My%20Song.mp3").body, "mp3!");
    }
}

// A folder of the served tree is swapped for a link to a folder outside it, over and over, while
// clients fetch a file in it: the outside file never goes out.
TEST_F(ContentServerTest, AFolderSwappedForALinkMidRequestNeverLeadsOutside) {
    namespace fs = std::filesystem;
    const std::string root = dir.path() + "/root";
    // The folder alternates between two names: "race" is the one clients ask for, "race.real" is
    // where it is parked while a link takes its place.
    const std::string race = root + "/race", real = root + "/race.real", outside = dir.path() + "/outside";
    rhtest::WriteFile(race + "/file.txt", std::string(500, 'i'));
    rhtest::WriteFile(outside + "/file.txt", "SECRET");
    for (auto resolver : Resolvers()) {
        SCOPED_TRACE(Name(resolver));
        ContentServer s;
        ContentServer::Options o;
        o.root = root;
        o.resolver = resolver;
        ASSERT_TRUE(s.Start(o));
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            std::error_code ec;
            // One round parks the folder, puts the link in its place, removes the link and brings
            // the folder back. The stop flag is read only between rounds, so the folder is back in
            // place for the next resolver. Errors go to ec because an exception leaving the thread
            // would end the process.
            while (!stop) {
                fs::rename(race, real, ec);
                fs::create_directory_symlink(outside, race, ec);
                // Removes the link itself, not the folder it points to.
                fs::remove(race, ec);
                fs::rename(real, race, ec);
            }
        });
        std::atomic<int> served{0}, leaked{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 3; ++c)
            clients.emplace_back([&] {
                HttpTransfer http;
                auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
                while (std::chrono::steady_clock::now() < end) {
                    std::string body;
                    http.Run(s.baseUrl() + "/race/file.txt", {}, nullptr, [&](const char* d, size_t n) {
                        body.append(d, n);
                        return true;
                    });
                    // Any trace of the outside text counts as a leak, while a success must match
                    // all 500 bytes. A 404 during a swap adds to neither counter.
                    if (body.find("SECRET") != std::string::npos) ++leaked;
                    if (body == std::string(500, 'i')) ++served;
                }
            });
        // Clients finish first and the swapper stops last, so every request runs against a
        // changing tree. All threads use locals by reference and must be joined before this
        // round's server and counters go away.
        for (auto& t : clients) t.join();
        stop = true;
        swapper.join();
        EXPECT_EQ(leaked.load(), 0);
        EXPECT_GT(served.load(), 0);  // the race really ran against a file that was there at times
    }
}

TEST_F(ContentServerTest, ChunkedAndResetDropsFailTheTransfer) {
    ContentServer::Options o;
    o.sendContentLength = false;  // chunked
    o.dropProbability = 1.0;
    o.dropAfterBytes = 300;
    Start(o);
    Answer a = Fetch(url("/Rhythmora/level/x-hard.json"));
    EXPECT_EQ(a.outcome, HttpTransfer::Outcome::Failed);  // no terminator
    EXPECT_EQ(a.contentLength, -1);
    EXPECT_EQ(a.body, data.substr(0, 300));
    server.Stop();

    ContentServer closing;
    ContentServer::Options c;
    c.root = dir.path() + "/root";
    c.sendContentLength = false;
    // Here the end of the connection marks the end of the body, so an orderly close after 300
    // bytes would pass for a complete file. Only a reset lets the client notice the cut.
    c.closeDelimited = true;
    c.dropProbability = 1.0;
    c.dropAfterBytes = 300;
    c.dropReset = true;
    ASSERT_TRUE(closing.Start(c));
    Answer b = Fetch(closing.baseUrl() + "/Rhythmora/level/x-hard.json");
    // The body is not compared, because a reset can discard bytes the client has not read yet.
    EXPECT_EQ(b.outcome, HttpTransfer::Outcome::Failed);  // a reset, not an end
}

// ---- connection limits ------------------------------------------------------------------------

namespace {
// Serves one small file and passes connection settings through to the HTTP server underneath.
// Start must come before Ordinary, which needs the port.
struct LimitsTest : ::testing::Test {
    void SetUp() override { rhtest::WriteFile(dir.file("root/plain.txt"), "plain"); }
    void Start(ServerTools::HttpServer::Options so) {
        ContentServer::Options o;
        o.root = dir.file("root");
        o.server = so;
        ASSERT_TRUE(server.Start(o));
    }
    // A well-behaved client that does not choose its own source address, unlike the crowding
    // clients in the tests below. It asks for the connection to be closed, so it does not stay in
    // the count of open ones.
    std::string Ordinary() {
        return rhtest::RawExchange(server.port(),
                                   "GET /plain.txt HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 5);
    }
    rhtest::TempDir dir;
    ContentServer server;
};
}  // namespace

// 64 clients, each from its own address, open a request and send a header line now and then.
TEST_F(LimitsTest, SlowClientsNeitherBlockOthersNorOutstayTheHeadDeadline) {
    ServerTools::HttpServer::Options so;
    // The slow clients send a line about every 100 ms, so a timer restarted by each read would
    // never reach 600. Only a deadline for the head as a whole can end them.
    so.headerTimeoutMs = 600;
    Start(so);
    constexpr int kSlow = 64;
    std::vector<int> fds;
    for (int i = 0; i < kSlow; ++i) {
        int fd = rhtest::RawConnect(server.port(), "127.0.2." + std::to_string(i + 1));
        ASSERT_GE(fd, 0);
        // The blank line that ends a head is left out, so the server keeps waiting for more.
        rhtest::RawSend(fd, "GET /plain.txt HTTP/1.1\r\nHost: a\r\n");
        fds.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::thread dribble([&] {
        for (int line = 0; !stop; ++line) {
            for (int fd : fds) rhtest::RawSend(fd, "X-Slow-" + std::to_string(line) + ": 1\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // A connect can succeed before the server has counted the connection, so the test waits until
    // all 64 are registered.
    ASSERT_TRUE(rhtest::WaitFor([&] { return server.http().openConnections() == kSlow; }, 5));
    std::string answer = Ordinary();
    // Read right after the answer, before the 600 ms can run out for the slow clients. It equals
    // 64 only if the ordinary connection has already left the count.
    const int openWhenAnswered = server.http().openConnections();
    EXPECT_EQ(rhtest::RawStatus(answer), 200);
    EXPECT_NE(answer.find("plain"), std::string::npos);
    EXPECT_EQ(openWhenAnswered, kSlow);  // answered while every slow client still held its connection
    // Then the head deadline ends every slow one, however busily it dribbles.
    int timedOut = 0;
    for (int fd : fds) {
        bool closed = false;
        std::string got = rhtest::RawReadAll(fd, 3, &closed);
        // Both are required: a 408 answer and a connection that was really closed afterwards.
        timedOut += closed && rhtest::RawStatus(got) == 408;
        ::close(fd);
    }
    stop = true;
    dribble.join();
    EXPECT_EQ(timedOut, kSlow);
    EXPECT_EQ(server.http().headerTimeouts(), kSlow);
}

TEST_F(LimitsTest, IdleKeepAliveConnectionsDoNotDelayOthersAndAreClosed) {
    ServerTools::HttpServer::Options so;
    so.idleTimeoutMs = 400;
    Start(so);
    constexpr int kIdle = 64;
    std::vector<int> fds;
    for (int i = 0; i < kIdle; ++i) {
        int fd = rhtest::RawConnect(server.port(), "127.0.3." + std::to_string(i + 1));
        ASSERT_GE(fd, 0);
        // A complete HTTP/1.1 request without Connection: close, so the connection stays open
        // after the answer and its idle time begins.
        rhtest::RawSend(fd, "GET /plain.txt HTTP/1.1\r\nHost: a\r\n\r\n");
        fds.push_back(fd);
    }
    // Waiting for the body proves that each request was answered, so the 64 connections are idle
    // and not still busy. The counts that follow must be read before the 400 ms timeout closes the
    // first.
    for (int fd : fds) ASSERT_TRUE(rhtest::RawReadUntil(fd, "plain", 5));
    EXPECT_EQ(server.http().openConnections(), kIdle);
    std::string answer = Ordinary();
    const int openWhenAnswered = server.http().openConnections();
    EXPECT_EQ(rhtest::RawStatus(answer), 200);
    EXPECT_EQ(openWhenAnswered, kIdle);
    for (int fd : fds) {
        bool closed = false;
        rhtest::RawReadAll(fd, 3, &closed);
        EXPECT_TRUE(closed);
        ::close(fd);
    }
    // Just the 64 idle ones count; the ordinary connection ended at its own request and not
    // through the timeout.
    EXPECT_EQ(server.http().idleCloses(), kIdle);
}

TEST_F(LimitsTest, OneClientCannotTakeEveryConnection) {
    ServerTools::HttpServer::Options so;
    // Six connections from one address meet the limit of 4 and leave 2 of the 6 places free for
    // others.
    so.maxConnectionsPerClient = 4;
    so.maxConnections = 6;
    Start(so);
    std::vector<int> fds;
    for (int i = 0; i < 6; ++i) {
        fds.push_back(rhtest::RawConnect(server.port(), "127.0.0.2"));
        ASSERT_GE(fds.back(), 0);
    }
    // The fifth and sixth are refused at once; the first four wait for their requests.
    int refused = 0;
    for (int fd : fds) {
        bool closed = false;
        // The wait is short because the four accepted connections stay silent and open, and each
        // would use up the full time.
        std::string got = rhtest::RawReadAll(fd, 0.1, &closed);
        refused += closed && rhtest::RawStatus(got) == 503;
    }
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(server.http().refusedConnections(), 2);
    EXPECT_EQ(rhtest::RawStatus(Ordinary()), 200);  // another client still gets in
    // With two more clients the server is full, whoever asks.
    int a = rhtest::RawConnect(server.port(), "127.0.0.3");
    int b = rhtest::RawConnect(server.port(), "127.0.0.4");
    // 4 held connections plus these two fill all 6 places. The next client has none open itself,
    // so its 503 can come only from the total limit.
    ASSERT_TRUE(rhtest::WaitFor([&] { return server.http().openConnections() == 6; }, 5));
    EXPECT_EQ(rhtest::RawStatus(Ordinary()), 503);
    for (int fd : fds) ::close(fd);
    ::close(a);
    ::close(b);
}

TEST(HttpServerTest, PipelinedRequestsAreAnsweredInOrderOverAnyTransport) {
    ServerTools::HttpServer s;
    // The handler echoes what it was given, so the output shows which headers and which form of
    // the path reached it.
    s.Prepare(
        [](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
            r.body =
                q.method + " " + q.path + " " + q.Header("Range") + " " + q.Header("Accept-Encoding") + ";";
        },
        {});
    // Four requests arrive in one piece. The empty line before HEAD must be skipped, and the third
    // request ends the connection, so the fourth is never handled.
    ServerTools::MemoryTransport t(
        "GET /a HTTP/1.1\r\nHost: x\r\nRange: bytes=1-2\r\nAccept-Encoding: gzip\r\n\r\n"
        "\r\nHEAD /b HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /c%20d HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
        "GET /never HTTP/1.1\r\n\r\n");
    s.Serve(t);
    const std::string& out = t.output();
    // The Range header reaches the handler as sent, and the library does not act on it.
    EXPECT_NE(out.find("GET /a bytes=1-2 ;"), std::string::npos) << out;
    EXPECT_EQ(out.find("Content-Range"), std::string::npos);
    EXPECT_EQ(out.find("Content-Encoding"), std::string::npos);
    EXPECT_EQ(out.find("HEAD /b"), std::string::npos);  // no body for HEAD
    // The path arrives decoded, and the two spaces before the semicolon surround a Range that was
    // not sent.
    EXPECT_NE(out.find("GET /c d  ;"), std::string::npos);
    EXPECT_EQ(out.find("/never"), std::string::npos);  // after Connection: close
    size_t answers = 0;
    for (size_t p = out.find("HTTP/1.1 200"); p != std::string::npos; p = out.find("HTTP/1.1 200", p + 1))
        ++answers;
    // HEAD is counted here as well, since it gets a status line even without a body.
    EXPECT_EQ(answers, 3u);
    EXPECT_TRUE(t.closed());
    EXPECT_EQ(s.requestCount(), 3);
}

// Names with reserved characters reach their own file through Engine::Url, where building the
// address by hand would ask for another one ("What?" is "What" with a query).
TEST_F(ContentServerTest, NamesWithReservedCharactersAreFetchedThroughTheirEscapedAddress) {
    Start();
    for (std::string name : {"What?", "#1 Hit", "100%", "a&b=c+d;e", "Été"}) {
        // Each file holds its own name, so the body proves which file was served. They are written
        // after Start, so the server has to find files that appear while it runs.
        rhtest::WriteFile(dir.path() + "/root/music/audition/" + name + ".mp3", "song " + name);
        EXPECT_EQ(Fetch(Engine::Url::Join(server.baseUrl(), {"music", "audition", name + ".mp3"})).body,
                  "song " + name)
            << name;
    }
    // Everything from the question mark on is the query, so the server looks for a file called
    // "What", which does not exist.
    EXPECT_EQ(Fetch(server.baseUrl() + "/music/audition/What?.mp3").status, 404);  // by hand: the wrong file
}
