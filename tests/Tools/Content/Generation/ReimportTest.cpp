// Our own songs imported as a player would import them: the chart made from what the analysis
// hears must land where the score put the notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "ContentTestSupport.h"
#include "Support/TestSupport.h"
#include "build/ContentSource.h"
#include "charts/ChartGenerator.h"
#include "import/SongImporter.h"
#include "synth/Arranger.h"
#include "synth/Mp3Reader.h"

namespace {

using namespace ContentTools;
using namespace contenttest;

const std::string kServer = RH_CONTENT_SERVER;

double Nearest(const std::vector<double>& sorted, double t) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), t);
    double best = 1e18;
    if (it != sorted.end()) best = std::fabs(*it - t);
    if (it != sorted.begin()) best = std::min(best, std::fabs(*std::prev(it) - t));
    return best;
}

TEST(Reimport, ChartNotesLandOnTheScore) {
    ContentSource src;
    std::string err;
    ASSERT_TRUE(ContentSource::Load(RH_CONTENT_SOURCE, src, err)) << err;
    rhtest::TempDir dir;
    for (const auto& song : src.songs) {
        if (std::getenv("ONLY") && song.title != std::getenv("ONLY")) continue;
        SCOPED_TRACE(song.title);
        const Score score = Arranger::Compose(song.recipe);
        StereoBuffer full;
        ASSERT_TRUE(Mp3Reader::Decode(ReadFile(kServer + "/music/songs/" + song.title + ".mp3"), full, err)) << err;
        const double from = 0, seconds = full.seconds();
        WriteFile(dir.file("x.wav"), WavWriter::Encode(full.Slice(static_cast<size_t>(from * 44100),
                                                                   static_cast<size_t>(seconds * 44100))));
        SongImporter::Prepared p;
        ASSERT_TRUE(SongImporter::Prepare(dir.file("x.wav"), nullptr, p, err)) << err;
        std::vector<double> heard;
        for (const auto& e : score.events)
            heard.push_back(score.BeatToSeconds(e.beat + e.nudgeBeats) * 1000.0 - from * 1000.0);
        std::sort(heard.begin(), heard.end());
        int n = 0, within10 = 0, beyond25 = 0;
        std::vector<double> offs;
        std::map<int, int> hist;
        for (const auto& o : p.analysis.onsets) {
            const double d = Nearest(heard, o.ms);
            offs.push_back(d);
            auto it = std::lower_bound(heard.begin(), heard.end(), o.ms);
            double sd = 1e9;
            if (it != heard.end()) sd = o.ms - *it;
            if (it != heard.begin() && std::fabs(o.ms - *std::prev(it)) < std::fabs(sd)) sd = o.ms - *std::prev(it);
            if (std::getenv("HIST")) hist[static_cast<int>(std::floor(sd / 2.0)) * 2]++;
        }
        for (auto [k, v] : hist) if (k > -40 && k < 40) std::printf("  %d:%d", k, v);
        if (!hist.empty()) std::printf("\n");
        const Chart chart = ChartGenerator::Generate(p.analysis.ToChartSource(), song.difficulty);
        for (const auto* t : chart.Tiles()) {
            const double d = Nearest(heard, t->time);
            ++n;
            within10 += d <= 10.0;
            beyond25 += d > 25.0;
        }
        std::sort(offs.begin(), offs.end());
        std::printf("%-20s bpm %.3f (score %.3f) onsets %zu p50 %.1f p90 %.1f p95 %.1f | chart %d: %.1f%% <=10, %d >25 | lufs %.2f->%.2f tp %.2f\n",
                    song.title.c_str(), p.analysis.bpm, score.bpm, offs.size(), offs[offs.size() / 2],
                    offs[offs.size() * 9 / 10], offs[offs.size() * 95 / 100], n, 100.0 * within10 / n, beyond25,
                    p.inputLufs, p.outputLufs, p.truePeakDb);
        EXPECT_NEAR(p.analysis.bpm, score.bpm, 0.05);
        EXPECT_GE(within10, n * 95 / 100);
        EXPECT_EQ(beyond25, 0);
    }
}

}  // namespace
