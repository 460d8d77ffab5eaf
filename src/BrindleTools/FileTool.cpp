/*
 * Gathers file work for the game: fetching files, audio and sprites over the web, listing, copying
 * and deleting folders, detecting and converting text encodings, and checking paths. The fetch
 * routines are coroutines that suspend while a request runs and report through callbacks. Folder
 * operations walk the disk through SortedEntries, which fixes their order and keeps them from
 * following links to folders. Downloads and encoding conversions write a ".temp" file beside the
 * target and rename it at the end, so the target is replaced only by finished output. Most
 * failures are logged and returned as false, null or an empty optional instead of being thrown.
 */
#include "BrindleTools/FileTool.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "BrindleTools/TextEncoding.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"

namespace BrindleTools {
namespace fs = std::filesystem;
using Engine::Log;
using Engine::WebRequest;

namespace {
constexpr const char* kLog = "FileTool";

// Lists one level of a folder, either its real subfolders or its files, sorted by path because
// directory iteration has no defined order. A link to a folder appears in neither list, so
// recursive callers cannot loop through it or delete what it points to; a link to a file counts as
// a file. An unreadable folder gives an empty list, and an error midway ends the list early,
// without a report.
std::vector<fs::path> SortedEntries(const fs::path& dir, bool wantDirs) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        bool isDir = it->is_directory(e2) && !it->is_symlink(e2);
        if (wantDirs ? isDir : (!isDir && !it->is_directory(e2))) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// An empty file gives an empty string; only a failed open or read gives nullopt, so callers must
// test the optional and not the length.
std::optional<std::string> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Hashes in 16 KB pieces so that large files need not fit in memory. Throws when the file cannot
// be opened or the digest cannot be set up; CompareFiles catches this.
std::string Sha1Hex(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        throw std::runtime_error("SHA-1 unavailable");
    }
    char buf[16384];
    while (in) {
        in.read(buf, sizeof(buf));
        // The last read usually comes up short and sets the stream's fail state, yet gcount still
        // tells how many bytes arrived. They must be hashed before the loop condition ends the
        // loop.
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, buf, static_cast<size_t>(in.gcount()));
    }
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(ctx, d, &n);
    EVP_MD_CTX_free(ctx);
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        // The high half of the byte comes first: 0x3F gives "3" and then "F".
        s += hex[d[i] >> 4];
        s += hex[d[i] & 15];
    }
    return s;
}

// Expects the bytes after any byte-order mark. The bytes 41 00 42 read as little-endian give "A"
// and then U+FFFD for the unpaired last byte.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Without the unsigned casts, a byte from 0x80 up could be sign-extended and overwrite the
        // other half of the code unit.
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    if (bytes.size() % 2) units.push_back(u'\uFFFD');  // half a code unit at the end
    return TextEncoding::Utf16ToUtf8(units);
}

// The result starts with the byte-order mark, so the caller must not add one. "A" becomes FE FF 00
// 41 in big-endian and FF FE 41 00 in little-endian order.
std::string EncodeUtf16(const std::string& utf8, bool bigEndian) {
    std::u16string units = TextEncoding::Utf8ToUtf16(utf8);
    std::string out;
    out.reserve(2 + units.size() * 2);
    out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    }
    return out;
}

bool HasPrefix(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(0, p.size()) == p;
}
}  // namespace

// ---- fetch routines -------------------------------------------------------------------------

