// How hard one failing download hits its server: a whole-process run on 127.0.0.1 that prints, for
// each case, the requests the server saw in the time given (default 8 s) while one unit is queued
// on a DownloadMgr pumped at 60 Hz, and the process's CPU time over that span.
//
//   404       the file is missing
//   500       every answer is a server error
//   redirect  every answer redirects to itself (curl gives up after its redirect limit)
//   closed    nothing listens on the port (no server: only the CPU time)
//
//   bench_download_retry [404|500|redirect|closed ...] [--seconds S]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BrindleTools/DownloadMgr.h"
#include "Engine/Core/Log.h"
#include "server/ContentServer.h"
#include "server/HttpServer.h"

namespace fs = std::filesystem;
using BrindleTools::DownloadMgr;
using BrindleTools::DownloadUnit;
using Clock = std::chrono::steady_clock;

namespace {

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Queues one unit for `url`, pumps for `seconds`, cancels, and returns the CPU seconds used.
double Hammer(const std::string& url, const std::string& saveRoot, double seconds, int* reports) {
    DownloadMgr mgr;
    mgr.SetSaveRoot(saveRoot);
    auto unit = DownloadUnit::Make("f", url, saveRoot + "/f.bin");
    *reports = 0;
    mgr.DownloadAsync(unit);
    unit->errorFun += [reports](const DownloadUnit::Ptr&, const std::string&) { ++*reports; };
    double cpu0 = CpuSeconds();
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        mgr.Update();
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    double cpu = CpuSeconds() - cpu0;
    mgr.ClearAllDownloads();
    return cpu;
}

int FreePort() {
    ServerTools::HttpServer probe;
    ServerTools::HttpServer::Options o;
    if (!probe.Start([](const ServerTools::HttpRequest&, ServerTools::HttpResponse&) {}, o)) return 1;
    int port = probe.port();
    probe.Stop();
    return port;
}

}  // namespace

int main(int argc, char** argv) {
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Off);
    double seconds = 8;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else
            cases.push_back(a);
    }
    if (cases.empty()) cases = {"404", "500", "redirect", "closed"};
    std::string tmpl = (fs::temp_directory_path() / "rhythmora-retry-XXXXXX").string();
    const std::string root = mkdtemp(tmpl.data());
    fs::create_directories(root + "/content");
    fs::create_directories(root + "/save");

    for (auto& c : cases) {
        int reports = 0;
        if (c == "404" || c == "500") {
            ContentTools::ContentServer server;
            ContentTools::ContentServer::Options o;
            o.root = root + "/content";
            o.errorProbability = c == "500" ? 1.0 : 0.0;
            if (!server.Start(o)) return 1;
            double cpu = Hammer(server.baseUrl() + "/missing.bin", root + "/save", seconds, &reports);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::printf("%-8s %8lld requests in %.0f s, %d failure reports, %.2f s CPU\n", c.c_str(),
                        static_cast<long long>(server.http().requestCount()), seconds, reports, cpu);
            server.Stop();
        } else if (c == "redirect") {
            ServerTools::HttpServer server;
            ServerTools::HttpServer::Options o;
            bool ok = server.Start(
                [](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
                    r.status = 302;
                    r.headers.emplace_back("Location", q.path);
                },
                o);
            if (!ok) return 1;
            double cpu = Hammer(server.baseUrl() + "/loop.bin", root + "/save", seconds, &reports);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::printf("%-8s %8lld requests in %.0f s, %d failure reports, %.2f s CPU\n", c.c_str(),
                        static_cast<long long>(server.requestCount()), seconds, reports, cpu);
            server.Stop();
        } else if (c == "closed") {
            std::string url = "http://127.0.0.1:" + std::to_string(FreePort()) + "/f.bin";
            double cpu = Hammer(url, root + "/save", seconds, &reports);
            std::printf("%-8s %8s requests in %.0f s, %d failure reports, %.2f s CPU\n", c.c_str(), "-",
                        seconds, reports, cpu);
        } else {
            std::printf("unknown case %s\n", c.c_str());
        }
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
