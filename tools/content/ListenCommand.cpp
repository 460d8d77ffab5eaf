/*
 * Reports what the chart generator makes of some audio files, and how alike they sound. Run
 * decodes each file, takes its timbre profile and, unless only timbre is wanted, analyses it and
 * prints one table row for its chart. The profiles gather over the loop, and a second table
 * compares them in pairs once all files are read. A file that fails is reported and left out of
 * both tables, and the exit code becomes 1 at the end.
 */
#include "ListenCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "CommandArgs.h"
#include "Songmaking/Analysis/AttackEnvelope.h"
#include "Songmaking/Analysis/TimbreProfile.h"
#include "Songmaking/Charts/ChartGenerator.h"
#include "Songmaking/Import/AudioFileReader.h"
#include "Songmaking/Import/SongImporter.h"

namespace ContentTools {
namespace {

// Decodes a whole file into memory, in blocks of up to 65536 frames. error must be empty on entry,
// because the result is judged by it.
bool ReadAll(const std::string& path, StereoBuffer& out, std::string& error) {
    auto reader = AudioFileReader::Open(path, error);
    if (!reader) return false;
    out = StereoBuffer(reader->sampleRate(), 0);
    std::vector<float> l(65536), r(65536);
    for (;;) {
        const size_t n = reader->Read(l.data(), r.data(), l.size(), error);
        // Zero frames means either the end of the file or a failure; the final test of error tells
        // them apart.
        if (n == 0) break;
        out.left.insert(out.left.end(), l.begin(), l.begin() + static_cast<long>(n));
        out.right.insert(out.right.end(), r.begin(), r.begin() + static_cast<long>(n));
    }
    return error.empty();
}

// Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole name is kept.
// Only the last extension goes: "a/b.live.mp3" gives "b.live".
std::string Stem(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.find_last_of('.'));
}

}  // namespace

const char* ListenCommand::Usage() {
    return "usage: rhythmora-content listen FILE... [--difficulty N] [--notes-out DIR] [--timbre-only]\n"
           "  What import would make of MP3 or WAV files, without adding them to a catalogue: tempo,\n"
           "  notes per second and note kinds of the chart at a difficulty (3 unless given), and the\n"
           "  timbre distance between every two files (see docs/content.md). --notes-out writes each\n"
           "  chart's note times (ms, one a line) to DIR/<file>.txt, to hold against other tools.\n"
           "  --timbre-only leaves the import analysis out: only the distances.\n";
}

int ListenCommand::Run(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    CommandArgs a;
    std::string err;
    if (!a.Parse(args, {"--difficulty", "--notes-out"}, {"--timbre-only"}, err)) {
        std::fprintf(stderr, "rhythmora-content listen: %s\n", err.c_str());
        return 1;
    }
    int difficulty = 3;
    // A malformed number and one out of range give the same message, so the text in err is not
    // used.
    if (!a.GetInt("--difficulty", difficulty, err) || difficulty < 1 || difficulty > 5) {
        std::fprintf(stderr, "rhythmora-content listen: --difficulty must be within 1 .. 5\n");
        return 1;
    }
    const std::vector<std::string>& files = a.positional();
    if (files.empty()) {
        std::fputs(Usage(), stderr);
        return 1;
    }
    const std::string notesOut = a.Get("--notes-out");
    // The two lists run in parallel: both grow for a file that was read and neither for one that
    // failed, so index i means the same file in each.
    std::vector<TimbreProfile> timbres;
    std::vector<std::string> names;
    int failures = 0;
    std::printf(
        "| file | BPM | notes/s | normal | slider | roll | coin | star "
        "|\n|---|---|---|---|---|---|---|---|\n");
    for (const auto& f : files) {
        StereoBuffer audio;
        SongImporter::Prepared p;
        std::string e;
        const bool timbreOnly = a.Has("--timbre-only");
        // The file is decoded here for timbre and attacks, while Prepare is given the path for its
        // own analysis. With --timbre-only the second step is skipped.
        if (!ReadAll(f, audio, e) || (!timbreOnly && !SongImporter::Prepare(f, nullptr, p, e))) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), e.c_str());
            ++failures;
            continue;
        }
        timbres.push_back(TimbreProfile::Of(audio));
        names.push_back(Stem(f));
        if (timbreOnly) continue;
        // The chart as the build makes it: on the moments the mix lets a player hear.
        ChartSource cs = p.analysis.ToChartSource();
        const AttackEnvelope attacks = AttackEnvelope::Of(audio);
        // The lambda holds attacks by reference, so attacks has to live until Generate returns.
        cs.audible = [&](double ms) { return attacks.StrengthAt(ms) >= AttackEnvelope::kAudible; };
        const Chart c = ChartGenerator::Generate(cs, difficulty);
        int kinds[6] = {0, 0, 0, 0, 0, 0};
        std::string times;
        for (const auto* t : c.Tiles()) {
            // The tile type is the index into kinds. The row below picks the counts in the order
            // of its headings, not of the indexes: normal 0, slider 2, roll 3, coin 5, star 1.
            ++kinds[static_cast<int>(t->type)];
            times += std::to_string(t->time) + "\n";
        }
        // Notes per second divide by the end time, taken as at least one second so that a very
        // short or empty chart cannot divide by zero: 300 tiles ending at 120000 ms give 2.50.
        std::printf("| %s | %.2f | %.2f | %d | %d | %d | %d | %d |\n", names.back().c_str(), p.analysis.bpm,
                    c.Tiles().size() / std::max(1.0, c.endTime / 1000.0), kinds[0], kinds[2], kinds[3],
                    kinds[5], kinds[1]);
        if (!notesOut.empty()) std::ofstream(notesOut + "/" + names.back() + ".txt") << times;
    }
    // Two profiles are the least that make a pair; with fewer, the list of distances would be
    // empty and front() invalid.
    if (timbres.size() >= 2) {
        std::vector<double> all;
        std::printf("\n| file | nearest | timbre distance |\n|---|---|---|\n");
        for (size_t i = 0; i < timbres.size(); ++i) {
            double best = 1e9;
            size_t who = i;
            for (size_t j = 0; j < timbres.size(); ++j) {
                if (j == i) continue;
                const double d = TimbreProfile::Distance(timbres[i], timbres[j]);
                // Both directions are looked at to find the nearest file, but a pair enters the
                // list once: four files give six distances, not twelve.
                if (j > i) all.push_back(d);
                if (d < best) {
                    best = d;
                    who = j;
                }
            }
            std::printf("| %s | %s | %.3f |\n", names[i].c_str(), names[who].c_str(), best);
        }
        // Lowest, median and highest are read by position, so the list must be sorted. With an
        // even count the median is the upper of the two middle values: index 3 of six.
        std::sort(all.begin(), all.end());
        std::printf("\npairwise timbre distance: lowest %.2f, median %.2f, highest %.2f\n", all.front(),
                    all[all.size() / 2], all.back());
    }
    return failures ? 1 : 0;
}

}  // namespace ContentTools
