#include "ReportCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "CommandArgs.h"
#include "build/ContentSource.h"
#include "charts/ChartGenerator.h"
#include "charts/ScoreEvents.h"
#include "synth/Arranger.h"
#include "synth/LoudnessMeter.h"
#include "synth/Mp3Reader.h"
#include "synth/MusicTheory.h"

namespace ContentTools {
namespace {

const char* kKeys[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// The drum grid of a song: for each drum and each sixteenth of the bar, the share of the bars
// with a hit there (every part of the song counted).
std::vector<double> DrumGrid(const Score& s) {
    const int drums = static_cast<int>(Instrument::Bass);
    std::vector<double> g(static_cast<size_t>(drums) * 16, 0.0);
    const double bars = std::max(1.0, s.lengthBeats / 4.0);
    for (const auto& e : s.events) {
        if (!IsDrum(e.instrument) || e.instrument == Instrument::Crash) continue;
        const int step = static_cast<int>(std::lround(std::fmod(e.beat, 4.0) * 4)) % 16;
        g[static_cast<size_t>(static_cast<int>(e.instrument) * 16 + step)] += 1.0 / bars;
    }
    return g;
}

double Pearson(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= a.size();
    mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// The share of four-bar phrases that repeat an earlier phrase note for note (instrument,
// place in the phrase, pitch).
double PhraseRepetition(const Score& s) {
    std::map<int, std::multiset<std::tuple<int, long, int>>> phrases;
    for (const auto& e : s.events) {
        const int p = static_cast<int>(e.beat / 16.0);
        phrases[p].insert({static_cast<int>(e.instrument), std::lround((e.beat - p * 16.0) * 4), e.pitch});
    }
    std::set<std::multiset<std::tuple<int, long, int>>> seen;
    int repeats = 0, n = 0;
    for (const auto& [p, notes] : phrases) {
        ++n;
        if (!seen.insert(notes).second) ++repeats;
    }
    return n ? static_cast<double>(repeats) / n : 0;
}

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

}  // namespace

const char* ReportCommand::Usage() {
    return "usage: rhythmora-content report [--source DIR] [--server DIR]\n"
           "  Prints a Markdown table of the catalogue's composed songs (style, key, tempo, form,\n"
           "  loudness of the built music, notes per second at every difficulty) and the variety\n"
           "  figures: drum grid correlation and phrase repetition (see docs/content.md).\n";
}

int ReportCommand::Run(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    CommandArgs a;
    std::string err;
    if (!a.Parse(args, {"--source", "--server"}, {}, err)) {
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
    std::printf(
        "| id | title | style | key | BPM | form | LUFS | d | notes/s at 1 2 3 4 5 | drum r | repeat |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<std::pair<const SongEntry*, Score>> scores;
    for (const auto& s : src.songs)
        if (!s.imported) scores.push_back({&s, Arranger::Compose(s.recipe)});
    for (const auto& [song, score] : scores) {
        double lufs = NAN;
        std::ifstream in(server + "/music/songs/" + song->title + ".mp3", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        StereoBuffer audio;
        if (!bytes.empty() && Mp3Reader::Decode(bytes, audio, err)) {
            LoudnessMeter m(audio.sampleRate);
            m.Add(audio.left.data(), audio.right.data(), audio.frames());
            lufs = m.IntegratedLufs();
        }
        std::string nps;
        const ChartSource cs = ScoreEvents::FromScore(score);
        for (int d = 1; d <= 5; ++d) {
            const Chart c = ChartGenerator::Generate(cs, d);
            char b[16];
            std::snprintf(b, sizeof b, "%s%.2f", d > 1 ? " " : "", c.Tiles().size() / (c.endTime / 1000.0));
            nps += b;
        }
        // The highest correlation with another song of the same style.
        double worst = 0;
        const auto grid = DrumGrid(score);
        for (const auto& [other, os] : scores)
            if (other != song && other->recipe.style == song->recipe.style)
                worst = std::max(worst, Pearson(grid, DrumGrid(os)));
        std::printf("| %d | %s | %s | %s %s | %.1f | %s | %.1f | %d | %s | %.2f | %.0f%% |\n", song->id,
                    song->title.c_str(), StyleProfile::For(song->recipe.style).name, kKeys[score.key % 12],
                    MusicTheory::ModeName(score.mode), score.bpm, FormText(score).c_str(), lufs,
                    song->difficulty, nps.c_str(), worst, 100 * PhraseRepetition(score));
    }
    return 0;
}

}  // namespace ContentTools
