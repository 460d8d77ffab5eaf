/*
 * Composes the catalogue's songs again from their recipes, measures the built MP3s against those
 * scores, and prints the result as Markdown. Run works in two passes. The first shares the rows
 * among threads, which decode the audio and fill in each row's Heard and chart. The second runs on
 * one thread after the join, because it compares every row with the others of its style and prints
 * in catalogue order. The figures per style and the list of buried moments come from what these
 * passes gathered.
 */
#include "ReportCommand.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include "CommandArgs.h"
#include "Songmaking/Analysis/AttackEnvelope.h"
#include "Songmaking/Analysis/ScoreVariety.h"
#include "Songmaking/Analysis/TimbreProfile.h"
#include "Songmaking/Charts/ChartGenerator.h"
#include "Songmaking/Charts/ScoreEvents.h"
#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/LoudnessMeter.h"
#include "Songmaking/Synth/Mp3Reader.h"
#include "Songmaking/Synth/MusicTheory.h"
#include "build/ContentSource.h"

namespace ContentTools {
namespace {

// Indexed by pitch class, 0 for C. The table takes the key modulo 12, so a key of 14 prints as D.
const char* kKeys[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// Shortens the form to one word per section: the capital first letter of the kind's name, then its
// bars. A Break is written with two letters, so 8 bars of it become "Br8".
std::string FormText(const Score& s) {
    std::string out;
    for (const auto& sec : s.sections) {
        if (!out.empty()) out += " ";
        out +=
            std::string(sec.kind == SectionKind::Break
                            ? "Br"
                            : std::string(1, static_cast<char>(std::toupper(SectionKindName(sec.kind)[0])))) +
            std::to_string(sec.bars);
    }
    return out;
}

// What the report hears in one built song.
struct Heard {
    bool decoded = false;
    // Stays NAN when the audio was not decoded, and the LUFS column then shows nan.
    double lufs = NAN;
    TimbreProfile timbre;
    double weakestAttack = NAN;                // the weakest attack under a note of the song's own chart
    int inaudible = 0;                         // notes under AttackEnvelope::kAudible
    std::vector<std::pair<int, double>> weak;  // (time, strength) of the buried moments
    int buried = 0, moments = 0;               // moments of the score, and those the mix buries
    // Null unless the song was decoded. The table pass tests it before it limits the charts to
    // audible moments.
    std::shared_ptr<AttackEnvelope> attacks;
};

// What the score plays at a moment, for the list of buried moments.
std::string PlayingAt(const Score& s, double ms) {
    std::string out;
    for (const auto& e : s.events) {
        // The nudge counts, because the moment being looked up is when the note sounds and not its
        // place on the grid.
        const double t = ScoreEvents::BeatToMs(e.beat + e.nudgeBeats, s.bpm);
        // The weak list keeps whole milliseconds, so an exact match would miss: an event at 1000.4
        // ms is stored as 1000, and the difference of 0.4 passes here. The margin also gathers
        // notes struck almost together.
        if (std::fabs(t - ms) > 1.5) continue;
        char b[48];
        std::snprintf(b, sizeof b, "%s%s %.2f", out.empty() ? "" : ", ", InstrumentName(e.instrument),
                      e.velocity);
        out += b;
    }
    // Dividing by the length of one beat turns the time back into a beat, which is what SectionAt
    // takes. With beats of 500 ms, 2000 ms is beat 4.
    const Section& sec = s.SectionAt(ms / ScoreEvents::BeatToMs(1.0, s.bpm));
    return out + " [" + SectionKindName(sec.kind) + "]";
}

}  // namespace

const char* ReportCommand::Usage() {
    return "usage: rhythmora-content report [--source DIR] [--server DIR] [--jobs N] [--weak] "
           "[--scores-only]\n"
           "  Prints a Markdown table of the catalogue's composed songs (style, key, tempo, form,\n"
           "  loudness of the built music, notes per second at every difficulty, the weakest attack\n"
           "  under a chart note) and the variety figures: drum grid correlation, phrase repetition\n"
           "  and timbre distance (see docs/content.md). --weak lists the moments of the scores that the\n"
           "  mix buries; --scores-only leaves the music unread (the figures of the scores alone).\n";
}

int ReportCommand::Run(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    CommandArgs a;
    std::string err;
    if (!a.Parse(args, {"--source", "--server", "--jobs"}, {"--weak", "--scores-only"}, err)) {
        std::fprintf(stderr, "rhythmora-content report: %s\n", err.c_str());
        return 1;
    }
#ifdef RHYTHMORA_CONTENT_SOURCE
    const std::string sourceDir = a.Get("--source", RHYTHMORA_CONTENT_SOURCE);
    const std::string server = a.Get("--server", RHYTHMORA_DEFAULT_SERVER_OUT);
#else
    const std::string sourceDir = a.Get("--source");
    const std::string server = a.Get("--server");
#endif
    ContentSource src;
    if (!ContentSource::Load(sourceDir, src, err)) {
        std::fprintf(stderr, "rhythmora-content report: %s\n", err.c_str());
        return 1;
    }
    struct Row {
        const SongEntry* song;
        Score score;
        Chart chart;
        Heard heard;
    };
    // Rows point into src.songs, so src must outlive them and its list must not change. The vector
    // is filled completely before the threads start, since a later push_back could move rows that
    // a thread is writing.
    std::vector<Row> rows;
    for (const auto& s : src.songs)
        if (!s.imported) rows.push_back({&s, Arranger::Compose(s.recipe), {}, {}});

    // Decoding and listening is the slow part: one song per thread.
    std::atomic<size_t> next{0};
    auto listen = [&] {
        // The atomic counter gives each index to one thread only, and a thread writes only to the
        // row it drew, so no lock is needed. With 3 rows and 2 threads the indices 0, 1 and 2 are
        // each drawn once; then both threads draw 3 or more and stop.
        for (size_t i = next++; i < rows.size(); i = next++) {
            Row& r = rows[i];
            if (a.Has("--scores-only")) {
                // Without audio there is no audible test, so this chart may use moments that the
                // mix buries.
                r.chart = ChartGenerator::Generate(ScoreEvents::FromScore(r.score), r.song->difficulty);
                continue;
            }
            std::ifstream in(server + "/music/songs/" + r.song->title + ".mp3", std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            StereoBuffer audio;
            std::string e;
            // A missing or undecodable file does not end the report. The row keeps its default
            // chart and Heard, and its attack and timbre columns show a dash.
            if (bytes.empty() || !Mp3Reader::Decode(bytes, audio, e)) continue;
            r.heard.decoded = true;
            LoudnessMeter m(audio.sampleRate);
            m.Add(audio.left.data(), audio.right.data(), audio.frames());
            r.heard.lufs = m.IntegratedLufs();
            r.heard.timbre = TimbreProfile::Of(audio);
            r.heard.attacks = std::make_shared<AttackEnvelope>(AttackEnvelope::Of(audio));
            const AttackEnvelope& env = *r.heard.attacks;
            // The chart as the build makes it: on the moments the mix lets a player hear.
            ChartSource cs = ScoreEvents::FromScore(r.score);
            cs.audible = [&](double ms) { return env.StrengthAt(ms) >= AttackEnvelope::kAudible; };
            r.chart = ChartGenerator::Generate(cs, r.song->difficulty);
            // Walks all moments of the score, charted or not, so the buried count can be high even
            // when the chart under it is strong.
            for (const auto& ev : cs.events) {
                const double strength = env.StrengthAt(ev.timeMs);
                if (strength >= AttackEnvelope::kAudible) continue;
                ++r.heard.buried;
                r.heard.weak.push_back({static_cast<int>(std::lround(ev.timeMs)), strength});
            }
            r.heard.moments = static_cast<int>(cs.events.size());
            // Unlike the loop above, this one looks only at the tiles the chart kept, so it tells
            // how faint the faintest note is that a player must hit.
            double weakest = 1e9;
            for (const auto* t : r.chart.Tiles()) {
                const double s = env.StrengthAt(t->time);
                weakest = std::min(weakest, s);
                r.heard.inaudible += s < AttackEnvelope::kAudible;
            }
            r.heard.weakestAttack = weakest;
        }
    };
    int jobs = a.Has("--jobs") ? std::atoi(a.Get("--jobs").c_str())
                               : static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when it cannot tell, and atoi gives 0 for text that is no
    // number; both end up as 1 here. A request for 40 jobs becomes 16.
    jobs = std::clamp(jobs, 1, 16);
    std::vector<std::thread> pool;
    // Starts at 1 because this thread takes a share as well: 4 jobs mean 3 new threads plus the
    // call below. The joins must come before the table, which reads every row.
    for (int j = 1; j < jobs; ++j) pool.emplace_back(listen);
    listen();
    for (auto& t : pool) t.join();

    std::printf(
        "| id | title | style | key | BPM | swing | form | LUFS | d | notes/s at 1 2 3 4 5 | sliders | "
        "weakest attack (moments buried) | drum r | repeat | timbre |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::map<Style, double> styleDrum, styleTimbre;
    double worstRepeat = 0;
    for (const auto& r : rows) {
        const Style style = r.song->recipe.style;
        std::string nps;
        // The row's chart covers only the song's own difficulty, so the notes per second need five
        // new charts. They use the same audible test as the listening pass, or the columns would
        // not agree.
        ChartSource cs = ScoreEvents::FromScore(r.score);
        if (r.heard.attacks)
            cs.audible = [&](double ms) {
                return r.heard.attacks->StrengthAt(ms) >= AttackEnvelope::kAudible;
            };
        for (int d = 1; d <= 5; ++d) {
            const Chart c = ChartGenerator::Generate(cs, d);
            char b[16];
            // endTime is in milliseconds: 240 tiles in a chart ending at 120000 give 2.00 a
            // second.
            std::snprintf(b, sizeof b, "%s%.2f", d > 1 ? " " : "", c.Tiles().size() / (c.endTime / 1000.0));
            nps += b;
        }
        int sliders = 0;
        for (const auto* t : r.chart.Tiles()) sliders += t->type == NoteType::Slider;
        // The nearest song of the same style, in drums and in colour.
        double drum = 0, timbre = 1e9;
        const auto grid = ScoreVariety::DrumGrid(r.score);
        for (const auto& o : rows) {
            // Compared by address, so a song is never its own nearest neighbour. A style with one
            // song keeps the starting values, a drum figure of 0 and a timbre shown as a dash.
            if (&o == &r || o.song->recipe.style != style) continue;
            drum = std::max(drum, ScoreVariety::Correlation(grid, ScoreVariety::DrumGrid(o.score)));
            // An undecoded song has only a default profile, and a distance to it would mean
            // nothing.
            if (r.heard.decoded && o.heard.decoded)
                timbre = std::min(timbre, TimbreProfile::Distance(r.heard.timbre, o.heard.timbre));
        }
        const double repeat = ScoreVariety::PhraseRepetition(r.score);
        worstRepeat = std::max(worstRepeat, repeat);
        // A new map entry starts at 0, which suits a maximum. A minimum would stay at 0 for good,
        // so the timbre entry is set to 1e9 before its first use.
        styleDrum[style] = std::max(styleDrum[style], drum);
        if (!styleTimbre.count(style)) styleTimbre[style] = 1e9;
        styleTimbre[style] = std::min(styleTimbre[style], timbre);
        char timbreText[16] = "-", attackText[32] = "-";
        // 1e9 means that no pair was compared. Testing against 1e8 tells that mark from a real
        // distance.
        if (timbre < 1e8) std::snprintf(timbreText, sizeof timbreText, "%.3f", timbre);
        if (r.heard.decoded)
            std::snprintf(attackText, sizeof attackText, "%.2f (%d of %d buried)", r.heard.weakestAttack,
                          r.heard.buried, r.heard.moments);
        std::printf(
            "| %d | %s | %s | %s %s | %.1f | %.2f | %s | %.1f | %d | %s | %d | %s | %.2f | %.0f%% | %s |\n",
            r.song->id, r.song->title.c_str(), StyleProfile::For(style).name, kKeys[r.score.key % 12],
            MusicTheory::ModeName(r.score.mode), r.score.bpm, StyleProfile::For(style).swing,
            FormText(r.score).c_str(), r.heard.lufs, r.song->difficulty, nps.c_str(), sliders, attackText,
            drum, 100 * repeat, timbreText);
    }
    std::printf("\n| style | songs | highest drum r | lowest timbre distance |\n|---|---|---|---|\n");
    // Both maps gain their keys in the same loop above, so each style here has a timbre entry.
    for (const auto& [style, drum] : styleDrum) {
        int n = 0;
        for (const auto& r : rows) n += r.song->recipe.style == style;
        char t[16] = "-";
        if (styleTimbre[style] < 1e8) std::snprintf(t, sizeof t, "%.3f", styleTimbre[style]);
        std::printf("| %s | %d | %.2f | %s |\n", StyleProfile::For(style).name, n, drum, t);
    }
    std::printf("\nhighest phrase repetition: %.0f%%\n", 100 * worstRepeat);
    // Only decoded songs have entries in weak, so with --scores-only this prints nothing.
    if (a.Has("--weak"))
        for (const auto& r : rows)
            for (const auto& [t, strength] : r.heard.weak)
                std::printf("weak: %s at %d ms: %.3f: %s\n", r.song->title.c_str(), t, strength,
                            PlayingAt(r.score, t).c_str());
    return 0;
}

}  // namespace ContentTools
