#include "Profile/TaskData.h"

#include <simdjson.h>

#include <cmath>
#include <string_view>

#include "Records/RecordTexts.h"

namespace {

// The text of one value of a task object: a string as it stands, a number as written in
// decimal (a whole number as plain digits, so 10.0 reads "10").
std::string ValueText(const simdjson::dom::object& object, const char* key) {
    simdjson::dom::element v;
    if (object.at_key(key).get(v)) throw RecordError(std::string("\"") + key + "\" is missing");
    switch (v.type()) {
        case simdjson::dom::element_type::STRING:
            return std::string(v.get_string().value_unsafe());
        case simdjson::dom::element_type::INT64:
            return std::to_string(v.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64:
            return std::to_string(v.get_uint64().value_unsafe());
        case simdjson::dom::element_type::DOUBLE: {
            double d = v.get_double().value_unsafe();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e18)
                return std::to_string(static_cast<long long>(d));
            return std::to_string(d);
        }
        default:
            throw RecordError(std::string("\"") + key + "\" is neither text nor a number");
    }
}

int IntField(const simdjson::dom::object& object, const char* key) {
    return RecordTexts::ToInt(ValueText(object, key), key);
}

}  // namespace

TaskData TaskData::FromJson(const JsonElement& element) {
    simdjson::dom::object object;
    if (element.get_object().get(object)) throw RecordError("task is not a JSON object");
    TaskData t;
    t.id = IntField(object, "id");
    t.describe = ValueText(object, "sec");
    t.taskNum = IntField(object, "taskNum");
    t.rewardNum = IntField(object, "rewardNum");
    t.isAchievement = ValueText(object, "isAchievement") == "1";
    const int type = IntField(object, "type");
    // Every task needs a kind the game counts and draws; one outside the list could never move.
    if (type < kFirstTaskType || type > kLastTaskType)
        throw RecordError("\"type\" must be 1 .. 6, not " + std::to_string(type));
    t.taskType = static_cast<TaskType>(type);
    // An unknown reward kind is kept: its claim pays nothing.
    t.rewardType = static_cast<RewardType>(IntField(object, "rewardType"));
    return t;
}

std::string TaskData::Description() const {
    static constexpr std::string_view kSlot = "{0}";
    const std::string target = std::to_string(taskNum);
    std::string out;
    out.reserve(describe.size() + target.size());
    size_t from = 0;
    for (size_t at = describe.find(kSlot); at != std::string::npos; at = describe.find(kSlot, from)) {
        out.append(describe, from, at - from);
        out += target;
        from = at + kSlot.size();
    }
    out.append(describe, from, std::string::npos);
    return out;
}
