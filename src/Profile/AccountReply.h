#pragma once
#include <string>
#include <string_view>

// An account server's answer, read once: {"head": {"code": "200", ...}, "data": {...}}. Anything
// that is not such an object reads as a reply without a code; nothing here throws.
class AccountReply {
public:
    // Answers are small; anything nested deeper than this is not one.
    static constexpr int kMaxDepth = 16;

    enum class Snapshot {
        None,        // "data" or "data"."per_data" missing, null or empty: the server has none
        Packed,      // "per_data" is text: the packed snapshot
        Unreadable,  // "per_data" is something other than text
    };

    static AccountReply Parse(std::string_view text);

    bool isObject = false;
    // "head"."code" as text (a JSON string as it stands, a whole number in decimal); "" when absent.
    std::string code;
    Snapshot snapshot = Snapshot::None;
    std::string perData;
    // "data"."user_id" when it is text.
    std::string userId;

    bool ok() const { return code == "200"; }
};
