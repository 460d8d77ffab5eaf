/*
 * Turns level records into a JSON array of arrays. Json joins the output of RecordJson, where a
 * value is known only by its position, so the order of the appends is the format.
 */
#include "build/SongList.h"

#include <cstdio>

#include "Songmaking/Charts/ChartWriter.h"

namespace ContentTools {

std::string SongList::RecordJson(const SongRecord& r) {
    auto q = ChartWriter::Quote;
    std::string out = "[";
    out += std::to_string(r.levelId) + ",";
    out += q(r.songName) + "," + q(r.artist) + "," + q(r.difficulty) + "," + q(r.unlockType) + ",";
    out += std::to_string(r.unlockNum) + ",";
    out += q(r.songUrl) + ",";
    out += std::to_string(r.hp) + ",";
    out += q(r.imgUrl) + "," + q(r.randomPath) + ",";
    out += ChartWriter::Decimal(r.bpm, 3) + ",";
    out += std::to_string(r.startTime) + "," + std::to_string(r.endTime) + ",";
    out += q(r.difficultyType) + ",";
    // The two flags are sent as the texts "1" and "0", not as numbers or booleans.
    out += q(r.hot ? "1" : "0") + "," + q(r.isNew ? "1" : "0") + ",";
    out += ChartWriter::Decimal(r.speed, 3);
    return out + "]";
}

std::string SongList::Json(const std::vector<SongRecord>& records) {
    std::string out = "[";
    for (size_t i = 0; i < records.size(); ++i) {
        // The separator goes before each record but the first, so an empty list gives "[]".
        if (i) out += ",\n";
        out += RecordJson(records[i]);
    }
    return out + "]";
}

}  // namespace ContentTools
