#pragma once
#include <string>
#include <vector>

#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// The game's interface sounds, synthesised: a name for every sound the audio manager plays
// ("tap", "popIn", "getStar", ...). The music loop "mainBGM" is a song of its own and is made by
// the content build with the song synthesiser.
class SoundEffects {
public:
    static const std::vector<std::string>& Names();
    // Empty buffer for a name that is not one of ours.
    static StereoBuffer Render(const std::string& name);
    static constexpr const char* kMainBgm = "mainBGM";
    // Tempo of the "metronome" click track.
    static constexpr double kMetronomeBpm = 90.0;
};

}  // namespace ContentTools
