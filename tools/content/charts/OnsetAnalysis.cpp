/*
 * Turns stereo samples into a beat grid with onsets and quiet or full bars, stores that as JSON,
 * and reshapes it into events for a chart. Analyze mixes to mono, feeds aubio hop by hop, moves
 * the onsets to their attacks, then fits one period and phase to them and rates the bars. Times
 * are in milliseconds from the start of the audio. ToChartSource needs a positive bpm and onsets
 * sorted by time; Analyze sorts them, while FromJson keeps the order of the file.
 */
#include "charts/OnsetAnalysis.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace ContentTools {
namespace {

// aubio's objects, released on every path out.
template <class T, void (*Del)(T*)>
struct Owned {
    T* p;
    explicit Owned(T* x) : p(x) {}
    ~Owned() {
        if (p) Del(p);
    }
    // A copy would hold the same pointer, and both destructors would release it.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};
using Vec = Owned<fvec_t, del_fvec>;
using Onsets = Owned<aubio_onset_t, del_aubio_onset>;
using Tempo = Owned<aubio_tempo_t, del_aubio_tempo>;
using Pitch = Owned<aubio_pitch_t, del_aubio_pitch>;

// Takes a copy because nth_element reorders it. For an even count the upper of the two middle
// values is returned: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Moves an onset to the start of its attack: the first point, going back from the loudest moment
// near it, where the envelope has fallen to a fifth of that peak.
double RefineOnset(const std::vector<float>& mono, int sr, double ms) {
    const long n = static_cast<long>(mono.size());
    const long centre = static_cast<long>(ms * sr / 1000.0);
    const long from = std::max(0L, centre - sr * 25 / 1000), to = std::min(n - 1, centre + sr * 25 / 1000);
    if (to <= from) return ms;
    // 1 ms envelope.
    const long w = std::max(1, sr / 1000);
    auto env = [&](long i) {
        double s = 0;
        for (long k = std::max(0L, i - w); k <= i; ++k) s += std::fabs(mono[k]);
        return s / w;
    };
    long peakAt = from;
    double peak = 0;
    // Steps of 4 samples are fine enough to find the peak, as the envelope spans about 44 samples
    // at 44.1 kHz; the walk back to the attack goes sample by sample.
    for (long i = from; i <= to; i += 4) {
        const double e = env(i);
        if (e > peak) {
            peak = e;
            peakAt = i;
        }
    }
    if (peak <= 0) return ms;
    long i = peakAt;
    // The walk stops 40 ms before the peak at the latest, so a sound that never falls to a fifth
    // does not drag the onset far into what came before.
    const long floorAt = std::max(0L, peakAt - sr * 40 / 1000);
    while (i > floorAt && env(i) > 0.2 * peak) --i;
    return 1000.0 * i / sr;
}

}  // namespace

bool OnsetAnalyzer::Analyze(const StereoBuffer& audio, OnsetAnalysis& out, std::string& error) {
    out = OnsetAnalysis();
    const int sr = audio.sampleRate;
    if (sr <= 0 || audio.frames() == 0) {
        error = "the file holds no audio";
        return false;
    }
    out.durationMs = 1000.0 * audio.frames() / sr;
    if (audio.seconds() < kMinSeconds) {
        char b[128];
        std::snprintf(b, sizeof b, "the song is too short: %.1f s, at least %.0f s are needed",
                      audio.seconds(), kMinSeconds);
        error = b;
        return false;
    }
    std::vector<float> mono(audio.frames());
    double energy = 0;
    for (size_t i = 0; i < mono.size(); ++i) {
        mono[i] = 0.5f * (audio.left[i] + audio.right[i]);
        energy += static_cast<double>(mono[i]) * mono[i];
    }
    // Mean power in decibels. The tiny addend keeps log10 away from zero: pure silence comes out
    // as -200 dB instead of minus infinity.
    if (10.0 * std::log10(energy / mono.size() + 1e-20) < -60.0) {
        error = "no beat found: the song is silent";
        return false;
    }

    const uint_t hop = 256, win = 1024;
    Onsets onset(new_aubio_onset("hfc", win, hop, static_cast<uint_t>(sr)));
    Tempo tempo(new_aubio_tempo("default", win, hop, static_cast<uint_t>(sr)));
    Pitch pitch(new_aubio_pitch("yinfft", 2048, hop, static_cast<uint_t>(sr)));
    Vec in(new_fvec(hop)), res(new_fvec(1)), tres(new_fvec(1)), pres(new_fvec(1));
    if (!onset.p || !tempo.p || !pitch.p || !in.p) {
        error = "the audio analysis could not start";
        return false;
    }
    aubio_onset_set_minioi_ms(onset.p, 60);
    aubio_pitch_set_unit(pitch.p, "midi");
    aubio_pitch_set_silence(pitch.p, -50);
    std::vector<double> beats;
    std::vector<std::pair<double, float>> found;
    std::vector<std::pair<float, float>> pitchTrack;  // per hop: midi, confidence
    for (size_t pos = 0; pos + hop <= mono.size(); pos += hop) {
        for (uint_t i = 0; i < hop; ++i) in.p->data[i] = mono[pos + i];
        aubio_onset_do(onset.p, in.p, res.p);
        if (res.p->data[0] != 0)
            found.push_back({aubio_onset_get_last_ms(onset.p), aubio_onset_get_descriptor(onset.p)});
        aubio_tempo_do(tempo.p, in.p, tres.p);
        if (tres.p->data[0] != 0) beats.push_back(aubio_tempo_get_last_ms(tempo.p));
        aubio_pitch_do(pitch.p, in.p, pres.p);
        // One entry is added per hop, voiced or not, so that the index in pitchTrack stays equal
        // to the time in hops; the pitch lookup further down depends on it.
        pitchTrack.push_back({pres.p->data[0], aubio_pitch_get_confidence(pitch.p)});
    }
    double bpm = aubio_tempo_get_bpm(tempo.p);
    // The tempo test is written as a negation so that NaN is refused as well. A bpm of 0 must not
    // pass, since the doubling loop below would never end.
    if (found.size() < static_cast<size_t>(kMinBeats) || beats.size() < static_cast<size_t>(kMinBeats) ||
        !(bpm > 0)) {
        error = "no beat found: the song has no steady rhythm to hop to";
        return false;
    }

    for (auto& [ms, strength] : found) {
        OnsetAnalysis::Onset o;
        o.ms = RefineOnset(mono, sr, ms);
        o.strength = strength;
        // The pitch a moment after the attack, where the note has settled.
        std::vector<double> heard;
        // Times become hop indexes here. At 44.1 kHz an onset at 1000 ms looks at hops 176 up to
        // but not including 192, and at least 3 of them must hold a confident pitch.
        const size_t a = static_cast<size_t>((o.ms + 25) * sr / 1000.0 / hop),
                     b = static_cast<size_t>((o.ms + 120) * sr / 1000.0 / hop);
        for (size_t k = a; k < b && k < pitchTrack.size(); ++k)
            if (pitchTrack[k].second > 0.8f && pitchTrack[k].first > 30 && pitchTrack[k].first < 100)
                heard.push_back(pitchTrack[k].first);
        if (heard.size() >= 3) o.pitch = static_cast<int>(std::lround(Median(heard)));
        out.onsets.push_back(o);
    }
    // Moving onsets to their attacks can change their order, and the interval step and the early
    // break in the line fit need rising times.
    std::sort(out.onsets.begin(), out.onsets.end(), [](const auto& x, const auto& y) { return x.ms < y.ms; });

    // Fold the tempo into the range people hop to. aubio's period is good to a few percent; the
    // intervals between neighbouring onsets, each divided by the beats it spans, pin it down, and a
    // least-squares line through the onsets on the beat, over a window that grows as the fit
    // holds, gives the final grid.
    while (bpm < 70) bpm *= 2;
    while (bpm > 180) bpm /= 2;
    double period = 60000.0 / bpm;
    {
        std::vector<double> intervals;
        for (size_t i = 1; i < out.onsets.size(); ++i) {
            const double d = out.onsets[i].ms - out.onsets[i - 1].ms;
            // With a period of 500 ms, a gap of 1010 ms spans 2 beats and votes for 505 ms. A gap
            // of 250 ms rounds to 1 beat, but 250 is more than 8 percent away from 500, so it is
            // dropped.
            const double beatsSpanned = std::round(d / period);
            if (beatsSpanned < 1 || beatsSpanned > 4) continue;
            const double p = d / beatsSpanned;
            if (std::fabs(p - period) < 0.08 * period) intervals.push_back(p);
        }
        if (intervals.size() >= static_cast<size_t>(kMinBeats)) period = Median(intervals);
    }
    double t0 = out.onsets.front().ms;
    for (const auto& o : out.onsets) {
        // The first onset that the next few beats agree with anchors the grid.
        int agree = 0;
        // An onset becomes the anchor when at least 4 others lie within 6 percent of a period from
        // one of the 8 beats after it, which is 30 ms at 120 BPM. Stray sounds in an intro are
        // passed over this way; if no onset qualifies, the first one stays the anchor.
        for (const auto& q : out.onsets) {
            const double k = std::round((q.ms - o.ms) / period);
            if (k >= 1 && k <= 8 && std::fabs(q.ms - (o.ms + k * period)) < 0.06 * period) ++agree;
        }
        if (agree >= 4) {
            t0 = o.ms;
            break;
        }
    }
    // The window starts small because errors in the period add up: 1 ms too much is 16 ms off at
    // beat 16 but 200 ms off at beat 200, well outside the 60 ms that 12 percent allows at 120
    // BPM. Early beats correct the period before later ones are matched to it.
    for (double window = 16;; window *= 2) {
        for (int iter = 0; iter < 3; ++iter) {
            double sk = 0, st = 0, skk = 0, skt = 0;
            int n = 0;
            for (const auto& o : out.onsets) {
                if (o.ms > t0 + window * period) break;
                const double k = std::round((o.ms - t0) / period);
                if (std::fabs(o.ms - (t0 + k * period)) > 0.12 * period) continue;
                sk += k;
                st += o.ms;
                skk += k * k;
                skt += k * o.ms;
                ++n;
            }
            const double det = n * skk - sk * sk;
            // Too few onsets, or onsets that share one beat number, give no slope. The break
            // leaves only the three refining rounds; the window still grows and may take in enough
            // onsets next time.
            if (n < 4 || std::fabs(det) < 1e-9) break;
            // Slope and intercept of time against beat number. Beats 0 to 3 heard at 10, 512, 1010
            // and 1512 ms give (4 * 7068 - 6 * 3044) / 20 = 500.4 ms for the period and 10.4 ms
            // for t0.
            period = (n * skt - sk * st) / det;
            t0 = (st - period * sk) / n;
        }
        if (t0 + window * period > out.durationMs) break;
    }
    int onBeat = 0;
    for (const auto& o : out.onsets) {
        const double k = std::round((o.ms - t0) / period);
        if (std::fabs(o.ms - (t0 + k * period)) < 0.06 * period) ++onBeat;
    }
    const double beatsInSong = out.durationMs / period;
    // The share guards against long songs that reach 16 hits by chance: three minutes at 120 BPM
    // hold 360 beats, so 54 onsets must lie on the grid.
    if (onBeat < kMinBeats || onBeat < 0.15 * beatsInSong || !(period > 0)) {
        error = "no beat found: the sounds do not follow a steady beat";
        return false;
    }
    out.bpm = 60000.0 / period;
    // Brings the phase into the first period: t0 = 1730 with a period of 500 gives 230. As floor
    // rounds down, a t0 of -20 gives 480, not a negative time. Bars are counted in fours from this
    // beat.
    out.firstBeatMs = t0 - std::floor(t0 / period) * period;

    // Quiet and full bars, by loudness against the song's own middle.
    const double barMs = 4 * period;
    std::vector<double> barDb;
    // Only whole bars are rated; a remainder at the end is neither calm nor full.
    for (double from = out.firstBeatMs; from + barMs <= out.durationMs; from += barMs) {
        const size_t a = static_cast<size_t>(from * sr / 1000.0),
                     b = static_cast<size_t>((from + barMs) * sr / 1000.0);
        double s = 0;
        for (size_t i = a; i < b && i < mono.size(); ++i) s += static_cast<double>(mono[i]) * mono[i];
        barDb.push_back(10.0 * std::log10(s / std::max<size_t>(1, b - a) + 1e-20));
    }
    const double mid = Median(barDb);
    for (size_t i = 0; i < barDb.size(); ++i) {
        const Span sp{out.firstBeatMs + i * barMs, out.firstBeatMs + (i + 1) * barMs};
        std::vector<Span>* target = nullptr;
        if (barDb[i] < mid - 6.0)
            target = &out.calm;
        else if (barDb[i] > mid + 1.5)
            target = &out.full;
        if (!target) continue;
        auto& list = *target;
        // Neighbouring bars of the same kind grow into one span: 0 to 2000 and 2000 to 4000 become
        // 0 to 4000. The tolerance absorbs rounding in the computed bar edges.
        if (!list.empty() && std::fabs(list.back().toMs - sp.fromMs) < 1e-6)
            list.back().toMs = sp.toMs;
        else
            list.push_back(sp);
    }
    return true;
}

std::string OnsetAnalysis::ToJson() const {
    nlohmann::json j;
    j["bpm"] = bpm;
    j["firstBeatMs"] = firstBeatMs;
    j["durationMs"] = durationMs;
    auto& on = j["onsets"] = nlohmann::json::array();
    // Onsets are stored by position as time, strength, pitch, and FromJson reads them by the same
    // indexes, so both must change together.
    for (const auto& o : onsets) on.push_back({o.ms, o.strength, o.pitch});
    auto spans = [](const std::vector<Span>& v) {
        auto a = nlohmann::json::array();
        for (const auto& s : v) a.push_back({s.fromMs, s.toMs});
        return a;
    };
    j["calm"] = spans(calm);
    j["full"] = spans(full);
    return j.dump() + "\n";
}

// Missing keys and wrong types throw inside the try block and come back as an error text. After a
// failure out may be partly filled.
bool OnsetAnalysis::FromJson(const std::string& text, OnsetAnalysis& out, std::string& error) {
    out = OnsetAnalysis();
    auto j = nlohmann::json::parse(text, nullptr, false);
    try {
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        out.bpm = j.at("bpm").get<double>();
        out.firstBeatMs = j.at("firstBeatMs").get<double>();
        out.durationMs = j.at("durationMs").get<double>();
        for (const auto& o : j.at("onsets"))
            out.onsets.push_back({o.at(0).get<double>(), o.at(1).get<float>(), o.at(2).get<int>()});
        for (const auto& s : j.at("calm")) out.calm.push_back({s.at(0).get<double>(), s.at(1).get<double>()});
        for (const auto& s : j.at("full")) out.full.push_back({s.at(0).get<double>(), s.at(1).get<double>()});
    } catch (const std::exception& e) {
        error = std::string("the analysis file cannot be read: ") + e.what();
        return false;
    }
    // Keeps the division by bpm in ToChartSource meaningful; the negated form also refuses NaN.
    if (!(out.bpm >= 30 && out.bpm <= 300) || !(out.durationMs > 0)) {
        error = "the analysis file holds an impossible tempo or length";
        return false;
    }
    return true;
}

ChartSource OnsetAnalysis::ToChartSource() const {
    ChartSource src;
    src.bpm = bpm;
    // Leave the decoder a little room at the end: the last note and the song length stay inside
    // the music however it is decoded.
    src.endMs = std::max(0.0, durationMs - 100.0);
    src.calm = calm;
    src.drops = full;
    const double period = 60000.0 / bpm;
    std::vector<double> strengths;
    std::vector<double> pitches;
    for (const auto& o : onsets) {
        strengths.push_back(o.strength);
        if (o.pitch > 0) pitches.push_back(o.pitch);
    }
    const double strong = Median(strengths);
    for (size_t i = 0; i < onsets.size(); ++i) {
        const auto& o = onsets[i];
        HopEvent h;
        h.timeMs = o.ms;
        const double k = std::round((o.ms - firstBeatMs) / period);
        const double off = std::fabs(o.ms - (firstBeatMs + k * period));
        const bool onBeat = off < 0.06 * period;
        const bool downbeat = onBeat && static_cast<long long>(k) % 4 == 0;
        // Priorities run from 4 to 9. With a period of 500 and a first beat at 230, an onset at
        // 2240 is 10 ms from beat 4, which is on the beat and a downbeat: 4 + 3 + 1 = 8, or 9 if
        // it is stronger than the median.
        h.priority = 4 + (onBeat ? 3 : 0) + (downbeat ? 1 : 0) + (o.strength > strong ? 1 : 0);
        if (o.pitch > 0) {
            h.kind = HopKind::Lead;
            h.pitch = o.pitch;
            h.lengthMs = i + 1 < onsets.size() ? onsets[i + 1].ms - o.ms : 0;
        } else {
            h.kind = HopKind::Onset;
        }
        src.events.push_back(h);
    }
    // Rolls: four or more hits in a row, evenly spaced, faster than an eighth.
    for (size_t i = 0; i + 3 < onsets.size();) {
        const double step = onsets[i + 1].ms - onsets[i].ms;
        size_t j = i + 1;
        while (j + 1 < onsets.size() && std::fabs((onsets[j + 1].ms - onsets[j].ms) - step) < 0.1 * step) ++j;
        // i to j are the hits whose gaps stay within 10 percent of the first gap. Hits at 0, 100,
        // 200 and 300 ms make a roll of 400 ms, because the last hit gets a full step too.
        if (step > 0 && step < 0.5 * period && j - i + 1 >= 4) {
            HopEvent r;
            r.kind = HopKind::Roll;
            r.timeMs = onsets[i].ms;
            r.priority = 9;
            r.rollIntervalMs = step;
            r.rollLengthMs = onsets[j].ms - onsets[i].ms + step;
            // The roll is added after the single hits, which stay in the list, so events are not
            // in time order here.
            src.events.push_back(r);
            i = j + 1;
        } else {
            ++i;
        }
    }
    for (const auto& f : full) {
        // Relies on sorted onsets: the first one at or after the start of the span decides, and it
        // counts only if it lies before the end.
        for (const auto& o : onsets) {
            if (o.ms >= f.fromMs) {
                if (o.ms < f.toMs) src.accentsMs.push_back(o.ms);
                break;
            }
        }
    }
    if (pitches.size() >= 2) {
        std::sort(pitches.begin(), pitches.end());
        // The lowest and highest tenth are left out so that a few misheard pitches do not stretch
        // the range: of 20 sorted pitches, those at index 2 and 18 are taken. The upper bound
        // stays at least one above the lower.
        src.pitchLow = static_cast<int>(pitches[pitches.size() / 10]);
        src.pitchHigh = std::max(src.pitchLow + 1, static_cast<int>(pitches[pitches.size() * 9 / 10]));
    }
    return src;
}

}  // namespace ContentTools