Engine::Routine FileTool::DownLoadFile(std::string url, std::string savePath, CompleteEvent complete,
                                       ProgressEvent progress, uint64_t maxBytes) {
    // Each way out of the routine calls this once, so a caller that waits for the completion
    // callback hears of refusals and failures too.
    auto done = [&](bool ok) {
        if (complete) complete(ok);
    };
    // This comes before any folder is created or request sent, so a refused path leaves no trace
    // on disk or network.
    if (!IsInsideFolder(savePath, Engine::Application::persistentDataPath())) {
        Log::Error(kLog, "down fail:", url, "   save path outside the data folder refused: ", savePath);
        done(false);
        co_return;
    }
    CreatFilePath(savePath);
    auto req = WebRequest::Get(url);
    req->timeout = downloadTimeout;
    req->maxResponseBytes = static_cast<size_t>(maxBytes);
    co_await req->SendWebRequest();
    // Anything but a whole body (a body over the limit too) leaves the file as it was.
    if (!req->isDone() || req->result() != WebRequest::Result::Success) {
        Log::Warning(kLog, "down fail:", url, "   ", req->error());
        done(false);
        co_return;
    }
    // A reference, not a copy: it relies on req staying alive in the coroutine across the
    // suspensions below.
    const std::string& body = req->bytes();
    // The temporary file sits in the same folder as the target, so the final rename stays within
    // one file system and need not copy data.
    const std::string temp = savePath + ".temp";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
        Log::Error(kLog, "down fail:", url, "   cannot write ", temp, ": ", std::strerror(errno));
        done(false);
        co_return;
    }
    size_t written = 0;
    // Writes one piece per frame to spread the disk work. A body of two and a half pieces takes
    // three rounds and reports 0.4, 0.8 and 1.0. An empty body skips the loop, so nothing is
    // divided by zero and no progress is reported, but an empty file is still put in place.
    while (written < body.size()) {
        size_t n = std::min(downloadPieceLen, body.size() - written);
        out.write(body.data() + written, static_cast<std::streamsize>(n));
        written += n;
        if (progress) progress(static_cast<float>(written) / static_cast<float>(body.size()));
        co_await Engine::NextFrame();
    }
    // A failed write leaves the stream in its error state, so this one check after closing covers
    // every piece and the final flush. Progress may therefore have reached 1.0 before the
    // completion callback receives false.
    out.close();
    std::error_code ec;
    if (!out) {
        fs::remove(temp, ec);
        Log::Error(kLog, "down fail:", url, "   write error ", temp);
        done(false);
        co_return;
    }
    fs::rename(temp, savePath, ec);
    if (ec) {
        fs::remove(temp, ec);
        Log::Error(kLog, "down fail:", url, "   cannot rename to ", savePath);
        done(false);
        co_return;
    }
    done(true);
}

Engine::Routine FileTool::GetAudioClipFromPatch(std::string url, AudioClipEvent complete) {
    // Anything that does not begin with "http" is taken as a local path and must get a scheme
    // before it can be requested.
    if (!HasPrefix(url, "http")) url = "file://" + url;
    Log::Debug(kLog, "url: ", url);
    auto req = WebRequest::GetAudioClip(url);
    co_await req->SendWebRequest();
    if (req->isNetworkError() || req->isHttpError()) {
        Log::Warning(kLog, "读取音频失败:", req->error());
        // The callback runs on failure too, with a null clip, so callers must test for null.
        if (complete) complete(nullptr);
        co_return;
    }
    if (!req->audioClip()) Log::Warning(kLog, "读取音频失败:", req->error());
    if (complete) complete(req->audioClip());
}

// Unlike the audio routine, this one calls back only with a finished sprite. On an empty address,
// a missing file or a failed request it logs and ends, so a caller that must react to failure
// cannot rely on the callback.
Engine::Routine FileTool::IEGetSprite2dFromUrl(std::string url, SpriteEvent result,
                                               bool decodeOffMainThread) {
    if (url.empty()) {
        Log::Warning(kLog, "URL is nothing.");
        co_return;
    }
    if (!HasPrefix(url, "http")) {
        std::error_code ec;
        if (!fs::exists(url, ec)) {
            Log::Warning(kLog, "URL is not Exists.");
            co_return;
        }
        url = "file://" + url;
    }
    auto req = WebRequest::GetTexture(url);
    req->decodeOffMainThread = decodeOffMainThread;
    co_await req->SendWebRequest();
    if (!req->isDone() || req->result() != WebRequest::Result::Success || !req->texture()) {
        Log::Warning(kLog, "==error message", req->error());
        co_return;
    }
    auto sprite = Engine::Sprite::Create(req->texture());
    sprite->x = 0;
    sprite->y = 0;
    sprite->pivot = Engine::Vector2{0.5f, 0.5f};
    if (result) result(sprite);
}

// ---- folders and names ----------------------------------------------------------------------

