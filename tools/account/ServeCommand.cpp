#include "ServeCommand.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "AccountServer.h"
#include "Engine/Core/Log.h"

namespace AccountTools {
namespace {
bool ParseInt(const std::string& s, int lo, int hi, int& out) {
    try {
        size_t n = 0;
        long v = std::stol(s, &n);
        if (n != s.size() || v < lo || v > hi) return false;
        out = static_cast<int>(v);
        return true;
    } catch (...) {
        return false;
    }
}
}  // namespace

const char* ServeCommand::Usage() {
    return "usage: rhythmora-account serve --db FILE|URL [options]\n"
           "  --db FILE           SQLite file (created when missing), or a PostgreSQL address\n"
           "                      (postgresql://user@host/dbname; keep the password in ~/.pgpass or "
           "PGPASSFILE)\n"
           "  --port N            port to listen on (default 8751; 0: any free port)\n"
           "  --bind ADDR         address to bind (default 127.0.0.1; put TLS in front for anything else)\n"
           "  --threads N         request threads (default 16)\n"
           "  --connections N     database connections at most (default: one per thread)\n"
           "  --openid-key-file F accept outside ids signed with the key in F (POST /third)\n"
           "  --port-file PATH    write the port number to PATH once listening\n"
           "  --quiet             no line per request\n";
}

int ServeCommand::Run(const std::vector<std::string>& args) {
    AccountServer::Options o;
    o.port = 8751;
    std::string db, portFile, keyFile;
    int connections = 0;
    auto bad = [](const std::string& msg) {
        std::cerr << "serve: " << msg << "\n" << Usage();
        return 2;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--db") {
            if (!value(db)) return bad("--db needs a value");
        } else if (a == "--port") {
            if (!value(v) || !ParseInt(v, 0, 65535, o.port)) return bad("--port needs a number 0..65535");
        } else if (a == "--bind") {
            if (!value(o.bind)) return bad("--bind needs an address");
        } else if (a == "--threads") {
            if (!value(v) || !ParseInt(v, 1, 1024, o.threads)) return bad("--threads needs a number 1..1024");
        } else if (a == "--connections") {
            if (!value(v) || !ParseInt(v, 1, 1024, connections))
                return bad("--connections needs a number 1..1024");
        } else if (a == "--openid-key-file") {
            if (!value(keyFile)) return bad("--openid-key-file needs a file");
        } else if (a == "--port-file") {
            if (!value(portFile)) return bad("--port-file needs a path");
        } else if (a == "--quiet") {
            o.logRequests = false;
        } else if (a == "-h" || a == "--help") {
            std::cout << Usage();
            return 0;
        } else {
            return bad("unknown option " + a);
        }
    }
    if (db.empty()) return bad("--db is required");
    if (!keyFile.empty()) {
        std::ifstream in(keyFile, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string key = ss.str();
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
        if (!in || key.size() < 16) {
            std::cerr << "serve: cannot read a key of at least 16 bytes from " << keyFile << "\n";
            return 1;
        }
        o.openIds = OpenIdVerifier(key);
    }

    // Signals are taken by this thread alone: the request threads inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::shared_ptr<AccountStore> store;
    try {
        store = OpenAccountStore(db, connections > 0 ? connections : o.threads);
    } catch (const std::exception& e) {
        std::cerr << "serve: " << e.what() << "\n";
        return 1;
    }
    AccountServer server(store, o);
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << "serve: " << error << "\n";
        return 1;
    }
    std::cout << "listening on " << server.baseUrl() << std::endl;
    if (!portFile.empty()) {
        std::string temp = portFile + ".temp";
        std::ofstream(temp) << server.port();
        std::rename(temp.c_str(), portFile.c_str());
    }
    int sig = 0;
    sigwait(&stopSignals, &sig);
    Engine::Log::Info("account", "stopping on signal ", sig);
    server.Stop();
    return 0;
}

}  // namespace AccountTools
