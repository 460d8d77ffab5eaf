/*
 * Runs blocking transfers against servers the tests start themselves, and checks both what reaches
 * the callbacks and what Run returns. The header callback sees the final response first and can
 * stop the transfer by returning false; body pieces then go to the second callback, and Run
 * reports an outcome with an error text. Scripted, TLS and raw socket servers produce the
 * redirects, cut bodies, silences and bad lengths that a plain file server would not. The CA
 * bundle and the connection cap are static settings, so tests that change them set them again
 * before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Engine/Net/CurlSupport.h"
#include "Engine/Net/HttpTransfer.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"
#include "server/ContentServer.h"

using Engine::HttpTransfer;
using namespace std::chrono;

namespace {

// Serves a temporary directory holding one 100000-byte file, whose content stays in data for
// comparison. Members are destroyed in reverse order, so the server goes away before the directory
// it serves.
class HttpTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = rhtest::RandomBytes(100000, 7);
        rhtest::WriteFile(dir.file("f.bin"), data);
        ContentTools::ContentServer::Options o;
        o.root = dir.path();
        std::string err;
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // without a server.
        ASSERT_TRUE(server.Start(o, &err)) << err;
    }
    rhtest::TempDir dir;
    std::string data;
    ContentTools::ContentServer server;
};

// Seconds elapsed since t. The steady clock keeps the time bounds below unaffected by changes to
// the wall clock.
double Since(steady_clock::time_point t) {
    return duration<double>(steady_clock::now() - t).count();
}

}  // namespace

TEST_F(HttpTransferTest, GetStreamsTheBodyInPiecesNoLargerThanAsked) {
    HttpTransfer http;
    HttpTransfer::Options o;
    o.pieceSize = 16384;
    std::string body;
    size_t largest = 0;
    long status = 0;
    auto r = http.Run(
        server.baseUrl() + "/f.bin", o,
        [&](const HttpTransfer::Response& resp) {
            status = resp.status;
            EXPECT_EQ(resp.contentLength, 100000);
            EXPECT_EQ(resp.Header("content-type"), "application/octet-stream");
            return true;
        },
        [&](const char* d, size_t n) {
            // Only the biggest piece matters for the limit. Six pieces of 16384 bytes carry 98304,
            // so the 100000-byte file needs at least seven calls.
            largest = std::max(largest, n);
            body.append(d, n);
            return true;
        });
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Completed) << r.error;
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, data);
    EXPECT_LE(largest, 16384u);
}

TEST_F(HttpTransferTest, RangeFromAnOffsetGetsTheRestWith206) {
    HttpTransfer http;
    HttpTransfer::Options o;
    o.rangeFrom = 400;
    std::string body, contentRange;
    auto r = http.Run(
        server.baseUrl() + "/f.bin", o,
        [&](const HttpTransfer::Response& resp) {
            EXPECT_EQ(resp.status, 206);
            contentRange = resp.Header("Content-Range");
            return true;
        },
        [&](const char* d, size_t n) {
            body.append(d, n);
            return true;
        });
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Completed) << r.error;
    // The range counts from zero and includes its end, so the last of 100000 bytes is number
    // 99999. Skipping bytes 0 to 399 leaves 99600, the same as data.substr(400).
    EXPECT_EQ(contentRange, "bytes 400-99999/100000");
    EXPECT_EQ(body, data.substr(400));
}

TEST_F(HttpTransferTest, StoppingAtTheHeadersReadsNoBodyAndTheObjectIsReusable) {
    HttpTransfer http;
    // Starts at a value no real length can have, so a header callback that never ran would fail
    // the check below.
    int64_t length = -2;
    size_t bodyBytes = 0;
    auto r = http.Run(
        server.baseUrl() + "/f.bin", {},
        [&](const HttpTransfer::Response& resp) {
            length = resp.contentLength;
            // Returning false is a deliberate end, which is why the outcome is Stopped and not
            // Failed.
            return false;
        },
        [&](const char*, size_t n) {
            bodyBytes += n;
            return true;
        });
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Stopped);
    EXPECT_EQ(length, 100000);
    EXPECT_EQ(bodyBytes, 0u);

    std::string body;
    // A stop does not stick to the object, whereas a cancel does. The null header callback here
    // simply lets the transfer go on to its body.
    auto again = http.Run(server.baseUrl() + "/f.bin", {}, nullptr, [&](const char* d, size_t n) {
        body.append(d, n);
        return true;
    });
    EXPECT_EQ(again.outcome, HttpTransfer::Outcome::Completed);
    EXPECT_EQ(body, data);
}

TEST_F(HttpTransferTest, RedirectsAreFollowedAndOnlyTheFinalAnswerIsSeen) {
    rhtest::ScriptedServer redirector([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        r.status = 302;
        r.headers.emplace_back("Location", server.baseUrl() + "/f.bin");
        // The redirect gets a body of its own so that a leak would show: the collected text would
        // then begin with "moved" and differ from the file.
        r.body = "moved";
    });
    HttpTransfer http;
    int headerCalls = 0;
    long status = 0;
    std::string body;
    auto r = http.Run(
        redirector.url("/old"), {},
        [&](const HttpTransfer::Response& resp) {
            ++headerCalls;
            status = resp.status;
            return true;
        },
        [&](const char* d, size_t n) {
            body.append(d, n);
            return true;
        });
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Completed) << r.error;
    EXPECT_EQ(headerCalls, 1);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, data);
}

TEST_F(HttpTransferTest, ErrorStatusesStillCompleteWithTheirStatus) {
    HttpTransfer http;
    long status = 0;
    auto r = http.Run(
        server.baseUrl() + "/missing.bin", {},
        [&](const HttpTransfer::Response& resp) {
            status = resp.status;
            return true;
        },
        nullptr);
    // A 404 is still a complete HTTP exchange, so Completed alone does not mean the file was
    // found; callers have to look at the status as well.
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Completed);
    EXPECT_EQ(status, 404);
}

TEST_F(HttpTransferTest, BodyCutShortOfItsLengthFailsButACloseDelimitedBodyCompletes) {
    // Both paths lose the connection after 5000 of 100000 bytes. They differ only in whether the
    // full length was announced beforehand.
    rhtest::ScriptedServer cut([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        r.body = data;
        r.dropAfter = 5000;
        r.sendContentLength = q.path != "/nolength";
    });
    HttpTransfer http;
    int64_t got = 0;
    auto count = [&](const char*, size_t n) {
        got += static_cast<int64_t>(n);
        return true;
    };
    auto r = http.Run(cut.url("/withlength"), {}, nullptr, count);
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Failed);
    // The pieces were handed over before the shortfall could be known, so a caller may already
    // hold part of a body when a transfer fails.
    EXPECT_EQ(got, 5000);
    // The count lambda refers to this variable, so it has to be reset or the second run would add
    // to the first.
    got = 0;
    auto r2 = http.Run(cut.url("/nolength"), {}, nullptr, count);
    // Without a length the end of the connection is the end of the body: callers must judge it.
    EXPECT_EQ(r2.outcome, HttpTransfer::Outcome::Completed) << r2.error;
    EXPECT_EQ(got, 5000);
}

TEST_F(HttpTransferTest, TimeOutsEndSilentTransfers) {
    // Two kinds of silence: "/late" holds back the whole response, headers included, while
    // "/stall" answers and then pauses in the middle of the body.
    rhtest::ScriptedServer slow([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        if (q.path == "/late") std::this_thread::sleep_for(milliseconds(1500));
        r.body = data;
        r.chunkSize = 1000;
        if (q.path == "/stall") r.delayPerChunkMs = 1500;  // one chunk, then silence
    });
    HttpTransfer http;
    HttpTransfer::Options o;
    // Both limits lie far below the server's 1500 ms pause. Ending within 1.4 s therefore shows
    // that the client gave up by itself and did not just wait for the server to go on.
    o.responseTimeoutMs = 300;
    o.readTimeoutMs = 300;
    auto t0 = steady_clock::now();
    auto r = http.Run(slow.url("/late"), o, nullptr, nullptr);
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Failed);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    EXPECT_LT(Since(t0), 1.4);

    t0 = steady_clock::now();
    int64_t got = 0;
    auto r2 = http.Run(slow.url("/stall"), o, nullptr, [&](const char*, size_t n) {
        got += static_cast<int64_t>(n);
        return true;
    });
    EXPECT_EQ(r2.outcome, HttpTransfer::Outcome::Failed);
    // The wording differs from the "timed out" of a late response, so the two limits can be told
    // apart by the error text.
    EXPECT_NE(r2.error.find("no data"), std::string::npos) << r2.error;
    EXPECT_EQ(got, 1000);
    EXPECT_LT(Since(t0), 1.4);
}

TEST_F(HttpTransferTest, CancelFromAnotherThreadEndsTheTransferAtOnce) {
    // 100 chunks at 100 ms each would take about ten seconds, so returning in under two can only
    // be the work of the cancel.
    rhtest::ScriptedServer slow([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        r.body = data;
        r.chunkSize = 1000;
        r.delayPerChunkMs = 100;
    });
    HttpTransfer http;
    std::thread canceller([&] {
        // Gives Run time to get under way, so that the cancel meets a transfer in progress.
        std::this_thread::sleep_for(milliseconds(150));
        http.Cancel();
    });
    auto t0 = steady_clock::now();
    auto r = http.Run(slow.url("/x"), {}, nullptr, nullptr);
    // The thread uses http by reference and must end before http goes out of scope; destroying a
    // joinable std::thread would also terminate the program.
    canceller.join();
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Failed);
    EXPECT_EQ(r.error, "cancelled");
    EXPECT_LT(Since(t0), 2.0);
    EXPECT_TRUE(http.cancelled());
    // Cancelling is permanent for the object: a later Run fails with the same error. Use a new
    // HttpTransfer to fetch again.
    EXPECT_EQ(http.Run(slow.url("/x"), {}, nullptr, nullptr).error, "cancelled");
}

TEST_F(HttpTransferTest, ConnectionsPerHostAreCapped) {
    rhtest::ScriptedServer slow([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        // Four chunks with pauses between them keep each transfer open for roughly a tenth of a
        // second, long enough for the five threads to compete for connections.
        r.body = std::string(4000, 'x');
        r.chunkSize = 1000;
        r.delayPerChunkMs = 30;
    });
    HttpTransfer::SetMaxConnectionsPerHost(2);
    std::vector<std::thread> threads;
    std::atomic<int> ok{0}, maxSeen{0};
    const std::string url = slow.url("/x");
    for (int i = 0; i < 5; ++i)
        threads.emplace_back([&] {
            HttpTransfer http;
            auto r = http.Run(url, {}, nullptr, [&](const char*, size_t) {
                int now = HttpTransfer::ActiveConnections(url);
                int prev = maxSeen.load();
                // Raises the shared maximum without a lock. A failed exchange reloads prev with
                // the current value, so the loop either tries again or ends because another thread
                // has stored a number at least as high.
                while (now > prev && !maxSeen.compare_exchange_weak(prev, now)) {
                }
                return true;
            });
            if (r.outcome == HttpTransfer::Outcome::Completed) ++ok;
        });
    for (auto& t : threads) t.join();
    // The cap applies to all HttpTransfer objects, so it is lifted again here, or later tests
    // would run under a limit of two.
    HttpTransfer::SetMaxConnectionsPerHost(100);
    // Transfers over the cap wait for their turn and do not fail, so all five complete.
    EXPECT_EQ(ok.load(), 5);
    // Exactly two is a double check: more would break the cap, and fewer would mean that the
    // transfers never overlapped.
    EXPECT_EQ(maxSeen.load(), 2);
    // Each finished transfer has to give its slot back, or the host would in time accept no more.
    EXPECT_EQ(HttpTransfer::ActiveConnections(url), 0);
}

TEST_F(HttpTransferTest, RefusedConnectionFails) {
    int port = rhtest::FreePort();
    HttpTransfer http;
    auto r = http.Run("http://127.0.0.1:" + std::to_string(port) + "/x", {}, nullptr, nullptr);
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Failed);
    // Tells a failure before any response from one that strikes in the middle of a body.
    EXPECT_FALSE(r.gotHeaders);
}

TEST_F(HttpTransferTest, UntrustedCertificatesAreRefusedAndTrustedOnesAccepted) {
    rhtest::SelfSignedTlsServer tls(dir.path());
    ASSERT_TRUE(tls.ready());
    HttpTransfer http;
    auto r = http.Run(tls.url(), {}, nullptr, nullptr);
    EXPECT_EQ(r.outcome, HttpTransfer::Outcome::Failed);
    // The handshake fails before any HTTP response can arrive, so there are no headers to report.
    EXPECT_FALSE(r.gotHeaders);

    // Trusting the certificate explicitly still verifies it, and then it passes.
    Engine::CurlSupport::SetCaBundle(tls.certPath());
    HttpTransfer http2;
    long status = 0;
    auto r2 = http2.Run(
        tls.url(), {},
        [&](const HttpTransfer::Response& resp) {
            status = resp.status;
            return true;
        },
        nullptr);
    Engine::CurlSupport::SetCaBundle("");
    EXPECT_EQ(r2.outcome, HttpTransfer::Outcome::Completed) << r2.error;
    EXPECT_EQ(status, 200);
}

// What was asked for over TLS must never be answered in the clear: an https address that redirects
// to http fails, while a redirect that stays on https is followed.
TEST_F(HttpTransferTest, AnHttpsAddressNeverRedirectsToPlainHttp) {
    rhtest::TempDir tlsDir;
    std::string self;  // the TLS server's own address, known once it listens
    rhtest::TlsServer tls(tlsDir.path(), [&](const httplib::Request& q, httplib::Response& r) {
        if (q.path == "/to-http") {
            r.set_redirect(server.baseUrl() + "/f.bin");
        } else if (q.path == "/to-https") {
            r.set_redirect(self + "/file");
        } else {
            r.set_content(data, "application/octet-stream");
        }
    });
    ASSERT_TRUE(tls.ready());
    // The handler captured self by reference and reads it while answering, so it must be filled in
    // before the first request goes out.
    self = tls.url("");
    Engine::CurlSupport::SetCaBundle(tls.certPath());
    auto fetch = [&](const std::string& url, std::string& body) {
        HttpTransfer http;
        // Starts each fetch from nothing; otherwise the file left by the first fetch would defeat
        // the emptiness check after the second.
        body.clear();
        return http.Run(url, {}, nullptr, [&](const char* d, size_t n) {
            body.append(d, n);
            return true;
        });
    };
    std::string body;
    auto ok = fetch(tls.url("/to-https"), body);
    EXPECT_EQ(ok.outcome, HttpTransfer::Outcome::Completed) << ok.error;
    EXPECT_EQ(body, data);

    // Comparing request counts shows that the redirect was refused before anything was sent, and
    // not merely that its answer was thrown away.
    const int64_t plainBefore = server.http().requestCount();
    auto refused = fetch(tls.url("/to-http"), body);
    EXPECT_EQ(refused.outcome, HttpTransfer::Outcome::Failed);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(server.http().requestCount(), plainBefore);  // the plain server was never asked
    Engine::CurlSupport::SetCaBundle("");
}

// Replies whose length cannot be trusted: libcurl takes the last of two Content-Length headers and
// reads "5abc" as 5, so the body delivered would not be the one announced.
TEST(HttpTransferRawTest, ConflictingOrMalformedLengthsFailTheTransfer) {
    const std::string body(1000, 'b');
    // One reply to try: its raw length headers and whether they must fail the transfer. Repeating
    // the same length is accepted because the two agree. The conflicting pair is tried in both
    // orders, so the result cannot depend on which header comes last.
    struct Case {
        const char* name;
        std::string headers;
        bool fails;
    } cases[] = {
        {"one length", "Content-Length: 1000\r\n", false},
        {"the same length twice", "Content-Length: 1000\r\nContent-Length: 1000\r\n", false},
        {"500 then 1000", "Content-Length: 500\r\nContent-Length: 1000\r\n", true},
        {"1000 then 500", "Content-Length: 1000\r\nContent-Length: 500\r\n", true},
        {"5abc", "Content-Length: 5abc\r\n", true},
        {"negative", "Content-Length: -1\r\n", true},
    };
    for (auto& c : cases) {
        // The reply is written by hand to the socket, because these cases need exact control over
        // headers that an HTTP library would normally fill in itself.
        rhtest::RawServer raw([&](int fd, const std::string&, int) {
            rhtest::RawSend(fd, "HTTP/1.1 200 OK\r\n" + c.headers + "Connection: close\r\n\r\n" + body);
        });
        HttpTransfer http;
        int headerCalls = 0;
        auto r = http.Run(
            raw.url("/f"), {},
            [&](const HttpTransfer::Response&) {
                ++headerCalls;
                return true;
            },
            nullptr);
        EXPECT_EQ(r.outcome == HttpTransfer::Outcome::Failed, c.fails) << c.name << ": " << r.error;
        // A bad length is caught before the header callback runs, so callers never get to act on a
        // false size.
        EXPECT_EQ(headerCalls, c.fails ? 0 : 1) << c.name;
        if (c.fails) {
            // Makes sure the length check caused the failure, and not some other fault of the
            // connection.
            EXPECT_NE(r.error.find("Content-Length"), std::string::npos) << c.name << ": " << r.error;
        }
    }
}
