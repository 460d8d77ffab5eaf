// Our own songs imported as a player would import them: the chart made from what the analysis
// hears must land where the score put the notes, at the score's tempo, about as dense as the
// composed chart of the same difficulty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ContentTestSupport.h"
#include "Songmaking/Charts/ChartGenerator.h"
#include "Songmaking/Charts/ScoreEvents.h"
#include "Songmaking/Import/SongImporter.h"
#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/Mp3Reader.h"
#include "Support/TestSupport.h"
#include "build/ContentSource.h"

namespace {

using namespace ContentTools;
using namespace contenttest;

double Nearest(const std::vector<double>& sorted, double t) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), t);
    double best = 1e18;
    if (it != sorted.end()) best = std::fabs(*it - t);
    if (it != sorted.begin()) best = std::min(best, std::fabs(*std::prev(it) - t));
    return best;
}

// Forty seconds of a built song from four bars before its first drop, imported from a file.
TEST(Reimport, ChartNotesLandOnTheScore) {
    ContentSource src;
    std::string err;
    ASSERT_TRUE(ContentSource::Load(RH_CONTENT_SOURCE, src, err)) << err;
    rhtest::TempDir dir;
    // One song of each groove family: swung half-time, four-to-the-floor, broken, fast.
    const std::vector<std::string> titles = {"Paper Lanterns", "Midnight Ferry", "Say Were Sorry",
                                             "Copper Comet"};
    int checked = 0, slidersImported = 0, slidersComposed = 0;
    for (const auto& song : src.songs) {
        if (std::find(titles.begin(), titles.end(), song.title) == titles.end()) continue;
        SCOPED_TRACE(song.title);
        ++checked;
        const Score score = Arranger::Compose(song.recipe);
        StereoBuffer full;
        ASSERT_TRUE(Mp3Reader::Decode(
            ReadFile(std::string(RH_CONTENT_SERVER) + "/music/songs/" + song.title + ".mp3"), full, err))
            << err;
        double fromBeat = 0;
        for (const auto& s : score.sections)
            if (s.kind == SectionKind::Drop) {
                fromBeat = std::max(0, s.startBar - 4) * 4.0;
                break;
            }
        const double fromMs = score.BeatToSeconds(fromBeat) * 1000.0, seconds = 40;
        WriteFile(dir.file("excerpt.wav"),
                  WavWriter::Encode(
                      full.Slice(static_cast<size_t>(fromMs * 44.1), static_cast<size_t>(seconds * 44100))));
        SongImporter::Prepared p;
        ASSERT_TRUE(SongImporter::Prepare(dir.file("excerpt.wav"), nullptr, p, err)) << err;
        // Drum and bass may read as its half time; the grid is the same one.
        const double ratio = p.analysis.bpm / score.bpm;
        const double level = ratio < 0.75 ? 0.5 : (ratio > 1.5 ? 2.0 : 1.0);
        EXPECT_NEAR(p.analysis.bpm, score.bpm * level, 0.05);

        // Every sound of the score where it is heard (swing included), in the excerpt's time.
        std::vector<double> heard;
        for (const auto& e : score.events)
            heard.push_back(score.BeatToSeconds(e.beat + e.nudgeBeats) * 1000.0 - fromMs);
        std::sort(heard.begin(), heard.end());
        const Chart chart = ChartGenerator::Generate(p.analysis.ToChartSource(), song.difficulty);
        int n = 0, within10 = 0, beyond25 = 0;
        for (const auto* t : chart.Tiles()) {
            const double d = Nearest(heard, t->time);
            ++n;
            within10 += d <= 10.0;
            beyond25 += d > 25.0;
        }
        ASSERT_GT(n, 20);
        EXPECT_GE(within10, (n * 95 + 99) / 100) << within10 << " of " << n;
        EXPECT_EQ(beyond25, 0);

        // As dense as the composed chart over the same stretch, within a half either way, and
        // without rolls on every hi-hat.
        const Chart composed = ChartGenerator::Generate(ScoreEvents::FromScore(score), song.difficulty);
        int composedHere = 0, rolls = 0;
        for (const auto* t : composed.Tiles())
            if (t->time >= fromMs + 3 * 60000.0 / score.bpm && t->time < fromMs + seconds * 1000 - 100) {
                ++composedHere;
                slidersComposed += t->type == NoteType::Slider;
            }
        for (const auto* t : chart.Tiles()) {
            rolls += t->type == NoteType::MoreHit;
            slidersImported += t->type == NoteType::Slider;
        }
        EXPECT_GT(n, composedHere * 0.6) << composedHere;
        EXPECT_LT(n, composedHere * 1.5) << composedHere;
        EXPECT_LE(rolls, 4);
    }
    EXPECT_EQ(checked, static_cast<int>(titles.size()));
    // Held notes become sliders about as often as in the composed charts.
    EXPECT_GE(slidersImported * 2, slidersComposed) << slidersImported << " against " << slidersComposed;
    EXPECT_LE(slidersImported, slidersComposed * 3 + 4) << slidersImported << " against " << slidersComposed;
}

}  // namespace
