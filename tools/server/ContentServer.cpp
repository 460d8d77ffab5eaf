#include "server/ContentServer.h"

#include <filesystem>
#include <system_error>

namespace ContentTools {
namespace fs = std::filesystem;

namespace {
struct ByteRange {
    bool present = false;  // a single, well-formed range was asked for
    bool suffix = false;   // "bytes=-n": the last n bytes
    int64_t first = 0;
    int64_t last = -1;  // -1: to the end
};

bool ParseNumber(const std::string& s, int64_t& out) {
    if (s.empty() || s.size() > 18) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// Anything but one plain "bytes=" range is answered with the whole file, as servers may.
ByteRange ParseRange(const std::string& header) {
    ByteRange r;
    if (header.rfind("bytes=", 0) != 0) return r;
    std::string set = header.substr(6);
    if (set.find(',') != std::string::npos) return r;
    size_t dash = set.find('-');
    if (dash == std::string::npos) return r;
    std::string a = set.substr(0, dash), b = set.substr(dash + 1);
    int64_t x = 0, y = 0;
    if (a.empty()) {
        if (!ParseNumber(b, y) || y == 0) return r;
        r.suffix = true;
        r.first = y;
    } else {
        if (!ParseNumber(a, x)) return r;
        r.first = x;
        if (!b.empty()) {
            if (!ParseNumber(b, y) || y < x) return r;
            r.last = y;
        }
    }
    r.present = true;
    return r;
}
}  // namespace

bool ContentServer::Start(const Options& options, std::string* error) {
    options_ = options;
    std::error_code ec;
    fs::path root = fs::canonical(options.root, ec);
    if (ec || !fs::is_directory(root)) {
        if (error) *error = "content folder not found: " + options.root;
        return false;
    }
    canonicalRoot_ = root.string();
    rng_.seed(options.seed ? options.seed : std::random_device{}());
    HttpServer::Options so;
    so.bind = options.bind;
    so.port = options.port;
    so.maxConnections = options.maxConnections;
    return server_.Start([this](const HttpRequest& q, HttpResponse& r) { Handle(q, r, true); }, so, error);
}

void ContentServer::SetObserver(Observer o) {
    std::lock_guard<std::mutex> lk(observerMutex_);
    observer_ = std::move(o);
}

double ContentServer::Roll() {
    std::lock_guard<std::mutex> lk(rngMutex_);
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

int64_t ContentServer::RollBelow(int64_t n) {
    if (n <= 1) return 0;
    std::lock_guard<std::mutex> lk(rngMutex_);
    return std::uniform_int_distribution<int64_t>(0, n - 1)(rng_);
}

std::string ContentServer::ContentType(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".json") return "application/json";
    if (ext == ".mp3") return "audio/mpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".xml") return "application/xml";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

std::string ContentServer::Resolve(const std::string& requestPath) const {
    if (requestPath.empty() || requestPath[0] != '/') return {};
    if (requestPath.find('\0') != std::string::npos || requestPath.find('\\') != std::string::npos) return {};
    fs::path rel;
    size_t pos = 1;
    while (pos <= requestPath.size()) {
        size_t e = requestPath.find('/', pos);
        if (e == std::string::npos) e = requestPath.size();
        std::string seg = requestPath.substr(pos, e - pos);
        pos = e + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") return {};
        rel /= seg;
    }
    if (rel.empty()) return {};
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::path(canonicalRoot_) / rel, ec);
    if (ec) return {};
    std::string s = full.string();
    // Symbolic links inside the folder must not lead out of it either.
    if (s.size() <= canonicalRoot_.size() || s.compare(0, canonicalRoot_.size(), canonicalRoot_) != 0 ||
        s[canonicalRoot_.size()] != '/')
        return {};
    if (!fs::is_regular_file(full, ec)) return {};
    return s;
}

void ContentServer::Handle(const HttpRequest& req, HttpResponse& resp, bool faults) {
    {
        std::lock_guard<std::mutex> lk(observerMutex_);
        if (observer_) observer_(req);
    }
    resp.chunkSize = options_.chunkSize;
    resp.delayPerChunkMs = faults ? options_.delayPerChunkMs : 0;
    if (req.method != "GET" && req.method != "HEAD") {
        resp.status = 405;
        resp.headers.emplace_back("Allow", "GET, HEAD");
        return;
    }
    if (faults && options_.errorProbability > 0 && Roll() < options_.errorProbability) {
        ++errors_;
        resp.status = 500;
        resp.body = "injected error\n";
        return;
    }
    std::string file = Resolve(req.path);
    if (file.empty()) {
        resp.status = 404;
        resp.body = "not found\n";
        return;
    }
    std::error_code ec;
    int64_t size = static_cast<int64_t>(fs::file_size(file, ec));
    if (ec) {
        resp.status = 404;
        resp.body = "not found\n";
        return;
    }
    resp.headers.emplace_back("Content-Type", ContentType(file));
    if (!options_.ignoreRanges) resp.headers.emplace_back("Accept-Ranges", "bytes");
    resp.filePath = file;
    resp.fileOffset = 0;
    resp.fileLength = size;
    resp.sendContentLength = options_.sendContentLength;

    ByteRange range;
    std::string rangeHeader = req.Header("Range");
    if (!options_.ignoreRanges && !rangeHeader.empty()) range = ParseRange(rangeHeader);
    if (range.present) {
        int64_t first = range.first, last = range.last;
        if (range.suffix) {
            first = range.first >= size ? 0 : size - range.first;
            last = size - 1;
        }
        if (first >= size || size == 0) {
            resp.status = 416;
            resp.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            resp.filePath.clear();
            resp.fileLength = 0;
            resp.sendContentLength = true;
            return;
        }
        if (last < 0 || last >= size) last = size - 1;
        resp.status = 206;
        resp.fileOffset = first;
        resp.fileLength = last - first + 1;
        resp.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                       std::to_string(last) + "/" + std::to_string(size));
    } else {
        resp.status = 200;
    }
    if (faults && req.method == "GET" && options_.dropProbability > 0 && resp.fileLength > 0 &&
        Roll() < options_.dropProbability) {
        int64_t at = options_.dropAfterBytes > 0 ? options_.dropAfterBytes : RollBelow(resp.fileLength);
        if (at < resp.fileLength) {
            ++drops_;
            resp.dropAfter = at;
        }
    }
}

}  // namespace ContentTools
