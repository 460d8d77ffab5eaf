/*
 * Converts a save snapshot to JSON or packed text and back, treating what it reads as unverified.
 * Reading runs from Unpack through FromJson to ReadSave, with a size limit checked ahead of each
 * costly step. The small readers check type and range and throw ReadError, which FromJson catches
 * and turns into an empty result with an error text. A snapshot is therefore accepted whole or not
 * at all. Absent members keep their defaults and unknown ones are ignored.
 */
#include "Records/SaveData.h"

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "BrindleTools/ZipUtils.h"

namespace {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A snapshot is three levels deep; unknown members may nest a little more, never much.
constexpr int kMaxDepth = 16;

// Carries a refusal out of the nested readers to FromJson and does not leave this file's
// functions.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int ReadInt(const Json& v, const char* name) {
    // Must come before the signed test, because the library counts unsigned values as integers
    // too: 18446744073709551615 read as int64_t would wrap to -1 and pass the range check.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT_MAX)) throw ReadError(std::string("\"") + name + "\" out of range");
        return static_cast<int>(u);
    }
    // Reached by negative numbers when parsing. A number written with a point, such as 5.0, is
    // neither kind and is refused below.
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < INT_MIN || i > INT_MAX) throw ReadError(std::string("\"") + name + "\" out of range");
        return static_cast<int>(i);
    }
    throw ReadError(std::string("\"") + name + "\" is not a whole number");
}

bool ReadBool(const Json& v, const char* name) {
    if (!v.is_boolean()) throw ReadError(std::string("\"") + name + "\" is not true or false");
    return v.get<bool>();
}

std::string ReadText(const Json& v, const char* name) {
    if (!v.is_string()) throw ReadError(std::string("\"") + name + "\" is not text");
    // Taken by reference, so an overlong text is refused before it is copied. The limit counts
    // bytes, not characters.
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > SaveData::kMaxTextBytes) throw ReadError(std::string("\"") + name + "\" is too long");
    return s;
}

const Json& ReadObject(const Json& v, const char* name) {
    if (!v.is_object()) throw ReadError(std::string("\"") + name + "\" is not an object");
    return v;
}

const Json& ReadArray(const Json& v, const char* name) {
    if (!v.is_array()) throw ReadError(std::string("\"") + name + "\" is not an array");
    return v;
}

// Calls `read` with the member's value when the object has it.
template <class F>
void Member(const Json& obj, const char* name, F&& read) {
    // An absent member is no error: the field keeps the value it was constructed with. A member
    // that is present but null still reaches the reader and fails its type check.
    auto it = obj.find(name);
    if (it != obj.end()) read(*it);
}

void NotNegative(int v, const char* name) {
    if (v < 0) throw ReadError(std::string("\"") + name + "\" is negative");
}

PersonData ReadPerson(const Json& obj) {
    PersonData p;
    Member(obj, "name", [&](const Json& v) { p.name = ReadText(v, "name"); });
    Member(obj, "avatar", [&](const Json& v) { p.avatar = ReadText(v, "avatar"); });
    Member(obj, "userId", [&](const Json& v) { p.userId = ReadText(v, "userId"); });
    Member(obj, "openId", [&](const Json& v) { p.openId = ReadText(v, "openId"); });
    Member(obj, "coin", [&](const Json& v) { p.coin = ReadInt(v, "coin"); });
    Member(obj, "star", [&](const Json& v) { p.star = ReadInt(v, "star"); });
    // Checked after the members are read; an absent coin or star is 0 and passes.
    NotNegative(p.coin, "coin");
    NotNegative(p.star, "star");
    return p;
}

SongSaveData ReadSong(const Json& obj) {
    SongSaveData s;
    Member(obj, "id", [&](const Json& v) { s.id = ReadInt(v, "id"); });
    Member(obj, "star", [&](const Json& v) { s.star = ReadInt(v, "star"); });
    Member(obj, "score", [&](const Json& v) { s.score = ReadInt(v, "score"); });
    Member(obj, "unlock", [&](const Json& v) { s.unlock = ReadBool(v, "unlock"); });
    Member(obj, "fav", [&](const Json& v) { s.fav = ReadBool(v, "fav"); });
    // A value out of range is refused rather than clamped, and it takes the whole snapshot with
    // it.
    if (s.star < 0 || s.star > SaveData::kMaxLevelStar) throw ReadError("a level's \"star\" is outside 0..6");
    NotNegative(s.score, "score");
    return s;
}

