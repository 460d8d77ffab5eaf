#pragma once
#include <array>
#include <string>
#include <vector>

#include "Records/JsonArrayReader.h"
#include "Records/RecordTexts.h"

// One lane pattern: [title, weight of step 0, of +-1, of +-2, of +-3, "offset;offset;..."].
// A pattern with fewer than six values or a non-numeric weight or offset fails (RecordError).
// An empty offset text means no offsets.
class PathData {
public:
    static constexpr size_t kPositions = 6;

    std::string Title;
    std::array<int, 4> CountWeight{};
    std::vector<float> SingleOffset;

    PathData() = default;
    explicit PathData(const JsonElement& pattern);
    explicit PathData(const RecordTexts& pattern);
};
