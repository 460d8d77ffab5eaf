/*
 * Runs an account server and checks its HTTP answers, every test once on SQLite and once on
 * PostgreSQL storage. A test signs in with a device id, takes the 32-digit user id it gets back,
 * and passes that id to the upload and read requests that follow. Most refusals are judged by the
 * code inside the JSON reply, while limits on the request itself show as a real HTTP status.
 * Requests that the normal client would not produce go through a plain socket. Tests that restart
 * the server stop it first and then start it again.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "AccountBackend.h"
#include "BrindleTools/ZipUtils.h"
#include "OpenIdVerifier.h"
#include "Records/SaveData.h"

using rhtest::AccountBackendTest;

namespace {

// The rows are derived from the index, so a snapshot of any size stays valid: i = 8 gives 1009, 1,
// 296, true, true. Tests that compare stored text keep the returned string instead of packing the
// same data again.
std::string Packed(int version, int coin = 0, size_t levels = 3) {
    SaveData d;
    d.version = version;
    d.person.coin = coin;
    for (size_t i = 0; i < levels; ++i)
        d.songList.push_back({static_cast<int>(1001 + i), static_cast<int>(i % 7), static_cast<int>(i * 37),
                              true, i % 2 == 0});
    return d.ToPacked();
}

// Sends raw bytes and reads what comes back until the server closes or goes quiet.
std::string RawRequest(int port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection returns an empty string, which then fails the caller's comparison with
    // the expected status line.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return "";
    }
    // Two seconds each way. When the server stays silent, recv fails at the timeout and the loop
    // below ends with whatever has arrived.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    for (size_t sent = 0; sent < bytes.size();) {
        // send may take only part of the bytes, hence the running offset. Without MSG_NOSIGNAL,
        // writing to a connection the server has closed would raise SIGPIPE and end the whole test
        // process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may stop reading once it has answered
        sent += static_cast<size_t>(n);
    }
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        // The end of the headers plus a closing brace is taken as a complete JSON reply, which
        // avoids waiting out the timeout on a connection that is kept open. A reply without a
        // brace ends by close or timeout.
        if (out.find("\r\n\r\n") != std::string::npos && out.find("}") != std::string::npos) break;
    }
    ::close(fd);
    return out;
}

// Capital hex digits do not count, so an id has exactly one spelling.
bool IsHexId(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_P(AccountBackendTest, EachDeviceSignsInToOneUnguessableUser) {
    std::string a = SignIn("device-a");
    EXPECT_TRUE(IsHexId(a)) << a;
    EXPECT_EQ(SignIn("device-a"), a) << "the same device finds its user again";
    // The first id is in the set already, so 20 more devices give 21 entries only if no two ids
    // are equal.
    std::set<std::string> ids{a};
    for (int i = 0; i < 20; ++i) ids.insert(SignIn("device-" + std::to_string(i)));
    EXPECT_EQ(ids.size(), 21u) << "different devices, different users";

    struct Case {
        httplib::Params form;
        const char* what;
    } bad[] = {
        {{{"user_name", "x"}}, "no imei"},
        {{{"imei", ""}}, "empty imei"},
        {{{"imei", std::string(129, 'd')}}, "imei too long"},
        {{{"imei", "dev\nice"}}, "control character"},
        {{{"imei", "dev"}, {"user_name", std::string(65, 'n')}}, "name too long"},
        {{{"imei", "dev"}, {"user_name", "\xc3\x28"}}, "name not UTF-8"},
    };
    // The HTTP status stays 200 for a refused form and the refusal is in the JSON code, so both
    // are checked. In the last case 0xC3 opens a two-byte UTF-8 character, but 0x28 cannot
    // continue it.
    for (const auto& c : bad) {
        auto j = Post("/", c.form);
        EXPECT_EQ(j["status"], 200) << c.what;
        EXPECT_EQ(Code(j), "400") << c.what;
    }
    // Sent as a ready-made body, because form parameters would have their percent sign escaped and
    // would arrive well formed.
    auto raw = Client()->Post("/", "imei=%zz", "application/x-www-form-urlencoded");
    ASSERT_TRUE(raw);
    EXPECT_EQ(Code(Read(raw)), "400") << "a malformed escape";

    // First sign-ins of one new device racing each other end in one user.
    std::vector<std::string> got(12);
    // The vector has its full size before the threads start and each thread writes only its own
    // element, so no lock is needed. The results are read after all joins.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = SignIn("racing-device"); });
    for (auto& t : threads) t.join();
    for (const auto& id : got) EXPECT_EQ(id, got[0]);
}

TEST_P(AccountBackendTest, SnapshotsAreKeptPerUserAndOnlyANewerOneReplacesThem) {
    std::string a = SignIn("a"), b = SignIn("b");
    auto fresh = Msg(a);
    EXPECT_EQ(Code(fresh), "200");
    EXPECT_EQ(fresh["data"]["per_data"], "") << "no snapshot yet";
    EXPECT_EQ(fresh["data"]["user_id"], a);

    std::string v3 = Packed(3, 30);
    EXPECT_EQ(Code(Update(a, v3)), "200");
    EXPECT_EQ(Msg(a)["data"]["per_data"], v3) << "stored as sent";
    EXPECT_EQ(Msg(a)["data"]["version"], 3);
    // The refused uploads carry 99 coins, so their text differs from the stored one and a wrong
    // overwrite would show in the read below.
    EXPECT_EQ(Code(Update(a, Packed(3, 99))), "409") << "as new is not newer";
    EXPECT_EQ(Code(Update(a, Packed(2, 99))), "409");
    EXPECT_EQ(Msg(a)["data"]["per_data"], v3);
    std::string v4 = Packed(4, 40);
    EXPECT_EQ(Code(Update(a, v4)), "200");
    EXPECT_EQ(Msg(a)["data"]["per_data"], v4);
    EXPECT_EQ(Msg(b)["data"]["per_data"], "") << "another user's snapshot is its own";

    EXPECT_EQ(Code(Get("/user/msg?user_id=" + b + "&aim_user_id=" + a)), "403") << "no reading another user";
    // Thirty-two times 'f' has the form of an id but belongs to nobody, which gives 404. Text
    // without that form gives 400.
    std::string nobody(32, 'f');
    EXPECT_EQ(Code(Msg(nobody)), "404");
    EXPECT_EQ(Code(Update(nobody, v3)), "404");
    EXPECT_EQ(Code(Msg("not-an-id")), "400");
    EXPECT_EQ(Code(Update("not-an-id", v3)), "400");
    EXPECT_EQ(Code(Post("/userupdate", {{"user_id", a}})), "400") << "no per_data";
}

TEST_P(AccountBackendTest, ASnapshotThatDoesNotUnpackToAValidOneIsRefused) {
    std::string a = SignIn("a");
    std::string good = Packed(5);
    // Version 5 is stored first so that a refusal has something to damage. The broken snapshots
    // below that name a version use 9, so they cannot be turned away merely for being old.
    ASSERT_EQ(Code(Update(a, good)), "200");
    struct Case {
        std::string perData;
        const char* code;
        const char* what;
    } cases[] = {
        {"", "422", "empty"},
        {"not base64 at all", "422", "not Base64"},
        {BrindleTools::ZipUtils::CompressString("<html>"), "422", "not JSON"},
        {BrindleTools::ZipUtils::CompressString(R"({"version":"9"})"), "422", "wrong types"},
        {BrindleTools::ZipUtils::CompressString(R"({"version":9,"songList":[{"star":12}]})"), "422",
         "star out of range"},
        {BrindleTools::ZipUtils::CompressString(std::string(40u << 20, '{')), "422", "gzip bomb"},
        {std::string(SaveData::kMaxPackedBytes + 4, 'A'), "413", "too large"},
    };
    // The 40 MiB run of braces shrinks to a small upload, so it gets past the size check and has
    // to be stopped while unpacking. The last case is refused by its length alone, with 413
    // instead of 422.
    for (const auto& c : cases) {
        auto j = Update(a, c.perData);
        EXPECT_EQ(Code(j), c.code) << c.what << ": " << j.dump();
    }
    EXPECT_EQ(Msg(a)["data"]["per_data"], good) << "refusals change nothing";
}

TEST_P(AccountBackendTest, LargeSnapshotsPassAndTheHttpLimitsHold) {
    std::string a = SignIn("a");
    // 5,000 levels: a form body far past the few KB some form readers stop at.
    std::string big = Packed(1, 0, 5000);
    // Guards the premise: if packing became much tighter, the upload would no longer exercise a
    // large form body.
    ASSERT_GT(big.size(), 16000u);
    EXPECT_EQ(Code(Update(a, big)), "200");
    EXPECT_EQ(Msg(a)["data"]["per_data"], big);

    // Refused on its announced length, before a byte of it is read.
    std::string answer =
        RawRequest(server_->port(),
                   "POST /userupdate HTTP/1.1\r\nHost: x\r\nContent-Type: "
                   "application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(AccountTools::AccountServer::kMaxBodyBytes + 1) + "\r\n\r\n");
    // The first 12 characters are the protocol version and the status number. An empty answer
    // fails here too.
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer;
    // A chunked body that grows past the limit is cut off as it arrives.
    std::string chunk = std::string(1 << 20, 'x');
    char size[16];
    // Chunk sizes are written in hex: 1 << 20 becomes 100000 and a line end, 8 characters that fit
    // the buffer with their terminator.
    std::snprintf(size, sizeof(size), "%zx\r\n", chunk.size());
    // Without a Content-Length the server can find the excess only by counting what arrives, here
    // two chunks of 1 MiB each.
    answer = RawRequest(server_->port(),
                        "POST /userupdate HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                            std::string(size) + chunk + "\r\n" + size + chunk + "\r\n0\r\n\r\n");
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer.substr(0, 200);
    httplib::Headers gzip = {{"Content-Encoding", "gzip"}};
    // The body is not gzip data at all, so a 415 shows that the header alone decides.
    auto zipped = Client()->Post("/userupdate", gzip, "x", 1, "application/x-www-form-urlencoded");
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->status, 415) << "compressed bodies are refused unread";
    EXPECT_EQ(Get("/nowhere")["status"], 404);
    // A path that exists for POST only is answered like an unknown one.
    EXPECT_EQ(Get("/userupdate")["status"], 404);
}

TEST_P(AccountBackendTest, RacingUpdatesLeaveTheNewestAcknowledgedSnapshot) {
    std::string a = SignIn("a");
    // The highest version that any thread has seen acknowledged.
    std::atomic<int> best{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Seeding with the thread number makes each thread send the same versions on every
            // run; only the interleaving differs.
            std::mt19937 rng(static_cast<uint32_t>(t));
            auto client = Client();
            for (int i = 0; i < 25; ++i) {
                // 200 uploads draw from versions 1 to 400, so both stale and equal versions turn
                // up. The coin count repeats the version to tie the content to its number.
                int v = 1 + static_cast<int>(rng() % 400);
                auto r =
                    client->Post("/userupdate", httplib::Params{{"user_id", a}, {"per_data", Packed(v, v)}});
                if (r && Code(Read(r)) == "200") {
                    int seen = best.load();
                    // An atomic maximum. With v = 120 and seen = 100, if another thread stores 150
                    // first, the exchange fails, loads 150 into seen, and the loop ends without
                    // lowering it.
                    while (v > seen && !best.compare_exchange_weak(seen, v)) {
                    }
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    auto j = Msg(a);
    EXPECT_EQ(j["data"]["version"], best.load());
    auto stored = SaveData::FromPacked(j["data"]["per_data"].get<std::string>());
    ASSERT_TRUE(stored);
    // The version inside the packed text is checked apart from the one reported beside it, since
    // the two could come from different uploads.
    EXPECT_EQ(stored->version, best.load());
    EXPECT_EQ(stored->person.coin, best.load()) << "the stored text is that version's";
}

TEST_P(AccountBackendTest, EverythingOutlivesTheServer) {
    std::string a = SignIn("a");
    std::string v7 = Packed(7, 70);
    ASSERT_EQ(Code(Update(a, v7)), "200");
    StopServer();
    StartServer();
    EXPECT_EQ(SignIn("a"), a);
    EXPECT_EQ(Msg(a)["data"]["per_data"], v7);
}

TEST_P(AccountBackendTest, OutsideIdsCountOnlyWhenVouchedFor) {
    EXPECT_EQ(Code(Post("/third", {{"openid", "player-1"}, {"user_name", "x"}})), "403") << "no key: refused";
    // The first request ran against a server with default options; the key takes effect only
    // through a restart.
    StopServer();
    AccountTools::AccountServer::Options o;
    o.openIds = AccountTools::OpenIdVerifier("a key of some thirty two bytes!!");
    StartServer(o);
    // Plays the outside service: it holds the same key and signs ids that the server can then
    // check.
    AccountTools::OpenIdVerifier service("a key of some thirty two bytes!!");
    auto first = Post("/third", {{"openid", service.Sign("player-1")}, {"user_name", "x"}});
    ASSERT_EQ(Code(first), "200") << first.dump();
    std::string id = first["data"]["user_id"];
    EXPECT_TRUE(IsHexId(id));
    EXPECT_EQ(Post("/third", {{"openid", service.Sign("player-1")}})["data"]["user_id"], id);
    std::string forged = service.Sign("player-1");
    // Picks a replacement that always differs from the last character, so the signature is certain
    // to change.
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_EQ(Code(Post("/third", {{"openid", forged}})), "403");
    EXPECT_EQ(Code(Post("/third", {{"openid", "player-1"}})), "403") << "a bare id";
    EXPECT_EQ(
        Code(Post(
            "/third",
            {{"openid", AccountTools::OpenIdVerifier("another key, as long as that one").Sign("player-1")}})),
        "403");
    // The same text used as a device id must lead to another user, or a device could enter an
    // outside account by naming it.
    EXPECT_NE(SignIn("player-1"), id) << "a device id and an outside id never meet";
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountBackendTest, ::testing::Values("sqlite", "postgresql"),
                         rhtest::BackendName);

}  // namespace
