// The reference servers' request handling, fed the bytes a client would send on one connection:
// the head reader, the head checks, cpp-httplib's request parser and answer writer, and the content
// server's answers (paths, links, ranges, If-Range, methods) over a small content folder, with
// pipelining. Besides the sanitizers' checks: every answer begins with a status line, nothing from
// outside the folder is ever sent, and every Content-Range names a range inside the file it is of.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Engine/Core/Log.h"
#include "server/ContentServer.h"
#include "server/MemoryTransport.h"

namespace fs = std::filesystem;

namespace {
ContentTools::ContentServer* gServer = nullptr;
const char* kSecret = "SECRET-OUTSIDE-THE-FOLDER";
std::set<long long> gSizes;  // of the files in the folder

void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// "Content-Range: bytes A-B/T" or "bytes */T": A <= B < T, and T is one of the folder's sizes.
bool RangesHold(const std::string& out) {
    const std::string key = "Content-Range: bytes ";
    for (size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + 1)) {
        size_t e = out.find("\r\n", p);
        std::string v = out.substr(p + key.size(), e - p - key.size());
        size_t slash = v.find('/');
        if (slash == std::string::npos) return false;
        long long total = std::atoll(v.c_str() + slash + 1);
        if (!gSizes.count(total)) return false;
        std::string span = v.substr(0, slash);
        if (span == "*") continue;
        size_t dash = span.find('-');
        if (dash == std::string::npos) return false;
        long long a = std::atoll(span.c_str()), b = std::atoll(span.c_str() + dash + 1);
        if (a < 0 || b < a || b >= total) return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Off);
    std::string tmpl = (fs::temp_directory_path() / "rhythmora-fuzz-server-XXXXXX").string();
    const fs::path base = mkdtemp(tmpl.data());
    const fs::path root = base / "root";
    std::string a(1000, '\0');
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>('a' + i % 26);
    Write(root / "a.bin", a);
    Write(root / "dir" / "b.json", "{\"version\":3,\"md5\":\"0123\"}");
    Write(root / "empty", "");
    Write(root / "My Song.mp3", a.substr(0, 37));
    Write(base / "outside" / "secret.txt", kSecret);
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) gSizes.insert(static_cast<long long>(e.file_size()));
    fs::create_directory_symlink(base / "outside", root / "link");
    fs::create_symlink(base / "outside" / "secret.txt", root / "secret.txt");
    static ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = root.string();
    o.server.maxHeaderBytes = 4096;
    if (!server.Prepare(o)) std::abort();
    gServer = &server;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServerTools::MemoryTransport t(std::string(reinterpret_cast<const char*>(data), size));
    gServer->http().Serve(t);
    const std::string& out = t.output();
    if (!out.empty() && out.rfind("HTTP/1.1 ", 0) != 0) std::abort();
    if (out.find(kSecret) != std::string::npos) std::abort();
    if (!RangesHold(out)) std::abort();
    return 0;
}
