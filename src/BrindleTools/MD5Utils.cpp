/*
 * Computes MD5 digests through OpenSSL's EVP interface and returns them as hexadecimal text. Both
 * public methods take the same path: NewMd5 opens a context, the bytes are fed in, and Final
 * closes the digest and formats it with Hex. The helpers throw on failure; the file variant turns
 * that into a log entry and an empty string, while GetMD5Hash lets it reach the caller.
 */
#include "BrindleTools/MD5Utils.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Engine/Core/Log.h"

namespace BrindleTools {
namespace {
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

std::string Hex(const unsigned char* d, unsigned n) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (unsigned i = 0; i < n; ++i) {
        // High four bits first, so the byte 0x3a becomes "3a".
        s += hex[d[i] >> 4];
        s += hex[d[i] & 15];
    }
    return s;
}

Ctx NewMd5() {
    Ctx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 unavailable");
    return ctx;
}

std::string Final(EVP_MD_CTX* ctx) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (EVP_DigestFinal_ex(ctx, d, &n) != 1) throw std::runtime_error("MD5 failed");
    return Hex(d, n);
}
}  // namespace

std::string MD5Utils::GetMD5Hash(std::string_view bytes) {
    auto ctx = NewMd5();
    EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size());
    return Final(ctx.get());
}

std::string MD5Utils::GetMD5HashFromFile(const std::string& fileName, size_t pieceSize) {
    struct stat st {};
    // Returns before the try block, so a failed stat logs nothing; a folder passes here and is
    // logged as "not a file".
    if (::stat(fileName.c_str(), &st) != 0) return {};
    try {
        if (!S_ISREG(st.st_mode)) throw std::runtime_error("not a file: " + fileName);
        std::ifstream in(fileName, std::ios::binary);
        if (!in) throw std::runtime_error(std::string(std::strerror(errno)) + ": " + fileName);
        auto ctx = NewMd5();
        // With an empty buffer each read would succeed with zero bytes and the loop would never
        // end, hence the substitute for 0.
        std::vector<char> buf(pieceSize == 0 ? 16384 : pieceSize);
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            // The final read may come up short and set the fail state, yet its bytes still count:
            // 20000 bytes at 16384 a piece arrive as 16384, then 3616.
            std::streamsize got = in.gcount();
            if (got > 0) EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(got));
        }
        if (in.bad()) throw std::runtime_error("read error: " + fileName);
        return Final(ctx.get());
    } catch (const std::exception& e) {
        Engine::Log::Error("MD5Utils", "GetMD5HashFromFile() fail,error:", e.what());
        return {};
    }
}

}  // namespace BrindleTools
