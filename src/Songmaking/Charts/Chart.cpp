/*
 * Collects pointers into notes, so they stop being valid once that vector reallocates.
 */
#include "Songmaking/Charts/Chart.h"

namespace ContentTools {

std::vector<const ChartNote*> Chart::Tiles() const {
    std::vector<const ChartNote*> out;
    for (const auto& n : notes)
        if (n.type != NoteType::Boom) out.push_back(&n);
    return out;
}

}  // namespace ContentTools
