#pragma once
#include <string>

#include "Songmaking/Charts/Chart.h"

namespace ContentTools {

// The chart as the game reads it: a JSON array of notes, each an array by position
// [time, lane, kind + 1, length, offset, hit interval, move speed, key], trailing defaults left out.
class ChartWriter {
public:
    static std::string ToJson(const Chart& chart);
    static std::string NoteJson(const ChartNote& note);
    // Short decimal text: "0.5", "1.25", "2".
    static std::string Decimal(double v, int maxDecimals = 3);
    static std::string Quote(const std::string& text);
};

}  // namespace ContentTools
