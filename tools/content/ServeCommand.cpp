/*
 * Serves one folder through ContentServer until a signal or a limit ends the run. Run reads the
 * options in a single left-to-right pass, checks the combinations that depend on several of them,
 * and starts the server. It then announces the address and port and waits in a polling loop. The
 * signal handler shares only gStop with that loop, so the shutdown and the closing summary happen
 * in normal code. Exit codes are 2 for bad arguments, 1 when the server cannot start and 0
 * otherwise.
 */
#include "ServeCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "Records/ContentAddress.h"
#include "server/ContentServer.h"

namespace ContentTools {
namespace {
std::atomic<bool> gStop{false};
// Very little is allowed inside a signal handler, so it only sets the flag; the loop in Run sees
// it at its next turn.
void OnSignal(int) {
    gStop = true;
}

// Accepts a text only when all of it is a number. stod stops at the first character it cannot use,
// so "12ms" gives n = 2 against a size of 4 and is refused. Empty, non-numeric and out-of-range
// texts throw and return false. out may have been written even then, so callers use it only after
// true.
bool ParseDouble(const std::string& s, double& out) {
    try {
        size_t n = 0;
        out = std::stod(s, &n);
        return n == s.size();
    } catch (...) {
        return false;
    }
}

bool ParseInt(const std::string& s, long long& out) {
    try {
        size_t n = 0;
        out = std::stoll(s, &n);
        return n == s.size();
    } catch (...) {
        return false;
    }
}
}  // namespace

const char* ServeCommand::Usage() {
    // Static because Usage returns a pointer into it: the text is put together on the first call
    // and lives until the process ends.
    static const std::string usage =
        std::string(
            "usage: rhythmora-content serve DIR [options]\n"
            "  --port N            port to listen on (0: any free port, printed at start; default ") +
        std::to_string(ContentAddress::kDefaultPort) +
        ", the game's default content server)\n"
        "  --bind ADDR         loopback address to bind (default " +
        ContentAddress::kDefaultHost +
        ")\n"
        "  --port-file PATH    write the port number to PATH once listening\n"
        "  --access-log        print a line for every request answered\n"
        "limits (each client address, and the server):\n"
        "  --max-connections N         open connections in all (default 256)\n"
        "  --max-per-client N          open connections from one address (default 48)\n"
        "  --header-timeout-ms T       time for a whole request head (default 10000)\n"
        "  --idle-timeout-ms T         silence allowed between requests (default 5000)\n"
        "faults, for tests:\n"
        "  --drop-prob P       close the connection partway through a body with probability P\n"
        "  --drop-after K      ...after K bytes of it (default: a random point inside the body)\n"
        "  --drop-reset        ...with a reset, as a broken network would, instead of a close\n"
        "  --error-prob Q      answer 500 with probability Q\n"
        "  --ignore-ranges     answer range requests with 200 and the whole file\n"
        "  --delay-ms D        pause D ms after each chunk of a body\n"
        "  --chunk N           bytes per chunk (default 16384)\n"
        "  --no-length         send bodies chunked, without a Content-Length\n"
        "  --close-delimited   with --no-length: bodies end with the connection instead\n"
        "  --seed S            seed of the fault dice (default: random)\n"
        "bounds:\n"
        "  --max-seconds T     stop after T seconds\n"
        "  --max-requests N    stop after N requests\n";
    return usage.c_str();
}

int ServeCommand::Run(const std::vector<std::string>& args) {
    ContentServer::Options o;
    o.server.port = ContentAddress::kDefaultPort;
    bool accessLog = false;
    std::string portFile;
    double maxSeconds = 0;
    long long maxRequests = 0;
    std::string dir;
    // Prints the reason and the whole usage, and returns the exit code so that a caller can write
    // `return bad(...)`.
    auto bad = [](const std::string& msg) {
        std::cerr << "serve: " << msg << "\n" << Usage();
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the option's value and moves i past it, so the loop does not read
        // it again as an option. At the end of the list it returns false and leaves i alone. A
        // word starting with a dash is taken too: in `--port --access-log` the second word becomes
        // the value, and ParseInt refuses it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        double d = 0;
        if (a == "--help" || a == "-h") {
            std::cout << Usage();
            return 0;
        } else if (a == "--port") {
            // The order of the tests matters: n holds this option's number only after value and
            // ParseInt have both succeeded. 0 is allowed and leaves the choice of a free port to
            // the system.
            if (!value(v) || !ParseInt(v, n) || n < 0 || n > 65535) return bad("--port needs 0..65535");
            o.server.port = static_cast<int>(n);
        } else if (a == "--bind") {
            if (!value(v)) return bad("--bind needs an address");
            o.server.bind = v;
        } else if (a == "--access-log") {
            accessLog = true;
        } else if (a == "--max-connections" || a == "--max-per-client") {
            // Both options share one range check. The conditional below yields the chosen field
            // itself, so the assignment writes straight into the options.
            if (!value(v) || !ParseInt(v, n) || n < 1 || n > 100000) return bad(a + " needs 1..100000");
            (a == "--max-connections" ? o.server.maxConnections : o.server.maxConnectionsPerClient) =
                static_cast<int>(n);
        } else if (a == "--header-timeout-ms" || a == "--idle-timeout-ms") {
            if (!value(v) || !ParseInt(v, n) || n < 1 || n > 3600000) return bad(a + " needs 1..3600000");
            (a == "--header-timeout-ms" ? o.server.headerTimeoutMs : o.server.idleTimeoutMs) =
                static_cast<int>(n);
        } else if (a == "--drop-reset") {
            o.dropReset = true;
        } else if (a == "--port-file") {
            if (!value(portFile)) return bad("--port-file needs a path");
        } else if (a == "--drop-prob") {
            if (!value(v) || !ParseDouble(v, d) || d < 0 || d > 1) return bad("--drop-prob needs 0..1");
            o.dropProbability = d;
        } else if (a == "--drop-after") {
            if (!value(v) || !ParseInt(v, n) || n < 0) return bad("--drop-after needs a byte count");
            o.dropAfterBytes = n;
        } else if (a == "--error-prob") {
            if (!value(v) || !ParseDouble(v, d) || d < 0 || d > 1) return bad("--error-prob needs 0..1");
            o.errorProbability = d;
        } else if (a == "--ignore-ranges") {
            o.ignoreRanges = true;
        } else if (a == "--delay-ms") {
            if (!value(v) || !ParseInt(v, n) || n < 0 || n > 60000) return bad("--delay-ms needs 0..60000");
            o.delayPerChunkMs = static_cast<int>(n);
        } else if (a == "--chunk") {
            // 1 << 24 is the 16777216 named in the message.
            if (!value(v) || !ParseInt(v, n) || n < 1 || n > (1 << 24))
                return bad("--chunk needs 1..16777216");
            o.chunkSize = static_cast<size_t>(n);
        } else if (a == "--no-length") {
            o.sendContentLength = false;
        } else if (a == "--close-delimited") {
            o.closeDelimited = true;
        } else if (a == "--seed") {
            if (!value(v) || !ParseInt(v, n)) return bad("--seed needs a number");
            // A negative seed is accepted and wraps around, so -1 becomes the largest 64-bit
            // value.
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--max-seconds") {
            if (!value(v) || !ParseDouble(v, d) || d < 0) return bad("--max-seconds needs a number");
            maxSeconds = d;
        } else if (a == "--max-requests") {
            if (!value(v) || !ParseInt(v, n) || n < 0) return bad("--max-requests needs a number");
            maxRequests = n;
        } else if (!a.empty() && a[0] == '-') {
            // Must come before the folder branch, or a mistyped option would be taken for the
            // folder. A folder whose name starts with a dash can be given as ./-name.
            return bad("unknown option " + a);
        } else if (dir.empty()) {
            dir = a;
        } else {
            return bad("one folder only");
        }
    }
    if (dir.empty()) return bad("no folder given");
    o.root = dir;
    // Checked after the loop, so the two options may come in either order.
    if (o.closeDelimited && o.sendContentLength) return bad("--close-delimited goes with --no-length");
    if (accessLog)
        o.server.accessLog = [](const ServerTools::AccessEntry& e) {
            std::printf("%s %s %s %d %lld %.1fms\n", e.peer.c_str(), e.method.c_str(), e.target.c_str(),
                        e.status, static_cast<long long>(e.bodyBytes), e.ms);
            // Output to a pipe or file is buffered, so without the flush a test reading the log
            // would see lines late.
            std::fflush(stdout);
        };

    ContentServer server;
    std::string error;
    if (!server.Start(o, &error)) {
        std::cerr << "serve: " << error << "\n";
        return 1;
    }
    // Comes after Start because with --port 0 the real port is not known earlier. std::endl
    // flushes, so a script waiting for this line gets it at once.
    std::cout << "serving " << dir << " at " << server.baseUrl() << std::endl;
    if (!portFile.empty()) {
        // Written under a temporary name and then renamed, so on POSIX systems a program polling
        // for the file never finds it empty or half written. The close must come before the
        // rename, because it flushes the text.
        std::ofstream pf(portFile + ".tmp", std::ios::trunc);
        pf << server.port() << "\n";
        pf.close();
        std::rename((portFile + ".tmp").c_str(), portFile.c_str());
    }

    // Cleared for the case that Run is called again in one process, and before the handlers are
    // set, so that a signal arriving after that is not wiped out.
    gStop = false;
    auto oldInt = std::signal(SIGINT, OnSignal);
    auto oldTerm = std::signal(SIGTERM, OnSignal);
    // The steady clock is not moved by changes of the system time, so --max-seconds measures real
    // waiting time.
    auto start = std::chrono::steady_clock::now();
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // 0 means no limit. The count is looked at about every 50 ms, so a busy server can answer
        // somewhat more than N requests before it stops.
        if (maxRequests > 0 && server.http().requestCount() >= maxRequests) break;
        if (maxSeconds > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= maxSeconds)
            break;
    }
    // The old handlers return before Stop, so if stopping takes long, a second Ctrl-C acts as it
    // did before this command ran.
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    server.Stop();
    std::cout << "served " << server.http().requestCount() << " requests (" << server.drops() << " dropped, "
              << server.errors() << " errors)" << std::endl;
    return 0;
}

}  // namespace ContentTools
