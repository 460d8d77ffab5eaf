/*
 * Gives transfers a common libcurl setup and the text handling around it: cleaning up addresses,
 * percent-encoding, host keys and header lines. ApplySecureDefaults works on a handle the caller
 * owns, and reads the process-wide CA path through CaBundle, which copies it under a mutex. The
 * other helpers keep no state between calls, so they can run on several threads at once.
 */
#include "Engine/Net/CurlSupport.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace Engine {
namespace {
// The mutex and the path are function-local statics, built on first use, so they work even when
// called during static initialisation.
std::mutex& CaMutex() {
    static std::mutex m;
    return m;
}
std::string& CaPath() {
    static std::string p;
    return p;
}
constexpr long kMaxRedirects = 10;

std::string Trim(std::string s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    // Input made up only of blanks ends with b equal to e and gives an empty string.
    return s.substr(b, e - b);
}

bool IsHex(char c) {
    // The cast matters: passing a negative char to isxdigit is undefined behaviour.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

void CurlSupport::GlobalInit() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until initialisation has finished, so none
    // goes on with a half-initialised library.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool CurlSupport::IsHttps(const std::string& url) {
    // The colon is part of the comparison, so a longer scheme that merely starts with "https" does
    // not match.
    return url.size() >= 6 && EqualsIgnoreCase(url.substr(0, 6), "https:");
}

void CurlSupport::ApplySecureDefaults(CURL* easy, const std::string& url) {
    // Keeps libcurl from using signals for its timeouts, which would disturb a multi-threaded
    // process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to name the host that was asked for; the peer check
    // alone only proves the chain.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // What was asked for over TLS must not come back in the clear.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Bodies are stored as sent; decoding gzip would break byte ranges and lengths.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    // A local copy is enough, because libcurl copies string options when they are set.
    std::string ca = CaBundle();
    if (!ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
}

void CurlSupport::SetCaBundle(const std::string& path) {
    std::lock_guard<std::mutex> lk(CaMutex());
    CaPath() = path;
}

std::string CurlSupport::CaBundle() {
    std::lock_guard<std::mutex> lk(CaMutex());
    return CaPath();
}

std::string CurlSupport::NormalizeUrl(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        bool encode = c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
                      c == '`' || c == '{' || c == '|' || c == '}';
        // A "%" survives only in front of two hex digits. "100%" becomes "100%25", while "a%20b"
        // stays as it is, so running the function twice changes nothing more.
        if (c == '%' && !(i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2]))) encode = true;
        if (encode) {
            out += '%';
            // The high four bits pick the first digit and the low four the second: a space, 0x20,
            // gives "20".
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CurlSupport::Escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". A "+" is left alone and does not
// become a space.
std::string CurlSupport::Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            // stoi cannot throw here, since both characters have just been checked as hex digits.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string CurlSupport::HostKey(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string key;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        // The flag fills in the scheme's default port, so an https address without a port shares
        // its key with one that spells out 443.
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
        if (scheme && host) {
            key = std::string(scheme) + "://" + host + ":" + (port ? port : "");
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // Strings returned by curl_url_get belong to the caller and have to be released with
        // curl_free.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return key;
}

bool CurlSupport::ParseHeaderLine(const char* data, size_t len, std::string& name, std::string& value) {
    std::string line(data, len);
    // Only the first colon splits the line, so a value may contain colons of its own.
    auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // A status line whose reason text contains a colon would otherwise pass as a header.
    if (line.rfind("HTTP/", 0) == 0) return false;
    name = Trim(line.substr(0, colon));
    value = Trim(line.substr(colon + 1));
    return !name.empty();
}

bool CurlSupport::EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string CurlSupport::FindHeader(const HeaderList& headers, const std::string& name) {
    // Searches from the back so that the last of several equal names wins.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        if (EqualsIgnoreCase(it->first, name)) return it->second;
    return {};
}

}  // namespace Engine
