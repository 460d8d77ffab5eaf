/*
 * Builds, compares, stores and reloads the record that ties a partly downloaded file to one
 * version on the server. FromResponse makes a record from response headers, Save writes it as one
 * "key value" line per field, and Load reads it back in a later run. Contradicts and SameAs then
 * compare two records, and both can be false for the same pair when there is too little to
 * compare.
 */
#include "BrindleTools/DownloadValidator.h"

#include <fstream>
#include <sstream>

namespace BrindleTools {
namespace {
// The loop variable is unsigned so that bytes from 0x80 up pass; as a signed char they would be
// negative and count as control characters.
bool Printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}
}  // namespace

bool DownloadValidator::Contradicts(const DownloadValidator& other) const {
    // ETags decide whenever both sides have one, even if the dates differ; dates are only the
    // fallback.
    if (!etag.empty() && !other.etag.empty()) return etag != other.etag;
    if (!lastModified.empty() && !other.lastModified.empty()) return lastModified != other.lastModified;
    return false;
}

bool DownloadValidator::SameAs(const DownloadValidator& other) const {
    // An ETag on one side alone gives false here, even with equal dates.
    if (!etag.empty() || !other.etag.empty()) return etag == other.etag;
    return !lastModified.empty() && lastModified == other.lastModified;
}

std::optional<DownloadValidator> DownloadValidator::FromResponse(
    const std::string& url, const Engine::HttpTransfer::Response& response) {
    DownloadValidator v;
    v.url = url;
    std::string etag = response.Header("ETag");
    // A weak tag starts with W/ and so fails the opening quote test. The size test stops a single
    // quote character from serving as both ends.
    if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"' && Printable(etag)) v.etag = etag;
    std::string date = response.Header("Last-Modified");
    if (!date.empty() && Printable(date)) v.lastModified = date;
    if (!v.usable()) return std::nullopt;
    return v;
}

std::optional<DownloadValidator> DownloadValidator::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    DownloadValidator v;
    std::string line;
    while (std::getline(in, line)) {
        size_t sp = line.find(' ');
        if (sp == std::string::npos) continue;
        // Only the first space separates, so a date keeps the spaces inside it.
        std::string key = line.substr(0, sp), value = line.substr(sp + 1);
        if (key == "url") v.url = value;
        if (key == "etag") v.etag = value;
        if (key == "last-modified") v.lastModified = value;
    }
    // A torn or foreign file vouches for nothing.
    if (v.url.empty() || !v.usable()) return std::nullopt;
    return v;
}

bool DownloadValidator::Save(const std::string& path) const {
    // A line break inside a value would start a new line in the file and be read back as another
    // key.
    if (!Printable(url) || !Printable(etag) || !Printable(lastModified)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "url " << url << "\n";
    if (!etag.empty()) out << "etag " << etag << "\n";
    if (!lastModified.empty()) out << "last-modified " << lastModified << "\n";
    // Closing flushes the buffer, so a late write error still shows in the result.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace BrindleTools
