#include "Songmaking/Import/OnsetAnalyzer.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

#include "Songmaking/Import/TempoEstimator.h"

namespace ContentTools {
namespace {

template <class T, void (*Del)(T*)>
struct Owned {
    T* p = nullptr;
    explicit Owned(T* x) : p(x) {}
    ~Owned() {
        if (p) Del(p);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

constexpr uint_t kHop = 256, kWin = 1024, kPitchWin = 2048;
constexpr size_t kRing = 1 << 17;  // about three seconds of samples at 44.1 kHz

}  // namespace

struct OnsetAnalyzer::Impl {
    int sr;
    Owned<aubio_onset_t, del_aubio_onset> onset;
    Owned<aubio_pitch_t, del_aubio_pitch> pitch;
    Owned<fvec_t, del_fvec> in, res, pres;
    std::vector<float> pending;  // samples not yet a whole hop
    // The last few seconds of the signal, as it is and pre-emphasised, and its low band.
    std::vector<float> ring, lowRing;
    size_t pos = 0;  // samples seen
    double preX = 0;
    // A low-pass at 200 Hz: kicks and the bodies of snares and bass notes.
    double lb0, lb1, lb2, la1, la2, lz1 = 0, lz2 = 0;
    // A high-pass at 300 Hz for the pitch tracker, so that it follows the tune, not the bass.
    double hb0, hb1, hb2, ha1, ha2, hz1 = 0, hz2 = 0;
    std::vector<float> highHop;
    std::vector<float> hopEnergy;
    std::vector<std::pair<float, float>> pitchTrack;  // per hop: midi, confidence
    struct Found {
        double sample;
        float strength;
    };
    std::deque<Found> toRefine;
    std::vector<OnsetAnalysis::Onset> onsets;
    double sumSquares = 0;
    bool failed = false;

    explicit Impl(int rate)
        : sr(rate),
          onset(new_aubio_onset("hfc", kWin, kHop, static_cast<uint_t>(rate))),
          pitch(new_aubio_pitch("yinfft", kPitchWin, kHop, static_cast<uint_t>(rate))),
          in(new_fvec(kHop)),
          res(new_fvec(1)),
          pres(new_fvec(1)),
          ring(kRing, 0.0f),
          lowRing(kRing, 0.0f) {
        failed = !onset.p || !pitch.p || !in.p;
        if (!failed) {
            aubio_onset_set_minioi_ms(onset.p, 50);
            aubio_pitch_set_unit(pitch.p, "midi");
            aubio_pitch_set_silence(pitch.p, -50);
        }
        const double k = std::tan(M_PI * 200.0 / rate), q = 0.7071;
        const double a0 = 1 + k / q + k * k;
        lb0 = k * k / a0;
        lb1 = 2 * lb0;
        lb2 = lb0;
        la1 = 2 * (k * k - 1) / a0;
        la2 = (1 - k / q + k * k) / a0;
        const double kh = std::tan(M_PI * 300.0 / rate), ah = 1 + kh / q + kh * kh;
        hb0 = 1 / ah;
        hb1 = -2 / ah;
        hb2 = 1 / ah;
        ha1 = 2 * (kh * kh - 1) / ah;
        ha2 = (1 - kh / q + kh * kh) / ah;
    }

    float Ring(long i) const { return ring[static_cast<size_t>(i) & (kRing - 1)]; }
    float Low(long i) const { return lowRing[static_cast<size_t>(i) & (kRing - 1)]; }

    // Energy of samples [a, a + n) of the pre-emphasised signal.
    double Energy(long a, long n) const {
        double s = 0;
        for (long i = a; i < a + n; ++i) {
            const double v = Ring(i);
            s += v * v;
        }
        return s;
    }
    double LowEnergy(long a, long n) const {
        double s = 0;
        for (long i = a; i < a + n; ++i) {
            const double v = Low(i);
            s += v * v;
        }
        return s / std::max(1L, n);
    }

    // Where the attack near aubio's estimate rises fastest: the step between two adjacent 2 ms
    // windows with the largest rise in energy, among those already loud. A kick's low body
    // rises and falls with its waveform; the pre-emphasis makes the attack itself stand out.
    void Refine(const Found& f) {
        const long w = std::max(8L, static_cast<long>(sr * 0.002)), step = std::max(2L, w / 4);
        const long centre = static_cast<long>(f.sample);
        const long from = std::max(w, centre - static_cast<long>(sr * 0.009));
        const long to = centre + static_cast<long>(sr * 0.003);
        const long oldest = static_cast<long>(pos) - static_cast<long>(kRing) + w;
        if (from < oldest || to + w > static_cast<long>(pos)) {
            Keep(f, f.sample);
            return;
        }
        double maxE = 0;
        for (long m = from; m <= to; m += step) maxE = std::max(maxE, Energy(m, w));
        const double eps = 1e-4 * maxE + 1e-12;
        double best = -1e9;
        long at = centre;
        for (long m = from; m <= to; m += step) {
            const double after = Energy(m, w);
            if (after < 0.1 * maxE) continue;
            const double rise = std::log(after + eps) - std::log(Energy(m - w, w) + eps);
            if (rise > best) {
                best = rise;
                at = m;
            }
        }
        Keep(f, static_cast<double>(at));
    }

