/*
 * Holds the musical and mix settings of the nine styles and looks them up by enum value or by
 * short name. Each profile is built once and handed out by const reference, so callers share one
 * read-only copy. Parse walks the list from All and compares against the names that For returns,
 * so a style has to be known to both before it can be found by name.
 */
#include "Songmaking/Synth/Style.h"

namespace ContentTools {

const StyleProfile& StyleProfile::For(Style style) {
    // The profiles are function-local statics filled by lambdas that run at once, so they are
    // built on the first call under the language's thread-safe initialisation. A field that a
    // lambda leaves out keeps its StyleProfile default; here that happens only to swingAll, which
    // then stays false.
    static const StyleProfile kChill = [] {
        StyleProfile p;
        p.style = Style::Chill;
        p.name = "chill";
        p.bpmMin = 85;
        p.bpmMax = 100;
        p.chordBars = 2;
        // At 100 bpm a 16th lasts 150 ms, so 0.22 of it puts an off 16th 33 ms late.
        p.swing = 0.22;
        p.swingAll = true;
        p.fourOnTheFloor = false;
        p.sidechainDepth = 0.15;
        p.reverbRoom = 0.85;
        p.reverbDamp = 0.55;
        p.reverbWet = 0.28;
        p.delayWet = 0.2;
        p.leadLow = 62;
        p.leadHigh = 81;
        return p;
    }();
    static const StyleProfile kSynthPop = [] {
        StyleProfile p;
        p.style = Style::SynthPop;
        p.name = "synthpop";
        p.bpmMin = 100;
        p.bpmMax = 118;
        p.chordBars = 1;
        p.swing = 0;
        p.fourOnTheFloor = false;
        p.sidechainDepth = 0.3;
        p.reverbRoom = 0.8;
        p.reverbDamp = 0.35;
        p.reverbWet = 0.24;
        p.delayWet = 0.18;
        p.leadLow = 64;
        p.leadHigh = 84;
        return p;
    }();
    static const StyleProfile kHouse = [] {
        StyleProfile p;
        p.style = Style::House;
        p.name = "house";
        p.bpmMin = 118;
        p.bpmMax = 128;
        p.chordBars = 1;
        // With swingAll left false this shift is for the hats alone: at 125 bpm a 16th is 120 ms,
        // and 0.08 of it about 10 ms.
        p.swing = 0.08;
        p.fourOnTheFloor = true;
        p.sidechainDepth = 0.55;
        p.reverbRoom = 0.7;
        p.reverbDamp = 0.45;
        p.reverbWet = 0.2;
        p.delayWet = 0.15;
        p.leadLow = 65;
        p.leadHigh = 84;
        return p;
    }();
    static const StyleProfile kTrance = [] {
        StyleProfile p;
        p.style = Style::Trance;
        p.name = "trance";
        p.bpmMin = 132;
        p.bpmMax = 142;
        p.chordBars = 1;
        p.swing = 0;
        p.fourOnTheFloor = true;
        p.sidechainDepth = 0.6;
        p.reverbRoom = 0.88;
        p.reverbDamp = 0.3;
        p.reverbWet = 0.26;
        p.delayWet = 0.2;
        p.leadLow = 67;
        p.leadHigh = 88;
        return p;
    }();
    static const StyleProfile kDnb = [] {
        StyleProfile p;
        p.style = Style::DrumAndBass;
        p.name = "dnb";
        p.bpmMin = 160;
        p.bpmMax = 176;
        // Two bars per chord keep the harmony slow at this tempo: at 160 bpm two bars of four
        // beats last 3 s.
        p.chordBars = 2;
        p.swing = 0;
        p.fourOnTheFloor = false;
        p.sidechainDepth = 0.25;
        p.reverbRoom = 0.82;
        p.reverbDamp = 0.4;
        p.reverbWet = 0.22;
        p.delayWet = 0.14;
        p.leadLow = 64;
        p.leadHigh = 86;
        return p;
    }();
    static const StyleProfile kFunk = [] {
        StyleProfile p;
        p.style = Style::Funk;
        p.name = "funk";
        p.bpmMin = 104;
        p.bpmMax = 122;
        p.chordBars = 1;
        p.swing = 0.16;
        p.swingAll = true;
        p.fourOnTheFloor = true;
        p.sidechainDepth = 0.2;
        p.reverbRoom = 0.6;
        p.reverbDamp = 0.5;
        p.reverbWet = 0.16;
        p.delayWet = 0.08;
        p.leadLow = 62;
        p.leadHigh = 82;
        return p;
    }();
    static const StyleProfile kHipHop = [] {
        StyleProfile p;
        p.style = Style::HipHop;
        p.name = "hiphop";
        p.bpmMin = 80;
        p.bpmMax = 98;
        p.chordBars = 2;
        p.swing = 0.3;
        p.swingAll = true;
        p.fourOnTheFloor = false;
        p.sidechainDepth = 0.1;
        p.reverbRoom = 0.55;
        p.reverbDamp = 0.7;
        p.reverbWet = 0.14;
        p.delayWet = 0.1;
        p.leadLow = 60;
        p.leadHigh = 79;
        return p;
    }();
    static const StyleProfile kChiptune = [] {
        StyleProfile p;
        p.style = Style::Chiptune;
        p.name = "chiptune";
        p.bpmMin = 136;
        p.bpmMax = 160;
        p.chordBars = 1;
        p.swing = 0;
        p.fourOnTheFloor = false;
        // A depth of zero switches the ducking off for this style.
        p.sidechainDepth = 0.0;
        p.reverbRoom = 0.3;
        p.reverbDamp = 0.6;
        p.reverbWet = 0.05;
        p.delayWet = 0.1;
        p.leadLow = 67;
        p.leadHigh = 91;
        return p;
    }();
    static const StyleProfile kGarage = [] {
        StyleProfile p;
        p.style = Style::Garage;
        p.name = "garage";
        p.bpmMin = 128;
        p.bpmMax = 138;
        p.chordBars = 1;
        p.swing = 0.26;
        p.swingAll = true;
        p.fourOnTheFloor = false;
        p.sidechainDepth = 0.45;
        p.reverbRoom = 0.72;
        p.reverbDamp = 0.45;
        p.reverbWet = 0.18;
        p.delayWet = 0.14;
        p.leadLow = 65;
        p.leadHigh = 86;
        return p;
    }();
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a Style is added.
    switch (style) {
        case Style::Funk:
            return kFunk;
        case Style::HipHop:
            return kHipHop;
        case Style::Chiptune:
            return kChiptune;
        case Style::Garage:
            return kGarage;
        case Style::Chill:
            return kChill;
        case Style::SynthPop:
            return kSynthPop;
        case Style::House:
            return kHouse;
        case Style::Trance:
            return kTrance;
        case Style::DrumAndBass:
            return kDnb;
    }
    // Reached only by a value that matches no case, such as an integer cast to Style.
    return kHouse;
}

// The order follows the enum. A style left out of this list still works through For but cannot be
// reached through Parse.
const std::vector<Style>& StyleProfile::All() {
    static const std::vector<Style> kAll = {Style::Chill,  Style::SynthPop,    Style::House,
                                            Style::Trance, Style::DrumAndBass, Style::Funk,
                                            Style::HipHop, Style::Chiptune,    Style::Garage};
    return kAll;
}

std::optional<Style> StyleProfile::Parse(std::string_view name) {
    // The comparison is by content, exact and case-sensitive: "dnb" gives DrumAndBass, while
    // "DNB", "DrumAndBass" and an empty name give nullopt.
    for (Style s : All())
        if (name == For(s).name) return s;
    return std::nullopt;
}

}  // namespace ContentTools
