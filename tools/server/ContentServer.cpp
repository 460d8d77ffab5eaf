/*
 * Turns HTTP requests into answers backed by files in one folder, with optional injected faults.
 * Start and Prepare open the folder first, then give the HTTP server a callback that passes each
 * request to Handle. Handle checks the target and method, may inject an error, opens the file and
 * describes the whole file or a slice of it in the response; the body bytes are not read here. The
 * random generator and the observer each have their own mutex, while the options and the folder
 * are read without one and so must be set before requests arrive.
 */
#include "server/ContentServer.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <ctime>

#include "server/ByteRange.h"

namespace ContentTools {
using ServerTools::ByteRange;
using ServerTools::FileHandle;

namespace {
std::string Hex(uint64_t v) {
    char b[20];
    std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
    return b;
}

// The relative path inside the folder a request path names: "." and empty parts dropped; none
// for "..", a NUL or a backslash.
std::optional<std::string> RelativePath(const std::string& requestPath) {
    if (requestPath.empty() || requestPath[0] != '/') return std::nullopt;
    if (requestPath.find('\0') != std::string::npos || requestPath.find('\\') != std::string::npos)
        return std::nullopt;
    std::string rel;
    size_t pos = 1;
    // The bound includes size() so that a trailing slash yields one last empty part, which is
    // dropped: "/a/" and "/./a" both give "a". A path with no part left, such as "/", names no
    // file.
    while (pos <= requestPath.size()) {
        size_t e = requestPath.find('/', pos);
        if (e == std::string::npos) e = requestPath.size();
        std::string seg = requestPath.substr(pos, e - pos);
        pos = e + 1;
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") return std::nullopt;
        if (!rel.empty()) rel += '/';
        rel += seg;
    }
    if (rel.empty()) return std::nullopt;
    return rel;
}

// If-Range holds a validator of the file as the client last saw it: only an exact match with the
// current strong ETag or date lets the range through; anything else gets the whole new file.
bool IfRangeMatches(const std::string& ifRange, const ContentServer::ServedFile& f) {
    // A weak validator does not promise identical bytes, so it cannot vouch for joining a slice to
    // what the client already has. Dates are compared as text, not parsed.
    if (ifRange.rfind("W/", 0) == 0) return false;
    return ifRange == f.etag || ifRange == f.lastModified;
}
}  // namespace

// Formats in UTC with fixed English names, so the process locale has no influence: 0 gives "Thu,
// 01 Jan 1970 00:00:00 GMT".
std::string ContentServer::HttpDate(int64_t unixSeconds) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[40];
    std::snprintf(b, sizeof b, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return b;
}

bool ContentServer::OpenFolder(const Options& options, std::string* error) {
    options_ = options;
    std::string why;
    if (!root_.Open(options.root, options.resolver, &why)) {
        if (error) *error = "content folder not found: " + options.root + " (" + why + ")";
        return false;
    }
    // A nonzero seed repeats the same sequence of draws, though with parallel requests the
    // threads' timing decides which request gets which draw.
    rng_.seed(options.seed ? options.seed : std::random_device{}());
    return true;
}

bool ContentServer::Start(const Options& options, std::string* error) {
    // The folder must be open before the server accepts, because a request can reach Handle as
    // soon as it does.
    if (!OpenFolder(options, error)) return false;
    return server_.Start([this](const HttpRequest& q, HttpResponse& r) { Handle(q, r, true); },
                         options.server, error);
}

bool ContentServer::Prepare(const Options& options, std::string* error) {
    if (!OpenFolder(options, error)) return false;
    server_.Prepare([this](const HttpRequest& q, HttpResponse& r) { Handle(q, r, true); }, options.server);
    return true;
}

void ContentServer::SetObserver(Observer o) {
    std::lock_guard<std::mutex> lk(observerMutex_);
    observer_ = std::move(o);
}

// Draws from [0, 1), so a probability of 1 hits on every draw when compared with "<". The lock is
// needed because connection threads share the generator.
double ContentServer::Roll() {
    std::lock_guard<std::mutex> lk(rngMutex_);
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
}

// The distribution includes both ends, hence n - 1: for n = 10 the result is 0 to 9. With n at 1
// or below nothing is drawn and the sequence does not advance.
int64_t ContentServer::RollBelow(int64_t n) {
    if (n <= 1) return 0;
    std::lock_guard<std::mutex> lk(rngMutex_);
    return std::uniform_int_distribution<int64_t>(0, n - 1)(rng_);
}

std::string ContentServer::ContentType(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name: in "a.b/c" the dot is at 1 and the
    // slash at 3, so there is no extension and the generic type is returned.
    std::string ext =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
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

std::optional<ContentServer::ServedFile> ContentServer::Open(const std::string& requestPath) const {
    auto rel = RelativePath(requestPath);
    if (!rel) return std::nullopt;
    FileHandle fh = root_.OpenFile(*rel);
    if (!fh.valid()) return std::nullopt;
    struct stat st {};
    // Asks the open descriptor rather than the name, so the size and validators describe the very
    // file that will be sent, even if the name is replaced meanwhile.
    if (::fstat(fh.fd(), &st) != 0) return std::nullopt;
    ServedFile f;
    f.size = static_cast<int64_t>(st.st_size);
    // Nanoseconds let two writes within the same second give different tags where the file system
    // records them; 2 s and 5 ns become 2000000005.
    const uint64_t mtimeNs =
        static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    f.etag = "\"" + Hex(static_cast<uint64_t>(st.st_ino)) + "-" + Hex(static_cast<uint64_t>(st.st_size)) +
             "-" + Hex(mtimeNs) + "\"";
    f.lastModified = HttpDate(static_cast<int64_t>(st.st_mtim.tv_sec));
    f.handle = std::make_shared<FileHandle>(std::move(fh));
    return f;
}

void ContentServer::Handle(const HttpRequest& req, HttpResponse& resp, bool faults) {
    {
        // The observer runs with the mutex held, so calls come one at a time and a slow observer
        // delays other requests. It must not call SetObserver, which takes the same mutex.
        std::lock_guard<std::mutex> lk(observerMutex_);
        if (observer_) observer_(req);
    }
    resp.chunkSize = options_.chunkSize;
    resp.delayPerChunkMs = faults ? options_.delayPerChunkMs : 0;
    if (req.target.empty() || req.target[0] != '/') {
        resp.status = 400;
        resp.body = "bad request\n";
        return;
    }
    if (req.method != "GET" && req.method != "HEAD") {
        resp.status = 405;
        resp.headers.emplace_back("Allow", "GET, HEAD");
        return;
    }
    // Comes after the 400 and 405 checks and before the file is opened, so a missing file can also
    // get the injected 500. With a probability of zero no number is drawn.
    if (faults && options_.errorProbability > 0 && Roll() < options_.errorProbability) {
        ++errors_;
        resp.status = 500;
        resp.body = "injected error\n";
        return;
    }
    auto file = Open(req.path);
    if (!file) {
        resp.status = 404;
        resp.body = "not found\n";
        return;
    }
    const int64_t size = file->size;
    resp.headers.emplace_back("Content-Type", ContentType(req.path));
    resp.headers.emplace_back("Accept-Ranges", options_.ignoreRanges ? "none" : "bytes");
    resp.headers.emplace_back("ETag", file->etag);
    resp.headers.emplace_back("Last-Modified", file->lastModified);
    resp.file = file->handle;
    resp.fileOffset = 0;
    resp.fileLength = size;
    resp.sendContentLength = options_.sendContentLength;
    // Without a length the body needs another end: chunked coding by default, or the end of the
    // connection when closeDelimited is set.
    resp.chunked = !options_.sendContentLength && !options_.closeDelimited;

    ByteRange range;
    // Two Range headers make no sense together: both are ignored.
    if (!options_.ignoreRanges && req.HeaderCount("Range") == 1) {
        range = ByteRange::Parse(req.Header("Range"), size);
        std::string ifRange = req.Header("If-Range");
        // Checked after parsing, so a stale validator also cancels a range that the current size
        // cannot satisfy, and the client gets the new file instead of a 416.
        if (!ifRange.empty() && !IfRangeMatches(ifRange, *file)) range = ByteRange{};
    }
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        resp.status = 416;
        resp.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        // Takes back the file slice set above, leaving an empty body, and announces its zero
        // length whatever the length options say.
        resp.file.reset();
        resp.fileLength = 0;
        resp.sendContentLength = true;
        resp.chunked = false;
        return;
    }
    if (range.kind == ByteRange::Kind::Satisfiable) {
        resp.status = 206;
        resp.fileOffset = range.first;
        resp.fileLength = range.length();
        // The last position is inclusive: the second hundred bytes of a 1000-byte file read "bytes
        // 100-199/1000".
        resp.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                       std::to_string(range.last) + "/" +
                                                       std::to_string(size));
    } else {
        resp.status = 200;
    }
    // HEAD has no body to cut short, so it is left out before a number is drawn.
    if (faults && req.method == "GET" && options_.dropProbability > 0 && resp.fileLength > 0 &&
        Roll() < options_.dropProbability) {
        int64_t at = options_.dropAfterBytes > 0 ? options_.dropAfterBytes : RollBelow(resp.fileLength);
        // The cut counts from the start of the slice sent, not of the file. With dropAfterBytes at
        // 500 and a 300-byte slice the answer goes out whole and no drop is counted; a random
        // point is below the length by construction.
        if (at < resp.fileLength) {
            ++drops_;
            resp.dropAfter = at;
            resp.dropAbortive = options_.dropReset;
        }
    }
}

}  // namespace ContentTools
