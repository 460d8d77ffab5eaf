#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Records/PersonData.h"
#include "Records/SongSaveData.h"

// The profile as one snapshot: coins, stars, unlocked scene themes and every level's bests. It is
// kept as compact JSON (members in the order below) inside packed text, in the save file and on
// the account server. The game and the account server read it with the same rules, so a snapshot
// the server accepts is one every client can read.
struct SaveData {
    bool isUpdate = false;
    int version = 0;
    PersonData person;
    std::vector<int> themeList;
    std::vector<SongSaveData> songList;

    // Bounds that keep a snapshot's work small wherever it is read. A real profile of a thousand
    // levels is about 60 KB of JSON and 15 KB packed.
    static constexpr size_t kMaxJsonBytes = 1u << 20;
    static constexpr size_t kMaxPackedBytes = 512u << 10;
    static constexpr size_t kMaxSongs = 20000;
    static constexpr size_t kMaxTextBytes = 1024;
    static constexpr int kMaxVersion = 1000000000;  // leaves room to count on without overflow
    static constexpr int kMaxLevelStar = 6;
    // The scene themes a snapshot carries.
    static constexpr int kFirstSavedTheme = 2;
    static constexpr int kLastSavedTheme = 6;

    std::string ToJson() const;
    std::string ToPacked() const;

    // Members not listed are ignored and missing ones keep their defaults. A member of the wrong
    // JSON type, a number that is not a whole number in range, text that is not one JSON object,
    // nesting deeper than a snapshot needs, or a figure outside its range (negative counts, a
    // level star above 6, a theme outside 2..6, a version above kMaxVersion) makes the whole
    // snapshot unreadable: nothing, with the reason in `error`.
    static std::optional<SaveData> FromJson(std::string_view json, std::string* error = nullptr);
    // Packed text (at most kMaxPackedBytes) unpacked (at most kMaxJsonBytes) and read as above.
    static std::optional<SaveData> FromPacked(std::string_view packed, std::string* error = nullptr);
    // The packed text unpacked, without reading it; nothing when it is damaged or too large.
    static std::optional<std::string> Unpack(std::string_view packed, std::string* error = nullptr);

    bool operator==(const SaveData&) const = default;
};
