// The game executable as a scripted player drives it: input scripts through the real start-up,
// scenes and event system, exit statuses and messages, --show, and what every start-up path sets
// going. Each case is one headless process on its own data folder (a fraction of a second).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Storage/PlayerPrefs.h"
#include "Support/GameProcess.h"
#include "Support/ServeProcess.h"
#include "Support/TestSupport.h"

namespace {

struct Outcome {
    int status = -1;  // exit status; -1 when it did not exit by itself
    std::string err;  // what it wrote to stderr
    std::string out;  // what it wrote to stdout
    std::string log;  // its rhythmora.log
};

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class ScriptedRunTest : public ::testing::Test {
protected:
    std::string Script(const std::string& text) {
        const std::string path = dir.file("script" + std::to_string(++scripts) + ".txt");
        std::ofstream(path) << text;
        return path;
    }
    // Runs the game headless on the test's data folder with these arguments.
    Outcome Game(std::vector<std::string> args) {
        rhtest::GameOptions options;
        options.dataDir = dir.path();
        options.stdoutPath = dir.file("stdout.txt");
        Outcome o;
        o.status = rhtest::WaitForGame(rhtest::LaunchGame(options, args));
        o.err = Slurp(dir.file("stderr.txt"));
        o.out = Slurp(options.stdoutPath);
        o.log = Slurp(dir.file("rhythmora.log"));
        return o;
    }
    rhtest::TempDir dir;
    int scripts = 0;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ScriptedRunTest, AScriptPlaysTheGameThroughItsOwnInputAndEndsWithZero) {
    Outcome o = Game({"--play", "Say Were Sorry", "--input-script",
                      Script("# a song started at once\n"
                             "until object GameManager\n"
                             "until text \"Drag to start\"\n"
                             "expect nopanel GAMEOVER\n"
                             "autoplay on\n"
                             "until notext \"Drag to start\" 5\n"
                             "wait 2\n"
                             "expect notext \"Drag to start\"\n"
                             "# Escape with no panel to close pauses the run\n"
                             "key Escape\n"
                             "until text \"Drag to start\" 1\n")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
}

TEST_F(ScriptedRunTest, AFailedExpectExitsWithThreeAndItsLine) {
    Outcome o = Game({"--play", "Say Were Sorry", "--input-script",
                      Script("until object GameManager\n"
                             "\n"
                             "# no results screen during a run\n"
                             "expect panel GAMEOVER\n"
                             "quit\n")});
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "script line 4: expect panel GAMEOVER: does not hold; open panels: none\n");
    EXPECT_TRUE(Has(o.log, "script line 4: expect panel GAMEOVER")) << "the log keeps a copy";
}

TEST_F(ScriptedRunTest, QuitEndsTheScriptAndTheGame) {
    Outcome o = Game({"--input-script", Script("wait 0.1\nquit\nexpect panel GAMEOVER\n")});
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(ScriptedRunTest, ABadScriptStopsBeforeTheGameStarts) {
    Outcome o = Game({"--input-script", Script("wait 1\njump 3\n")});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "script line 2: unknown command 'jump'")) << o.err;
    EXPECT_FALSE(Has(o.log, "dispatcher and vibration started")) << "nothing was started";

    o = Game({"--input-script", dir.file("no-such-script.txt")});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "cannot read the input script")) << o.err;
}

TEST_F(ScriptedRunTest, ScriptsAnswerTheSimulatedAdsAndWatchTheInHouseAdAsAPlayerDoes) {
    // The in-house ad, skipped and given up: nothing counted, the time stamp moved.
    Outcome o = Game({"--now", "2024-03-07 19:05", "--show", "ADS", "--input-script",
                      Script("until text \"Skip\" 8\n"
                             "tap \"Skip\"\n"
                             "until text \"Skip this ad?\" 1\n"
                             "wait 0.5\n"
                             "tap \"Give up\"\n"
                             "until notext \"Skip this ad?\" 1\n"
                             "expect pref DailyWatchOurAdsCount 0\n"
                             "expect pref LastDailyWatchOurAdsTime 202403071905\n")});
    EXPECT_EQ(o.status, 0) << o.err;
    // Watched to its end and closed: one video counted for the day.
    o = Game({"--now", "2024-03-07 19:10", "--show", "ADS", "--input-script",
              Script("until object closeBtn 30\ntap closeBtn\nexpect pref DailyWatchOurAdsCount 1\n")});
    EXPECT_EQ(o.status, 0) << o.err;
    // A simulated network's show closed early by the script goes before its reward; with no fill
    // it never shows.
    o = Game({"--show", "ADNETWORK", "--input-script",
              Script("ad early\n"
                     "until object SimulatedAdOverlay 5\n"
                     "until noobject SimulatedAdOverlay 3\n")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(Has(o.log, "reward earned: 1")) << o.log;
    o = Game({"--show", "ADNETWORK", "--input-script",
              Script("ad nofill\nwait 6\nexpect noobject SimulatedAdOverlay\n")});
    EXPECT_EQ(o.status, 0) << o.err;

    o = Game({"--input-script", Script("ad sometimes\n")});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "ad complete|early|fail|nofill")) << o.err;
}

