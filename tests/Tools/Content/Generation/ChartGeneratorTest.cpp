/*
 * Builds small songs by hand, turns them into charts with ChartGenerator and checks the rules a
 * player relies on: spacing, lead-in, star placement and tile kinds that match the music. Most
 * tests start from the same steady song, whose event times are round numbers at 120 bpm, so
 * expected tiles can be worked out on paper. The last two tests cover the ends of the path:
 * ChartWriter's JSON is parsed back into NoteData, and a composed score is passed through
 * ScoreEvents to show that no chart note falls on silence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ContentTestSupport.h"
#include "Records/JsonArrayReader.h"
#include "Records/NoteData.h"
#include "Songmaking/Charts/ChartGenerator.h"
#include "Songmaking/Charts/ChartWriter.h"
#include "Songmaking/Charts/ScoreEvents.h"
#include "Songmaking/Synth/Arranger.h"

namespace {

using namespace ContentTools;

// A steady song: a kick on every beat and a lead note on every off-beat eighth, 64 beats at 120.
ChartSource Steady(double bpm = 120, int beats = 64) {
    ChartSource s;
    s.bpm = bpm;
    s.endMs = beats * 60000.0 / bpm;
    for (int b = 0; b < beats; ++b) {
        HopEvent k;
        k.kind = HopKind::Kick;
        k.timeMs = b * s.BeatMs();
        // Priorities decide who wins when two events are too close: the first kick of each bar has
        // 10, the other kicks 8 and the lead 7. At 120 the kicks stand at 0, 500, 1000 ms and the
        // leads at 250, 750, 1250 ms.
        k.priority = b % 4 == 0 ? 10 : 8;
        s.events.push_back(k);
        HopEvent l;
        l.kind = HopKind::Lead;
        l.timeMs = (b + 0.5) * s.BeatMs();
        l.priority = 7;
        l.pitch = 60 + (b % 12) * 2;
        l.lengthMs = s.BeatMs() * 0.4;
        s.events.push_back(l);
    }
    return s;
}

// Copies the times out, so the result stays valid when the chart passed in is a temporary that
// dies after the call.
std::vector<int> Times(const Chart& c) {
    std::vector<int> t;
    for (const auto* n : c.Tiles()) t.push_back(n->time);
    return t;
}

TEST(ChartGenerator, MinimumGapShrinksAtEveryStepButNeverBelowTheFloor) {
    // At every tempo of the catalogue each level is strictly harder than the one below (the
    // floor once made 3, 4 and 5 share a half-beat gap at drum-and-bass tempos).
    for (double bpm : {80.0, 90.0, 112.0, 120.0, 138.0, 165.0, 170.0, 176.0, 200.0}) {
        SCOPED_TRACE(bpm);
        // Starts above any real gap so that the first level passes. The comparison is strict, so
        // two levels clamped to the same floor at one tempo would fail.
        double last = 1e9;
        for (int d = ChartGenerator::kMinDifficulty; d <= ChartGenerator::kMaxDifficulty; ++d) {
            const double g = ChartGenerator::MinGapMs(bpm, d);
            EXPECT_LT(g, last);
            EXPECT_GE(g, ChartGenerator::kFloorGapMs);
            last = g;
        }
    }
    EXPECT_DOUBLE_EQ(ChartGenerator::MinGapMs(120, 1), 500.0);  // a beat at 120
    EXPECT_DOUBLE_EQ(ChartGenerator::MinGapMs(200, 5),
                     ChartGenerator::kFloorGapMs);  // 75 ms would be unplayable
}

TEST(ChartGenerator, GapsLeadInAndPriorityHoldAtEveryDifficulty) {
    // One beat is 500 ms here. At difficulty 1 the first tile can stand at 1500 + 500 = 2000 ms, a
    // kick; at 3, with a gap of 250, it can stand at 1750 ms, the lead of beat 3.5. A lead time
    // leaves 250 after division by 500, which is how the check for kicks alone tells the two
    // apart.
    const ChartSource src = Steady();
    size_t lastCount = 0;
    for (int d = 1; d <= 5; ++d) {
        SCOPED_TRACE(d);
        const Chart c = ChartGenerator::Generate(src, d);
        const auto t = Times(c);
        ASSERT_FALSE(t.empty());
        // The lead-in tiles stand at beats 1..3: the chart begins a gap after them.
        EXPECT_GE(t.front(), 3 * 500 + c.minGapMs - 1);
        // Tile times are whole milliseconds while the gap is a fraction, so 1 ms is allowed for
        // rounding.
        for (size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i] - t[i - 1], c.minGapMs - 1) << "at " << t[i];
        EXPECT_GE(t.size(), lastCount);  // harder is denser
        lastCount = t.size();
        EXPECT_LE(t.back(), c.endTime);
    }
    // At difficulty 1 (one beat apart) the kicks win over the off-beat lead notes.
    for (int t : Times(ChartGenerator::Generate(src, 1))) EXPECT_EQ(t % 500, 0) << t;
    // At 3 (half a beat) both fit.
    // kicks on beats 4..63 and lead notes on 3.5..63.5
    EXPECT_EQ(Times(ChartGenerator::Generate(src, 3)).size(), 60u + 61u);
}

TEST(ChartGenerator, ThreeStarsSpreadThroughTheChart) {
    const Chart c = ChartGenerator::Generate(Steady(), 3);
    std::vector<int> stars;
    for (const auto* n : c.Tiles())
        if (n->type == NoteType::Star) stars.push_back(n->time);
    ASSERT_EQ(stars.size(), 3u);
    // Each star belongs in the middle of its third of the chart, at 1/6, 3/6 and 5/6 of the span
    // between the first and last tile.
    const double span = c.Tiles().back()->time - c.Tiles().front()->time;
    EXPECT_NEAR((stars[0] - c.Tiles().front()->time) / span, 1.0 / 6, 0.05);
    EXPECT_NEAR((stars[1] - c.Tiles().front()->time) / span, 0.5, 0.05);
    EXPECT_NEAR((stars[2] - c.Tiles().front()->time) / span, 5.0 / 6, 0.05);
    // Fewer notes than stars: every note a star, no more.
    ChartSource tiny = Steady(120, 7);
    // Keeps five kick and lead pairs. Past the lead-in only the events at 2000 and 2250 ms remain,
    // and difficulty 1 needs 500 ms between tiles, so the chart stays below three tiles.
    tiny.events.resize(2 * 5);
    const Chart t = ChartGenerator::Generate(tiny, 1);
    EXPECT_LE(t.Tiles().size(), 3u);
    for (const auto* n : t.Tiles()) EXPECT_EQ(n->type, NoteType::Star);
}

TEST(ChartGenerator, KindsFollowTheMusic) {
    ChartSource s = Steady();
    s.drops.push_back({8000, 24000});
    s.calm.push_back({24000, s.endMs});
    // Beat 12 already has a kick of priority 10 at 6000 ms, above the roll's 9, yet the roll must
    // get its tile there. It is also appended after later events, so the list is not in time
    // order.
    HopEvent roll;
    roll.kind = HopKind::Roll;
    roll.timeMs = 6000;
    roll.priority = 9;
    roll.rollIntervalMs = 125;
    roll.rollLengthMs = 2000;
    s.events.push_back(roll);
    // A held lead note with nothing else until it ends.
    s.events.erase(std::remove_if(s.events.begin(), s.events.end(),
                                  [](const HopEvent& e) { return e.timeMs > 12250 && e.timeMs <= 13250; }),
                   s.events.end());
    // The lead of beat 24 is at 24.5 * 500 = 12250 ms exactly, so comparing doubles with == works.
    // The erase above spares it because its lower bound is strict. Held for 1000 ms it ends at
    // 13250, before the next event, the kick at 13500.
    for (auto& e : s.events)
        if (e.kind == HopKind::Lead && e.timeMs == 12250) e.lengthMs = 1000;
    s.accentsMs = {8000, 16000};
    const Chart c = ChartGenerator::Generate(s, 3);
    bool moreHit = false, slider = false, lane = false, offset = false, coin = false, moving = false;
    int booms = 0;
    for (const auto& n : c.notes) {
        if (n.type == NoteType::MoreHit) {
            moreHit = true;
            EXPECT_EQ(n.time, 6000);
            EXPECT_EQ(n.hitInterval, 125);
            EXPECT_EQ(n.length, 2000);
        }
        // Holds for every slider in the chart: the ordinary leads last 200 ms and must not become
        // one.
        if (n.type == NoteType::Slider) {
            slider = true;
            EXPECT_EQ(n.length, 1000);
        }
        if (!n.path.empty()) {
            lane = true;
            EXPECT_TRUE(n.time >= 8000 && n.time < 24000) << "lanes come from the melody in full parts";
            const int l = std::stoi(n.path);
            EXPECT_TRUE(l >= 1 && l <= 4);
        }
        offset = offset || !n.offset.empty();
        coin = coin || n.type == NoteType::Coin;
        if (n.moveSpeed > 0) {
            moving = true;
            EXPECT_GE(n.time, 24000) << "moving tiles only in calm parts";
        }
        if (n.type == NoteType::Boom) ++booms;
    }
    EXPECT_TRUE(moreHit && slider && lane && offset && coin);
    EXPECT_FALSE(moving);  // the calm part here is too busy: a beat between notes is needed
    EXPECT_EQ(booms, 2);
    // Without its leads the calm part has kicks alone, 500 ms apart, which leaves the full beat a
    // moving tile needs.
    ChartSource sparse = s;
    sparse.events.erase(
        std::remove_if(sparse.events.begin(), sparse.events.end(),
                       [](const HopEvent& e) { return e.timeMs > 24000 && e.kind == HopKind::Lead; }),
        sparse.events.end());
    bool movingNow = false;
    // Reading the member directly keeps the temporary chart alive for the whole loop.
    for (const auto& n : ChartGenerator::Generate(sparse, 3).notes) movingNow = movingNow || n.moveSpeed > 0;
    EXPECT_TRUE(movingNow);
}

TEST(ChartWriter, TheGameReadsBackEveryField) {
    Chart c;
    ChartNote a;
    a.time = 1500;
    a.type = NoteType::Star;
    ChartNote b;
    b.time = 2000;
    b.path = "4";
    b.type = NoteType::MoreHit;
    b.length = 750;
    b.offset = "-0.25";
    b.hitInterval = 125;
    b.moveSpeed = 0.65f;
    b.key = 72;
    ChartNote boom;
    boom.time = 2500;
    boom.type = NoteType::Boom;
    c.notes = {a, b, boom};
    const std::string json = ChartWriter::ToJson(c);
    // Fields are written in a fixed order and unset trailing ones are left out, so a plain note
    // has three values and a full one eight. The speed must appear as 0.65, not with the extra
    // digits of a float.
    EXPECT_EQ(json, "[[1500,\"\",2],[2000,\"4\",4,750,\"-0.25\",125,0.65,72],[2500,\"\",5]]");
    std::vector<NoteData> read;
    JsonArrayReader::ForEach(json, [&](const JsonElement& e) { read.emplace_back(e); });
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].Time, 1500);
    EXPECT_EQ(read[0].Type, NoteType::Star);
    EXPECT_EQ(read[1].Path, "4");
    EXPECT_EQ(read[1].Type, NoteType::MoreHit);
    EXPECT_EQ(read[1].Length, 750);
    EXPECT_EQ(read[1].Offset, "-0.25");
    EXPECT_EQ(read[1].HitInterval, 125);
    EXPECT_FLOAT_EQ(read[1].MoveSpeed, 0.65f);
    EXPECT_EQ(read[1].Key, 72);
    EXPECT_EQ(read[2].Type, NoteType::Boom);
    // A quote, a backslash and a line break each turn into two characters, and the outer quotes
    // are part of the result.
    EXPECT_EQ(ChartWriter::Quote("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
}

TEST(ScoreEvents, EveryChartNoteIsAMomentOfTheScore) {
    SongRecipe recipe;
    recipe.style = Style::DrumAndBass;
    recipe.seed = 4;
    recipe.bpm = 172;
    recipe.lengthSeconds = 90;
    const Score score = Arranger::Compose(recipe);
    std::vector<double> onsets;
    for (const auto& e : score.events) onsets.push_back(ScoreEvents::BeatToMs(e.beat, score.bpm));
    // The binary search below needs sorted onsets.
    std::sort(onsets.begin(), onsets.end());
    const Chart c = ChartGenerator::Generate(ScoreEvents::FromScore(score), 4);
    for (const auto& n : c.notes) {
        // Finds the first onset no earlier than 1 ms before the note; the note is heard if that
        // onset is also no later than 1 ms after it. The margin covers rounding to whole
        // milliseconds.
        auto it = std::lower_bound(onsets.begin(), onsets.end(), n.time - 1.0);
        ASSERT_TRUE(it != onsets.end() && *it <= n.time + 1.0) << "note at " << n.time << " ms hears nothing";
    }
}

}  // namespace
