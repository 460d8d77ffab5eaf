/*
 * Fills a lane pattern from positional texts; the JSON form goes through a temporary RecordTexts
 * that outlives the delegated constructor.
 */
#include "Records/PathData.h"

PathData::PathData(const JsonElement& pattern) : PathData(RecordTexts(pattern, kPositions)) {}

PathData::PathData(const RecordTexts& t) {
    if (t.size() < kPositions)
        throw RecordError("lane pattern has " + std::to_string(t.size()) + " values, needs " +
                          std::to_string(kPositions));
    Title = std::string(t[0]);
    for (size_t i = 0; i < CountWeight.size(); ++i) CountWeight[i] = t.Int(1 + i, "lane weight");
    // Split would turn an empty text into one empty piece, which ToFloat rejects.
    if (!t[5].empty()) {
        for (const auto& piece : RecordTexts::Split(t[5], ';'))
            SingleOffset.push_back(RecordTexts::ToFloat(piece, "lane offset"));
    }
}
