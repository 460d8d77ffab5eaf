// The game executable: an autoplayed run ends on the results screen and its records, read back
// from the preference store's file with SQLite, match the run's report; and the records of a
// results screen survive the process being killed at any moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Screens/GameOverPanel.h"
#include "Support/GameProcess.h"
#include "Support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Every row of a preference store's file, as text, read with SQLite itself (as `sqlite3 prefs.db`
// would show it).
std::map<std::string, std::string> Rows(const std::string& dbPath) {
    std::map<std::string, std::string> rows;
    if (!std::ifstream(dbPath)) return rows;  // killed before the store was made
    sqlite3* db = nullptr;
    // Read-write: a killed writer leaves its log for the next opener to take in.
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << dbPath << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            rows[k ? k : ""] = v ? v : "";
        }
    }  // no table yet: killed before the store was set up
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

int IntAt(const std::map<std::string, std::string>& rows, const std::string& key, int fallback = -1) {
    auto it = rows.find(key);
    return it == rows.end() ? fallback : std::stoi(it->second);
}

// The one song a fresh profile has a stored best for: its level id's keys.
std::string LevelPrefix(const std::map<std::string, std::string>& rows) {
    std::string prefix;
    for (const auto& [key, value] : rows) {
        const auto at = key.find("LevelScore");
        if (at != std::string::npos && at + 10 == key.size()) {
            EXPECT_TRUE(prefix.empty()) << "more than one song has a best";
            prefix = key.substr(0, at);
        }
    }
    return prefix;
}

class ResultsProcessTest : public ::testing::Test {
protected:
    // Starts the game headless on a data folder with these arguments; its log at info level.
    // `asDefault`: the folder is the game's default one (given by the environment, as a player's
    // own folder would be) rather than one given with --data-dir.
    pid_t Start(const std::string& dataDir, std::vector<std::string> args, bool asDefault = false) {
        rhtest::GameOptions options;
        options.dataDir = dataDir;
        options.dataDirFromEnvironment = asDefault;
        options.logLevel = "info";
        return rhtest::LaunchGame(options, args);
    }
    // Its exit status once it ends by itself (-1, after a kill, when it does not within 60 s).
    int Wait(pid_t pid) { return rhtest::WaitForGame(pid); }
    // Kills it `delay` after `line` shows in its log; false when it ended before the line came.
    bool KillAfter(pid_t pid, const std::string& log, const std::string& line,
                   std::chrono::microseconds delay) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Slurp(log).find(line) == std::string::npos) {
            int ws = 0;
            if (::waitpid(pid, &ws, WNOHANG) != 0 || Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &ws, 0);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int ws = 0;
        ::waitpid(pid, &ws, 0);
        return WIFSIGNALED(ws);
    }
};

TEST_F(ResultsProcessTest, AnAutoplayedRunEndsOnTheResultsAndTheStoreHoldsWhatItsReportSays) {
    struct Case {
        std::vector<std::string> args;
        int chestSteps;  // a completed song is one step, each crown one more
    };
    const std::vector<Case> cases{
        {{"--autoplay", "--song", "Neon Harbor"}, 1},
        // No misses before its end: a revive paid in coins (the shop's among them) would move the
        // balance by more than the run's coins.
        {{"--autoplay", "--song", "Neon Harbor", "--endless-loops", "1"}, -1},
    };
    for (const Case& c : cases) {
        rhtest::TempDir dir;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--report", dir.file("report.json")});
        ASSERT_EQ(Wait(Start(dir.path(), args)), 0) << Slurp(dir.file("stderr.txt"));
        const auto report = nlohmann::json::parse(Slurp(dir.file("report.json")));
        const int score = report["score"], stars = report["stars"], crowns = report["crowns"];
        const int coins = report["extraCoins"];
        ASSERT_EQ(report["deaths"], 0);
        EXPECT_GT(score, 0);
        EXPECT_GE(stars, 3) << "a run that earns chest progress";

        const auto rows = Rows(dir.file("prefs.db"));
        const std::string level = LevelPrefix(rows);
        ASSERT_FALSE(level.empty());
        const int starLevel = GameOverPanel::StarLevel(stars);
        EXPECT_EQ(IntAt(rows, level + "LevelScore"), score);
        EXPECT_EQ(IntAt(rows, level + "LevelStar"), starLevel);
        EXPECT_EQ(IntAt(rows, level + "LevelCrown", 0), crowns);
        EXPECT_EQ(IntAt(rows, "PlayerCoin"), coins);
        EXPECT_EQ(IntAt(rows, "PlayerStar"), std::min(starLevel, 3));
        const int steps = c.chestSteps > 0 ? c.chestSteps : GameOverPanel::NextFinishCount(0, crowns);
        EXPECT_EQ(IntAt(rows, "PlayerFinishSongCount"), steps >= 4 ? 0 : steps);
        EXPECT_EQ(IntAt(rows, "PlayerIsFirstPlay"), 0);
        // The SCORE tasks (daily 1 and 5, achievement 102) and the STAR achievement (105).
        for (const char* id : {"1", "5", "102"})
            EXPECT_EQ(IntAt(rows, std::string("TaskCompleteValue") + id), score) << id;
        EXPECT_EQ(IntAt(rows, "TaskCompleteValue105"), 1);

        // The records were stored before the report was written.
        const std::string log = Slurp(dir.file("rhythmora.log"));
        const auto recorded = log.find("GameOverPanel: recorded");
        const auto over = log.find("autoplay over");
        ASSERT_NE(recorded, std::string::npos) << log;
        ASSERT_NE(over, std::string::npos);
        EXPECT_LT(recorded, over);
    }
}