    void Keep(const Found& f, double sample) {
        OnsetAnalysis::Onset o;
        o.ms = 1000.0 * sample / sr;
        o.strength = f.strength;
        const long s = static_cast<long>(sample), span = static_cast<long>(sr * 0.03);
        const long oldest = static_cast<long>(pos) - static_cast<long>(kRing);
        if (s - span >= oldest && s + span <= static_cast<long>(pos)) {
            const double before = std::sqrt(LowEnergy(s - span, span)), after = std::sqrt(LowEnergy(s, span));
            o.low = static_cast<float>(std::max(0.0, after - before));
        }
        onsets.push_back(o);
    }

    void Hop(const float* x) {
        for (uint_t i = 0; i < kHop; ++i) in.p->data[i] = x[i];
        aubio_onset_do(onset.p, in.p, res.p);
        if (res.p->data[0] != 0)
            toRefine.push_back({static_cast<double>(aubio_onset_get_last(onset.p)),
                                static_cast<float>(aubio_onset_get_descriptor(onset.p))});
        for (uint_t i = 0; i < kHop; ++i) in.p->data[i] = highHop[i];
        aubio_pitch_do(pitch.p, in.p, pres.p);
        pitchTrack.push_back({pres.p->data[0], aubio_pitch_get_confidence(pitch.p)});
        double e = 0;
        for (uint_t i = 0; i < kHop; ++i) e += static_cast<double>(x[i]) * x[i];
        hopEnergy.push_back(static_cast<float>(e / kHop));
        sumSquares += e;
    }

