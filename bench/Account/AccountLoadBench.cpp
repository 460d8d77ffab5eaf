// Load on the account server: N clients, each its own player, fetch their snapshot and upload a
// newer one, over and over, for a fixed time; then every player's stored snapshot is checked
// against the last one the server acknowledged. Prints requests per second, latencies and losses.
//
//   bench_account_load [--seconds S] [--clients N[,N...]] [--backend sqlite|postgresql|both] [--levels L]
//
// The server runs in this process on 127.0.0.1; PostgreSQL is a fresh cluster with fsync and
// synchronous commits on, as deployed; SQLite is a file in WAL mode with synchronous=FULL.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AccountServer.h"
#include "AccountStore.h"
#include "Engine/Core/Log.h"
#include "Records/SaveData.h"
#include "Support/TestPostgres.h"

namespace {
using Clock = std::chrono::steady_clock;

// The SQLite file's folder, removed afterwards.
struct ScratchDir {
    // mkdtemp replaces the X's in place and creates the folder. path is set only if that succeeds,
    // so an empty path means there is nothing to remove.
    ScratchDir() {
        std::string t = (std::filesystem::temp_directory_path() / "rhythmora-bench-XXXXXX").string();
        if (mkdtemp(t.data())) path = t;
    }
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// One per client thread: that thread alone writes it, and RunOne reads it only after the join, so
// no lock is needed. The timings cover acknowledged requests only; lastAcked and lastAckedText
// change together and describe the same upload.
struct ClientResult {
    std::vector<double> getMs, updateMs;
    int errors = 0;
    int lastAcked = 0;
    std::string lastAckedText;
};

// The server's own result code sits in the body, apart from the HTTP status. A failed connection,
// another status, a body that is not JSON (the parse is told not to throw) or a missing head gives
// "", so callers need only compare with "200".
std::string Code(const httplib::Result& r) {
    if (!r || r->status != 200) return "";
    auto j = nlohmann::json::parse(r->body, nullptr, false);
    return j.is_object() && j.contains("head") ? j["head"].value("code", "") : "";
}

// The fields depend on the arguments alone, and coin changes with the version, so two versions of
// a player never hold the same data. With seed 3, i 2 and version 5 the song is {1003, 5, 103,
// true, true}.
std::string Snapshot(int version, int levels, uint32_t seed) {
    SaveData d;
    d.version = version;
    d.person.coin = version * 10;
    d.person.star = version % 500;
    d.themeList = {2, 4};
    for (int i = 0; i < levels; ++i)
        d.songList.push_back({1001 + i, static_cast<int>((seed + i) % 7),
                              static_cast<int>((seed * 31 + i * version) % 200000), true,
                              (i + seed) % 5 == 0});
    return d.ToPacked();
}

// Sorts the caller's vector in place and takes the nearest rank: for 200 values and p 0.99, 0.99 *
// 199 + 0.5 = 197.51 gives index 197. The empty case returns first because size() - 1 would wrap
// around.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// One run for one backend and one client count: start the server, register the players, load it
// from one thread per client, then compare what is stored and print one line. If the server does
// not start, the run is skipped with a message.
void RunOne(const std::string& backend, const std::string& db, int clients, double seconds, int levels) {
    AccountTools::AccountServer::Options o;
    o.logRequests = false;
    o.threads = clients + 4;
    auto store = std::shared_ptr<AccountTools::AccountStore>(AccountTools::OpenAccountStore(db, clients + 4));
    AccountTools::AccountServer server(store, o);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "server: %s\n", error.c_str());
        return;
    }
    // Filled before the threads start and only read afterwards, so they share it without a lock.
    std::vector<std::string> users(clients);
    {
        httplib::Client c("127.0.0.1", server.port());
        for (int i = 0; i < clients; ++i) {
            // Backend and index make the device id distinct per client, so no two threads upload
            // to the same player.
            auto r = c.Post("/", httplib::Params{{"imei", backend + "-bench-device-" + std::to_string(i)}});
            users[i] = nlohmann::json::parse(r->body)["data"]["user_id"];
        }
    }
    // Sized before the threads start and not resized later, since each thread keeps a reference to
    // its element.
    std::vector<ClientResult> results(clients);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // Elapsed time runs from here to after the joins, so requests that finish after the stop count
    // in both the total and the time it is divided by.
    auto start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        // i is captured by value because the loop goes on changing it; the rest may be references
        // because RunOne joins the threads before those locals end.
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server.port());
            c.set_keep_alive(true);
            // Without this, Nagle's algorithm could hold back small packets and the wait would
            // show up as latency.
            c.set_tcp_nodelay(true);
            c.set_read_timeout(30, 0);
            ClientResult& res = results[i];
            const std::string query = "/user/msg?user_id=" + users[i] + "&aim_user_id=" + users[i];
            int version = 0;
            // stop is tested once per loop, so a thread completes the requests it has begun before
            // it leaves.
            while (!stop) {
                auto t0 = Clock::now();
                auto g = c.Get(query.c_str());
                auto t1 = Clock::now();
                if (Code(g) != "200") {
                    ++res.errors;
                    continue;
                }
                res.getMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                // Built between the two timed spans, so packing the snapshot adds to neither
                // latency. The version rises before the upload is tried, so a refused upload
                // leaves a gap and its number is not used again.
                std::string text = Snapshot(++version, levels, static_cast<uint32_t>(i));
                auto t2 = Clock::now();
                auto u = c.Post("/userupdate", httplib::Params{{"user_id", users[i]}, {"per_data", text}});
                auto t3 = Clock::now();
                if (Code(u) != "200") {
                    ++res.errors;
                    continue;
                }
                res.updateMs.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
                res.lastAcked = version;
                res.lastAckedText = std::move(text);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // Nothing lost: each player's stored snapshot is the last one acknowledged, byte for byte.
    int lost = 0;
    {
        httplib::Client c("127.0.0.1", server.port());
        for (int i = 0; i < clients; ++i) {
            auto r = c.Get(("/user/msg?user_id=" + users[i] + "&aim_user_id=" + users[i]).c_str());
            auto j = nlohmann::json::parse(r->body, nullptr, false);
            // A reply that is not a JSON object, or has neither field, counts as lost too.
            if (!j.is_object() || j["data"]["version"] != results[i].lastAcked ||
                j["data"]["per_data"] != results[i].lastAckedText)
                ++lost;
        }
    }
    server.Stop();

    std::vector<double> gets, updates, all;
    int errors = 0;
    for (auto& r : results) {
        gets.insert(gets.end(), r.getMs.begin(), r.getMs.end());
        updates.insert(updates.end(), r.updateMs.begin(), r.updateMs.end());
        errors += r.errors;
    }
    // Fetches and uploads count as separate requests, so one full loop adds two to the total.
    all = gets;
    all.insert(all.end(), updates.begin(), updates.end());
    size_t packed = Snapshot(1, levels, 0).size();
    std::printf(
        "%-10s clients %3d  %6.0f s  requests %8zu  %8.0f req/s  (%6.0f updates/s)  "
        "p50 %6.2f ms  p99 %6.2f ms  get p99 %6.2f ms  update p99 %6.2f ms  max %7.1f ms  "
        "errors %d  lost %d/%d  (snapshot %zu B packed)\n",
        backend.c_str(), clients, elapsed, all.size(), all.size() / elapsed, updates.size() / elapsed,
        Percentile(all, 0.50), Percentile(all, 0.99), Percentile(gets, 0.99), Percentile(updates, 0.99),
        all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()), errors, lost, clients, packed);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    double seconds = 30;
    std::vector<int> clientCounts{16};
    std::string backend = "both";
    int levels = 300;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value so that the loop does not take it for an option; a missing value
        // reads as "".
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seconds") {
            seconds = std::atof(next().c_str());
        } else if (a == "--clients") {
            // The list replaces the default 16: "8,32" gives two runs. Entries below 1, or not
            // numeric, become 1.
            clientCounts.clear();
            std::stringstream ss(next());
            for (std::string n; std::getline(ss, n, ',');)
                clientCounts.push_back(std::max(1, std::atoi(n.c_str())));
        } else if (a == "--backend") {
            backend = next();
        } else if (a == "--levels") {
            levels = std::max(0, std::atoi(next().c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seconds S] [--clients N[,N...]] [--backend sqlite|postgresql|both] "
                         "[--levels L]\n",
                         argv[0]);
            return 2;
        }
    }
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Warning);
    std::printf("account server load: get + update per loop, %d levels per snapshot, %.0f s per run\n",
                levels, seconds);
    for (int clients : clientCounts) {
        if (backend == "sqlite" || backend == "both") {
            // Lives in this block so that the folder outlasts RunOne and is gone before the next
            // run, which then starts with an empty store.
            ScratchDir dir;
            RunOne("sqlite", dir.path + "/accounts.db", clients, seconds, levels);
        }
        if (backend == "postgresql" || backend == "both") {
            rhtest::TestPostgres pg(/*durable=*/true);
            if (!pg.ready()) {
                std::printf("postgresql: cannot start here (%s)\n", pg.why().c_str());
                continue;
            }
            RunOne("postgresql", pg.conninfo(), clients, seconds, levels);
        }
    }
    return 0;
}
