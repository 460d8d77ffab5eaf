#pragma once
#include <string>

// The content server's version file ("/Rhythmora/conf/version_v2.json"), as the start-up loader
// reads it: one JSON object with the app version that is current, the MD5 of the song list and of
// the daily song list it serves right now, and whether players of another version are asked to
// update. Everything is empty or false until an answer has been read.
struct VersionData {
    std::string version;
    std::string md5;           // of "SongList_v2.json"
    std::string dailysongmd5;  // of "DailySongList.json"
    bool isNeedUpdate = false;

    enum class ReadResult {
        Filled,       // an object with all four keys: the fields hold its members
        NotAnObject,  // not JSON, or JSON that is no object: the fields stay empty
        MissingKey,   // an object without one of the four keys: the fields stay empty
    };

    // Reads an answer into `out` (reset first). A member is taken as its text: a string as it
    // stands, null as "", anything else as its JSON text. `isNeedUpdate` holds only for the JSON
    // string "true": a boolean true, "True" or "yes" ask for nothing. `missing` names the first
    // key that is absent.
    static ReadResult Read(const std::string& text, VersionData& out, std::string* missing = nullptr);

    bool empty() const { return version.empty() && md5.empty() && dailysongmd5.empty() && !isNeedUpdate; }
};
