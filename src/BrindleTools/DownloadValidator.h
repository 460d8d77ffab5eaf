#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Net/HttpTransfer.h"

namespace BrindleTools {

// What the server said identifies the file whose first bytes a temporary file holds: its strong
// ETag or its Last-Modified date, and the address they came from. Kept beside the temporary file
// (DownloadFileMac::ValidatorPath), so that a later attempt, after a restart of the game too,
// resumes only that same file: the validator goes back to the server in If-Range, and a server
// that has another file now answers with the whole of it instead of its tail.
struct DownloadValidator {
    std::string url;
    std::string etag;          // a strong ETag, or empty (a weak one cannot vouch for bytes)
    std::string lastModified;  // an HTTP date, or empty

    bool usable() const { return !etag.empty() || !lastModified.empty(); }
    // The value for If-Range: the ETag when there is one.
    std::string IfRange() const { return !etag.empty() ? etag : lastModified; }
    // Whether `other` names another version of the file (false when the two cannot be compared).
    bool Contradicts(const DownloadValidator& other) const;
    // Whether `other` names this very version: the same strong ETag, or (neither having one) the same date.
    bool SameAs(const DownloadValidator& other) const;

    // From a 200 or 206 answer; none when it carries no usable validator.
    static std::optional<DownloadValidator> FromResponse(const std::string& url,
                                                         const Engine::HttpTransfer::Response& response);
    static std::optional<DownloadValidator> Load(const std::string& path);
    bool Save(const std::string& path) const;
};

}  // namespace BrindleTools
