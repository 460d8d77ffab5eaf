#pragma once
#include <functional>
#include <vector>

namespace ContentTools {

// What a musical moment is, for choosing hops.
enum class HopKind { Kick, Lead, Snare, Chord, Onset, Roll };

// One moment of the music a hop could land on, at its exact time.
struct HopEvent {
    double timeMs = 0;
    HopKind kind = HopKind::Onset;
    int priority = 1;           // higher wins when two are too close together
    int pitch = 0;              // MIDI, 0 when unpitched or unknown
    double lengthMs = 0;        // how long it sounds (held lead notes become sliders)
    double rollIntervalMs = 0;  // for a roll: the spacing of its hits
    double rollLengthMs = 0;    // for a roll: its duration
};

struct Span {
    double fromMs = 0;
    double toMs = 0;
    bool Contains(double t) const { return t >= fromMs && t < toMs; }
};

// Everything the chart generator needs from a piece of music, whether it comes from our own
// score or from the analysis of a player's file.
struct ChartSource {
    double bpm = 120;
    double endMs = 0;  // the musical end: the last note comes before it
    std::vector<HopEvent> events;
    std::vector<Span> calm;             // quiet parts: moving tiles are fair there
    std::vector<Span> drops;            // full parts: coins sit there
    std::vector<double> accentsMs;      // cymbal crashes and other big moments: Boom markers
    int pitchLow = 60, pitchHigh = 84;  // lead register, for lanes from pitch
    // A player's own song offers a hop on every sound; composed songs only on what carries the
    // music. This holds an analysed song to the density of a composed one of its difficulty.
    bool capDensity = false;
    // How long a held tune note must sound to be a slider, in beats. An analysed song hears its
    // tune through the other parts and its holds cut short; half a beat stands for a held note.
    double sliderBeats = 1.0;
    // When set: whether a moment is heard as an attack in the finished mix. Moments it refuses
    // are never hops, so no tile asks the player to land on a sound the mix buries.
    std::function<bool(double timeMs)> audible;

    double BeatMs() const { return 60000.0 / bpm; }
};

}  // namespace ContentTools
