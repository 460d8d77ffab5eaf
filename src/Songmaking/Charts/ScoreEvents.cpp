/*
 * Turns a composed score into the moments a chart is made from. A first pass over the snares finds
 * rolls and marks their hits; a second pass over all events adds the single hops and accents,
 * skipping the marked snares. Both passes rely on the events being in beat order. Rolls therefore
 * stand ahead of the other events in the result, which is not sorted by time. Sections then give
 * the drops and the calm spans.
 */
#include "Songmaking/Charts/ScoreEvents.h"

#include <algorithm>
#include <cmath>

namespace ContentTools {
namespace {

// Measured in steps, with a tolerance for rounding in the division: beat 6 is on a grid of 1 but
// not on one of 4.
bool OnGrid(double beat, double step) {
    return std::fabs(beat / step - std::round(beat / step)) < 1e-9;
}

}  // namespace

ChartSource ScoreEvents::FromScore(const Score& score) {
    ChartSource src;
    src.bpm = score.bpm;
    src.endMs = BeatToMs(score.lengthBeats, score.bpm);
    // Starts inverted, so that a score without a counted lead note is recognised below and keeps
    // the default register.
    int low = 127, high = 0;
    const double bar = score.beatsPerBar;

    // Snare rolls: runs of at least four evenly spaced hits no further apart than an eighth.
    std::vector<const NoteEvent*> snares;
    for (const auto& e : score.events)
        if (e.instrument == Instrument::Snare) snares.push_back(&e);
    std::vector<bool> inRoll(snares.size(), false);
    for (size_t i = 0; i + 3 < snares.size();) {
        const double step = snares[i + 1]->beat - snares[i]->beat;
        // Two snares on the same beat give a step of 0, which is no roll spacing.
        if (step <= 0 || step > 0.5 + 1e-9) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j + 1 < snares.size() && std::fabs((snares[j + 1]->beat - snares[j]->beat) - step) < 1e-9) ++j;
        if (j - i + 1 >= 4) {
            HopEvent r;
            r.kind = HopKind::Roll;
            r.timeMs = BeatToMs(snares[i]->beat + snares[i]->nudgeBeats, score.bpm);
            r.priority = 9;
            r.rollIntervalMs = BeatToMs(step, score.bpm);
            // One step is added so that the last hit has its full length: four hits a quarter beat
            // apart last 0.75 + 0.25 = 1 beat, 500 ms at 120 bpm.
            r.rollLengthMs = BeatToMs(snares[j]->beat - snares[i]->beat + step, score.bpm);
            src.events.push_back(r);
            for (size_t k = i; k <= j; ++k) inRoll[k] = true;
            i = j + 1;
        } else {
            // Moves on by one hit, as a later hit of a run that was too short may begin a real
            // roll.
            ++i;
        }
    }

    size_t snareIndex = 0;
    const Chord* lastChord = nullptr;
    for (const auto& e : score.events) {
        const bool isSnare = e.instrument == Instrument::Snare;
        // snareIndex must advance for every snare, even those dropped below, to stay in step with
        // the list of the first pass.
        const bool rolled = isSnare && snareIndex < inRoll.size() && inRoll[snareIndex];
        if (isSnare) ++snareIndex;
        HopEvent h;
        // Where the note is heard: a swung note comes late of its grid place.
        h.timeMs = BeatToMs(e.beat + e.nudgeBeats, score.bpm);
        switch (e.instrument) {
            case Instrument::Kick:
                h.kind = HopKind::Kick;
                // Priorities use the written beat without the nudge, so a swung note keeps its
                // rank. With four beats to the bar, beat 8 gets 10, beat 5 gets 8 and beat 5.5
                // gets 6.
                h.priority = OnGrid(e.beat, bar) ? 10 : (OnGrid(e.beat, 1.0) ? 8 : 6);
                src.events.push_back(h);
                break;
            case Instrument::Lead:
                // The octave double of a hook is the same moment, not a new one.
                if (e.velocity < 0.5f) break;
                h.kind = HopKind::Lead;
                h.pitch = e.pitch;
                h.lengthMs = BeatToMs(e.length, score.bpm);
                h.priority = OnGrid(e.beat, 1.0) ? 8 : 7;
                low = std::min(low, e.pitch);
                high = std::max(high, e.pitch);
                src.events.push_back(h);
                break;
            case Instrument::Snare:
            case Instrument::Clap:
            case Instrument::Rim:
                if (rolled || e.velocity < 0.5f || !OnGrid(e.beat, 1.0)) break;
                h.kind = HopKind::Snare;
                h.priority = 4;
                src.events.push_back(h);
                break;
            case Instrument::Pad: {
                const Chord* c = score.ChordAt(e.beat);
                // Chords are compared by address: the notes of one pad chord make a single hop, at
                // the first of them.
                if (c == lastChord) break;
                lastChord = c;
                h.kind = HopKind::Chord;
                h.priority = 3;
                src.events.push_back(h);
                break;
            }
            case Instrument::Crash:
                src.accentsMs.push_back(h.timeMs);
                break;
            default:
                break;
        }
    }
    if (high >= low) {
        src.pitchLow = low;
        src.pitchHigh = high;
    }
    for (const auto& s : score.sections) {
        // The two tests are independent, so a drop with energy below 0.5 is listed as both.
        Span sp{BeatToMs(s.startBar * bar, score.bpm), BeatToMs((s.startBar + s.bars) * bar, score.bpm)};
        if (s.kind == SectionKind::Drop) src.drops.push_back(sp);
        if (s.energy < 0.5f) src.calm.push_back(sp);
    }
    return src;
}

}  // namespace ContentTools
