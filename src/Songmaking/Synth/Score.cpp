/*
 * Names the score's enum values and finds the section or chord that covers a beat. Both searches
 * take the first half-open span in list order that contains the beat.
 */
#include "Songmaking/Synth/Score.h"

namespace ContentTools {

const char* InstrumentName(Instrument inst) {
    // Must follow the order of Instrument.
    static const char* const kNames[] = {"kick",  "snare", "clap",   "closedHat", "openHat",
                                         "crash", "rim",   "shaker", "bass",      "pad",
                                         "chord", "arp",   "keys",   "lead",      "riser"};
    const auto i = static_cast<int>(inst);
    return i >= 0 && i < static_cast<int>(Instrument::Count) ? kNames[i] : "?";
}

bool IsDrum(Instrument inst) {
    // Relies on the enum listing the drums first, with Shaker the last of them; Riser does not
    // count as a drum.
    return static_cast<int>(inst) <= static_cast<int>(Instrument::Shaker);
}

const char* SectionKindName(SectionKind kind) {
    switch (kind) {
        case SectionKind::Intro:
            return "intro";
        case SectionKind::Build:
            return "build";
        case SectionKind::Drop:
            return "drop";
        case SectionKind::Break:
            return "break";
        case SectionKind::Outro:
            return "outro";
    }
    return "?";
}

const Section& Score::SectionAt(double beat) const {
    // Gives callers a valid reference even for a score without sections.
    static const Section kNone;
    if (sections.empty()) return kNone;
    const double bar = beat / beatsPerBar;
    // With 4 beats per bar, beat 15.9 is bar 3.975 and still in a section of bars 0 to 3; beat 16
    // is not.
    for (const auto& s : sections)
        if (bar >= s.startBar && bar < s.startBar + s.bars) return s;
    return bar < sections.front().startBar ? sections.front() : sections.back();
}

const Chord* Score::ChordAt(double beat) const {
    for (const auto& c : chords)
        if (beat >= c.beat && beat < c.beat + c.length) return &c;
    // A beat that no chord covers gets the last chord, so null means there are no chords.
    return chords.empty() ? nullptr : &chords.back();
}

}  // namespace ContentTools
