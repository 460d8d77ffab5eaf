#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContentTools {

enum class Style { Chill, SynthPop, House, Trance, DrumAndBass, Funk, HipHop, Chiptune, Garage };

// What a style fixes about a song: its tempo range, harmony pace, groove and the colour of its
// mix. The arranger and the renderer read it; the seed chooses within it.
struct StyleProfile {
    Style style = Style::House;
    const char* name = "house";
    double bpmMin = 120, bpmMax = 128;
    int chordBars = 1;      // bars per chord
    double swing = 0;       // delay of the off 16ths, as a fraction of a 16th
    bool swingAll = false;  // the swing moves every part's off 16ths, not only the hats
    bool fourOnTheFloor = true;
    double sidechainDepth = 0.5;  // how far the kick ducks bass and chords
    double reverbRoom = 0.75, reverbDamp = 0.4, reverbWet = 0.22;
    double delayWet = 0.16;
    int leadLow = 64, leadHigh = 84;  // lead register, MIDI

    static const StyleProfile& For(Style style);
    static const std::vector<Style>& All();
    static std::optional<Style> Parse(std::string_view name);
};

// One song to make: everything the arranger needs to compose it again, note for note.
struct SongRecipe {
    std::string title;
    std::string artist;
    Style style = Style::House;
    uint64_t seed = 1;
    double bpm = 124;
    double lengthSeconds = 120;
    int key = -1;       // pitch class of the tonic, -1: chosen from the seed
    int mode = -1;      // MusicTheory::kMajor .. kPhrygian, -1: chosen from the seed
    int form = -1;      // one of Arranger's forms, -1: chosen from the seed
    bool loop = false;  // a seamless loop (the menu music): no intro, no ending
};

}  // namespace ContentTools