// Builds the result in a local, so a throw part way through leaves nothing half filled for the
// caller.
SaveData ReadSave(const Json& doc) {
    if (!doc.is_object()) throw ReadError("not a JSON object");
    SaveData d;
    Member(doc, "isUpdate", [&](const Json& v) { d.isUpdate = ReadBool(v, "isUpdate"); });
    Member(doc, "version", [&](const Json& v) { d.version = ReadInt(v, "version"); });
    if (d.version < 0 || d.version > SaveData::kMaxVersion) throw ReadError("\"version\" out of range");
    Member(doc, "person", [&](const Json& v) { d.person = ReadPerson(ReadObject(v, "person")); });
    Member(doc, "themeList", [&](const Json& v) {
        for (const auto& e : ReadArray(v, "themeList")) {
            int id = ReadInt(e, "themeList");
            if (id < SaveData::kFirstSavedTheme || id > SaveData::kLastSavedTheme)
                throw ReadError("a theme outside 2..6 in \"themeList\"");
            // Order and repeats are kept as they stand in the text.
            d.themeList.push_back(id);
        }
    });
    Member(doc, "songList", [&](const Json& v) {
        const auto& list = ReadArray(v, "songList");
        // Tested before the reserve, so an oversized list is refused before memory is set aside
        // for it.
        if (list.size() > SaveData::kMaxSongs) throw ReadError("\"songList\" has too many levels");
        d.songList.reserve(list.size());
        for (const auto& e : list) d.songList.push_back(ReadSong(ReadObject(e, "songList")));
    });
    return d;
}

// Callers may pass a null error when they do not want the reason.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}
}  // namespace

// Uses the ordered JSON type so that members are written in the order they are assigned here, not
// sorted by name. The member names must match those ReadSave and its helpers look up.
std::string SaveData::ToJson() const {
    OrderedJson doc;
    doc["isUpdate"] = isUpdate;
    doc["version"] = version;
    OrderedJson p;
    p["name"] = person.name;
    p["avatar"] = person.avatar;
    p["userId"] = person.userId;
    p["openId"] = person.openId;
    p["coin"] = person.coin;
    p["star"] = person.star;
    doc["person"] = std::move(p);
    doc["themeList"] = themeList;
    // Made an array explicitly: a default value is null, so an empty song list would be written as
    // null and ReadArray would refuse it.
    OrderedJson songs = OrderedJson::array();
    for (const auto& s : songList) {
        OrderedJson e;
        e["id"] = s.id;
        e["star"] = s.star;
        e["score"] = s.score;
        e["unlock"] = s.unlock;
        e["fav"] = s.fav;
        songs.push_back(std::move(e));
    }
    doc["songList"] = std::move(songs);
    // Texts that are not UTF-8 are written with replacement characters rather than failing.
    return doc.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string SaveData::ToPacked() const {
    return BrindleTools::ZipUtils::CompressString(ToJson());
}

std::optional<SaveData> SaveData::FromJson(std::string_view json, std::string* error) {
    // Applies to direct callers as well as to text coming from Unpack, and runs before any
    // parsing.
    if (json.size() > kMaxJsonBytes) {
        SetError(error, "snapshot larger than allowed");
        return std::nullopt;
    }
    try {
        // Depth is checked while parsing, so a deeply nested text is refused before it is built.
        Json::parser_callback_t depthLimit = [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth) throw ReadError("nested too deeply");
            return true;
        };
        // The last argument turns off the parser's own exceptions, so bad syntax comes back as a
        // discarded value. A ReadError thrown by the depth callback still passes through to the
        // catch below.
        Json doc = Json::parse(json.begin(), json.end(), depthLimit, false);
        if (doc.is_discarded()) {
            SetError(error, "not JSON");
            return std::nullopt;
        }
        return ReadSave(doc);
    } catch (const ReadError& e) {
        SetError(error, e.what());
    } catch (const std::exception& e) {
        // Takes in other standard exceptions raised while parsing or reading, so they too end as
        // an empty result.
        SetError(error, std::string("not a snapshot: ") + e.what());
    }
    return std::nullopt;
}

// The packed size says little about the unpacked one, so the JSON limit is also handed to the
// decompressor.
std::optional<std::string> SaveData::Unpack(std::string_view packed, std::string* error) {
    if (packed.size() > kMaxPackedBytes) {
        SetError(error, "packed snapshot larger than allowed");
        return std::nullopt;
    }
    return BrindleTools::ZipUtils::DecompressString(packed, kMaxJsonBytes, error);
}

// Both steps get the same error pointer, so the caller can learn the reason whichever one refuses.
std::optional<SaveData> SaveData::FromPacked(std::string_view packed, std::string* error) {
    auto json = Unpack(packed, error);
    if (!json) return std::nullopt;
    return FromJson(*json, error);
}