void FileTool::CreatFilePath(const std::string& filepath) {
    // A bare file name has an empty parent, which means the current folder, so there is nothing to
    // create.
    fs::path parent = fs::path(filepath).parent_path();
    if (!parent.empty()) CreatPath(parent.string());
}

// Creates missing parents as well. A failure is only logged; callers notice it when their own
// write into the folder fails.
void FileTool::CreatPath(const std::string& path) {
    std::error_code ec;
    if (path.empty() || fs::is_directory(path, ec)) return;
    fs::create_directories(path, ec);
    if (ec) Log::Error(kLog, "cannot create folder ", path, ": ", ec.message());
}

// Returns full paths, not bare names. With b.txt and a/c.txt in the folder, b.txt comes first
// although "a" sorts before it. A path that is not a folder gives an empty list.
std::vector<std::string> FileTool::GetAllFileNamesByPath(const std::string& path,
                                                         const NameList& expandNames) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return out;
    // Depth first: a folder's own files, then each subfolder's whole tree in turn.
    std::function<void(const fs::path&)> walk = [&](const fs::path& dir) {
        for (auto& f : SortedEntries(dir, false))
            if (ExpandFilter(f.filename().string(), expandNames)) out.push_back(f.string());
        for (auto& d : SortedEntries(dir, true)) walk(d);
    };
    walk(fs::path(path));
    return out;
}

