#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ContentTools {

// What plays a note of the score. The drum kit first, then the pitched parts.
enum class Instrument : int32_t {
    Kick,
    Snare,
    Clap,
    ClosedHat,
    OpenHat,
    Crash,
    Rim,
    Shaker,
    Bass,
    Pad,
    Chord,  // stabs and plucked chords
    Arp,
    Keys,  // electric piano comping
    Lead,
    Riser,  // noise sweep into a drop
    Count
};

const char* InstrumentName(Instrument inst);
bool IsDrum(Instrument inst);

enum class SectionKind : int32_t { Intro, Build, Drop, Break, Outro };
const char* SectionKindName(SectionKind kind);

// One note of the score. Times are in beats from the start of the music; a beat is a quarter note.
struct NoteEvent {
    Instrument instrument = Instrument::Kick;
    double beat = 0;
    double length = 0.25;   // beats
    int pitch = 0;          // MIDI note number; 0 for unpitched drums
    float velocity = 1.0f;  // 0..1
    // Timing the renderer applies (swing on hats); the grid position stays in `beat`.
    double nudgeBeats = 0;
};

struct Section {
    SectionKind kind = SectionKind::Intro;
    int startBar = 0;
    int bars = 4;
    float energy = 0.5f;  // 0 calm .. 1 full
};

// A chord as the harmony of a span of the song: MIDI pitch of the root (bass register) and the
// pitch classes of its tones, root first.
struct Chord {
    double beat = 0;
    double length = 4;
    int root = 45;
    std::vector<int> tones;  // pitch classes 0..11, root first
};

// The whole song as notes in beats: what the renderer plays and what the charts are made from,
// so every hop lands on something you can hear.
struct Score {
    std::string title;
    double bpm = 120;
    int beatsPerBar = 4;
    int key = 9;             // pitch class of the tonic
    bool minor = true;       // the third is minor
    int mode = 1;            // MusicTheory::kMajor .. kPhrygian
    double lengthBeats = 0;  // the musical end (the last bar line)
    std::vector<Section> sections;
    std::vector<Chord> chords;
    std::vector<NoteEvent> events;  // sorted by beat

    double SecondsPerBeat() const { return 60.0 / bpm; }
    double BeatToSeconds(double beat) const { return beat * 60.0 / bpm; }
    double LengthSeconds() const { return BeatToSeconds(lengthBeats); }
    // The section playing at a beat (the last one past the end).
    const Section& SectionAt(double beat) const;
    const Chord* ChordAt(double beat) const;
};

}  // namespace ContentTools
