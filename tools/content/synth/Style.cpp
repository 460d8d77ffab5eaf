/*
 * Builds one constant settings profile per style and finds a style by its text name. For holds the
 * numbers; Parse goes through it, comparing the requested name with the name of each profile. A
 * new style therefore needs its own profile and switch case in For, and an entry in the list Parse
 * walks.
 */
#include "synth/Style.h"

namespace ContentTools {

const StyleProfile& StyleProfile::For(Style style) {
    // Each profile is filled by a lambda that runs once, on the first call of For, even when
    // several threads call at once. Callers get a reference that stays valid until static
    // destruction. Fields a lambda leaves unset keep whatever StyleProfile gives them.
    static const StyleProfile kChill = [] {
        StyleProfile p;
        p.style = Style::Chill;
        p.name = "chill";
        p.bpmMin = 85;
        p.bpmMax = 100;
        p.chordBars = 2;
        p.swing = 0.22;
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
    switch (style) {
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
    // Reached only by a value with no case above, for example one cast from an integer.
    return kHouse;
}

// The match is exact and case-sensitive: "dnb" gives DrumAndBass, while "DnB" or an empty name
// gives nullopt.
std::optional<Style> StyleProfile::Parse(std::string_view name) {
    for (Style s : {Style::Chill, Style::SynthPop, Style::House, Style::Trance, Style::DrumAndBass})
        if (name == For(s).name) return s;
    return std::nullopt;
}

}  // namespace ContentTools
