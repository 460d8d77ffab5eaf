// Loopback download benchmarks. Files are generated in a temporary folder and removed afterwards.
//
//   Parallel20x50MB: DownloadMgr fetches 20 files of 50 MB at once from the content server; in the
//     same iteration its peers fetch the same files from the same server: `curl --parallel` (no
//     flush), curl with each file flushed (`sync -d`) as soon as it is complete, as DownloadMgr
//     does, and aria2c (which flushes every finished file). Reported: each one's wall time and the
//     ratios of ours (flushed, the default, and unflushed) to each peer.
//   Resume500MBFromHalf: a 500 MB file whose temporary file holds the first half (and the server's
//     validator, as an interrupted download leaves it); DownloadMgr resumes it (one range request
//     with If-Range for the second half), and `curl -C -` resumes the same cut.
//
// Every timed run starts from the same state: the previous run's output deleted, everything dirty
// written out (`sync`), the page cache dropped where this process may (root outside a container;
// reported as page_cache_dropped), then the server's source files read back into the cache, so
// each run pays for its own writes only and serves from memory. Deleting and flushing are never
// timed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BrindleTools/DownloadFileMac.h"
#include "BrindleTools/DownloadMgr.h"
#include "BrindleTools/DownloadValidator.h"
#include "Engine/Core/Log.h"
#include "server/ContentServer.h"

namespace fs = std::filesystem;
using BrindleTools::DownloadMgr;
using BrindleTools::DownloadUnit;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kParallel = 20;
constexpr int64_t kParallelSize = 50ll << 20;
constexpr int64_t kBigSize = 500ll << 20;

std::string PartName(int i) {
    std::string n = "p";
    n += std::to_string(i);
    n += ".bin";
    return n;
}

