// The content server under abuse, a whole-process run on 127.0.0.1 that prints its figures:
//
//   race   A folder of the served tree is swapped for a symbolic link to a folder outside it, as
//          fast as the machine allows, while four clients fetch a file inside that folder. Counted:
//          requests, answers by status, and answers that carried the outside file's bytes.
//   slow   64 clients, each from its own loopback address, open a request and then send one more
//          header line every 3 s. One second in, an ordinary request is timed; also when the
//          server closed the slow connections (watched for up to 15 s after that request).
//   idle   64 connections each make one keep-alive request and then stay silent; an ordinary
//          request is timed after them.
//   one    As `slow`, but all 64 clients share one address (the per-client limit's case).
//
//   bench_server_abuse [race|slow|idle|one ...] [--race-seconds S] [--give-up S]
// Without names every scenario runs. An ordinary request that gets no answer within --give-up
// seconds (default 40) is reported as "no answer".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/Log.h"
#include "Engine/Net/HttpTransfer.h"
#include "server/ContentServer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A TCP connection to 127.0.0.1:port from the loopback source address `from` (127.0.0.1 when empty).
int Connect(int port, const std::string& from = "") {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (!from.empty()) {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &src.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof(src)) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendText(int fd, const std::string& s) {
    return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
}

// Reads until the peer closes or `seconds` pass; returns what arrived.
std::string ReadUntilClosed(int fd, double seconds, bool* closed = nullptr) {
    std::string out;
    auto start = Clock::now();
    if (closed) *closed = false;
    for (;;) {
        double left = seconds - Since(start);
        if (left <= 0) return out;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            return out;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

// One ordinary request on a fresh connection: seconds until the whole answer arrived, or -1.
double TimedGet(int port, const std::string& path, double giveUp, std::string* status = nullptr) {
    auto t0 = Clock::now();
    int fd = Connect(port);
    if (fd < 0) return -1;
    SendText(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    bool closed = false;
    std::string answer = ReadUntilClosed(fd, giveUp, &closed);
    ::close(fd);
    if (status) *status = answer.substr(0, answer.find('\r'));
    if (!closed || answer.rfind("HTTP/1.1 ", 0) != 0) return -1;
    return Since(t0);
}

std::string Seconds(double s) {
    char b[64];
    if (s < 0) return "no answer";
    std::snprintf(b, sizeof b, "%.3f s", s);
    return b;
}

struct Bench {
    std::string root;     // temporary folder
    std::string content;  // the served tree
    double raceSeconds = 20;
    double giveUp = 40;
};

void Race(const Bench& b) {
    const std::string dir = b.content + "/race", real = b.content + "/race.real";
    const std::string outside = b.root + "/outside";
    WriteFile(dir + "/file.txt", std::string(2000, 'i'));
    WriteFile(outside + "/file.txt", "SECRET-OUTSIDE-THE-CONTENT-FOLDER");
    ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = b.content;
    std::string err;
    if (!server.Start(o, &err)) {
        std::printf("race: server did not start: %s\n", err.c_str());
        return;
    }
    std::atomic<bool> stop{false};
    std::atomic<int64_t> swaps{0};
    std::thread swapper([&] {
        std::error_code ec;
        while (!stop) {
            fs::rename(dir, real, ec);
            fs::create_directory_symlink(outside, dir, ec);
            fs::remove(dir, ec);
            fs::rename(real, dir, ec);
            ++swaps;
        }
    });
    std::atomic<int64_t> requests{0}, ok{0}, notFound{0}, other{0}, leaked{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&] {
            Engine::HttpTransfer http;
            Engine::HttpTransfer::Options ho;
            while (!stop) {
                std::string body;
                long status = 0;
                http.Run(
                    server.baseUrl() + "/race/file.txt", ho,
                    [&](const Engine::HttpTransfer::Response& r) {
                        status = r.status;
                        return true;
                    },
                    [&](const char* d, size_t n) {
                        body.append(d, n);
                        return true;
                    });
                ++requests;
                if (body.find("SECRET") != std::string::npos) ++leaked;
                if (status == 200)
                    ++ok;
                else if (status == 404)
                    ++notFound;
                else
                    ++other;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(b.raceSeconds));
    stop = true;
    for (auto& t : clients) t.join();
    swapper.join();
    server.Stop();
    std::printf(
        "race: %.0f s, %lld requests (%lld 200, %lld 404, %lld other), %lld swaps: %lld answers "
        "carried the outside file\n",
        b.raceSeconds, static_cast<long long>(requests), static_cast<long long>(ok),
        static_cast<long long>(notFound), static_cast<long long>(other), static_cast<long long>(swaps),
        static_cast<long long>(leaked));
}

// 64 clients that open a request and then send a header line every 3 s.
void Slow(const Bench& b, bool oneAddress) {
    const char* name = oneAddress ? "one" : "slow";
    WriteFile(b.content + "/plain.txt", "plain");
    ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = b.content;
    std::string err;
    if (!server.Start(o, &err)) {
        std::printf("%s: server did not start: %s\n", name, err.c_str());
        return;
    }
    constexpr int kClients = 64;
    std::atomic<bool> stop{false};
    std::vector<std::atomic<double>> closedAt(kClients);
    for (auto& c : closedAt) c = -1;
    std::vector<std::thread> clients;
    auto t0 = Clock::now();
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            std::string from = oneAddress ? "127.0.0.2" : "127.0.1." + std::to_string(i + 1);
            int fd = Connect(server.port(), from);
            if (fd < 0) return;
            SendText(fd, "GET /plain.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            int line = 0;
            while (!stop) {
                // Wait up to 3 s for the server to close us, then send the next line.
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 3000) > 0) {
                    char c[512];
                    if (::recv(fd, c, sizeof c, 0) <= 0) {
                        closedAt[i] = Since(t0);
                        break;
                    }
                    continue;  // an answer (a refusal): wait for the close
                }
                if (!SendText(fd, "X-Slow-" + std::to_string(line++) + ": still here\r\n")) {
                    closedAt[i] = Since(t0);
                    break;
                }
            }
            ::close(fd);
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string status;
    double t = TimedGet(server.port(), "/plain.txt", b.giveUp, &status);
    // Then give the server up to 15 s more to close the slow connections itself.
    auto closedCount = [&] {
        int n = 0;
        for (int i = 0; i < kClients; ++i) n += closedAt[i] >= 0 ? 1 : 0;
        return n;
    };
    auto until = Clock::now() + std::chrono::seconds(15);
    while (closedCount() < kClients && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    for (auto& c : clients) c.join();
    server.Stop();
    std::vector<double> closed;
    for (auto& c : closedAt)
        if (c >= 0) closed.push_back(c);
    std::sort(closed.begin(), closed.end());
    std::printf(
        "%s: 64 slow clients from %s: ordinary request answered in %s (%s); %zu of 64 slow "
        "connections closed by the server",
        name, oneAddress ? "one address" : "64 addresses", Seconds(t).c_str(),
        status.empty() ? "-" : status.c_str(), closed.size());
    if (!closed.empty()) {
        size_t early = 0;
        for (double c : closed) early += c < 1.0 ? 1 : 0;
        std::printf(" (%zu within the first second, the last after %.1f s)", early, closed.back());
    }
    std::printf("\n");
}

void Idle(const Bench& b) {
    WriteFile(b.content + "/plain.txt", "plain");
    ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = b.content;
    std::string err;
    if (!server.Start(o, &err)) {
        std::printf("idle: server did not start: %s\n", err.c_str());
        return;
    }
    std::vector<int> fds;
    int answered = 0;
    for (int i = 0; i < 64; ++i) {
        int fd = Connect(server.port(), "127.0.1." + std::to_string(i + 1));
        if (fd < 0) continue;
        SendText(fd, "GET /plain.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // The answer is small: one read holds it.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) > 0) {
            char c[1024];
            if (::recv(fd, c, sizeof c, 0) > 0) ++answered;
        }
        fds.push_back(fd);
    }
    std::string status;
    double t = TimedGet(server.port(), "/plain.txt", b.giveUp, &status);
    for (int fd : fds) ::close(fd);
    server.Stop();
    std::printf("idle: %d keep-alive connections answered and idle: ordinary request answered in %s (%s)\n",
                answered, Seconds(t).c_str(), status.empty() ? "-" : status.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Error);
    Bench b;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--race-seconds" && i + 1 < argc)
            b.raceSeconds = std::atof(argv[++i]);
        else if (a == "--give-up" && i + 1 < argc)
            b.giveUp = std::atof(argv[++i]);
        else
            names.push_back(a);
    }
    if (names.empty()) names = {"race", "slow", "idle", "one"};
    std::string tmpl = (fs::temp_directory_path() / "rhythmora-abuse-XXXXXX").string();
    b.root = mkdtemp(tmpl.data());
    b.content = b.root + "/content";
    fs::create_directories(b.content);
    for (auto& n : names) {
        if (n == "race")
            Race(b);
        else if (n == "slow")
            Slow(b, false);
        else if (n == "idle")
            Idle(b);
        else if (n == "one")
            Slow(b, true);
        else
            std::printf("unknown scenario %s\n", n.c_str());
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(b.root, ec);
    return 0;
}
