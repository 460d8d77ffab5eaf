// The run history's database: what it keeps and gives back, and what it does with a file that is
// not a history or is damaged (moved aside, a new one started, nothing lost that can be kept).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Profile/RunHistory.h"
#include "Support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Two of the three landings carry 0 in second place and one carries 1, which matches the 2 perfect
// and 1 cool expected of the stored run. Stars come from integer division, so 4200 gives 4 and 900
// gives 0. Equal arguments give equal runs, so a test can build its expected value by calling this
// again.
RunHistory::Run MakeRun(const std::string& song, int score, int64_t at) {
    RunHistory::Run r;
    r.song = song;
    r.mode = "normal";
    r.playedAt = at;
    r.score = score;
    r.stars = score / 1000;
    r.cleared = true;
    r.seed = 77;
    r.audioOffsetMs = -40;
    r.startLane = 3;
    r.startDecoys = 1;
    r.landings = {{0, 0, 0.0f, 500, -3.25}, {1, 1, 0.21f, 1000, 41.5}, {2, 0, 0.02f, 1500, 0.0}};
    r.steering = {{RunHistory::Steer::Kind::Start, 2, 0.05, 0},
                  {RunHistory::Steer::Kind::Move, 70, 1.5, -0.6f},
                  {RunHistory::Steer::Kind::Revive, 300, 7.25, 1}};
    return r;
}

// Counts entries directly inside the folder. Each match adds 0 or 1, so one database moved aside
// counts once, however many journal files moved with it.
int AsideCopies(const std::string& dir) {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The journal files go along beside the copy.
        n +=
            name.find(".damaged.") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm");
    }
    return n;
}

}  // namespace

TEST(RunHistoryTest, KeepsRunsAndGivesThemBackAfterAReopen) {
    rhtest::TempDir dir;
    const std::string file = dir.file("history.db");
    // Kept outside the block because the id has to outlive the first RunHistory, which is
    // destroyed at the closing brace. What is read afterwards comes from the file.
    int64_t first = 0;
    {
        RunHistory h;
        ASSERT_TRUE(h.Open(file));
        first = h.Add(MakeRun("Alpha", 4200, 100));
        EXPECT_GT(first, 0);
        EXPECT_GT(h.Add(MakeRun("Beta", 900, 200)), first);
        h.Add(MakeRun("Alpha", 6100, 300));
        h.Add(MakeRun("Alpha", 6100, 400));  // a tie keeps the earlier best
    }
    RunHistory h;
    ASSERT_TRUE(h.Open(file));
    const auto run = h.Find(first);
    ASSERT_TRUE(run);
    const RunHistory::Run want = MakeRun("Alpha", 4200, 100);
    EXPECT_EQ(run->song, want.song);
    EXPECT_EQ(run->score, want.score);
    EXPECT_EQ(run->seed, want.seed);
    EXPECT_EQ(run->audioOffsetMs, -40);
    EXPECT_EQ(run->startLane, 3);
    EXPECT_EQ(run->startDecoys, 1);
    EXPECT_EQ(run->landings, want.landings);
    EXPECT_EQ(run->steering, want.steering);
    EXPECT_FALSE(h.Find(9999));

    // Alpha was played at 100, 300 and 400. Newest first with a limit of 2 gives 400 and then 300.
    const auto recent = h.Recent("Alpha", 2);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].playedAt, 400);
    EXPECT_EQ(recent[1].playedAt, 300);
    EXPECT_EQ(recent[0].perfect, 2);
    EXPECT_EQ(recent[0].cool, 1);
    // An empty name selects every song: three Alpha runs and one Beta run make 4.
    EXPECT_EQ(h.Recent("", 10).size(), 4u);
    EXPECT_TRUE(h.Recent("Gamma", 10).empty());
    const auto best = h.Best("Alpha");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->score, 6100);
    EXPECT_EQ(best->playedAt, 300);
    EXPECT_EQ(h.Songs(), (std::vector<std::string>{"Alpha", "Beta"}));
}