// The filter has three states: no list accepts every name, an empty list accepts only names
// without a dot, and a filled list accepts names that end in one of its entries.
bool FileTool::ExpandFilter(const std::string& name, const NameList& expandNames) {
    if (!expandNames) return true;
    if (expandNames->empty()) return name.find('.') == std::string::npos;
    for (auto& ext : *expandNames) {
        // Entries are given without the dot, and case matters: "png" matches "a.png" but not
        // "a.PNG" or "apng". An entry with a dot inside, such as "tar.gz", works too.
        std::string suffix = "." + ext;
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

// Cuts at the last dot, so "a/b.tar.gz" becomes "a/b.tar". A dot before the last separator belongs
// to a folder: "v1.2/readme" comes back unchanged.
std::string FileTool::RemoveExpandName(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

// Uses the same cut as RemoveExpandName and keeps the dot, so the two results joined give the
// input again. Note that ExpandFilter wants its entries without that dot.
std::string FileTool::GetExpandName(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot);
}

// Accepts both kinds of slash. A path that ends in a separator gives an empty name.
std::string FileTool::GetFileNameByPath(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Splits at forward slashes only, so a backslash stays part of the name: "a\b" is returned whole
// here, while GetFileNameByPath returns "b".
std::string FileTool::GetFileNameByString(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the slash as well: "a/b/c" gives "a/b". Both "c" and "/c" give an empty string, and "a/b/"
// gives "a/b" since only the trailing slash goes.
std::string FileTool::GetUpperPath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// ---- files ----------------------------------------------------------------------------------

bool FileTool::CompareFiles(const std::string& filePath1, const std::string& filePath2) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath1, ec) || !fs::is_regular_file(filePath2, ec)) return false;
    try {
        return Sha1Hex(filePath1) == Sha1Hex(filePath2);
    } catch (const std::exception& e) {
        Log::Error(kLog, "CompareFiles: ", e.what());
        return false;
    }
}

// Creates the target's folder when needed and replaces an existing target.
bool FileTool::CopyFile(const std::string& srcPath, const std::string& tarPath) {
    std::error_code ec;
    if (!fs::is_regular_file(srcPath, ec)) return false;
    CreatFilePath(tarPath);
    fs::copy_file(srcPath, tarPath, fs::copy_options::overwrite_existing, ec);
    if (ec) Log::Error(kLog, "CopyFile ", srcPath, " -> ", tarPath, ": ", ec.message());
    return !ec;
}

// Copies the files directly inside the folder and leaves subfolders out; CopyDirectory takes the
// whole tree. One failure does not stop the rest, because CopyFile stands left of && and so runs
// even once ok is false.
bool FileTool::CopyFiles(const std::string& srcPath, const std::string& tarPath) {
    std::error_code ec;
    if (!fs::is_directory(srcPath, ec)) return false;
    CreatPath(tarPath);
    bool ok = true;
    for (auto& f : SortedEntries(srcPath, false))
        ok = CopyFile(f.string(), (fs::path(tarPath) / f.filename()).string()) && ok;
    return ok;
}

// An empty file is a success with an empty string; nullopt means missing or unreadable.
std::optional<std::string> FileTool::GetBytesFromFile(const std::string& filePath) {
    std::error_code ec;
    if (!fs::is_regular_file(filePath, ec)) {
        Log::Error(kLog, "File is not Exists");
        return std::nullopt;
    }
    auto bytes = ReadAll(filePath);
    if (!bytes) Log::Error(kLog, "cannot read ", filePath);
    return bytes;
}

std::shared_ptr<Engine::Sprite> FileTool::GetSprite2dFromFile(const std::string& filePath) {
    std::error_code ec;
    if (filePath.empty() || !fs::is_regular_file(filePath, ec)) {
        Log::Warning(kLog, "file is nothing.");
        return nullptr;
    }
    auto bytes = ReadAll(filePath);
    if (!bytes) {
        Log::Warning(kLog, "file is nothing.");
        return nullptr;
    }
    auto sprite = Engine::Sprite::Create(Engine::Texture::FromEncoded(*bytes));
    sprite->pivot = Engine::Vector2{0.5f, 0.5f};
    return sprite;
}

// Empties the folder but keeps the folder itself. It stops at the first entry that cannot be
// removed, so after false part of the content may already be gone.
bool FileTool::DeleteDirectory(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    for (auto& d : SortedEntries(path, true)) {
        fs::remove_all(d, ec);
        if (ec) {
            Log::Error(kLog, "DeleteDirectory ", d.string(), ": ", ec.message());
            return false;
        }
    }
    for (auto& f : SortedEntries(path, false)) {
        fs::remove(f, ec);
        if (ec) {
            Log::Error(kLog, "DeleteDirectory ", f.string(), ": ", ec.message());
            return false;
        }
    }
    return true;
}

// The forgiving form of DeleteDirectory: it passes over whatever cannot be removed, reports
// nothing, and also keeps the top folder.
void FileTool::SafeDeleteDirectory(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return;
    for (auto& d : SortedEntries(path, true)) {
        // The recursion empties the subfolder but leaves it standing; the plain remove after it
        // works only on an empty folder, so the order matters.
        SafeDeleteDirectory(d.string());
        fs::remove(d, ec);  // fails, harmlessly, when something inside stayed
    }
    for (auto& f : SortedEntries(path, false)) fs::remove(f, ec);
}

// Merges into the destination: files of the same name are replaced and others there stay. The
// first error ends the whole copy at every level of the recursion, and what was copied until then
// remains.
bool FileTool::CopyDirectory(const std::string& sourcePath, const std::string& destinationPath) {
    std::error_code ec;
    if (!fs::is_directory(sourcePath, ec)) return false;
    fs::create_directories(destinationPath, ec);
    if (ec) {
        Log::Error(kLog, "CopyDirectory ", destinationPath, ": ", ec.message());
        return false;
    }
    // Files come before subfolders at each level, and each recursive call creates its own
    // destination folder, so empty folders are copied too.
    for (auto& f : SortedEntries(sourcePath, false)) {
        fs::copy_file(f, fs::path(destinationPath) / f.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Log::Error(kLog, "CopyDirectory ", f.string(), ": ", ec.message());
            return false;
        }
    }
    for (auto& d : SortedEntries(sourcePath, true))
        if (!CopyDirectory(d.string(), (fs::path(destinationPath) / d.filename()).string())) return false;
    return true;
}

// Copies as much as it can. Each error code is overwritten by the next call without being read, so
// one bad file or folder does not stop its siblings and the caller is not told.
void FileTool::SafeCopyDirectory(const std::string& sourcePath, const std::string& destinationPath) {
    std::error_code ec;
    if (!fs::is_directory(sourcePath, ec)) return;
    fs::create_directories(destinationPath, ec);
    for (auto& f : SortedEntries(sourcePath, false))
        fs::copy_file(f, fs::path(destinationPath) / f.filename(), fs::copy_options::overwrite_existing, ec);
    for (auto& d : SortedEntries(sourcePath, true))
        SafeCopyDirectory(d.string(), (fs::path(destinationPath) / d.filename()).string());
}

// Despite its name, newName is a path of its own and is not placed beside the old file: a bare
// "b.txt" lands in the current working folder.
bool FileTool::ChangeFileName(const std::string& path, const std::string& newName) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    // A POSIX rename replaces an existing file without a word, so the target has to be tested
    // first.
    if (fs::exists(newName, ec)) {
        Log::Error(kLog, "ChangeFileName: ", newName, " already exists");
        return false;
    }
    CreatFilePath(newName);
    fs::rename(path, newName, ec);
    if (ec) Log::Error(kLog, "ChangeFileName ", path, " -> ", newName, ": ", ec.message());
    return !ec;
}

