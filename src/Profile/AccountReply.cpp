/*
 * Reads the server's text into a reply field by field, returning early with whatever has been
 * filled in so far.
 */
#include "Profile/AccountReply.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {
using Json = nlohmann::json;

struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("nested too deeply") {}
};
}  // namespace

AccountReply AccountReply::Parse(std::string_view text) {
    AccountReply r;
    Json doc;
    try {
        Json::parser_callback_t limit = [](int depth, Json::parse_event_t, Json&) {
            // Returning false would only drop the value and parse on; throwing stops at the first
            // level past the limit, depth 17.
            if (depth > kMaxDepth) throw TooDeep();
            return true;
        };
        // With exceptions turned off, malformed text yields a discarded value, which the
        // is_object() test below turns away.
        doc = Json::parse(text.begin(), text.end(), limit, false);
    } catch (const std::exception&) {
        return r;
    }
    if (!doc.is_object()) return r;
    r.isObject = true;
    if (auto head = doc.find("head"); head != doc.end() && head->is_object()) {
        if (auto code = head->find("code"); code != head->end()) {
            // Both "200" and 200 become the text 200, while 200.0 is no integer and leaves the
            // code empty.
            if (code->is_string())
                r.code = code->get<std::string>();
            else if (code->is_number_integer())
                r.code = code->dump();
        }
    }
    auto data = doc.find("data");
    // A reply without data still keeps its code.
    if (data == doc.end() || !data->is_object()) return r;
    if (auto per = data->find("per_data"); per != data->end() && !per->is_null()) {
        if (per->is_string()) {
            r.perData = per->get<std::string>();
            r.snapshot = r.perData.empty() ? Snapshot::None : Snapshot::Packed;
        } else {
            r.snapshot = Snapshot::Unreadable;
        }
    }
    if (auto id = data->find("user_id"); id != data->end() && id->is_string())
        r.userId = id->get<std::string>();
    return r;
}