    void Add(const float* x, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const double v = x[i];
            ring[pos & (kRing - 1)] = static_cast<float>(v - 0.95 * preX);
            preX = v;
            const double y = lb0 * v + lz1;
            lz1 = lb1 * v - la1 * y + lz2;
            lz2 = lb2 * v - la2 * y;
            lowRing[pos & (kRing - 1)] = static_cast<float>(y);
            ++pos;
            pending.push_back(x[i]);
            const double hy = hb0 * v + hz1;
            hz1 = hb1 * v - ha1 * hy + hz2;
            hz2 = hb2 * v - ha2 * hy;
            highHop.push_back(static_cast<float>(hy));
            if (pending.size() == kHop) {
                Hop(pending.data());
                pending.clear();
                highHop.clear();
            }
        }
        // Onsets are placed once the samples after them are in.
        const double ready = static_cast<double>(pos) - sr * 0.05;
        while (!toRefine.empty() && toRefine.front().sample < ready) {
            Refine(toRefine.front());
            toRefine.pop_front();
        }
    }
};

OnsetAnalyzer::OnsetAnalyzer(int sampleRate) : impl_(std::make_unique<Impl>(sampleRate)) {}
OnsetAnalyzer::~OnsetAnalyzer() = default;

void OnsetAnalyzer::Add(const float* mono, size_t frames) {
    if (!impl_->failed) impl_->Add(mono, frames);
}

bool OnsetAnalyzer::ChannelsCancel(double mid, double side) {
    return side > 4.0 * mid;
}

bool OnsetAnalyzer::Finish(OnsetAnalysis& out, std::string& error) {
    Impl& m = *impl_;
    out = OnsetAnalysis();
    if (m.failed) {
        error = "the audio analysis could not start";
        return false;
    }
    // The onsets still waiting (a last part shorter than a hop is not analysed: 6 ms).
    while (!m.toRefine.empty()) {
        m.Refine(m.toRefine.front());
        m.toRefine.pop_front();
    }
    const int sr = m.sr;
    out.durationMs = 1000.0 * static_cast<double>(m.pos) / sr;
    if (m.pos == 0) {
        error = "the file holds no audio";
        return false;
    }
    if (out.durationMs < kMinSeconds * 1000) {
        char b[128];
        std::snprintf(b, sizeof b, "the song is too short: %.1f s, at least %.0f s are needed",
                      out.durationMs / 1000.0, kMinSeconds);
        error = b;
        return false;
    }
    if (10.0 * std::log10(m.sumSquares / static_cast<double>(m.pos) + 1e-20) < -70.0) {
        error = "the song is silent";
        return false;
    }

    std::sort(m.onsets.begin(), m.onsets.end(), [](const auto& a, const auto& b) { return a.ms < b.ms; });
    // Onsets found twice (two estimates placed on one attack) are one.
    std::vector<OnsetAnalysis::Onset> onsets;
    for (const auto& o : m.onsets) {
        if (!onsets.empty() && o.ms - onsets.back().ms < 15.0) {
            if (o.strength > onsets.back().strength) onsets.back().strength = o.strength;
            onsets.back().low = std::max(onsets.back().low, o.low);
            continue;
        }
        onsets.push_back(o);
    }
    // Pitch a moment after each attack, where the note has settled, and how long it is held.
    const double hopMs = 1000.0 * kHop / sr;
    for (size_t i = 0; i < onsets.size(); ++i) {
        auto& o = onsets[i];
        std::vector<double> heard;
        const size_t a = static_cast<size_t>((o.ms + 25) / hopMs),
                     b = static_cast<size_t>((o.ms + 120) / hopMs);
        for (size_t k = a; k < b && k < m.pitchTrack.size(); ++k)
            if (m.pitchTrack[k].first > 48 && m.pitchTrack[k].first < 100)
                heard.push_back(m.pitchTrack[k].first);
        // A pitch is heard when the tracker stays on one note after the attack.
        if (heard.size() < (b - a) * 2 / 3) continue;
        const double med = Median(heard);
        size_t near = 0;
        for (double h : heard) near += std::fabs(h - med) < 0.5;
        if (near < heard.size() * 3 / 4) continue;
        o.pitch = static_cast<int>(std::lround(med));
        // Held while the same pitch goes on (the drums under it may throw the tracker off for
        // up to 35 ms).
        size_t k = a, doubt = 0;
        for (; k < m.pitchTrack.size() && doubt <= 6; ++k) {
            if (std::fabs(m.pitchTrack[k].first - med) < 0.7f)
                doubt = 0;
            else
                ++doubt;
        }
        o.holdMs = static_cast<float>(std::max(0.0, (k - doubt) * hopMs - o.ms));
    }
    out.onsets = onsets;

    std::vector<TempoEstimator::Onset> forTempo;
    for (const auto& o : onsets) forTempo.push_back({o.ms, o.strength, o.low});
    TempoEstimator::Grid grid;
    if (!TempoEstimator::Estimate(forTempo, out.durationMs, grid, error)) return false;
    if (out.durationMs / (60000.0 / grid.bpm) < kMinBeats) {
        error = "no beat found: the song has no steady rhythm to hop to";
        return false;
    }
    out.bpm = grid.bpm;
    out.firstBeatMs = grid.firstBeatMs;

    // Quiet and full bars, by loudness against the song's own middle.
    const double period = 60000.0 / out.bpm, barMs = 4 * period;
    std::vector<double> barDb;
    for (double from = out.firstBeatMs; from + barMs <= out.durationMs; from += barMs) {
        const size_t a = static_cast<size_t>(from / hopMs), b = static_cast<size_t>((from + barMs) / hopMs);
        double s = 0;
        for (size_t i = a; i < b && i < m.hopEnergy.size(); ++i) s += m.hopEnergy[i];
        barDb.push_back(10.0 * std::log10(s / std::max<size_t>(1, b - a) + 1e-20));
    }
    const double mid = Median(barDb);
    // Full: as loud as the loudest fifth of the bars and clearly above the quiet ones. (Against
    // the middle alone a song that is mostly chorus, mastered flat, had no full part at all.)
    std::vector<double> sorted = barDb;
    std::sort(sorted.begin(), sorted.end());
    const double loud = sorted.empty() ? 0 : sorted[sorted.size() * 4 / 5];
    const double quiet = sorted.empty() ? 0 : sorted[sorted.size() / 5];
    for (size_t i = 0; i < barDb.size(); ++i) {
        const Span sp{out.firstBeatMs + i * barMs, out.firstBeatMs + (i + 1) * barMs};
        std::vector<Span>* target = nullptr;
        if (barDb[i] < mid - 6.0)
            target = &out.calm;
        else if (barDb[i] >= loud - 1.0 && barDb[i] >= quiet + 3.0)
            target = &out.full;
        if (!target) continue;
        auto& list = *target;
        if (!list.empty() && std::fabs(list.back().toMs - sp.fromMs) < 1e-6)
            list.back().toMs = sp.toMs;
        else
            list.push_back(sp);
    }
    return true;
}

bool OnsetAnalyzer::Analyze(const StereoBuffer& audio, OnsetAnalysis& out, std::string& error) {
    if (audio.sampleRate <= 0 || audio.frames() == 0) {
        error = "the file holds no audio";
        return false;
    }
    double mid = 0, side = 0;
    for (size_t i = 0; i < audio.frames(); ++i) {
        const double l = audio.left[i], r = audio.right[i];
        mid += 0.25 * (l + r) * (l + r);
        side += 0.25 * (l - r) * (l - r);
    }
    const bool difference = ChannelsCancel(mid, side);
    OnsetAnalyzer a(audio.sampleRate);
    std::vector<float> mono(8192);
    for (size_t i = 0; i < audio.frames(); i += mono.size()) {
        const size_t n = std::min(mono.size(), audio.frames() - i);
        for (size_t k = 0; k < n; ++k)
            mono[k] = 0.5f * (audio.left[i + k] + (difference ? -audio.right[i + k] : audio.right[i + k]));
        a.Add(mono.data(), n);
    }
    return a.Finish(out, error);
}

}  // namespace ContentTools