// ---- encodings ------------------------------------------------------------------------------

bool FileTool::IsUTF8Bytes(std::string_view data, std::string* error) {
    // Counts the bytes left in the current character, including the one being read; 1 means that a
    // new character starts. For C3 A9, the lead byte C3 sets it to 2 and A9 brings it back to 1.
    int charByteCounter = 1;
    for (char ch : data) {
        auto b = static_cast<unsigned char>(ch);
        if (charByteCounter == 1) {
            if (b >= 0x80) {
                // The run of high one bits in a lead byte is the length of its sequence: E4 is
                // 1110 0100, so three bytes. A run of one is a continuation byte without a lead,
                // and runs above six are refused. Only this structure is tested, so five- and
                // six-byte forms and overlong encodings pass.
                int ones = 0;
                while (ones < 8 && (b & (0x80 >> ones))) ++ones;
                charByteCounter = ones;
                if (charByteCounter == 1 || charByteCounter > 6) return false;
            }
        } else {
            if ((b & 0xC0) != 0x80) return false;
            --charByteCounter;
        }
    }
    // The data ended inside a character. Of the ways to fail, this is the only one that logs and
    // fills in the error text; a malformed byte earlier just returns false.
    if (charByteCounter > 1) {
        const char* msg = "非预期的byte格式";
        Log::Error(kLog, msg);
        if (error) *error = msg;
        return false;
    }
    return true;
}

