/*
 * Summarises a recording as the mean and variance of its cepstral coefficients, and measures how
 * far apart two such summaries are. Of builds the filter and cosine tables once, then sends each
 * frame through Fft, the mel bands and the cosine sums, adding to running totals. Distance needs
 * only the finished profiles, not the audio.
 */
#include "Songmaking/Analysis/TimbreProfile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Songmaking/Analysis/Fft.h"

namespace ContentTools {
namespace {

constexpr int kFrame = 2048;
constexpr int kBands = 40;

double Mel(double hz) {
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}
double Hz(double mel) {
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

}  // namespace

TimbreProfile TimbreProfile::Of(const StereoBuffer& audio) {
    TimbreProfile p;
    const int sr = audio.sampleRate;
    const int bins = kFrame / 2 + 1;
    // Triangular mel filters over the magnitude bins.
    std::vector<std::vector<std::pair<int, float>>> filters(kBands);
    const double lo = Mel(40.0), hi = Mel(std::min(16000.0, sr * 0.5));
    std::vector<double> edges(kBands + 2);
    // Edges are evenly spaced in mel. Band b rises from edge b to a peak at b + 1 and falls to b +
    // 2, so neighbouring bands overlap and 40 bands need 42 edges.
    for (int i = 0; i < kBands + 2; ++i) edges[i] = Hz(lo + (hi - lo) * i / (kBands + 1));
    for (int b = 0; b < kBands; ++b) {
        for (int k = 1; k < bins; ++k) {
            const double f = static_cast<double>(k) * sr / kFrame;
            double w = 0;
            if (f > edges[b] && f <= edges[b + 1]) w = (f - edges[b]) / (edges[b + 1] - edges[b]);
            if (f > edges[b + 1] && f < edges[b + 2]) w = (edges[b + 2] - f) / (edges[b + 2] - edges[b + 1]);
            if (w > 0) filters[b].push_back({k, static_cast<float>(w)});
        }
    }
    std::vector<std::array<double, kBands>> dct(kCoefficients);
    for (int c = 0; c < kCoefficients; ++c)
        for (int b = 0; b < kBands; ++b) dct[c][b] = std::cos(M_PI * (c + 1) * (b + 0.5) / kBands);

    Fft fft(kFrame);
    std::vector<float> mono(kFrame), mags;
    std::array<double, kCoefficients> sum{}, sumSq{};
    // Compared with a sum of squares over the frame, hence the factor kFrame: 2048 * 1e-6 is about
    // 0.002.
    const double silent = kFrame * std::pow(10.0, -60.0 / 10.0);
    // A tail shorter than a full frame is dropped.
    for (size_t at = 0; at + kFrame <= audio.frames(); at += kFrame) {
        double energy = 0;
        for (int i = 0; i < kFrame; ++i) {
            mono[i] = 0.5f * (audio.left[at + i] + audio.right[at + i]);
            energy += static_cast<double>(mono[i]) * mono[i];
        }
        if (energy < silent) continue;
        fft.Magnitudes(mono.data(), mags);
        std::array<double, kBands> logBand{};
        for (int b = 0; b < kBands; ++b) {
            double e = 0;
            for (auto [k, w] : filters[b]) e += w * static_cast<double>(mags[k]) * mags[k];
            logBand[b] = std::log10(e + 1e-10);
        }
        for (int c = 0; c < kCoefficients; ++c) {
            double v = 0;
            for (int b = 0; b < kBands; ++b) v += dct[c][b] * logBand[b];
            sum[c] += v;
            sumSq[c] += v * v;
        }
        ++p.frames;
    }
    if (p.frames == 0) return p;
    for (int c = 0; c < kCoefficients; ++c) {
        p.mean[c] = sum[c] / p.frames;
        // The mean of squares less the square of the mean; rounding can push a tiny variance below
        // zero.
        p.variance[c] = std::max(0.0, sumSq[c] / p.frames - p.mean[c] * p.mean[c]);
    }
    return p;
}

double TimbreProfile::Distance(const TimbreProfile& a, const TimbreProfile& b) {
    double sum = 0;
    for (int c = 0; c < kCoefficients; ++c) {
        const double pooled = 0.5 * (a.variance[c] + b.variance[c]);
        const double d = a.mean[c] - b.mean[c];
        // Means 2 apart with variances 3 and 5 pool to 4 and add 4 / 4 = 1. A coefficient with
        // almost no spread adds nothing, which avoids dividing by zero, but still counts in the
        // divisor below.
        sum += pooled > 1e-12 ? d * d / pooled : 0.0;
    }
    return std::sqrt(sum / kCoefficients);
}

}  // namespace ContentTools
