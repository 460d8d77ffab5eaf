#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Internal to engine_net: only the .cpp files of this folder include curl.
typedef void CURL;

namespace Engine {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What every transfer of the engine shares: one global libcurl initialisation, the security
// settings (certificates always verified, web protocols only), address clean-up and header parsing.
class CurlSupport {
public:
    // Safe to call from any thread, any number of times.
    static void GlobalInit();

    // Applies the settings every handle gets: TLS peer and host verification (never switched off),
    // http/https only, a bounded redirect chain, no signals. A redirect never leaves https: from an
    // https address only https redirects are followed.
    static void ApplySecureDefaults(CURL* easy, const std::string& url);

    // Whether the address's scheme is https (in any case).
    static bool IsHttps(const std::string& url);

    // An extra CA file to trust besides the system store (a self-hosted content server); empty for
    // none. Certificates are verified either way.
    static void SetCaBundle(const std::string& path);
    static std::string CaBundle();

    // Percent-encodes the bytes an address may not carry as they are (spaces, non-ASCII, quotes,
    // angle brackets...), leaving existing %XX escapes and the address's structure alone, so that a
    // song name with a space can be fetched the way players type it.
    static std::string NormalizeUrl(const std::string& url);

    // Percent-encodes everything but unreserved characters (form fields, query values).
    static std::string Escape(const std::string& text);

    // Decodes %XX escapes; malformed escapes stay as they are.
    static std::string Unescape(const std::string& text);

    // "scheme://host:port" of an address, lower-case, for per-host bookkeeping; empty when the
    // address does not parse.
    static std::string HostKey(const std::string& url);

    // One raw header line into name and value; false for status lines and blank lines.
    static bool ParseHeaderLine(const char* data, size_t len, std::string& name, std::string& value);

    // Case-insensitive lookup of the last header of that name; empty when absent.
    static std::string FindHeader(const HeaderList& headers, const std::string& name);

    static bool EqualsIgnoreCase(const std::string& a, const std::string& b);
};

}  // namespace Engine