TEST_F(ScriptedRunTest, ShowOpensTheNetworkNoticeAsTheWatchDoes) {
    Outcome o = Game({"--show", "CHECKNET", "--input-script",
                      Script("until panel CHECKNET 1\n"
                             "tap \"OK\"\n"
                             "until text \"Waiting for the network\" 1\n"
                             "expect notext \"OK\"\n")});
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(ScriptedRunTest, TheMenusPlayButtonStartsARunWhosePauseMenuGoesHomeToTheMenu) {
    Outcome o = Game({"--show", "MAIN", "--input-script",
                      Script("until panel DAILY\n"
                             "wait 1\n"
                             "tap \"Just 100\"\n"
                             "until nopanel DAILY\n"
                             "expect text \"Neon Harbor\"\n"
                             "tap \"playGameBtn\"\n"
                             "until panel DOWNLOAD 5\n"
                             "until text \"Drag to start\" 20\n"
                             "autoplay on\n"
                             "wait 3\n"
                             "tap \"pauseButton\"\n"
                             "until panel SETTING 5\n"
                             "wait 0.6\n"
                             "tap \"Home\"\n"
                             "until panel MAIN 5\n"
                             "expect nopanel SETTING\n"
                             "expect text \"Neon Harbor\"\n")});
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(ScriptedRunTest, ShowOpensTheToastForAScriptToLookAt) {
    Outcome o = Game({"--show", "TIP", "--input-script",
                      Script("until panel TIP\n"
                             "until text \"Got 100 coins.\" 1\n"
                             "expect noobject GameManager\n"
                             "until nopanel TIP 12\n")});
    EXPECT_EQ(o.status, 0) << o.err;

    o = Game({"--show", "RANK"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "no such screen yet: RANK")) << o.err;
    o = Game({"--show", "Settings"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "unknown screen: Settings")) << o.err;
}

TEST_F(ScriptedRunTest, ShowListNamesEveryRegisteredScreenAndLayoutChecksOne) {
    Outcome o = Game({"--show", "list"});
    EXPECT_EQ(o.status, 0) << o.err;
    // One name a line, sorted, only screens that can be shown.
    std::vector<std::string> names;
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << o.out;
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << o.out;
    for (const char* n : {"ADS", "CHECKNET", "PROTOCOL", "RATE", "TIP"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n << " missing from:\n" << o.out;
    for (const auto& n : names) EXPECT_FALSE(n.empty() || n == "list") << o.out;

    // The toast at the portrait size: its text fits and nothing covers it.
    o = Game({"--show", "TIP", "--size", "720x1280", "--input-script",
              Script("until text \"Got 100 coins.\" 2\nwait 1\nlayout\n")});
    EXPECT_EQ(o.status, 0) << o.err;
    o = Game({"--show", "TIP", "--size", "99"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "bad --size value: 99")) << o.err;
}

TEST_F(ScriptedRunTest, ShowOpensTheLoadingScreenWhichStaysAndTheTitleWhichGoesOnIntoTheGame) {
    Outcome o = Game({"--show", "LOADING", "--input-script",
                      Script("until object LoadScene 2\n"
                             "# no scene after it: the 2.5 s and the 5 s pass and it stays\n"
                             "wait 8\n"
                             "expect object LoadScene\n"
                             "expect text \"Loading\"\n")});
    EXPECT_EQ(o.status, 0) << o.err;
    o = Game({"--show", "TITLE", "--input-script",
              Script("until object LoginPanel 2\n"
                     "until text \"Accept\" 3\n"
                     "tap \"Accept\"\n"
                     "until object GameManager 10\n")});
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(ScriptedRunTest, AnEarlyExitAfterTheStartUpEndsCleanly) {
    // The start-up leaves OpenSSL's set-up running on a worker; exits right after it (a refused
    // screen, --screenshot headless) must still end with their status, every time.
    for (int i = 0; i < 12; ++i) {
        Outcome o = Game(i % 2 ? std::vector<std::string>{"--show", "RANK"}
                               : std::vector<std::string>{"--screenshot", dir.file("x.png")});
        ASSERT_EQ(o.status, 2) << "run " << i << ": " << o.err;
    }
}

TEST_F(ScriptedRunTest, EveryStartUpPathStartsTheServices) {
    const std::vector<std::vector<std::string>> paths{
        {"--frames", "3"},
        {"--play", "Say Were Sorry", "--frames", "30"},
        {"--autoplay", "--song", "Say Were Sorry", "--frames", "30"},
        {"--show", "TIP", "--frames", "3"},
        {"--demo", "panels", "--frames", "3"},
    };
    for (const auto& args : paths) {
        SCOPED_TRACE(args[0]);
        std::remove(dir.file("rhythmora.log").c_str());
        Outcome o = Game(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(Has(o.log, "dispatcher and vibration started")) << o.log;
        EXPECT_TRUE(Has(o.log, "analytics wait for the privacy terms"));
    }
    // A player who accepted the terms in an earlier run: analytics from the start, every path.
    Engine::PlayerPrefs::Open(dir.file("prefs.db"));
    Engine::PlayerPrefs::SetInt("IsAcceptProctol", 1);
    Engine::PlayerPrefs::Close();
    for (const auto& args : paths) {
        SCOPED_TRACE(args[0]);
        std::remove(dir.file("rhythmora.log").c_str());
        Outcome o = Game(args);
        EXPECT_TRUE(Has(o.log, "analytics started")) << o.log;
    }
}

TEST_F(ScriptedRunTest, TheClockStartsWhereTheCommandLineSets) {
    // What the game's own clock reads once the option has set it (the clock itself: GameClockTest).
    Outcome o = Game({"--now", "2024-12-31 23:59", "--frames", "3"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Has(o.log, "the game's clock starts at 2024-12-31 23:59:00")) << o.log;
    o = Game({"--now", "2024-12-32 10:00"});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(Has(o.err, "bad --now value")) << o.err;
}

// A plain start against the content tool's server over the content the build makes: the loading
// screen, the title, the privacy terms accepted by the script's own tap, the first song fetched
// and played by the autopilot; then a second launch that needs no input to get into the game.
TEST_F(ScriptedRunTest, APlainStartGoesFromTheLoaderThroughTheTermsIntoTheFirstSong) {
    rhtest::TempDir scratch;
    rhtest::ServeProcess server(RH_CONTENT_SERVER_DIR, {}, scratch.path());
    ASSERT_TRUE(server.up());
    std::ofstream(dir.file("config.json")) << R"({"contentServer":")" << server.base() << R"("})";

    Outcome o = Game({"--input-script", Script("until object LoadScene 5\n"
                                               "until object LoginPanel 10\n"
                                               "until object ProtocolPanel 5\n"
                                               "# nothing goes on behind the terms\n"
                                               "wait 8\n"
                                               "expect object LoginPanel\n"
                                               "expect nopanel DOWNLOAD\n"
                                               "tap \"Accept\"\n"
                                               "until panel DOWNLOAD 10\n"
                                               "# the run waits under the download screen\n"
                                               "until nopanel DOWNLOAD 30\n"
                                               "expect text \"Drag to start\"\n"
                                               "autoplay on\n"
                                               "until notext \"Drag to start\" 5\n"
                                               "wait 5\n"
                                               "expect notext \"Drag to start\"\n"
                                               "# the song played to its end: results, then home\n"
                                               "until panel GAMEOVER 400\n"
                                               "expect pref PlayerIsFirstPlay 0\n"
                                               "wait 4\n"
                                               "tap \"closeBtn\"\n"
                                               "until panel MAIN 10\n"
                                               "# the first day's reward is due on the menu\n"
                                               "until panel DAILY 5\n"
                                               "wait 1.5\n"
                                               "tap \"cancelBtn\"\n"
                                               "wait 3\n"
                                               "expect nopanel DAILY\n")});
    EXPECT_EQ(o.status, 0) << o.err;
    {
        // The run's coins and the day's 100 are in the store.
        Engine::PlayerPrefs::Open(dir.file("prefs.db"));
        EXPECT_GE(Engine::PlayerPrefs::GetInt("PlayerCoin", 0), 100);
        Engine::PlayerPrefs::Close();
    }
    EXPECT_FALSE(server.Requests("/Rhythmora/conf/version_v2.json").empty());
    EXPECT_FALSE(server.Requests("/Rhythmora/conf/SongList_v2.json").empty()) << "no list on a new device";
    EXPECT_EQ(rhtest::ReadFile(dir.file("GameData/version_v2.json")),
              rhtest::ReadFile(std::string(RH_CONTENT_SERVER_DIR) + "/Rhythmora/conf/version_v2.json"));
    EXPECT_TRUE(Has(o.log, "analytics started")) << "once the terms were accepted";
    EXPECT_TRUE(Has(o.log, "entering GameScene"));
    EXPECT_TRUE(Has(rhtest::ReadFile(dir.file("analytics.jsonl")), "startScene"));

    // The terms are remembered: no dialog, no input, straight into the game; after the first
    // play (the results screen cleared the flag) a launch opens the main menu.
    o = Game({"--input-script", Script("until object LoginPanel 10\n"
                                       "expect noobject ProtocolPanel\n"
                                       "until panel MAIN 15\n"
                                       "expect noobject LoginPanel\n"
                                       "expect nopanel DOWNLOAD\n"
                                       "expect object GameManager\n")});
    EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(ScriptedRunTest, AnAutoplayedRunWithMissesDiesRevivesByVideoAndByCoinsThroughTheOfferAndFinishes) {
    // Misses kill the ball; the autopilot answers every revive offer on the offer's own buttons
    // (video, then coins, earned in the coin shop when short) and the run goes on to its end.
    const std::string report = dir.file("run.json");
    Outcome o = Game({"--autoplay", "--autoplay-error", "0.15", "--seed", "7", "--song", "Say Were Sorry",
                      "--report", report});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto doc = nlohmann::json::parse(Slurp(report));
    const int deaths = doc["deaths"];
    ASSERT_GE(deaths, 2) << "the seeded misses must kill the ball more than once";
    ASSERT_EQ(doc["deathList"].size(), static_cast<size_t>(deaths));
    int video = 0, coins = 0;
    for (const auto& d : doc["deathList"]) {
        EXPECT_EQ(d["answer"], "revived") << d.dump();
        EXPECT_GT(d["offerSeconds"].get<double>(), 0.0) << "answered on the offer: " << d.dump();
        video += d["revivedBy"] == "video";
        coins += d["revivedBy"] == "coins";
    }
    EXPECT_EQ(video + coins, deaths);
    EXPECT_GE(video, 1);
    EXPECT_GE(coins, 1);
    EXPECT_EQ(doc["videoRevives"], video);
    EXPECT_EQ(doc["coinRevives"], coins);
    // To its end: far more landings than the deaths came at.
    EXPECT_EQ(doc["ending"], "finished");
    EXPECT_GT(doc["landingCount"].get<int>(), doc["deathList"].back()["landingsBefore"].get<int>());
}

TEST_F(ScriptedRunTest, ShowOpensTheCoinEconomysPanelsForAScriptToPlay) {
    struct Case {
        const char* screen;
        const char* script;
    };
    const Case cases[] = {
        // The plain choice pays, stored at the tap; the toast, then the panel closes by itself.
        {"DAILY",
         "until panel DAILY 1\nuntil text \"Just 100\" 2\ntap \"cancelBtn\"\nexpect pref PlayerCoin 100\n"
         "until text \"Got 100 coins.\" 2\nuntil nopanel DAILY 3\n"},
        // A few seconds in, the simulated networks have a video (before, the in-house ad answers).
        {"COINSHOP",
         "until panel COINSHOP 1\nuntil text \"Get 80\" 1\nwait 3\nad complete\ntap \"videoBtn\"\nuntil text "
         "\"Got "
         "80 coins.\" 60\n"
         "expect pref PlayerCoin 80\n"},
        {"TRIAL", "until panel TRIAL 1\nexpect notext \"No, thanks\"\nuntil text \"No, thanks\" 5\n"},
        // Over a run the death stopped: the countdown runs out, and only the cancel choice ends it.
        {"REVIVE",
         "until panel REVIVE 5\nexpect object GameManager\nuntil text \"No, thanks\" 7\ntap \"cancelBtn\"\n"
         "until nopanel REVIVE 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Engine::PlayerPrefs::Close();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        Outcome o = Game({"--show", c.screen, "--input-script", Script(c.script)});
        EXPECT_EQ(o.status, 0) << o.err;
    }
}

}  // namespace
