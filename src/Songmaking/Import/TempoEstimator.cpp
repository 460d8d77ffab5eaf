#include "Songmaking/Import/TempoEstimator.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace ContentTools {
namespace {

using Cx = std::complex<double>;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Weights on a common scale: strength over the median, capped, so that one huge hit does not
// decide the grid.
std::vector<double> Weights(const std::vector<TempoEstimator::Onset>& on, bool low) {
    std::vector<double> v;
    for (const auto& o : on) v.push_back(low ? o.low : o.strength);
    const double m = Median(v);
    for (double& x : v) x = m > 0 ? std::min(x / m, 4.0) : (x > 0 ? 1.0 : 0.0);
    return v;
}

// Weighted pairs of onsets by their distance apart, 1 ms bins up to `maxLag`, smoothed.
std::vector<double> IntervalHistogram(const std::vector<TempoEstimator::Onset>& on,
                                      const std::vector<double>& w, int maxLag) {
    std::vector<double> h(static_cast<size_t>(maxLag) + 1, 0.0);
    for (size_t i = 0; i < on.size(); ++i)
        for (size_t j = i + 1; j < on.size(); ++j) {
            const double d = on[j].ms - on[i].ms;
            if (d > maxLag) break;
            h[static_cast<size_t>(std::lround(d))] += w[i] * w[j];
        }
    // Gaussian smoothing over a few milliseconds: played music wanders a little.
    std::vector<double> s(h.size(), 0.0);
    const int r = 8;
    for (int i = 0; i <= maxLag; ++i) {
        double acc = 0;
        for (int k = -r; k <= r; ++k) {
            const int j = i + k;
            if (j < 0 || j > maxLag) continue;
            acc += h[static_cast<size_t>(j)] * std::exp(-0.5 * (k / 3.0) * (k / 3.0));
        }
        s[static_cast<size_t>(i)] = acc;
    }
    return s;
}

double At(const std::vector<double>& h, double lag) {
    if (lag < 0 || lag >= h.size() - 1) return 0;
    const size_t i = static_cast<size_t>(lag);
    const double f = lag - i;
    return h[i] * (1 - f) + h[i + 1] * f;
}

// How strongly the onsets repeat at every multiple of a period, up to the histogram's end.
double Periodicity(const std::vector<double>& h, double period) {
    double s = 0;
    int n = 0;
    for (double lag = period; lag < h.size() - 1; lag += period, ++n) s += At(h, lag);
    return n ? s / n : 0;
}

// Weight of the onsets within `sigma` of the beats of a grid.
double OnGrid(const std::vector<TempoEstimator::Onset>& on, const std::vector<double>& w, double period,
              double phase, double sigma) {
    double s = 0;
    for (size_t i = 0; i < on.size(); ++i) {
        double d = std::fmod(on[i].ms - phase, period);
        if (d < 0) d += period;
        d = std::min(d, period - d);
        s += w[i] * std::exp(-0.5 * (d / sigma) * (d / sigma));
    }
    return s;
}

// The phase at which the weighted onsets gather on the beats of a period.
double BestPhase(const std::vector<TempoEstimator::Onset>& on, const std::vector<double>& w, double period) {
    double best = 0, bestScore = -1;
    const int steps = 96;
    for (int k = 0; k < steps; ++k) {
        const double ph = period * k / steps;
        const double s = OnGrid(on, w, period, ph, 12.0);
        if (s > bestScore) {
            bestScore = s;
            best = ph;
        }
    }
    return best;
}

}  // namespace

double TempoEstimator::Coherence(const std::vector<Onset>& on, double period, double* phaseMs) {
    Cx r[5] = {};
    double total = 0;
    for (const auto& o : on) {
        const double w = o.strength;
        const double th = 2.0 * M_PI * std::fmod(o.ms, period) / period;
        const Cx z(std::cos(th), std::sin(th));
        Cx p = z;
        for (int k = 1; k <= 4; ++k) {
            r[k] += w * p;
            p *= z;
        }
        total += w;
    }
    if (total <= 0) return 0;
    double c = 0;
    for (int k = 1; k <= 4; ++k) c += std::norm(r[k] / total);
    if (phaseMs) {
        double a = std::arg(r[1]);
        if (a < 0) a += 2 * M_PI;
        *phaseMs = a / (2 * M_PI) * period;
    }
    return c / 4.0;
}