FileEncoding FileTool::GetEncodingType(const std::string& fileName) {
    auto bytes = ReadAll(fileName);
    if (!bytes) {
        Log::Error(kLog, "GetEncodingType: cannot read ", fileName);
        // An unreadable file gives the same answer as one of unknown encoding, so the result alone
        // cannot tell them apart.
        return FileEncoding::Default;
    }
    const std::string& b = *bytes;
    // Empty and pure ASCII files pass this test and are reported as UTF8, with or without a
    // byte-order mark.
    if (IsUTF8Bytes(b)) return FileEncoding::UTF8;
    if (b.size() >= 3) {
        auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
        if (u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return FileEncoding::UTF8;
        if (u(0) == 0xFE && u(1) == 0xFF && u(2) == 0x00) return FileEncoding::BigEndianUnicode;
        if (u(0) == 0xFF && u(1) == 0xFE && u(2) == 0x41) return FileEncoding::Unicode;
    }
    return FileEncoding::Default;
}

bool FileTool::ConvertFileEncoding(const std::string& sourceFile, const std::string& destFile,
                                   FileEncoding targetEncoding) {
    auto bytes = ReadAll(sourceFile);
    if (!bytes) {
        Log::Error(kLog, "ConvertFileEncoding: cannot read ", sourceFile);
        return false;
    }
    // The views taken from here on point into bytes, which must outlive them.
    std::string_view b = *bytes;
    std::string text;
    // A byte-order mark names the encoding whatever was detected, as text readers do.
    if (HasPrefix(b, "\xEF\xBB\xBF")) {
        // The mark is cut off here and for UTF-16 below, so text holds plain UTF-8 and the output
        // step can add its own mark without doubling it.
        text = TextEncoding::ToValidUtf8(b.substr(3));
    } else if (HasPrefix(b, "\xFE\xFF")) {
        text = DecodeUtf16(b.substr(2), true);
    } else if (HasPrefix(b, "\xFF\xFE")) {
        text = DecodeUtf16(b.substr(2), false);
    } else {
        switch (GetEncodingType(sourceFile)) {
            case FileEncoding::BigEndianUnicode:
                text = DecodeUtf16(b, true);
                break;
            case FileEncoding::Unicode:
                text = DecodeUtf16(b, false);
                break;
            default:
                text = TextEncoding::ToValidUtf8(b);
                break;
        }
    }
    std::string out;
    switch (targetEncoding) {
        case FileEncoding::Default:
            out = text;
            break;
        case FileEncoding::UTF8:
            out = "\xEF\xBB\xBF" + text;
            break;
        case FileEncoding::BigEndianUnicode:
            out = EncodeUtf16(text, true);
            break;
        case FileEncoding::Unicode:
            out = EncodeUtf16(text, false);
            break;
    }
    // An empty destFile converts the source in place. That works because the source has been read
    // completely and is replaced only by the rename at the end.
    const std::string target = destFile.empty() ? sourceFile : destFile;
    const std::string temp = target + ".temp";
    CreatFilePath(target);
    {
        // The inner block closes the stream before the rename, and the flush brings out buffered
        // write errors while the temporary file can still be discarded.
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        o.write(out.data(), static_cast<std::streamsize>(out.size()));
        o.flush();
        if (!o) {
            std::error_code ec;
            fs::remove(temp, ec);
            Log::Error(kLog, "ConvertFileEncoding: cannot write ", target);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        Log::Error(kLog, "ConvertFileEncoding: cannot write ", target);
        return false;
    }
    return true;
}

// Calls handle with the full path of each matching file, a folder's own files before those of its
// subfolders. Without expandName every file matches; otherwise it is an extension without its dot,
// compared with case.
void FileTool::RecursionFileExecute(const std::string& path, const std::optional<std::string>& expandName,
                                    const std::function<void(const std::string&)>& handle) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return;
    // The file list is complete before the first call, so handle may delete or add files here
    // without disturbing the loop. Subfolders are listed only afterwards, so a folder that handle
    // creates at this level is visited too.
    for (auto& f : SortedEntries(path, false)) {
        std::string name = f.filename().string();
        if (expandName) {
            std::string suffix = "." + *expandName;
            if (name.size() < suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
        }
        // An exception from handle is logged and costs only that file; the walk goes on.
        try {
            handle(f.string());
        } catch (const std::exception& e) {
            Log::Error(kLog, "RecursionFileExecute Error :", f.string(), " Exception:", e.what());
        } catch (...) {
            Log::Error(kLog, "RecursionFileExecute Error :", f.string(), " Exception:", "unknown");
        }
    }
    for (auto& d : SortedEntries(path, true)) RecursionFileExecute(d.string(), expandName, handle);
}

// ---- path safety ----------------------------------------------------------------------------

bool FileTool::IsInsideFolder(const std::string& path, const std::string& folder) {
    // System calls end a path at its first NUL, so the path opened could differ from the one
    // compared here.
    if (path.empty() || folder.empty() || path.find('\0') != std::string::npos) return false;
    std::error_code ec;
    // Resolves links and ".." in the part of the path that exists and tidies the rest, so a file
    // not yet created can be checked. With folder /data/app, the path /data/app/../x becomes
    // /data/x and is refused.
    fs::path base = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    // A trailing slash is stripped from the folder so that the separator can be tested on its own.
    // Without that test /data/app2/f would pass for /data/app, as it starts with the same nine
    // characters. The folder itself does not count as inside.
    auto b = base.lexically_normal().string();
    auto f = full.lexically_normal().string();
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    return f.size() > b.size() + 1 && f.compare(0, b.size(), b) == 0 && f[b.size()] == '/';
}

// For a single name, not a path: both kinds of slash are refused, as are the two dot names that
// stand for folders.
bool FileTool::IsSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Reading the bytes as unsigned lets UTF-8 names through; signed values from 0x80 up would be
    // negative and fall below 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

}  // namespace BrindleTools