// The sample run --show GAMEOVER records: score 48,210, three stars, 12 coins, one chest step.
void ExpectSampleRecorded(const std::map<std::string, std::string>& rows, const std::string& when) {
    const std::string level = LevelPrefix(rows);
    ASSERT_FALSE(level.empty()) << when;
    EXPECT_EQ(IntAt(rows, level + "LevelScore"), 48210) << when;
    EXPECT_EQ(IntAt(rows, level + "LevelStar"), 3) << when;
    EXPECT_EQ(IntAt(rows, "PlayerCoin"), 12) << when;
    EXPECT_EQ(IntAt(rows, "PlayerStar"), 3) << when;
    EXPECT_EQ(IntAt(rows, "PlayerFinishSongCount"), 1) << when;
    EXPECT_EQ(IntAt(rows, "TaskCompleteValue102"), 48210) << when;
    EXPECT_EQ(IntAt(rows, "TaskCompleteValue105"), 1) << when;
}

TEST_F(ResultsProcessTest, ThePreviewsNeverRecordTheirSampleIntoThePlayersOwnProfile) {
    for (const char* screen : {"GAMEOVER", "CHEST_COINS"}) {
        rhtest::TempDir dir;
        EXPECT_EQ(Wait(Start(dir.path(), {"--show", screen}, true)), 1) << screen;
        EXPECT_NE(Slurp(dir.file("stderr.txt")).find("a data folder of their own (--data-dir DIR)"),
                  std::string::npos)
            << Slurp(dir.file("stderr.txt"));
        const auto rows = Rows(dir.file("prefs.db"));
        EXPECT_TRUE(LevelPrefix(rows).empty()) << screen;
        EXPECT_EQ(IntAt(rows, "PlayerCoin", 0), 0) << screen;
        EXPECT_EQ(IntAt(rows, "PlayerThemeUnlock1014", 0), 0) << screen;
    }
}

TEST_F(ResultsProcessTest, TheRecordsSurviveAKillAtAnyMomentAfterTheScreenOpens) {
    // The screen stays open for a long while of game time; the process is killed at moments
    // spread over it.
    rhtest::TempDir scripts;
    const std::string script = scripts.file("stay.txt");
    std::ofstream(script) << "until panel GAMEOVER\nwait 600\n";
    int killed = 0;
    for (int delayUs : {0, 2000, 20000, 100000}) {
        rhtest::TempDir dir;
        pid_t pid = Start(dir.path(), {"--show", "GAMEOVER", "--input-script", script});
        const bool wasKilled = KillAfter(pid, dir.file("rhythmora.log"), "GameOverPanel: recorded",
                                         std::chrono::microseconds(delayUs));
        killed += wasKilled;
        ExpectSampleRecorded(Rows(dir.file("prefs.db")),
                             "killed " + std::to_string(delayUs) + " us after opening");
    }
    EXPECT_GE(killed, 3) << "most runs were still going when killed";
}

TEST_F(ResultsProcessTest, AKillWhileTheScreenOpensLeavesAllOfTheRunOrNone) {
    // Killed at moments spread around the opening: every store holds the whole run or nothing
    // of it, never a part.
    rhtest::TempDir scripts;
    const std::string script = scripts.file("stay.txt");
    std::ofstream(script) << "until panel GAMEOVER\nwait 600\n";
    // How long the opening takes from the start on this machine, once.
    std::chrono::microseconds opening{};
    {
        rhtest::TempDir dir;
        const auto start = Clock::now();
        pid_t pid = Start(dir.path(), {"--show", "GAMEOVER", "--input-script", script});
        ASSERT_TRUE(KillAfter(pid, dir.file("rhythmora.log"), "GameOverPanel: recorded", {}));
        opening = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    }
    int whole = 0, none = 0;
    for (int i = 0; i < 8; ++i) {
        rhtest::TempDir dir;
        pid_t pid = Start(dir.path(), {"--show", "GAMEOVER", "--input-script", script});
        // From a little before the opening to a little after it.
        std::this_thread::sleep_for(opening * (75 + 7 * i) / 100);
        ::kill(pid, SIGKILL);
        int ws = 0;
        ::waitpid(pid, &ws, 0);
        const auto rows = Rows(dir.file("prefs.db"));
        const int coins = IntAt(rows, "PlayerCoin", 0);
        const int count = IntAt(rows, "PlayerFinishSongCount", 0);
        const int scoreTask = IntAt(rows, "TaskCompleteValue102", 0);
        const int playerStar = IntAt(rows, "PlayerStar", 0);
        if (coins == 0) {
            ++none;
            EXPECT_EQ(count, 0) << i;
            EXPECT_EQ(scoreTask, 0) << i;
            EXPECT_EQ(playerStar, 0) << i;
        } else {
            ++whole;
            ExpectSampleRecorded(rows, "kill " + std::to_string(i));
        }
    }
    std::printf("kills before the opening: %d, after: %d\n", none, whole);
}

}  // namespace