bool TempoEstimator::Estimate(const std::vector<Onset>& input, double durationMs, Grid& out,
                              std::string& error) {
    out = Grid();
    std::vector<Onset> on = input;
    std::sort(on.begin(), on.end(), [](const Onset& a, const Onset& b) { return a.ms < b.ms; });
    if (on.size() < 16) {
        error = "no beat found: the song has too few sounds to hop to";
        return false;
    }
    const std::vector<double> w = Weights(on, false), wl = Weights(on, true);
    std::vector<Onset> weighted = on;
    for (size_t i = 0; i < on.size(); ++i) weighted[i].strength = w[i];

    // 1. Candidates from the intervals between onsets: the periods whose multiples recur most.
    // Two minutes say as much about the period as the whole song and keep this quick.
    std::vector<Onset> head;
    std::vector<double> headW;
    for (size_t i = 0; i < on.size() && on[i].ms < on.front().ms + 120000; ++i) {
        head.push_back(weighted[i]);
        headW.push_back(w[i]);
    }
    const auto hist = IntervalHistogram(head, headW, 4000);
    struct Cand {
        double bpm, score;
    };
    std::vector<Cand> cands;
    for (double bpm = kMinBpm; bpm < kMaxBpm; bpm += 0.25)
        cands.push_back({bpm, Periodicity(hist, 60000.0 / bpm)});
    double top = 0;
    for (const auto& c : cands) top = std::max(top, c.score);
    if (!(top > 0)) {
        error = "no beat found: the sounds do not follow a steady beat";
        return false;
    }
    // Local maxima near the top, strongest first.
    std::vector<Cand> peaks;
    for (size_t i = 1; i + 1 < cands.size(); ++i)
        if (cands[i].score >= cands[i - 1].score && cands[i].score >= cands[i + 1].score &&
            cands[i].score > 0.6 * top)
            peaks.push_back(cands[i]);
    if (peaks.empty())
        peaks.push_back(*std::max_element(cands.begin(), cands.end(),
                                          [](auto& a, auto& b) { return a.score < b.score; }));
    std::sort(peaks.begin(), peaks.end(), [](const Cand& a, const Cand& b) { return a.score > b.score; });

    // 2. Each candidate fitted to the whole song by phase coherence; the best fit wins.
    auto refine = [&](double bpm0, double span, const std::vector<Onset>& use, double length) {
        double p0 = 60000.0 / bpm0;
        // A step that moves the song's last onset by a fortieth of the period.
        const double step = std::max(1e-4, p0 * p0 / std::max(length, 1000.0) / 40.0);
        double best = p0, bestC = -1;
        for (double p = p0 * (1 - span); p <= p0 * (1 + span); p += step) {
            const double c = Coherence(use, p);
            if (c > bestC) {
                bestC = c;
                best = p;
            }
        }
        // A parabola through the best and its neighbours.
        const double cm = Coherence(use, best - step), cp = Coherence(use, best + step);
        const double den = cm - 2 * bestC + cp;
        if (den < 0) best += 0.5 * step * (cm - cp) / den;
        return best;
    };
    const double headLen = head.back().ms - head.front().ms;
    // Echoes on a dotted eighth and three-against-two patterns make periods in the ratio 2:3
    // and 3:4 of the beat recur too: those readings are tried as well, and the fit decides.
    std::vector<double> tries;
    for (size_t i = 0; i < peaks.size() && i < 3; ++i)
        for (double f : {1.0, 2.0 / 3.0, 1.5, 0.75, 4.0 / 3.0}) {
            const double bpm = peaks[i].bpm * f;
            if (bpm >= kMinBpm && bpm < kMaxBpm) tries.push_back(bpm);
        }
    // The reading whose sixteenths hold the most of the onsets wins; between readings that hold
    // as many (a beat and its half), the more coherent one.
    auto sixteenths = [&](double p) {
        const double sub = p / 4;
        const double ph = BestPhase(head, headW, sub);
        const double tol = std::max(8.0, 0.02 * p);
        double in = 0, all = 0;
        for (size_t i = 0; i < head.size(); ++i) {
            double d = std::fmod(head[i].ms - ph, sub);
            if (d < 0) d += sub;
            if (std::min(d, sub - d) < tol) in += headW[i];
            all += headW[i];
        }
        return all > 0 ? in / all : 0.0;
    };
    double period = 0, coherence = -1, fit = -1;
    for (double bpm : tries) {
        const double p = refine(bpm, 0.006, head, headLen);
        const double c = Coherence(head, p), f = sixteenths(p);
        if (f > fit + 0.03 || (f > fit - 0.03 && c > coherence)) {
            period = p;
            coherence = c;
            fit = std::max(fit, f);
        }
    }
    // The whole song pins the period down further.
    const double songLen = on.back().ms - on.front().ms;
    if (songLen > headLen * 1.2) {
        const double span = 3.0 * (period * period / std::max(headLen, 1000.0) / 40.0) / period;
        period = refine(60000.0 / period, std::max(span, 2e-5), weighted, songLen);
    }

    // 3. Which level is the beat (90 or 180 for the same eighths). At the beat, most of the
    // strongest hits (kicks, snares) fall on beats and most beats have one; a level twice as
    // fast leaves every other beat empty, one half as fast leaves half the hits between beats.
    // Between two readings that fit equally, the one nearer a walking pace is taken.
    std::vector<double> wb(on.size());
    for (size_t i = 0; i < on.size(); ++i) wb[i] = w[i] + 2 * wl[i];
    {
        // The strongest of each band: kicks by their low band, snares and claps by their whole.
        std::vector<double> strong;
        for (const auto* band : {&w, &wl}) {
            std::vector<double> sorted = *band;
            std::sort(sorted.begin(), sorted.end());
            const double from = sorted[sorted.size() * 75 / 100];
            for (size_t i = 0; i < on.size(); ++i)
                if ((*band)[i] >= from && from > 0) strong.push_back(on[i].ms);
        }
        std::sort(strong.begin(), strong.end());
        strong.erase(std::unique(strong.begin(), strong.end()), strong.end());
        auto fit = [&](double p) {
            const double ph = BestPhase(on, wb, p);
            const double tol = std::min(20.0, p / 8);
            int hits = 0;
            for (double t : strong) {
                double d = std::fmod(t - ph, p);
                if (d < 0) d += p;
                if (std::min(d, p - d) < tol) ++hits;
            }
            // Beats that have a strong hit, over the span the strong hits cover.
            std::vector<long long> beatsHit;
            for (double t : strong) {
                const double k = std::round((t - ph) / p);
                if (std::fabs(t - (ph + k * p)) < tol) beatsHit.push_back(static_cast<long long>(k));
            }
            std::sort(beatsHit.begin(), beatsHit.end());
            beatsHit.erase(std::unique(beatsHit.begin(), beatsHit.end()), beatsHit.end());
            const double span = strong.empty() ? 1.0 : (strong.back() - strong.front()) / p + 1;
            const double coverage = strong.empty() ? 0 : static_cast<double>(hits) / strong.size();
            const double hitRate = beatsHit.size() / span;
            const double pace = std::log2(60000.0 / p / 110.0) / 0.55;
            return coverage * hitRate * std::exp(-0.5 * pace * pace);
        };
        double best = period, bestScore = fit(period);
        for (double f : {0.5, 2.0}) {
            const double p = period * f, bpm = 60000.0 / p;
            if (bpm < kMinBpm || bpm >= kMaxBpm) continue;
            const double sc = fit(p);
            if (sc > bestScore) {
                bestScore = sc;
                best = p;
            }
        }
        period = best;
    }

    // 4. The phase: where strong and low onsets gather on the beats; then least squares over the
    // onsets on the beats for the final period and phase.
    double t0 = BestPhase(on, wb, period);
    // Off-beat hats, shakers and bass notes can outweigh the beat in a sparse groove; the
    // backbeat decides between the phase and its twin half a beat away: the loudest quarter of
    // the hits that have little low band (snares and claps) fall on beats.
    {
        std::vector<double> loudSorted = w, lowSorted = wl;
        const size_t q3 = loudSorted.size() * 3 / 4, q2 = lowSorted.size() / 2;
        if (!loudSorted.empty()) {
            std::nth_element(loudSorted.begin(), loudSorted.begin() + static_cast<long>(q3),
                             loudSorted.end());
            std::nth_element(lowSorted.begin(), lowSorted.begin() + static_cast<long>(q2), lowSorted.end());
            std::vector<double> snares(on.size(), 0.0);
            for (size_t i = 0; i < on.size(); ++i)
                if (w[i] >= loudSorted[q3] && wl[i] <= lowSorted[q2]) snares[i] = w[i];
            const double twin = std::fmod(t0 + period / 2, period);
            // Unless the kicks clearly say otherwise: four on the floor under off-beat open hats.
            const bool backbeat =
                OnGrid(on, snares, period, twin, 12.0) > 1.5 * OnGrid(on, snares, period, t0, 12.0);
            const bool kicksAgree =
                OnGrid(on, wl, period, twin, 12.0) >= 0.75 * OnGrid(on, wl, period, t0, 12.0);
            if (backbeat && kicksAgree) t0 = twin;
        }
    }
    for (int iter = 0; iter < 4; ++iter) {
        double sw = 0, sk = 0, st = 0, skk = 0, skt = 0;
        const double tol = std::min(period / 8, 45.0);
        for (size_t i = 0; i < on.size(); ++i) {
            const double k = std::round((on[i].ms - t0) / period);
            const double d = on[i].ms - (t0 + k * period);
            if (std::fabs(d) > tol) continue;
            const double ww = wb[i];
            sw += ww;
            sk += ww * k;
            st += ww * on[i].ms;
            skk += ww * k * k;
            skt += ww * k * on[i].ms;
        }
        const double det = sw * skk - sk * sk;
        if (sw <= 0 || std::fabs(det) < 1e-9) break;
        const double p = (sw * skt - sk * st) / det;
        if (!(p > 0) || std::fabs(p - period) > 0.01 * period) break;
        period = p;
        t0 = (st - period * sk) / sw;
    }

    // 5. How well the song keeps to it.
    int onTatum = 0;
    for (const auto& o : on) {
        const double sub = period / 4;
        double d = std::fmod(o.ms - t0, sub);
        if (d < 0) d += sub;
        d = std::min(d, sub - d);
        // Swing and shuffle sit a little off the sixteenths; triplets a third of a beat apart.
        double dt = std::fmod(o.ms - t0, period / 3);
        if (dt < 0) dt += period / 3;
        dt = std::min(dt, period / 3 - dt);
        if (std::min(d, dt) < std::max(12.0, 0.03 * period)) ++onTatum;
    }
    const double beats = durationMs / period;
    out.coherence = Coherence(weighted, period);
    if (onTatum < 16 || onTatum < 0.5 * on.size() || onTatum < 0.15 * beats) {
        error = "no beat found: the sounds do not follow a steady beat";
        return false;
    }

    // The bar's first beat: where the low sounds and the strongest onsets fall most, of four.
    double bestBar = -1;
    int barBeat = 0;
    for (int j = 0; j < 4; ++j) {
        const double s = OnGrid(on, wb, 4 * period, t0 + j * period, 15.0);
        if (s > bestBar) {
            bestBar = s;
            barBeat = j;
        }
    }
    double first = t0 + barBeat * period;
    first -= std::floor(first / (4 * period)) * 4 * period;
    out.bpm = 60000.0 / period;
    out.firstBeatMs = first;
    return true;
}

}  // namespace ContentTools
