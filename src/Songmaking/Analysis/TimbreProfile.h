#pragma once
#include <array>

#include "Songmaking/Synth/StereoBuffer.h"

namespace ContentTools {

// The colour of a whole song as a listener compares two songs: the mean and the spread of its
// mel-frequency cepstrum (the shape of the spectrum, loudness left out) over every frame that
// is not silent.
//
// - Frames of 2048 samples of the mono mix, every 2048 samples (Hann window), at any rate the
//   song has; frames more than 60 dB under full scale are left out.
// - 40 mel bands from 40 Hz to 16 kHz (triangular, on the magnitude spectrum), log10 of each
//   band's energy (+1e-10), a DCT-II; coefficients 1 to 12 are kept (0 is loudness).
// - Distance between two songs: the root mean square over the 12 coefficients of the difference
//   of the means, each in units of the pooled within-song spread of that coefficient
//   (sqrt((var_a + var_b) / 2)). 0 is the same colour; 1 is means a whole frame-to-frame spread
//   apart on average.
class TimbreProfile {
public:
    static constexpr int kCoefficients = 12;
    std::array<double, kCoefficients> mean{};
    std::array<double, kCoefficients> variance{};
    int frames = 0;

    static TimbreProfile Of(const StereoBuffer& audio);
    static double Distance(const TimbreProfile& a, const TimbreProfile& b);
};

}  // namespace ContentTools
