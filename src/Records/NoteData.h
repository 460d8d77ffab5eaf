#pragma once
#include <string>
#include <vector>

#include "Records/JsonArrayReader.h"
#include "Records/NoteType.h"
#include "Records/RecordTexts.h"

// One note of a level chart: a JSON array of up to eight values read by position. Missing
// trailing positions keep their defaults; extra positions are ignored.
//
//   0 Time (ms, integer)   1 Path (lane text, "" or "0": none)   2 kind code (NoteType + 1)
//   3 Length               4 Offset (decimal text)               5 HitInterval
//   6 MoveSpeed (decimal)  7 Key                  -- 3, 5, 6, 7 only when not empty
//
// A note whose time or kind code does not parse, or whose kind code names no kind, fails as a
// whole (RecordError).
class NoteData {
public:
    static constexpr size_t kPositions = 8;

    int Time = 0;
    std::string Path;
    NoteType Type = NoteType::Normal;
    int Length = 0;
    std::string Offset;
    int HitInterval = 0;
    float MoveSpeed = 0.0f;
    int Key = 0;

    NoteData() = default;
    explicit NoteData(const JsonElement& note);
    explicit NoteData(const std::vector<std::string>& note);
    explicit NoteData(const RecordTexts& note);
    explicit NoteData(NoteType type) : Type(type) {}

    void SetType(NoteType type) { Type = type; }
    // Same time and kind; the other fields are not compared.
    bool Equals(const NoteData& other) const { return Time == other.Time && Type == other.Type; }
};
