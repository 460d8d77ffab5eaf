/*
 * Charts an imported song by giving the generator the analysis's moments and a test of their
 * attack in the heard audio.
 */
#include "Songmaking/Import/ImportedChart.h"

#include "Songmaking/Analysis/AttackEnvelope.h"
#include "Songmaking/Charts/ChartGenerator.h"

namespace ContentTools {

Chart ImportedChart::Make(const OnsetAnalysis& analysis, const StereoBuffer& heard, int difficulty) {
    ChartSource cs = analysis.ToChartSource();
    const AttackEnvelope attacks = AttackEnvelope::Of(heard);
    // Holds attacks by reference, so cs must not outlive this call.
    cs.audible = [&](double ms) { return attacks.StrengthAt(ms) >= AttackEnvelope::kAudible; };
    return ChartGenerator::Generate(cs, difficulty);
}

}  // namespace ContentTools
