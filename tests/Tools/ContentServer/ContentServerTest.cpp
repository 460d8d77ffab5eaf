#include <gtest/gtest.h>

#include <filesystem>

#include "Engine/Net/HttpTransfer.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"
#include "server/ContentServer.h"

using ContentTools::ContentServer;
using Engine::HttpTransfer;

namespace {

struct Answer {
    HttpTransfer::Outcome outcome;
    long status = 0;
    std::string contentRange;
    int64_t contentLength = -1;
    std::string body;
};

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
    void Start(ContentServer::Options o = {}) {
        o.root = dir.path() + "/root";
        std::string err;
        ASSERT_TRUE(server.Start(o, &err)) << err;
    }
    void SetUp() override {
        data = rhtest::RandomBytes(1000, 3);
        rhtest::WriteFile(dir.path() + "/root/Rhythmora/level/x-hard.json", data);
        rhtest::WriteFile(dir.path() + "/root/music/audition/My Song.mp3", "mp3!");
        rhtest::WriteFile(dir.path() + "/root/empty.bin", "");
        rhtest::WriteFile(dir.path() + "/secret.txt", "outside");
        std::filesystem::create_directory_symlink(dir.path(), dir.path() + "/root/escape");
    }
    std::string url(const std::string& p) { return server.baseUrl() + p; }
    rhtest::TempDir dir;
    std::string data;
    ContentServer server;
};

}  // namespace

TEST_F(ContentServerTest, RangesAndStatuses) {
    Start();
    const std::string f = "/Rhythmora/level/x-hard.json";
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
        {"bytes=0-1,5-6", 200, "", data},  // several ranges: the whole file, as servers may answer
        {"bytes=abc", 200, "", data},      // malformed: ignored
        {"items=0-1", 200, "", data},
    };
    for (auto& c : cases) {
        Answer a = Fetch(url(f), "GET", c.range);
        EXPECT_EQ(a.outcome, HttpTransfer::Outcome::Completed) << c.range;
        EXPECT_EQ(a.status, c.status) << c.range;
        EXPECT_EQ(a.contentRange, c.contentRange) << c.range;
        EXPECT_EQ(a.body, c.body) << c.range;
        if (c.status != 416) {
            EXPECT_EQ(a.contentLength, static_cast<int64_t>(c.body.size())) << c.range;
        }
    }
}

TEST_F(ContentServerTest, HeadGivesTheLengthWithoutABody) {
    Start();
    Answer a = Fetch(url("/Rhythmora/level/x-hard.json"), "HEAD");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.contentLength, 1000);
    EXPECT_TRUE(a.body.empty());
    Answer e = Fetch(url("/empty.bin"));
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.contentLength, 0);
}

TEST_F(ContentServerTest, PathsStayInsideTheFolder) {
    Start();
    EXPECT_EQ(Fetch(url("/music/audition/My%20Song.mp3")).body, "mp3!");
    for (std::string p :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/music/../../secret.txt", "/escape/secret.txt", "/",
          "/music", "/nothing.json", "/music/audition/My%00Song.mp3"}) {
        Answer a = Fetch(url(p));
        EXPECT_EQ(a.status, 404) << p;
        EXPECT_EQ(a.body.find("outside"), std::string::npos) << p;
    }
    EXPECT_FALSE(server.Open("/escape/secret.txt"));
    EXPECT_TRUE(server.Open("/Rhythmora/level/x-hard.json"));
}

TEST_F(ContentServerTest, OnlyLoopbackAddressesAreServed) {
    ContentServer::Options o;
    o.root = dir.path() + "/root";
    o.server.bind = "0.0.0.0";
    std::string err;
    EXPECT_FALSE(server.Start(o, &err));
    EXPECT_NE(err.find("loopback"), std::string::npos);
    ContentServer missing;
    ContentServer::Options m;
    m.root = dir.path() + "/none";
    EXPECT_FALSE(missing.Start(m, &err));
}

TEST_F(ContentServerTest, FaultOptions) {
    ContentServer::Options o;
    o.errorProbability = 1.0;
    Start(o);
    EXPECT_EQ(Fetch(url("/Rhythmora/level/x-hard.json")).status, 500);
    server.Stop();

    ContentServer dropping;
    ContentServer::Options d;
    d.root = dir.path() + "/root";
    d.dropProbability = 1.0;
    d.dropAfterBytes = 300;
    ASSERT_TRUE(dropping.Start(d));
    Answer a = Fetch(dropping.baseUrl() + "/Rhythmora/level/x-hard.json");
    EXPECT_EQ(a.outcome, HttpTransfer::Outcome::Failed);
    EXPECT_EQ(a.body, data.substr(0, 300));
    EXPECT_EQ(dropping.drops(), 1);
    dropping.Stop();

    ContentServer ignoring;
    ContentServer::Options g;
    g.root = dir.path() + "/root";
    g.ignoreRanges = true;
    g.sendContentLength = false;
    ASSERT_TRUE(ignoring.Start(g));
    Answer b = Fetch(ignoring.baseUrl() + "/Rhythmora/level/x-hard.json", "GET", "bytes=400-");
    EXPECT_EQ(b.status, 200);
    EXPECT_EQ(b.contentLength, -1);
    EXPECT_EQ(b.body, data);
}

TEST_F(ContentServerTest, RandomDropsLandInsideTheBody) {
    ContentServer::Options o;
    o.dropProbability = 1.0;
    o.seed = 99;
    Start(o);
    for (int i = 0; i < 20; ++i) {
        Answer a = Fetch(url("/Rhythmora/level/x-hard.json"));
        EXPECT_EQ(a.outcome, HttpTransfer::Outcome::Failed);
        EXPECT_LT(a.body.size(), 1000u);
        EXPECT_EQ(a.body, data.substr(0, a.body.size()));
    }
}

TEST_F(ContentServerTest, ObserverSeesEveryRequest) {
    Start();
    std::vector<std::string> ranges;
    std::mutex m;
    server.SetObserver([&](const ServerTools::HttpRequest& q) {
        std::lock_guard<std::mutex> lk(m);
        ranges.push_back(q.Header("Range"));
    });
    Fetch(url("/empty.bin"));
    Fetch(url("/empty.bin"), "GET", "bytes=5-");
    std::lock_guard<std::mutex> lk(m);
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=5-"}));
}
