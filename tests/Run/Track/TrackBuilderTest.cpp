/*
 * Follows a chart from its file to tiles on the track: loading the notes, laying the lead-in,
 * placing notes one by one, reusing tiles behind the ball and clearing up. StartRun lays the
 * lead-in, after which PlaceNext adds one chart note per call to gm->track.normalBlocks, with
 * decoys going to fakeBlockList and colour-change tiles also to longBlockList. Where a test needs
 * certain draws, ScriptedRandom answers them, and its answers must be queued before the placement
 * that uses them. The last tests let frames run, so that jumping, placing, retiring and the camera
 * work together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "Engine/Render/Shader.h"
#include "Engine/UI/Canvas.h"
#include "Run/EffectManager.h"
#include "TrackTestSupport.h"

using Engine::Vector3;
using tracktest::Note;
using tracktest::ScriptedRandom;
using tracktest::TrackTest;
using Color = GameManager::ColorType;

namespace {

// Colour-change draws: segment length, new colour (redrawn while it equals the old), texture set,
// then the decoy-count digit (redrawn while the count equals the old one).
void QueueSegment(ScriptedRandom& r, int length, std::vector<int> colours, int group,
                  std::vector<int> digits) {
    // The first two numbers name the range of the draw that the list answers. The upper end is
    // left out, so a segment is 13 to 18 tiles long, its colour-change tile included.
    r.Queue(13, 19, {length});
    r.Queue(0, 3, std::move(colours));
    r.Queue(0, 2, {group});
    r.Queue(0, 10, std::move(digits));
}

float X(Block* b) {
    return b->transform()->localPosition().x;
}
float Z(Block* b) {
    return b->transform()->localPosition().z;
}

}  // namespace

using TrackBuilderTest = TrackTest;

TEST_F(TrackBuilderTest, ChartFileStemAndStepBag) {
    EXPECT_EQ(GameManager::GetLvFileName(&song), "TestSong-hard");
    // The difficulty plays no part in the file stem: it still ends in "-hard" for a song marked
    // normal.
    song.Difficulty = "normal";
    EXPECT_EQ(GameManager::GetLvFileName(&song), "TestSong-hard");

    PathData p;
    p.CountWeight = {4, 3, 2, 1};
    gm->track.pathList.clear();
    gm->PathInit(p);
    auto count = [&](int v) { return std::count(gm->track.pathList.begin(), gm->track.pathList.end(), v); };
    // Each weight is entered once for the step forward and once for the step back, so the bag
    // holds 2 * (4 + 3 + 2 + 1) = 20 entries. For step 0 the two signs fall together, which
    // doubles its share.
    EXPECT_EQ(gm->track.pathList.size(), 20u);
    EXPECT_EQ(count(0), 8) << "step 0 draws twice its weight";
    EXPECT_EQ(count(1), 3);
    EXPECT_EQ(count(-1), 3);
    EXPECT_EQ(count(2), 2);
    EXPECT_EQ(count(-2), 2);
    EXPECT_EQ(count(3), 1);
    EXPECT_EQ(count(-3), 1);

    std::vector<int> other;
    // Given a bag with weights of its own, PathInit fills that bag and ignores the weights in p:
    // 0, 1, 0, 2 gives one pair of 1 and -1, then two pairs of 3 and -3.
    gm->PathInit(p, {other, std::array<int, 4>{0, 1, 0, 2}});
    EXPECT_EQ(other, (std::vector<int>{1, -1, 3, -3, 3, -3}));

    ScriptedRandom random;
    // The draw is an index into the bag, so its range is the bag's size, 6. Index 4 holds 3 and
    // index 0 holds 1.
    random.Queue(0, 6, {4, 0});
    EXPECT_EQ(gm->CalcPath(&other), 3);
    EXPECT_EQ(gm->CalcPath(&other), 1);
    // An empty bag gives step 0, which leaves the lane as it is; an unknown pattern name leads to
    // this case.
    std::vector<int> none;
    EXPECT_EQ(gm->CalcPath(&none), 0);
}

TEST_F(TrackBuilderTest, ChartLoadDropsBoomNotes) {
    StartRun({Note(500, "0", NoteType::Boom), Note(1000), Note(1500, "0", NoteType::Boom)});
    ASSERT_EQ(gm->track.noteList.size(), 1u);
    EXPECT_EQ(gm->track.noteList[0].Time, 1000);
    // This is the index of the next note to place, counted in the list after Boom notes are gone,
    // so the note at 1000 is number 0.
    EXPECT_EQ(gm->track.noteTimeIndex, 0);
    EXPECT_EQ(gm->track.pathList.size(), 12u) << "pattern 'steps' (2, 3, 1, 0) filled the bag";
}

TEST_F(TrackBuilderTest, DamagedDownloadedChartKeepsWhatWasReadAndIsDeleted) {
    // The third row has text where the time belongs. Reading stops there, so the well-formed row
    // at 1300 is lost too and two notes remain.
    WriteChart("[[500,\"1\",1],[900,\"2\",1],[\"x\",\"1\",1],[1300,\"1\",1]]");
    gm->SetNoteList(&song, 0);
    EXPECT_EQ(gm->track.noteList.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(ChartPath("TestSong-hard")));
    EXPECT_EQ(gm->track.normalBlocks.size(), 3u) << "the lead-in is laid all the same";
}

TEST_F(TrackBuilderTest, MissingChartOrUnsafeNameGivesAnEmptyChart) {
    gm->SetNoteList(&song, 0);
    EXPECT_TRUE(gm->track.noteList.empty());

    // A song name from the list must never reach outside the chart folder.
    const std::string outside = dataDir() + "/secret-hard.json";
    // The file really exists where "../secret" would lead, so an empty note list means the name
    // was refused and not that nothing was found. The temporary stream closes at the end of this
    // statement, before the loader runs.
    std::ofstream(outside) << "not a chart";
    gm->ClearNote();
    song.SongName = "../secret";
    rhtest::LogCapture log;
    gm->SetNoteList(&song, 0);
    EXPECT_TRUE(gm->track.noteList.empty());
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(log.Contains("refusing chart name"));
}

TEST_F(TrackBuilderTest, LeadInTilesStandABeatApartAndNotesByTime) {
    StartRun({Note(2000, "2"), Note(2500, "2")});
    EXPECT_FLOAT_EQ(gm->track.GameSpeed, 7.0f);
    EXPECT_EQ(gm->track.songTime, 60000);
    ASSERT_TRUE(gm->track.startBlock);
    EXPECT_EQ(gm->track.startBlock->gameObject()->name(), "startBlock");
    EXPECT_EQ(gm->track.startBlock->transform()->localPosition(), gm->track.noteInitialPos);
    ASSERT_EQ(gm->track.normalBlocks.size(), 3u);
    const float z0 = gm->track.noteInitialPos.z;
    // At 120 beats a minute a beat lasts 0.5 s, and 7 units a second make that 3.5 units. The
    // three lead-in tiles fill the beats before the first note, whose 2000 ms put it at 14.
    const float expected[] = {3.5f, 7.0f, 10.5f};
    for (int i = 0; i < 3; ++i) {
        Block* b = gm->track.normalBlocks[i].get();
        EXPECT_EQ(b->gameObject()->name(), "startBlock");
        EXPECT_NEAR(Z(b) - z0, expected[i], 1e-5f);
        EXPECT_FLOAT_EQ(X(b), gm->track.noteInitialPos.x);
        EXPECT_FLOAT_EQ(b->transform()->localPosition().y, gm->track.noteInitialPos.y);
        EXPECT_EQ(b->Type, NoteType::Normal);
        EXPECT_FLOAT_EQ(b->Speed, 0.0f);
        EXPECT_EQ(b->BrokenIndex, 0);
        EXPECT_EQ(b->blockRenderer->material()->mainTexture(), gm->track.CurrentBlockColor->colorsGroup1[0]);
    }
    Block* first = PlaceNext();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(Z(first) - z0, 14.0f, 1e-4f);
    EXPECT_EQ(first->gameObject()->name(), "Note1");

    // The distance is added to the note's own place when the tile is laid: 2500 ms at speed 7 is
    // 17.5, plus 5 gives 22.5. It has to be set before PlaceNext to have an effect on that tile.
    gm->track.cameraDis = 5.0f;
    Block* second = PlaceNext();
    EXPECT_NEAR(Z(second) - z0, 5.0f + 17.5f, 1e-4f);
    EXPECT_EQ(second->gameObject()->name(), "Note2");

    // New tiles grow to their width.
    EXPECT_LT(first->transform()->localScale().x, 0.99f);
    // Tiles are laid narrower than they end up and widen over the following frames, so a width
    // read straight after placing is not the final one. A quarter of a second is enough for the
    // growth to finish.
    StepSeconds(0.25);
    EXPECT_NEAR(first->transform()->localScale().x, gm->track.noteInitialScale.x, 1e-4f);
    EXPECT_NEAR(gm->track.normalBlocks[0]->transform()->localScale().x, gm->track.noteInitialScale.x, 1e-4f);
    EXPECT_NEAR(gm->track.startBlock->transform()->localScale().x, gm->track.noteInitialScale.x, 1e-4f);
}

TEST_F(TrackBuilderTest, TempoOutsideTwentyToFourHundredPlaysAtTheStandardTempo) {
    struct Case {
        float bpm;
        float played;
    };
    // Both ends of the range count as valid: 20 and 400 are played as they are, while 19.9 and
    // 400.5 fall back to 120. The huge values and the NaN must end at the standard tempo too.
    for (Case c : {Case{0.0f, 120.0f}, Case{-90.0f, 120.0f}, Case{19.9f, 120.0f}, Case{400.5f, 120.0f},
                   Case{1e10f, 120.0f}, Case{1e11f, 120.0f}, Case{std::nanf(""), 120.0f}, Case{20.0f, 20.0f},
                   Case{150.0f, 150.0f}, Case{400.0f, 400.0f}}) {
        SCOPED_TRACE(c.bpm);
        song.SongBPM = c.bpm;
        gm->ClearNote();
        rhtest::LogCapture log;
        StartRun({Note(1000, "1")});
        EXPECT_FLOAT_EQ(gm->track.bpm, c.played);
        // The speed follows the tempo so that a beat keeps its length: 150 beats a minute give
        // 8.75 units a second, and a beat of 0.4 s again covers 3.5.
        EXPECT_FLOAT_EQ(gm->track.GameSpeed, 7.0f / 120.0f * c.played);
        EXPECT_NEAR(Z(gm->track.normalBlocks[0].get()) - gm->track.noteInitialPos.z, 3.5f, 1e-5f)
            << "a beat is always 3.5";
        // A warning is expected exactly when the tempo was replaced. This holds for NaN as well,
        // because NaN compares unequal to everything, 120 included.
        EXPECT_EQ(log.Contains("outside 20-400"), c.played != c.bpm);
    }
}

// Thousands of units down the track a float is coarser than a tenth of a millisecond of travel:
// a tile knows its place exactly, and the ball times its hop by the exact places.
TEST_F(TrackBuilderTest, TilesFarDownTheTrackKeepTheirExactPlace) {
    StartRun({Note(1000, "1"), Note(2000, "2")});
    // Floats between 8192 and 16384 lie 1/1024 apart, about 0.001, while a tenth of a millisecond
    // at speed 7 is 0.0007. The extra 0.0004 therefore has to be carried in a double from here to
    // TrackZ.
    gm->track.cameraDis = 12000.0004;
    Block* tile = PlaceNext();
    ASSERT_NE(tile, nullptr);
    const double exact = gm->track.noteInitialPos.z + 12000.0004 + 7.0;
    EXPECT_DOUBLE_EQ(tile->TrackZ(), exact);
    EXPECT_FLOAT_EQ(Z(tile), static_cast<float>(exact));
    // Moved by something else, the tile is where its transform is.
    tile->transform()->setLocalPosition({0, 0, 5.0f});
    // The exact place counts only while the transform still agrees with it; after an outside move
    // the old value near 12007 would be stale.
    EXPECT_DOUBLE_EQ(tile->TrackZ(), 5.0);
}

TEST_F(TrackBuilderTest, FirstPlaceableNoteStartsAColourSegmentWithAWideTile) {
    // The draws are not scripted here, so the run is repeated to meet different colours, texture
    // sets and decoy counts. The checks have to hold whatever comes up.
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        StartRun({Note(1000, "1", NoteType::Star), Note(1500, "2", NoteType::Slider), Note(2000, "3"),
                  Note(2500, "4")});
        Block* star = PlaceNext();
        Block* slider = PlaceNext();
        // Tiles before the change still belong to the old segment, decoys and all.
        const size_t before = gm->track.fakeBlockList.size();
        // The two tiles laid so far carry the old segment's decoy count each. It must be read now,
        // because the next placement draws a new count and overwrites it.
        EXPECT_EQ(before, 2u * static_cast<size_t>(gm->track.currentBrokenNum));
        EXPECT_FALSE(star->IsChangeColorBlock) << "a Star note postpones the change";
        EXPECT_FALSE(slider->IsChangeColorBlock) << "so does a Slider note";
        EXPECT_EQ(star->BallColor, Color::Blue);
        Block* wide = PlaceNext();
        EXPECT_TRUE(wide->IsChangeColorBlock);
        EXPECT_FLOAT_EQ(X(wide), 0.0f);
        EXPECT_TRUE(gm->track.currentColor == Color::Red || gm->track.currentColor == Color::Yellow);
        EXPECT_EQ(wide->BallColor, gm->track.currentColor);
        EXPECT_EQ(wide->BrokenIndex, gm->track.currentBrokenNum);
        EXPECT_FLOAT_EQ(wide->Speed, 0.0f);
        EXPECT_EQ(gm->track.longBlockList.size(), 1u);
        // The count of tiles in the segment starts again at the colour-change tile, which is
        // number 0.
        EXPECT_EQ(gm->track.createNoteCount, 0);
        EXPECT_GE(gm->track.colorChangeNum, 13);
        EXPECT_LE(gm->track.colorChangeNum, 18);
        // Texture, shadow and emission lists hold six entries: the three colours of the first set,
        // then those of the second. Yellow is 2, so yellow in the second set is 2 + 3 = 5.
        const int scheme = static_cast<int>(gm->track.currentColor) + 3 * gm->track.currentGroupIndex;
        EXPECT_EQ(wide->blockRenderer->material()->mainTexture(),
                  gm->track.CurrentBlockColor->longBlockTexts[scheme]);
        StepSeconds(0.25);
        // A colour-change tile grows to a width scale of 1, not to noteInitialScale like the
        // others.
        EXPECT_NEAR(wide->transform()->localScale().x, 1.0f, 1e-4f);
        EXPECT_EQ(gm->track.fakeBlockList.size(), before) << "no decoys beside a colour-change tile";
        Block* next = PlaceNext();
        EXPECT_FALSE(next->IsChangeColorBlock);
        EXPECT_EQ(gm->track.fakeBlockList.size(), before + static_cast<size_t>(gm->track.currentBrokenNum));
        gm->ClearNote();
    }
}

TEST_F(TrackBuilderTest, ColourSegmentDrawsRedrawUntilTheyDiffer) {
    ScriptedRandom random;
    // Set by hand so that digit 7, which stands for two decoys, repeats the old count and has to
    // be drawn again.
    gm->track.currentBrokenNum = 2;
    // Blue again (redrawn), then yellow; second texture set; digit 7 gives 2 decoys again
    // (redrawn), 3 gives 1.
    QueueSegment(random, 15, {0, 2}, 1, {7, 3});
    StartRun({Note(1000, "2"), Note(1500, "2")});
    Block* wide = PlaceNext();
    EXPECT_TRUE(wide->IsChangeColorBlock);
    EXPECT_EQ(gm->track.colorChangeNum, 15);
    EXPECT_EQ(gm->track.currentColor, Color::Yellow);
    // The decoys take the two colours the segment leaves free, in the order blue, red, yellow.
    // Yellow leaves blue and red; in the later red segment they are blue and yellow.
    EXPECT_EQ(gm->track.fake1Block.color, Color::Blue);
    EXPECT_EQ(gm->track.fake2Block.color, Color::Red);
    EXPECT_EQ(gm->track.currentGroupIndex, 1);
    EXPECT_EQ(gm->track.currentTextureGroup, gm->track.CurrentBlockColor->colorsGroup2);
    EXPECT_EQ(gm->track.currentBallTextureGroup, gm->track.CurrentBallColor->colorsGroup2);
    EXPECT_EQ(gm->track.currentBrokenNum, 1);
    // Two calls each for colour and decoy count: the first answer equals the old value and is
    // thrown away, the second is kept.
    EXPECT_EQ(random.calls(0, 3), 2);
    EXPECT_EQ(random.calls(0, 10), 2);
    EXPECT_EQ(wide->shadowRenderer->material()->GetColor(Engine::ShaderProperty::BaseColor()),
              gm->track.CurrentBlockColor->shadowColors[2 + 3]);

    Block* tile = PlaceNext();
    EXPECT_EQ(tile->BallColor, Color::Yellow);
    EXPECT_EQ(tile->blockRenderer->material()->mainTexture(), gm->track.CurrentBlockColor->colorsGroup2[2]);
    // With a single decoy it is the first free colour that appears, here blue, in the same texture
    // set as the real tile.
    ASSERT_EQ(gm->track.fakeBlockList.size(), 1u);
    Block* decoy = gm->track.fakeBlockList[0].get();
    EXPECT_EQ(decoy->BallColor, Color::Blue);
    EXPECT_EQ(decoy->blockRenderer->material()->mainTexture(), gm->track.CurrentBlockColor->colorsGroup2[0]);
    EXPECT_EQ(decoy->shadowRenderer->material()->GetColor(Engine::ShaderProperty::BaseColor()),
              gm->track.CurrentBlockColor->shadowColors[0 + 3]);

    // The segment runs its length, then the next note starts another.
    for (int i = 0; i < 14; ++i) gm->track.noteList.push_back(gm->track.noteList.back());
    // The colour-change tile counts towards the length of 15: that tile, the one after it and
    // these 13 make up the segment.
    for (int i = 0; i < 13; ++i) EXPECT_FALSE(PlaceNext()->IsChangeColorBlock);
    // Yellow (2) is the current colour and is rejected, so red (1) is taken. Digit 1 means no
    // decoys, which differs from the present one and is accepted at once.
    QueueSegment(random, 13, {2, 1}, 0, {1});
    Block* again = PlaceNext();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsChangeColorBlock);
    EXPECT_EQ(gm->track.currentColor, Color::Red);
    EXPECT_EQ(gm->track.fake1Block.color, Color::Blue);
    EXPECT_EQ(gm->track.fake2Block.color, Color::Yellow);
    EXPECT_EQ(gm->track.currentBrokenNum, 0);
}

TEST_F(TrackBuilderTest, ColumnsFollowLaneAndOffset) {
    struct Case {
        const char* lane;
        const char* offset;
        NoteType type;
        float x;
    };
    // With no offset, lanes 1 to 4 stand at -0.6, 0, 0 and 0.6. An offset of 0.5 gives 0.6 and
    // -0.5 gives -0.6, even from lane 3 or 2, while the other numbers in the table give the
    // middle: lane 1 with 1.0 stands at 0, not -0.6.
    const Case cases[] = {
        {"4", "0.5", NoteType::Normal, 0.6f}, {"2", "-0.5", NoteType::Normal, -0.6f},
        {"2", "", NoteType::Normal, 0.0f},    {"1", "", NoteType::Normal, -0.6f},
        {"3", "", NoteType::Normal, 0.0f},    {"4", "", NoteType::Normal, 0.6f},
        {"3", "0.5", NoteType::Normal, 0.6f}, {"2", "-1.5", NoteType::Star, 0.0f},
        {"3", "2", NoteType::Slider, 0.0f},   {"2", "-0.5", NoteType::MoreHit, -0.6f},
        {"1", "1.0", NoteType::Coin, 0.0f},   {"2", "junk", NoteType::Normal, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lane) + " " + c.offset);
        // The first note is spent on the colour-change tile, which stands at x 0 and could not
        // show a column. The case under test is therefore the second note.
        StartRun({Note(1000, "1"), Note(1500, c.lane, c.type, c.offset)});
        PlaceNext();  // the colour-change tile
        Block* b = PlaceNext();
        EXPECT_FLOAT_EQ(X(b), c.x);
        EXPECT_EQ(b->Type, c.type);
        // The lane is remembered as the chart wrote it, not as the column where the tile ended up:
        // lane 3 with offset 0.5 stands at 0.6 and still leaves 3.
        EXPECT_EQ(gm->track.lastNotePath, std::stoi(c.lane));
        gm->ClearNote();
    }
}

TEST_F(TrackBuilderTest, LaneStepsAreDrawnWithinTheFourLanes) {
    ScriptedRandom random;
    pattern.CountWeight = {0, 1, 0, 1};  // bag: 1, -1, 3, -3
    // Notes given without a lane take theirs from the step bag, starting from the lane of the note
    // before. The first note fixes that start at lane 4.
    StartRun({Note(1000, "4"), Note(1500), Note(2000), Note(2500)});
    PlaceNext();
    EXPECT_EQ(gm->track.lastNotePath, 4);
    // From lane 4: +1 and +3 leave the lanes and are drawn again until -1 comes.
    random.Queue(0, 4, {0, 2, 1});
    Block* b = PlaceNext();
    EXPECT_EQ(gm->track.lastNotePath, 3);
    EXPECT_FLOAT_EQ(X(b), 0.6f) << "the column is the lane before the step";
    random.Queue(0, 4, {3, 1});  // -3 would reach lane 0; -1 goes to lane 2
    b = PlaceNext();
    EXPECT_EQ(gm->track.lastNotePath, 2);
    // The same rule again: the tile was laid from lane 3, a middle lane, before the step took the
    // path on to lane 2.
    EXPECT_FLOAT_EQ(X(b), 0.0f);
    // Three draws for the first tile and two for the second; the colour-change tile had its lane
    // from the chart and drew none.
    EXPECT_EQ(random.calls(0, 4), 5);
}

TEST_F(TrackBuilderTest, PatternWithNoUsableStepKeepsTheLane) {
    // From lane 2 the steps lead to 5 and -1, both outside 1 to 4. Drawing until one fits would
    // never end, so the builder has to notice this, log it and keep the lane.
    pattern.CountWeight = {0, 0, 0, 1};  // only +-3: nothing allowed from lane 2
    gm->track.lastNotePath = 2;
    rhtest::LogCapture log;
    StartRun({Note(1000), Note(1500), Note(2000)});
    PlaceNext();
    PlaceNext();
    EXPECT_EQ(gm->track.lastNotePath, 2);
    EXPECT_TRUE(log.Contains("no step"));

    // A pattern name that is not found leaves the bag empty, which means step 0 for each note
    // without a lane.
    song.RandomPath = "nobody";
    gm->ClearNote();
    StartRun({Note(1000), Note(1500)});
    EXPECT_TRUE(gm->track.pathList.empty());
    PlaceNext();
    EXPECT_EQ(gm->track.lastNotePath, 2);
}

TEST_F(TrackBuilderTest, DecoyColumnsForZeroOneAndTwoDecoys) {
    struct Case {
        int digit;  // decoy-count draw: 0-1 none, 2-5 one, 6-9 two
        int decoys;
    };
    for (Case c : {Case{8, 2}, Case{4, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.decoys);
        for (int pick = 0; pick < 2; ++pick) {
            ScriptedRandom random;
            // The old count must differ from the one the digit gives, or the scripted digit would
            // be rejected and a further draw would be needed.
            gm->track.currentBrokenNum = c.decoys == 2 ? 1 : 2;
            QueueSegment(random, 18, {1}, 0, {c.digit});
            StartRun({Note(1000, "1"), Note(1500, "1", NoteType::Normal, "", 1.5f),
                      Note(2000, "3", NoteType::Normal, "", 1.5f)});
            PlaceNext();
            // This choice has the same range as the texture-set draw, so it is queued after the
            // colour-change tile has used up that answer.
            random.Queue(0, 2, {pick});
            Block* left = PlaceNext();    // column -0.6: decoy columns 0 and +0.6
            Block* middle = PlaceNext();  // column 0: decoy columns -0.6 and +0.6
            EXPECT_EQ(gm->track.fakeBlockList.size(), static_cast<size_t>(2 * c.decoys));
            EXPECT_EQ(left->BrokenIndex, c.decoys);
            // The chart asks for a speed of 1.5, but a sliding tile would run into the columns of
            // its decoys, so it is kept when there are none and is 0 otherwise.
            EXPECT_FLOAT_EQ(left->Speed, c.decoys == 0 ? 1.5f : 0.0f) << "tiles slide only without decoys";
            if (c.decoys == 2) {
                Block* a = gm->track.fakeBlockList[0].get();
                Block* b = gm->track.fakeBlockList[1].get();
                EXPECT_FLOAT_EQ(X(a), 0.0f);
                EXPECT_FLOAT_EQ(X(b), 0.6f);
                EXPECT_EQ(a->BallColor, Color::Blue);
                EXPECT_EQ(b->BallColor, Color::Yellow);
                EXPECT_FLOAT_EQ(left->brokenPosX, 0.6f) << "the second decoy's column remains";
                // Decoys are listed in the order their tiles were laid: entries 0 and 1 belong to
                // the left tile, 2 and 3 to the middle one.
                EXPECT_FLOAT_EQ(X(gm->track.fakeBlockList[2].get()), -0.6f);
                EXPECT_FLOAT_EQ(X(gm->track.fakeBlockList[3].get()), 0.6f);
            } else if (c.decoys == 1) {
                Block* a = gm->track.fakeBlockList[0].get();
                // The draw picks one of the two columns the real tile leaves free. For the tile at
                // -0.6 these are 0 and 0.6, so 0 takes the nearer one.
                EXPECT_FLOAT_EQ(X(a), pick == 0 ? 0.0f : 0.6f);
                EXPECT_FLOAT_EQ(left->brokenPosX, X(a));
                EXPECT_EQ(a->BallColor, Color::Blue) << "the first pair's colour, whichever column";
                // The choice for the middle tile is not scripted, so the check is just that its
                // decoy keeps out of the tile's own column.
                EXPECT_NE(X(gm->track.fakeBlockList[1].get()), 0.0f);
            }
            for (const auto& d : gm->track.fakeBlockList) {
                EXPECT_EQ(d->BrokenIndex, 0);
                EXPECT_FLOAT_EQ(d->Speed, 0.0f);
                EXPECT_FALSE(d->IsChangeColorBlock);
                EXPECT_FLOAT_EQ(d->transform()->localScale().x, gm->track.noteInitialScale.x)
                    << "decoys come at full width";
                // A decoy must lie exactly level with its tile, so the comparison is for equality,
                // without a tolerance.
                EXPECT_TRUE(Z(d.get()) == Z(left) || Z(d.get()) == Z(middle));
                EXPECT_NE(d->BallColor, gm->track.currentColor);
            }
            gm->ClearNote();
        }
    }
}

TEST_F(TrackBuilderTest, TilesBehindTheBallAreReused) {
    StartRun({Note(1000, "1"), Note(1500, "2"), Note(2000, "3"), Note(2500, "2"), Note(3000, "1")});
    Block* wide = PlaceNext();  // index 3
    PlaceNext();                // index 4
    ASSERT_EQ(gm->track.normalBlocks.size(), 5u);

    gm->RecycleBlock(2);
    EXPECT_TRUE(gm->track.notePool.empty()) << "landing on index 2 recycles nothing";
    // A landing hands over the tile three places behind it: 5 - 3 = 2. For index 2 this would be
    // -1, so nothing happened above. Tiles 0 and 1 stay out of the pool because landings 3 and 4
    // were not reported.
    gm->RecycleBlock(5);
    ASSERT_EQ(gm->track.notePool.size(), 1u);
    Block* reused = gm->track.notePool.front().get();
    EXPECT_EQ(reused, gm->track.normalBlocks[2].get());
    gm->RecycleBlock(6);
    EXPECT_EQ(gm->track.notePool.size(), 1u) << "the colour-change tile at index 3 is never reused";
    EXPECT_EQ(gm->track.normalBlocks[3].get(), wide);

    reused->gameObject()->SetActive(false);  // hidden by a fever landing
    // The pool is used before a new tile is made. The tile may come back hidden, so placing it has
    // to switch it on and give it the new note's name.
    Block* b = PlaceNext();
    EXPECT_EQ(b, reused);
    EXPECT_TRUE(b->gameObject()->activeSelf());
    EXPECT_EQ(b->gameObject()->name(), "Note3");
    // Old entries are left in the list so that indexes keep matching landings. Code that walks
    // normalBlocks must therefore expect the same tile more than once.
    EXPECT_EQ(gm->track.normalBlocks[2].get(), gm->track.normalBlocks[5].get())
        << "one object at two indexes";
    EXPECT_TRUE(gm->track.notePool.empty());
}

TEST_F(TrackBuilderTest, StartMakesBothAvatarsAndShowsTheSkinsOne) {
    StartRun({Note(1000, "1")});
    ASSERT_TRUE(gm->kidObj && gm->sphereObj);
    // BallObj points at whichever avatar is shown. Changing the skin moves that reference and
    // switches the two objects on and off, with no new ball made.
    EXPECT_EQ(gm->BallObj.get(), gm->sphereObj.get());
    EXPECT_TRUE(gm->sphereObj->gameObject()->activeSelf());
    EXPECT_FALSE(gm->kidObj->gameObject()->activeSelf());
    EXPECT_EQ(gm->BallObj->gameObject()->name(), "Ball");
    EXPECT_EQ(gm->BallObj->transform()->localPosition(), gm->track.noteInitialPos + Vector3(0, 0.15f, 0));
    EXPECT_FLOAT_EQ(gm->BallObj->defaultHeight, gm->track.noteInitialPos.y + 0.15f);
    EXPECT_FLOAT_EQ(gm->BallObj->vz, gm->track.GameSpeed);
    EXPECT_EQ(gm->BallObj->material->mainTexture(), gm->track.CurrentBallColor->colorsGroup1[0]);

    // The skin id decides both the avatar and the colours: 1009 shows the kid and takes entry 1009
    // - 1001 = 8.
    gm->ChangeBall(1009);
    EXPECT_EQ(gm->BallObj.get(), gm->kidObj.get());
    EXPECT_FALSE(gm->sphereObj->gameObject()->activeSelf());
    EXPECT_TRUE(gm->kidObj->gameObject()->activeSelf());
    EXPECT_EQ(gm->track.CurrentBallColor, &gm->GameAssets->ballColors[8]);
    EXPECT_EQ(gm->ballSkinId, 1009);
    EXPECT_TRUE(gm->kidObj->transform()->Find("man/man_glasses")->gameObject()->activeSelf());

    rhtest::LogCapture log;
    gm->ChangeBall(1099);  // no such skin: the first skin's colours
    // The unknown id also brings the sphere back, so avatar and colours stay a matching pair.
    EXPECT_EQ(gm->BallObj.get(), gm->sphereObj.get());
    EXPECT_EQ(gm->track.CurrentBallColor, &gm->GameAssets->ballColors[0]);
    EXPECT_TRUE(log.Contains("no colours"));
}

TEST_F(TrackBuilderTest, DefaultColoursAreAskedForOnTheNextFrame) {
    // The run keeps the texture set it finds, so blue (0) in the second set gives index 0 + 3 = 3
    // for the emission colour and the effects.
    gm->track.currentGroupIndex = 1;
    StartRun({Note(1000, "1")});
    EffectManager* fx = EffectManager::Instance();
    // Straight after the start the effects still report -1, while the ball already has its
    // emission colour. Code that needs the effect colours has to wait for the frames to run.
    EXPECT_EQ(fx->defaultColorIndex(), -1);
    EXPECT_EQ(gm->BallObj->material->GetColor(Engine::ShaderProperty::EmissionColor()),
              gm->track.CurrentBallColor->emissionColor[0 + 3]);
    Step(2);
    EXPECT_EQ(fx->defaultColorIndex(), 0 + 3);
}

TEST_F(TrackBuilderTest, ClearingRemovesTheTrackAndTheBallOutsideLoops) {
    StartRun({Note(1000, "1"), Note(1500, "2"), Note(2000, "3"), Note(2500, "1")});
    for (int i = 0; i < 4; ++i) PlaceNext();
    // Puts the tile at index 2 into the pool, so that the extra note below is laid with it and
    // clearing meets one object at two indexes.
    gm->RecycleBlock(5);
    gm->track.noteList.push_back(gm->track.noteList.back());
    PlaceNext();  // the reused tile: listed twice
    // A Ref turns false once its object is destroyed, so copies taken now can show what became of
    // the tiles after the track's own lists are emptied.
    std::vector<Engine::Ref<Block>> all(gm->track.normalBlocks.begin(), gm->track.normalBlocks.end());
    all.insert(all.end(), gm->track.fakeBlockList.begin(), gm->track.fakeBlockList.end());
    Engine::Ref<Block> start = gm->track.startBlock;
    Engine::Ref<Ball> kid = gm->kidObj, ball = gm->sphereObj;

    // A loop count above 0 means that the next round goes on with the same ball, so clearing takes
    // the tiles and spares both avatars.
    gm->endlessLoopCount = 1;
    gm->ClearNote();
    Step(1);
    EXPECT_TRUE(kid && ball) << "the ball stays through endless loops";
    EXPECT_FALSE(start);
    for (auto& b : all) EXPECT_FALSE(b);
    EXPECT_TRUE(gm->track.normalBlocks.empty());
    EXPECT_TRUE(gm->track.fakeBlockList.empty());
    EXPECT_TRUE(gm->track.longBlockList.empty());
    EXPECT_TRUE(gm->track.notePool.empty());

    // The second clearing finds the tile lists empty already and must cope with that; with the
    // loop count at 0 it removes both avatars.
    gm->endlessLoopCount = 0;
    gm->ClearNote();
    Step(1);
    EXPECT_FALSE(kid);
    EXPECT_FALSE(ball);
}

TEST_F(TrackBuilderTest, ReviveMovesEveryTileToTheMiddleAndDropsDecoys) {
    ScriptedRandom random;
    gm->track.currentBrokenNum = 0;
    QueueSegment(random, 18, {1}, 0, {9});
    StartRun({Note(1000, "1"), Note(1500, "1"), Note(2000, "4")});
    for (int i = 0; i < 3; ++i) PlaceNext();
    std::vector<Engine::Ref<Block>> decoys = gm->track.fakeBlockList;
    // The colour-change tile has no decoys, and the two notes after it bring two each, which makes
    // four.
    ASSERT_EQ(decoys.size(), 4u);
    // Tiles with decoys have speed 0, so one is given a speed by hand; otherwise the check for 0
    // after the revive would prove nothing. Index 4 is the first tile after the colour-change
    // tile.
    gm->track.normalBlocks[4]->Speed = 2.0f;

    gm->ResetTrackForRevive();
    Step(1);
    for (auto& b : gm->track.normalBlocks) {
        EXPECT_FLOAT_EQ(X(b.get()), 0.0f);
        EXPECT_FLOAT_EQ(b->Speed, 0.0f);
        EXPECT_EQ(b->BrokenIndex, 0);
    }
    for (auto& d : decoys) EXPECT_FALSE(d);
    EXPECT_TRUE(gm->track.fakeBlockList.empty());
}

TEST_F(TrackBuilderTest, AutoPlayedRunPlacesAheadAndLandsOnEveryTile) {
    std::vector<std::string> notes;
    for (int i = 0; i < 40; ++i) notes.push_back(Note(1500 + 250 * i));
    StartRun(notes);
    gm->isAutoPlay = true;
    gm->IsPlay = true;
    // Starts the first hop. From then on each landing leads to the next, and new tiles are placed
    // as the ball moves forward.
    gm->JumpNext();
    // Where the ball was at its last landing (the finish flies it off afterwards).
    float landedZ = 0.0f;
    landing.Set([&](Block*, int) { landedZ = gm->BallObj->transform()->localPosition().z; });
    size_t mostAhead = 0;
    // The last note is at 1500 + 39 * 250 = 11250 ms, so 14 s of frames leave time to spare. 43 is
    // the three lead-in tiles plus 40 notes, and the bound on frames ends the test even if the
    // ball gets stuck.
    for (int frame = 0; frame < 60 * 14 && gm->jumpIndex < 43; ++frame) {
        Step(1);
        mostAhead = std::max<size_t>(mostAhead, gm->track.normalBlocks.size() - gm->jumpIndex);
    }
    EXPECT_EQ(gm->jumpIndex, 43) << "landed on the last tile";
    EXPECT_EQ(gm->track.noteTimeIndex, 40);
    EXPECT_LE(mostAhead, 5u) << "tiles exist only a few places ahead of the ball";
    std::set<const Block*> distinct;
    for (auto& b : gm->track.normalBlocks) distinct.insert(b.get());
    // The list has 43 entries, so fewer than 20 different objects means that many entries repeat a
    // tile.
    EXPECT_LT(distinct.size(), 20u) << "tiles behind the ball were reused";
    // Each landing fell on its note's time: the ball is at the last tile's z.
    EXPECT_NEAR(landedZ, Z(gm->track.normalBlocks.back().get()), 0.2f);
}

TEST_F(TrackBuilderTest, DecoysAndColourTilesFarBehindTheCameraAreRetired) {
    std::vector<std::string> notes;
    for (int i = 0; i < 120; ++i) notes.push_back(Note(1500 + 250 * i));
    StartRun(notes);
    ASSERT_TRUE(gm->mainCamera) << "the run's camera decides what can still be seen";
    gm->isAutoPlay = true;
    gm->IsPlay = true;
    gm->JumpNext();
    // The last of the 120 notes is at 31250 ms, within the 40 s allowed, and 3 + 120 gives 123
    // landings.
    for (int frame = 0; frame < 60 * 40 && gm->jumpIndex < 123; ++frame) Step(1);
    ASSERT_EQ(gm->jumpIndex, 123);
    const float cameraZ = gm->mainCamera->transform()->position().z;
    int retired = 0, standing = 0;
    for (auto* list : {&gm->track.fakeBlockList, &gm->track.longBlockList})
        for (const auto& b : *list) {
            ASSERT_TRUE(b) << "retired tiles stay until the track is cleared";
            const float z = b->transform()->position().z;
            // Tiles between this limit and the camera are left unchecked: retiring happens while
            // the camera moves, so the 0.5 leaves room for those just crossing the line.
            if (z < cameraZ - GameManager::retireBehindCamera - 0.5f) {
                EXPECT_FALSE(b->gameObject()->activeSelf()) << "tile at z " << z;
                ++retired;
            } else if (z >= cameraZ) {
                EXPECT_TRUE(b->gameObject()->activeSelf()) << "tile at z " << z << " can be seen";
                ++standing;
            }
        }
    EXPECT_GT(retired, 100);
    EXPECT_GT(standing, 0);
    gm->ClearNote();
    Step(1);
    EXPECT_TRUE(gm->track.fakeBlockList.empty());
}

TEST_F(TrackBuilderTest, TheCameraKeepsItsPaceFarDownTheTrack) {
    StartRun({Note(1000, "1")});
    ASSERT_TRUE(gm->bgCamera);
    gm->isCanRoll = true;
    Vector3 start = gm->bgCamera->localPosition();
    start.z = 16000.0f;  // a long endless run in: float steps of a tenth of a unit round here
    gm->bgCamera->setLocalPosition(start);
    // The expected place is added up in a double. Near 16000 a float moves in steps of about
    // 0.001, and rounding at each of 600 frames could add up to far more than the 0.01 allowed at
    // the end.
    double expected = start.z;
    for (int i = 0; i < 600; ++i) {
        Step(1);
        // The camera moves at the song's pace while the game canvas is shown and at a fixed 6
        // units a second otherwise, so the expectation asks for the canvas at each frame, after
        // the step that it measures.
        expected += static_cast<double>(gm->hud.gameCanvas && gm->hud.gameCanvas->enabled()
                                            ? gm->track.GameSpeed * gm->songSpeed
                                            : 6.0f) *
                    gm->PlayDeltaTime();
    }
    EXPECT_NEAR(gm->bgCamera->localPosition().z, expected, 0.01);
}
