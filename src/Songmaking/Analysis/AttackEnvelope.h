#pragma once
#include <vector>

#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// How sharply the sound of a song rises at each moment: what a listener hears as a hit. A chart
// note is only fair where there is one; a note on a sound the mix buries is a hop on nothing.
//
// - The mono mix at 22.05 kHz (44.1 kHz is halved by averaging pairs), frames of 512 samples
//   (Hann) every 128 (5.8 ms); log magnitudes log(1 + 100 |X|).
// - Rise of a frame: the sum over the bins of what its log magnitude gains over the frame two
//   hops before (the larger of that frame's bin and its two neighbours, so that a held note's
//   vibrato or a slow filter sweep is no rise), positive gains only.
// - Strength of a moment: the largest rise of the frames centred from 10 ms before it to 25 ms
//   after, less the median rise of the 600 ms around it (a busy bed is no attack), over the
//   song's reference: the 95th percentile of its rises.
class AttackEnvelope {
public:
    static AttackEnvelope Of(const StereoBuffer& audio);

    // The strength of the attack heard at a moment (milliseconds from the start), 0 and up.
    double StrengthAt(double ms) const;
    double reference() const { return reference_; }
    double hopMs() const { return hopMs_; }
    const std::vector<float>& rise() const { return rise_; }

    // Below this a note is on no attack a player can hear.
    static constexpr double kAudible = 0.2;

private:
    long long FrameAt(double ms) const;
    std::vector<float> rise_;
    double hopMs_ = 0;
    double reference_ = 1;
};

}  // namespace ContentTools
