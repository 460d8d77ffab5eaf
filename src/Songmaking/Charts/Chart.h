#pragma once
#include <string>
#include <vector>

#include "Records/NoteType.h"

namespace ContentTools {

// One note as the chart file stores it: the eight positions of the game's chart format.
struct ChartNote {
    int time = 0;      // ms
    std::string path;  // "1".."4" or "" (lane from the level's pattern)
    NoteType type = NoteType::Normal;
    int length = 0;       // ms a slider or roll lasts
    std::string offset;   // lateral shift, "" for none
    int hitInterval = 0;  // ms between the hits of a roll
    float moveSpeed = 0;  // sideways speed of a moving tile
    int key = 0;          // the note's pitch, when it has one
};

struct Chart {
    std::vector<ChartNote> notes;  // in time order; Boom markers included
    int startTime = 0;
    int endTime = 0;
    double minGapMs = 0;  // the rule the chart was made with

    // The notes that become tiles (everything but Boom markers).
    std::vector<const ChartNote*> Tiles() const;
};

}  // namespace ContentTools