void WriteRandomFile(const std::string& path, int64_t size, uint64_t seed) {
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    std::vector<uint64_t> block(1 << 17);  // 1 MB
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (int64_t written = 0; written < size;) {
        for (auto& v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        int64_t n = std::min<int64_t>(size - written, static_cast<int64_t>(block.size() * 8));
        o.write(reinterpret_cast<const char*>(block.data()), n);
        written += n;
    }
}

// The temporary folder, the files and the server, made once for all benchmarks.
struct Fixture {
    std::string root;
    std::string content;
    ContentTools::ContentServer server;
    bool big = false;

    Fixture() {
        Engine::Log::SetConsoleLevel(Engine::LogLevel::Error);
        std::string tmpl = (fs::temp_directory_path() / "rhythmora-bench-XXXXXX").string();
        root = mkdtemp(tmpl.data());
        content = root + "/content";
        fs::create_directories(content);
        for (int i = 0; i < kParallel; ++i)
            WriteRandomFile(content + "/" + PartName(i), kParallelSize, static_cast<uint64_t>(i) + 1);
        ContentTools::ContentServer::Options o;
        o.root = content;
        o.server.maxConnections = 128;
        o.chunkSize = 256 * 1024;
        std::string err;
        if (!server.Start(o, &err)) std::fprintf(stderr, "server: %s\n", err.c_str());
    }
    void EnsureBig() {
        if (big) return;
        WriteRandomFile(content + "/big.bin", kBigSize, 99);
        big = true;
    }
    ~Fixture() {
        server.Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string url(const std::string& name) const { return server.baseUrl() + "/" + name; }
};

Fixture& F() {
    static Fixture f;
    return f;
}

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// See the top of the file. True when the page cache could be dropped.
bool CleanStart(const std::vector<std::string>& outputs, const std::vector<std::string>& sources) {
    std::error_code ec;
    for (const auto& d : outputs) {
        fs::remove_all(d, ec);
        fs::create_directories(d, ec);
    }
    ::sync();
    bool dropped = false;
    int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (fd >= 0) {
        dropped = ::write(fd, "3", 1) == 1;
        ::close(fd);
    }
    std::vector<char> buf(1 << 20);
    for (const auto& src : sources) {
        std::ifstream in(src, std::ios::binary);
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
        }
    }
    return dropped;
}

double Shell(const std::string& cmd, int* rc) {
    auto c0 = Clock::now();
    *rc = std::system(cmd.c_str());
    return Seconds(c0, Clock::now());
}

// Queues the units and pumps the manager as a screen would, once a millisecond, until all complete.
double RunManager(std::vector<DownloadUnit::Ptr>& units, const std::string& saveRoot, bool sync) {
    DownloadMgr mgr;
    mgr.SetSaveRoot(saveRoot);
    mgr.SetSyncBeforeRename(sync);
    int done = 0;
    auto t0 = Clock::now();
    for (auto& u : units) {
        mgr.DownloadAsync(u);
        u->completeFun += [&done](const DownloadUnit::Ptr&) { ++done; };
    }
    while (done < static_cast<int>(units.size())) {
        mgr.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Seconds(t0, Clock::now());
}

bool SizeIs(const std::string& path, int64_t size) {
    std::error_code ec;
    return static_cast<int64_t>(fs::file_size(path, ec)) == size && !ec;
}

void Parallel20x50MB(benchmark::State& state) {
    Fixture& f = F();
    const std::string ours = f.root + "/ours", theirs = f.root + "/peer";
    std::vector<std::string> sources;
    for (int i = 0; i < kParallel; ++i) sources.push_back(f.content + "/" + PartName(i));
    double oursTotal = 0, noSyncTotal = 0, curlTotal = 0, curlSyncTotal = 0, ariaTotal = 0;
    int rounds = 0;
    bool dropped = true, haveAria = std::system("command -v aria2c > /dev/null 2>&1") == 0;
    auto units = [&] {
        std::vector<DownloadUnit::Ptr> u;
        for (int i = 0; i < kParallel; ++i) {
            std::string n = PartName(i);
            u.push_back(DownloadUnit::Make(n, f.url(n), ours + "/" + n));
        }
        return u;
    };
    auto allThere = [&](const std::string& d) {
        for (int i = 0; i < kParallel; ++i)
            if (!SizeIs(d + "/" + PartName(i), kParallelSize)) return false;
        return true;
    };
    const std::string curlFlags = "curl --silent --show-error --no-progress-meter --fail";
    std::string curlParallel = curlFlags + " --parallel --parallel-max 20";
    // Twenty jobs, each flushing its file the moment it is complete, as DownloadMgr's workers do.
    std::string curlSynced = "bash -c '";
    std::string ariaList = f.root + "/aria-input.txt";
    {
        std::ofstream list(ariaList);
        for (int i = 0; i < kParallel; ++i) {
            std::string n = PartName(i);
            curlParallel += " -o '" + theirs + "/" + n + "' '" + f.url(n) + "'";
            curlSynced += "(" + curlFlags + " -o \"" + theirs + "/" + n + "\" \"" + f.url(n) +
                          "\" && sync -d \"" + theirs + "/" + n + "\") & ";
            list << f.url(n) << "\n  out=" << n << "\n";
        }
    }
    curlSynced += "wait'";
    const std::string aria =
        "aria2c --quiet=true -j 20 -x 1 --file-allocation=none --allow-overwrite=true "
        "--auto-file-renaming=false -d '" +
        theirs + "' -i '" + ariaList + "'";
    for (auto _ : state) {
        bool ok = true;
        int rc = 0;
        dropped = CleanStart({ours}, sources) && dropped;
        auto u1 = units();
        double t = RunManager(u1, ours, true);
        ok = ok && allThere(ours);
        state.SetIterationTime(t);

        dropped = CleanStart({ours}, sources) && dropped;
        auto u2 = units();
        double t2 = RunManager(u2, ours, false);
        ok = ok && allThere(ours);

        dropped = CleanStart({theirs}, sources) && dropped;
        double c = Shell(curlParallel, &rc);
        ok = ok && rc == 0 && allThere(theirs);

        dropped = CleanStart({theirs}, sources) && dropped;
        double cs = Shell(curlSynced, &rc);
        ok = ok && rc == 0 && allThere(theirs);

        double a = 0;
        if (haveAria) {
            dropped = CleanStart({theirs}, sources) && dropped;
            a = Shell(aria, &rc);
            ok = ok && rc == 0 && allThere(theirs);
        }
        if (!ok) {
            state.SkipWithError("a download came out wrong");
            return;
        }
        oursTotal += t;
        noSyncTotal += t2;
        curlTotal += c;
        curlSyncTotal += cs;
        ariaTotal += a;
        ++rounds;
    }
    CleanStart({ours, theirs}, {});
    if (rounds == 0) return;
    state.counters["page_cache_dropped"] = dropped ? 1 : 0;
    state.counters["ours_s"] = oursTotal / rounds;
    state.counters["ours_nosync_s"] = noSyncTotal / rounds;
    state.counters["curl_s"] = curlTotal / rounds;
    state.counters["curl_fdatasync_s"] = curlSyncTotal / rounds;
    state.counters["ours_over_curl"] = oursTotal / curlTotal;
    state.counters["nosync_over_curl"] = noSyncTotal / curlTotal;
    state.counters["ours_over_curl_fdatasync"] = oursTotal / curlSyncTotal;
    if (haveAria) {
        state.counters["aria2c_s"] = ariaTotal / rounds;
        state.counters["ours_over_aria2c"] = oursTotal / ariaTotal;
    }
}
BENCHMARK(Parallel20x50MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The first half of the big file, flushed to storage so that the timed part flushes only what it
// downloads itself.
void CutAtHalf(const std::string& from, const std::string& to) {
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        std::vector<char> buf(1 << 20);
        for (int64_t left = kBigSize / 2; left > 0;) {
            in.read(buf.data(), static_cast<std::streamsize>(std::min<int64_t>(left, buf.size())));
            out.write(buf.data(), in.gcount());
            left -= in.gcount();
        }
    }
    int fd = ::open(to.c_str(), O_WRONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

void Resume500MBFromHalf(benchmark::State& state) {
    Fixture& f = F();
    f.EnsureBig();
    const std::string dir = f.root + "/resume";
    double oursTotal = 0, noSyncTotal = 0, curlTotal = 0;
    int rounds = 0;
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string save = dir + "/big.bin", save2 = dir + "/big2.bin", curlOut = dir + "/curl-big.bin";
        CutAtHalf(f.content + "/big.bin", save + ".temp");
        CutAtHalf(f.content + "/big.bin", save2 + ".temp");
        CutAtHalf(f.content + "/big.bin", curlOut);
        // What the interrupted download recorded: the server's validator, without which it would
        // not trust the half it holds.
        for (auto* s : {&save, &save2}) {
            BrindleTools::DownloadValidator v;
            v.url = f.url("big.bin");
            v.etag = f.server.Open("/big.bin")->etag;
            v.Save(BrindleTools::DownloadFileMac::ValidatorPathFor(*s));
        }

        const std::vector<std::string> source{f.content + "/big.bin"};
        CleanStart({}, source);
        std::vector<DownloadUnit::Ptr> u1{DownloadUnit::Make("big", f.url("big.bin"), save)};
        double t = RunManager(u1, dir, true);
        state.SetIterationTime(t);
        CleanStart({}, source);
        std::vector<DownloadUnit::Ptr> u2{DownloadUnit::Make("big2", f.url("big.bin"), save2)};
        double t2 = RunManager(u2, dir, false);

        CleanStart({}, source);
        auto c0 = Clock::now();
        int rc = std::system(("curl --silent --show-error --no-progress-meter --fail -C - -o '" + curlOut +
                              "' '" + f.url("big.bin") + "'")
                                 .c_str());
        double c = Seconds(c0, Clock::now());
        if (!SizeIs(save, kBigSize) || !SizeIs(save2, kBigSize) || rc != 0 || !SizeIs(curlOut, kBigSize)) {
            state.SkipWithError("resume came out wrong");
            return;
        }
        oursTotal += t;
        noSyncTotal += t2;
        curlTotal += c;
        ++rounds;
    }
    fs::remove_all(dir);
    if (rounds == 0) return;
    state.counters["ours_s"] = oursTotal / rounds;
    state.counters["ours_nosync_s"] = noSyncTotal / rounds;
    state.counters["curl_s"] = curlTotal / rounds;
    state.counters["ours_over_curl"] = oursTotal / curlTotal;
    state.counters["nosync_over_curl"] = noSyncTotal / curlTotal;
}
BENCHMARK(Resume500MBFromHalf)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
