/*
 * Parses the answer without exceptions, checks that all four keys are present and only then fills
 * the fields, so a failed read leaves them at their defaults.
 */
#include "Records/VersionData.h"

#include <nlohmann/json.hpp>

namespace {

std::string MemberText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    // A boolean reads as "True"/"False", never as the "true" that asks for an update.
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    // Numbers, arrays and objects become their JSON text, so 12 reads as "12".
    return value.dump();
}

}  // namespace

VersionData::ReadResult VersionData::Read(const std::string& text, VersionData& out, std::string* missing) {
    out = VersionData{};
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return ReadResult::NotAnObject;
    // Keys are checked in this order, so with both md5 and update absent, missing names md5.
    for (const char* key : {"version", "md5", "dailysongmd5", "update"}) {
        if (!doc.contains(key)) {
            if (missing) *missing = key;
            return ReadResult::MissingKey;
        }
    }
    out.version = MemberText(doc["version"]);
    out.md5 = MemberText(doc["md5"]);
    out.dailysongmd5 = MemberText(doc["dailysongmd5"]);
    out.isNeedUpdate = MemberText(doc["update"]) == "true";
    return ReadResult::Filled;
}
