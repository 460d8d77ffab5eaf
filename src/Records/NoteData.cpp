/*
 * Builds a note from a record's texts by position, whether they come from a JSON element or a list
 * of strings; both constructors delegate to the one that converts the fields.
 */
#include "Records/NoteData.h"

namespace {
constexpr int kFirstCode = 1;  // Normal
constexpr int kLastCode = 6;   // Coin
}  // namespace

NoteData::NoteData(const JsonElement& note) : NoteData(RecordTexts(note, kPositions)) {}

NoteData::NoteData(const std::vector<std::string>& note) : NoteData(RecordTexts(note)) {}

NoteData::NoteData(const RecordTexts& t) {
    // A shorter record leaves the remaining fields at their initial values; texts past kPositions
    // are ignored.
    size_t n = t.size() < kPositions ? t.size() : kPositions;
    if (n > 0) Time = t.Int(0, "note time");
    if (n > 1) Path = std::string(t[1]);
    if (n > 2) {
        int code = t.Int(2, "note kind");
        // An unknown kind would index past every per-kind table downstream.
        if (code < kFirstCode || code > kLastCode)
            throw RecordError("note kind code " + std::to_string(code) + " names no kind");
        // Codes start at 1 and the enumeration at 0, so code 6 becomes value 5.
        Type = static_cast<NoteType>(code - 1);
    }
    if (n > 3 && !t[3].empty()) Length = t.Int(3, "note length");
    if (n > 4) Offset = std::string(t[4]);
    if (n > 5 && !t[5].empty()) HitInterval = t.Int(5, "note hit interval");
    if (n > 6 && !t[6].empty()) MoveSpeed = t.Float(6, "note move speed");
    if (n > 7 && !t[7].empty()) Key = t.Int(7, "note key");
}
