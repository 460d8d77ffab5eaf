#include "Songmaking/Charts/OnsetAnalysis.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace ContentTools {
namespace {

// The value a fraction q of the values lie below (the median at 0.5); 0 for none.
double Quantile(const std::vector<double>& values, double q) {
    if (values.empty()) return 0;
    std::vector<double> v(values.begin(), values.end());
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

}  // namespace

std::string OnsetAnalysis::ToJson() const {
    nlohmann::json j;
    j["bpm"] = bpm;
    j["firstBeatMs"] = firstBeatMs;
    j["durationMs"] = durationMs;
    auto& on = j["onsets"] = nlohmann::json::array();
    for (const auto& o : onsets) on.push_back({o.ms, o.strength, o.pitch, o.low, o.holdMs});
    auto spans = [](const std::vector<Span>& v) {
        auto a = nlohmann::json::array();
        for (const auto& s : v) a.push_back({s.fromMs, s.toMs});
        return a;
    };
    j["calm"] = spans(calm);
    j["full"] = spans(full);
    return j.dump() + "\n";
}

bool OnsetAnalysis::FromJson(const std::string& text, OnsetAnalysis& out, std::string& error) {
    out = OnsetAnalysis();
    auto j = nlohmann::json::parse(text, nullptr, false);
    try {
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        out.bpm = j.at("bpm").get<double>();
        out.firstBeatMs = j.at("firstBeatMs").get<double>();
        out.durationMs = j.at("durationMs").get<double>();
        for (const auto& o : j.at("onsets")) {
            Onset x{o.at(0).get<double>(), o.at(1).get<float>(), o.at(2).get<int>()};
            // Analyses written before the low band and the hold were kept have three fields.
            if (o.size() >= 5) {
                x.low = o.at(3).get<float>();
                x.holdMs = o.at(4).get<float>();
            }
            out.onsets.push_back(x);
        }
        for (const auto& s : j.at("calm")) out.calm.push_back({s.at(0).get<double>(), s.at(1).get<double>()});
        for (const auto& s : j.at("full")) out.full.push_back({s.at(0).get<double>(), s.at(1).get<double>()});
    } catch (const std::exception& e) {
        error = std::string("the analysis file cannot be read: ") + e.what();
        return false;
    }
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
    src.capDensity = true;
    src.sliderBeats = 0.5;
    const double period = 60000.0 / bpm;
    std::vector<double> strengths, lows;
    std::vector<double> pitches;
    for (const auto& o : onsets) {
        strengths.push_back(o.strength);
        lows.push_back(o.low);
        if (o.pitch > 0) pitches.push_back(o.pitch);
    }
    const double strong = Quantile(strengths, 0.5), weak = Quantile(strengths, 0.4),
                 rollStrong = Quantile(strengths, 0.75);
    const double lowStrong = Quantile(lows, 0.6);
    for (size_t i = 0; i < onsets.size(); ++i) {
        const auto& o = onsets[i];
        const bool kick = o.low >= lowStrong && o.low > 0;
        // Hops go on what a player hears as a hit: the weak ticks of a busy hi-hat are left to
        // the music, as a composed chart leaves them.
        const double k = std::round((o.ms - firstBeatMs) / period);
        const double off = std::fabs(o.ms - (firstBeatMs + k * period));
        const double k8 = std::round((o.ms - firstBeatMs) / (period / 2));
        const bool onEighth = std::fabs(o.ms - (firstBeatMs + k8 * period / 2)) < 0.06 * period;
        if (o.strength < (onEighth ? weak : strong) && !kick && o.pitch == 0) continue;
        HopEvent h;
        h.timeMs = o.ms;
        const bool onBeat = off < 0.06 * period;
        const bool downbeat = onBeat && (static_cast<long long>(k) % 4 + 4) % 4 == 0;
        h.priority =
            3 + (onBeat ? 3 : 0) + (downbeat ? 1 : 0) + (o.strength > strong ? 1 : 0) + (kick ? 2 : 0);
        if (o.pitch > 0) {
            h.kind = HopKind::Lead;
            h.pitch = o.pitch;
            // A held note is a slider when it is held for a beat or more; as in a composed chart,
            // a held tune note goes before the drums under it.
            h.lengthMs = o.holdMs;
            if (o.holdMs >= src.sliderBeats * period) h.priority += 3;
        } else {
            h.kind = kick ? HopKind::Kick : HopKind::Onset;
        }
        src.events.push_back(h);
    }
    // Rolls: a burst of six or more loud hits, evenly spaced and faster than an eighth, that is
    // over within two bars. A hi-hat that ticks through a whole part is a groove, not a roll.
    for (size_t i = 0; i + 5 < onsets.size();) {
        const double step = onsets[i + 1].ms - onsets[i].ms;
        size_t j = i + 1;
        while (j + 1 < onsets.size() && std::fabs((onsets[j + 1].ms - onsets[j].ms) - step) < 0.1 * step) ++j;
        double loud = 0;
        for (size_t k = i; k <= j; ++k) loud += onsets[k].strength;
        loud /= static_cast<double>(j - i + 1);
        const double span = onsets[j].ms - onsets[i].ms + step;
        if (step > 0 && step < 0.5 * period && j - i + 1 >= 6 && span <= 8 * period && loud >= rollStrong) {
            HopEvent r;
            r.kind = HopKind::Roll;
            r.timeMs = onsets[i].ms;
            r.priority = 9;
            r.rollIntervalMs = step;
            r.rollLengthMs = span;
            src.events.push_back(r);
            i = j + 1;
        } else {
            i = std::max(i + 1, j);
        }
    }
    for (const auto& f : full) {
        for (const auto& o : onsets) {
            if (o.ms >= f.fromMs) {
                if (o.ms < f.toMs) src.accentsMs.push_back(o.ms);
                break;
            }
        }
    }
    if (pitches.size() >= 2) {
        std::sort(pitches.begin(), pitches.end());
        src.pitchLow = static_cast<int>(pitches[pitches.size() / 10]);
        src.pitchHigh = std::max(src.pitchLow + 1, static_cast<int>(pitches[pitches.size() * 9 / 10]));
    }
    return src;
}

}  // namespace ContentTools