// A song name is data, never SQL.
TEST(RunHistoryTest, NamesWithQuotesAreKeptAsTheyAre) {
    rhtest::TempDir dir;
    RunHistory h;
    ASSERT_TRUE(h.Open(dir.file("history.db")));
    // Pasted into a statement, the quote and bracket would end the value early and the rest would
    // run as SQL. The lookups below use the same name, so reading is checked as well as writing.
    const std::string name = "It's'); DROP TABLE runs; --";
    ASSERT_GT(h.Add(MakeRun(name, 10, 1)), 0);
    ASSERT_EQ(h.Recent(name, 5).size(), 1u);
    EXPECT_EQ(h.Recent(name, 5)[0].song, name);
}

// Files that are not a usable history: each is moved aside, a new history starts and takes runs.
TEST(RunHistoryTest, ADamagedFileIsMovedAsideAndANewHistoryStarts) {
    struct Case {
        const char* what;
        // Gets the path of a file that does not exist yet and leaves an unusable one there for the
        // loop to open.
        std::function<void(const std::string&)> spoil;
    };
    const Case cases[] = {
        {"text",
         [](const std::string& f) { std::ofstream(f) << "these are not the runs you are looking for\n"; }},
        {"another table of the same name",
         [](const std::string& f) {
             RunHistory h;  // a history file whose table is someone else's
             ASSERT_TRUE(h.Open(f));
             // Closed before the raw edit, so the bytes searched below are those on disk and no
             // open history is using the file.
             h.Close();
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             std::string bytes((std::istreambuf_iterator<char>(io)), std::istreambuf_iterator<char>());
             const auto at = bytes.find("played_at");
             ASSERT_NE(at, std::string::npos);
             // The new name has the same 9 bytes as the old, so nothing after it moves and only
             // the column name differs. The seek is also needed because a file stream must be
             // repositioned between reading and writing.
             io.seekp(static_cast<std::streamoff>(at));
             io.write("xlayed_at", 9);  // the schema names a column the history does not have
         }},
        {"cut short",
         [](const std::string& f) {
             {
                 RunHistory h;
                 ASSERT_TRUE(h.Open(f));
                 for (int i = 0; i < 200; ++i) h.Add(MakeRun("Alpha", i, i));
             }
             // A database file is a whole number of pages, so half of it plus 100 bytes ends
             // inside a page. For example, 40960 bytes become 20580, which is five pages of 4096
             // and 100 bytes of a sixth.
             fs::resize_file(f, fs::file_size(f) / 2 + 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so the count of one copy moved aside cannot include an
        // earlier case's copy.
        rhtest::TempDir dir;
        const std::string file = dir.file("history.db");
        c.spoil(file);
        RunHistory h;
        ASSERT_TRUE(h.Open(file));
        EXPECT_EQ(AsideCopies(dir.path()), 1);
        EXPECT_TRUE(h.Recent("", 10).empty());
        EXPECT_GT(h.Add(MakeRun("Alpha", 1, 1)), 0);
        EXPECT_EQ(h.Recent("", 10).size(), 1u);
    }
}

TEST(RunHistoryTest, DamagedPackedRowsAreRefused) {
    std::vector<RunHistory::Landing> landings;
    std::vector<RunHistory::Steer> steering;
    const std::string l = RunHistory::PackLandings(MakeRun("A", 1, 1).landings);
    const std::string s = RunHistory::PackSteering(MakeRun("A", 1, 1).steering);
    ASSERT_TRUE(RunHistory::UnpackLandings(l, landings));
    ASSERT_TRUE(RunHistory::UnpackSteering(s, steering));
    // The length has to fit the count exactly: one byte too few and one byte too many are both
    // refused.
    EXPECT_FALSE(RunHistory::UnpackLandings(l.substr(0, l.size() - 1), landings));
    EXPECT_FALSE(RunHistory::UnpackLandings(l + "x", landings));
    // The first piece starts at byte 5, so seven bytes end two bytes into it.
    EXPECT_FALSE(RunHistory::UnpackSteering(s.substr(0, 7), steering));
    std::string badKind = s;
    badKind[5] = 9;  // the first piece's kind
    EXPECT_FALSE(RunHistory::UnpackSteering(badKind, steering));
    std::string huge = l;
    // Read as an unsigned number, four 0xff bytes claim 4294967295 landings where the text holds
    // three.
    huge[1] = huge[2] = huge[3] = huge[4] = '\xff';  // a count no row can hold
    EXPECT_FALSE(RunHistory::UnpackLandings(huge, landings));
    // Empty text is damage, not a run with no landings.
    EXPECT_FALSE(RunHistory::UnpackLandings("", landings));
}
