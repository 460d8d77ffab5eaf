// Whole player journeys, each one headless process driven by an input script through the real
// start-up, screens and event system, with the profile in the preference store checked at its end.
// The headless clock is virtual: a journey through a whole song takes a second or two.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/RunHistory.h"
#include "Support/GameProcess.h"
#include "Support/NetTestSupport.h"
#include "Support/ServeProcess.h"
#include "Support/TestSupport.h"

namespace {

struct Outcome {
    int status = -1;  // exit status; -1 when it did not exit by itself
    std::string err;
    std::string log;  // its rhythmora.log
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class JourneysTest : public ::testing::Test {
protected:
    std::string Script(const std::string& text) {
        const std::string path = dir.file("journey" + std::to_string(++scripts) + ".txt");
        std::ofstream(path) << text;
        return path;
    }
    // The content server the game is pointed at: one that is not there (a port nothing listens on).
    void ServerIsAway() {
        std::ofstream(dir.file("config.json"))
            << R"({"contentServer":"http://127.0.0.1:)" << rhtest::FreePort() << R"("})";
    }
    // A player who has launched before: terms accepted, first song played, `coins` in the wallet.
    void ReturningPlayer(int coins) {
        Engine::PlayerPrefs::Open(dir.file("prefs.db"));
        Engine::PlayerPrefs::SetInt("SaveVersion", 1);
        Engine::PlayerPrefs::SetInt("firstEnterGame", 1);
        Engine::PlayerPrefs::SetInt("IsAcceptProctol", 1);
        Engine::PlayerPrefs::SetInt("PlayerIsFirstPlay", 0);
        Engine::PlayerPrefs::SetInt("PlayerCoin", coins);
        Engine::PlayerPrefs::Close();
    }
    // Rewrites the song list under `folder` so that the addresses in it name `base`.
    bool ListAt(const std::string& folder, const std::string& base) {
        const std::string tool = std::string(RH_BIN_DIR) + "/rhythmora-content";
        const std::string plain = dir.file("plain");
        std::filesystem::create_directories(plain);
        const std::string list = folder + "/Rhythmora/conf/SongList_v2.json";
        if (std::system(
                ("'" + tool + "' decrypt '" + list + "' -o '" + plain + "/SongList_v2.json'").c_str()) != 0)
            return false;
        std::string text = rhtest::ReadFile(plain + "/SongList_v2.json");
        const std::string old = "http://127.0.0.1:8750";
        for (size_t at = text.find(old); at != std::string::npos; at = text.find(old, at + base.size()))
            text.replace(at, old.size(), base);
        rhtest::WriteFile(plain + "/SongList_v2.json", text);
        const std::string encrypt =
            "'" + tool + "' encrypt '" + plain + "' '" + folder + "/Rhythmora/conf' > /dev/null";
        if (std::system(encrypt.c_str()) != 0) return false;
        // The version file names the list by its digest: the game takes no other.
        const std::string sum = dir.file("sum.txt");
        if (std::system(("md5sum '" + list + "' > '" + sum + "'").c_str()) != 0) return false;
        const std::string versionPath = folder + "/Rhythmora/conf/version_v2.json";
        std::string version = rhtest::ReadFile(versionPath);
        const std::string key = "\"md5\":\"";
        const size_t at = version.find(key);
        if (at == std::string::npos) return false;
        version.replace(at + key.size(), 32, rhtest::ReadFile(sum).substr(0, 32));
        rhtest::WriteFile(versionPath, version);
        return true;
    }
    int Pref(const std::string& key) {
        Engine::PlayerPrefs::Open(dir.file("prefs.db"));
        const int v = Engine::PlayerPrefs::GetInt(key, -1);
        Engine::PlayerPrefs::Close();
        return v;
    }
    // Runs the game headless on the test's data folder with this input script (none when empty)
    // and these further arguments.
    Outcome Game(const std::string& script, const std::vector<std::string>& args = {}) {
        return Finish(Launch(script, args));
    }
    pid_t Launch(const std::string& script, const std::vector<std::string>& args = {}) {
        std::vector<std::string> all;
        if (!script.empty()) all = {"--input-script", Script(script)};
        all.insert(all.end(), args.begin(), args.end());
        rhtest::GameOptions options;
        options.dataDir = dir.path();
        options.logLevel = logLevel;
        return rhtest::LaunchGame(options, all);
    }
    // Waits for the game to end by itself (a minute at most).
    Outcome Finish(pid_t pid) {
        Outcome o;
        o.status = rhtest::WaitForGame(pid);
        o.err = rhtest::ReadFile(dir.file("stderr.txt"));
        o.log = rhtest::ReadFile(dir.file("rhythmora.log"));
        return o;
    }
    rhtest::TempDir dir;
    int scripts = 0;
    std::string logLevel = "error";  // what reaches rhythmora.log
};

// A first launch with no content server to reach: the packaged first song carries it all the way
// through the terms, a whole song played by the autopilot, the results and the menu.
TEST_F(JourneysTest, AnOfflineFirstLaunchPlaysThePackagedSongToTheResultsAndTheMenu) {
    ServerIsAway();
    Outcome o = Game(
        "until object LoadScene 5\n"
        "until object ProtocolPanel 10\n"
        "tap \"Accept\"\n"
        "until panel DOWNLOAD 10\n"
        "# the packaged chart: no fetch to wait for\n"
        "until nopanel DOWNLOAD 10\n"
        "expect text \"Drag to start\"\n"
        "autoplay on\n"
        "until notext \"Drag to start\" 5\n"
        "until panel GAMEOVER 400\n"
        "wait 4\n"
        "tap \"closeBtn\"\n"
        "until panel MAIN 10\n"
        "until panel DAILY 5\n"
        "wait 1.5\n"
        "tap \"cancelBtn\"\n"
        "until nopanel DAILY 5\n"
        "expect text \"Neon Harbor\"\n");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Has(o.log, "the version file could not be fetched")) << "the server really was away";
    EXPECT_TRUE(Has(o.log, "chart of Neon Harbor is in the package")) << o.log;
    EXPECT_FALSE(rhtest::Exists(dir.file("GameData/version_v2.json"))) << "nothing came from a server";

    EXPECT_EQ(Pref("PlayerIsFirstPlay"), 0) << "the first play is cleared";
    EXPECT_GT(Pref("PlayerCoin"), 100) << "the run's coins on top of the day's 100";
    EXPECT_GT(Pref("1001LevelScore"), 0) << "the song's record";
    EXPECT_GE(Pref("1001LevelStar"), 1);
    EXPECT_EQ(Pref("PlayerFinishSongCount"), 1);
}

// A returning player buys one skin with coins and earns one with two videos on the skin screen,
// wears the first one and plays a run in it: the run is kept with that skin.
TEST_F(JourneysTest, SkinsBoughtWithCoinsAndEarnedByVideosAreWornInTheNextRun) {
    ServerIsAway();
    ReturningPlayer(600);
    Outcome o = Game(
        "until panel MAIN 15\n"
        "until panel DAILY 5\n"
        "wait 1.5\n"
        "tap \"cancelBtn\"\n"
        "until nopanel DAILY 5\n"
        "wait 2\n"
        "tap \"shopBtn\"\n"
        "until object ThemePanel 5\n"
        "wait 1\n"
        "# 1003 for 500 coins: bought and worn at the tap\n"
        "until text \"500\" 3\n"
        "tap \"500\"\n"
        "expect pref PlayerThemeUnlock1003 1\n"
        "expect pref BallSkin 1003\n"
        "wait 1\n"
        "# 1004 for two videos, each watched to its end\n"
        "ad complete\n"
        "tap \"062\"\n"
        "until object SimulatedAdOverlay 5\n"
        "until noobject SimulatedAdOverlay 60\n"
        "until text \"162\" 10\n"
        "ad complete\n"
        "tap \"162\"\n"
        "until object SimulatedAdOverlay 5\n"
        "until noobject SimulatedAdOverlay 60\n"
        "until notext \"162\" 10\n"
        "expect pref PlayerThemeUnlock1004 1\n"
        "expect pref BallSkin 1004\n"
        "layout\n"
        "# back to the bought one\n"
        "tap \"skin1003\"\n"
        "wait 0.5\n"
        "tap \"Use\"\n"
        "wait 0.5\n"
        "expect pref BallSkin 1003\n"
        "key Escape\n"
        "until nopanel THEME_MAIN 5\n"
        "until panel MAIN 5\n"
        "tap \"playGameBtn\"\n"
        "until panel DOWNLOAD 5\n"
        "until nopanel DOWNLOAD 20\n"
        "autoplay on\n"
        "wait 10\n"
        "# the finger lifted: the ball falls, the revive is declined, the run ends\n"
        "autoplay off\n"
        "until panel REVIVE 60\n"
        "until object cancelBtn 10\n"
        "wait 1\n"
        "tap \"cancelBtn\"\n"
        "until panel GAMEOVER 30\n");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Pref("PlayerThemeUnlock1003"), 1);
    EXPECT_EQ(Pref("PlayerThemeUnlock1004"), 1);
    EXPECT_EQ(Pref("SetThemeVideoTimes1004"), 2);
    EXPECT_EQ(Pref("BallSkin"), 1003);
    EXPECT_EQ(Pref("PlayerCoin"), 600 + 100 - 500) << "the day's 100 in, the price out";

    RunHistory history;
    ASSERT_TRUE(history.Open(dir.file("history.db")));
    const auto runs = history.Recent("", 5);
    ASSERT_EQ(runs.size(), 1u) << "the run was kept";
    const auto run = history.Find(runs[0].id);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->ballSkin, 1003) << "the run wore the skin in use";
    EXPECT_FALSE(run->cleared);
}

// The content server breaks off the music of a song partway through every answer, then stops, and
// comes back whole on its port: the download screen gives up and shows its failure, the player
// retries, the song arrives whole and the run starts.
TEST_F(JourneysTest, AServerThatFailsMidDownloadAndComesBackIsRetriedIntoTheRun) {
    const std::string content = RH_CONTENT_SERVER_DIR;
    const std::string song = "Glass Orbit";
    rhtest::TempDir scratch;
    // A copy of the content with the one song's music, whose list names the test's server.
    const std::string folder = scratch.file("content");
    std::filesystem::create_directories(folder + "/music/songs");
    std::filesystem::copy(content + "/Rhythmora", folder + "/Rhythmora",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(content + "/music/songs/" + song + ".mp3",
                          folder + "/music/songs/" + song + ".mp3");
    // Every body cut after 400 kB, and no resumes: the music never gets through.
    std::optional<rhtest::ServeProcess> server;
    server.emplace(folder,
                   std::vector<std::string>{"--drop-prob", "1", "--drop-after", "400000", "--ignore-ranges"},
                   scratch.path());
    ASSERT_TRUE(server->up());
    const std::string base = server->base();
    const int port = std::stoi(base.substr(base.rfind(':') + 1));
    ASSERT_TRUE(ListAt(folder, base));
    std::ofstream(dir.file("config.json")) << R"({"contentServer":")" << base << R"("})";
    ReturningPlayer(0);
    // A launch that fetches the song list (the next launch reads it) and takes the day's reward.
    Outcome first = Game(
        "until panel MAIN 15\n"
        "until panel DAILY 5\n"
        "wait 1.5\n"
        "tap \"cancelBtn\"\n"
        "until nopanel DAILY 5\n"
        "until idle 10\n");
    ASSERT_EQ(first.status, 0) << first.err;
    // The player retries once the test has the server back: the game's clock runs far ahead of
    // the machine's headless, so it waits for the test's word, not for a time.
    const std::string serverBack = scratch.file("server-back");
    const pid_t game = Launch(
        "until panel MAIN 15\n"
        "wait 2\n"
        "# down the list to a song only the server has, and its play button\n"
        "drag 360 1100 360 760 0.6\n"
        "wait 2\n"
        "tap-at 600 800\n"
        "until panel DOWNLOAD 5\n"
        "until object retryBtn 120\n"
        "expect text \"Retry\"\n"
        "until file \"" +
        serverBack +
        "\" 60\n"
        "tap \"retryBtn\"\n"
        "until nopanel DOWNLOAD 120\n"
        "expect text \"Drag to start\"\n"
        "autoplay on\n"
        "until notext \"Drag to start\" 5\n"
        "wait 5\n");
    // Once the screen has given up, the server stops and comes back on its port. The player's
    // retry then tries at once, whatever pause the downloader was in.
    const std::string log = dir.file("rhythmora.log");
    // It gives up on the downloader's report of failed attempts or on its own time limit,
    // whichever comes first on a busy machine.
    const bool gaveUp = rhtest::WaitFor(
        [&] {
            const std::string text = rhtest::ReadFile(log);
            return Has(text, "DownLoadPanel: no start after") || Has(text, "did not come: Download Error");
        },
        30);
    EXPECT_TRUE(gaveUp) << rhtest::ReadFile(log);
    EXPECT_TRUE(Has(rhtest::ReadFile(log), "downloading the music of " + song)) << rhtest::ReadFile(log);
    EXPECT_FALSE(server->Requests("/music/songs/").empty()) << "the music was asked for";
    server.reset();
    server.emplace(folder, std::vector<std::string>{}, scratch.path(), port);
    const bool back = server->up();
    std::ofstream(serverBack) << "back\n";
    ASSERT_TRUE(back);
    Outcome o = Finish(game);
    ASSERT_EQ(o.status, 0) << o.err << rhtest::ReadFile(scratch.file("access.log"));
    EXPECT_TRUE(Has(o.log, "start " + song + " after")) << o.log;

    // The music and the chart on disk are the server's, byte for byte.
    std::string music, chart;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (e.path().filename() == song + ".mp3") music = e.path().string();
        if (e.path().filename() == song + "-hard.json") chart = e.path().string();
    }
    ASSERT_FALSE(music.empty()) << "no music kept";
    ASSERT_FALSE(chart.empty()) << "no chart kept";
    EXPECT_TRUE(rhtest::ReadFile(music) == rhtest::ReadFile(content + "/music/songs/" + song + ".mp3"));
    EXPECT_TRUE(rhtest::ReadFile(chart) ==
                rhtest::ReadFile(content + "/Rhythmora/level/" + song + "-hard.json"));
}

// A returning player starts the game with a song of their own (`--import FILE`): once the menu
// is free the import panel follows the making of the level, and its "Play" starts a run of the
// new song from the files on the device.
TEST_F(JourneysTest, ASongImportedAtStartIsPlayedFromTheImportPanel) {
    logLevel = "info";  // the download screen's start names the song
    ServerIsAway();
    ReturningPlayer(0);
    const std::string song = dir.file("harbour_demo.mp3");
    // The first 45 s or so of one of our songs: enough for a level, quicker to make than the whole.
    rhtest::WriteFile(
        song,
        rhtest::ReadFile(std::string(RH_BIN_DIR) + "/Resources/Musics/Neon Harbor.mp3").substr(0, 900000));
    Outcome o = Game(
        "until panel MAIN 15\n"
        "until panel DAILY 5\n"
        "expect nopanel IMPORT\n"
        "wait 1.5\n"
        "tap \"cancelBtn\"\n"
        "until nopanel DAILY 5\n"
        "until panel IMPORT 10\n"
        "# the import works in real time beside the virtual clock\n"
        "until text \"Added to My songs\" 20000\n"
        "expect text \"harbour demo\"\n"
        "tap \"Play\"\n"
        "until panel DOWNLOAD 10\n"
        "until nopanel DOWNLOAD 10\n"
        "expect text \"Drag to start\"\n"
        "autoplay on\n"
        "until notext \"Drag to start\" 5\n"
        "wait 20\n"
        "expect nopanel REVIVE\n",
        {"--import", song});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(Has(rhtest::ReadFile(dir.file("GameData/MySongs.json")), "\"harbour demo\""));
    EXPECT_TRUE(rhtest::Exists(dir.file("harbour demo.mp3")));
    EXPECT_TRUE(rhtest::Exists(dir.file("Level/harbour demo-hard.json")));
    EXPECT_TRUE(Has(o.log, "DownLoadPanel: start harbour demo")) << "the run is of the new song";
}

// A returning player on the content server: the song list, a preview, a favourite, a song that is
// not on the device fetched by the download screen, a death revived by a video, the song played
// through into its endless loops until a second death, the results' coin video, and the next song.
TEST_F(JourneysTest, AReturningPlayerFetchesAFavouriteRevivesByVideoTriplesTheCoinsAndPlaysTheNextSong) {
    const std::string content = RH_CONTENT_SERVER_DIR;
    const std::string song = "Glass Orbit", next = "Low Tide Drive", previewed = "Say Were Sorry";
    rhtest::TempDir scratch;
    // The server's lists and charts, the covers, the one preview and the two songs' music.
    const std::string folder = scratch.file("content");
    std::filesystem::create_directories(folder + "/music/songs");
    std::filesystem::create_directories(folder + "/music/audition");
    for (const char* part : {"/Rhythmora", "/pictures"})
        std::filesystem::copy(content + part, folder + part, std::filesystem::copy_options::recursive);
    std::filesystem::copy(content + "/music/audition/" + previewed + ".mp3",
                          folder + "/music/audition/" + previewed + ".mp3");
    for (const std::string& name : {song, next})
        std::filesystem::copy(content + "/music/songs/" + name + ".mp3",
                              folder + "/music/songs/" + name + ".mp3");
    rhtest::ServeProcess server(folder, {}, scratch.path());
    ASSERT_TRUE(server.up());
    ASSERT_TRUE(ListAt(folder, server.base()));
    std::ofstream(dir.file("config.json")) << R"({"contentServer":")" << server.base() << R"("})";

    // The player's first launch: the terms, the first song played to its results, the day's
    // reward; it also fetches the server's song list, which the next launch reads.
    Outcome first = Game(
        "until object ProtocolPanel 10\n"
        "tap \"Accept\"\n"
        "until panel DOWNLOAD 10\n"
        "until nopanel DOWNLOAD 30\n"
        "autoplay on\n"
        "until notext \"Drag to start\" 5\n"
        "until panel GAMEOVER 400\n"
        "wait 4\n"
        "tap \"closeBtn\"\n"
        "until panel MAIN 10\n"
        "until panel DAILY 5\n"
        "wait 1.5\n"
        "tap \"cancelBtn\"\n"
        "until nopanel DAILY 5\n"
        "until idle 10\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const int coinsBefore = Pref("PlayerCoin");
    const int firstRecord = Pref("1001LevelScore");
    ASSERT_GT(coinsBefore, 100) << "the run's coins and the day's 100";
    ASSERT_GT(firstRecord, 0) << "a record from the first song";
    ASSERT_EQ(Pref("1005IsFavorite"), -1) << song << " is nobody's favourite yet";
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        ASSERT_NE(e.path().filename(), song + ".mp3") << song << " must not be on the device yet";

    // The journey. The results' log line says what the run earned.
    logLevel = "info";
    Outcome o = Game(
        "until panel MAIN 15\n"
        "expect nopanel DAILY\n"
        "wait 3\n"
        "# the second song's cover plays its preview, fetched from the server\n"
        "tap-at 133 949\n"
        "until object pauseIcon 5\n"
        "wait 2\n"
        "expect object musicSkeleton\n"
        "expect object pauseIcon\n"
        "expect notext \"The music is loading\"\n"
        "layout\n"
        "# the third hot song's heart: a favourite, alone on the favourites tab\n"
        "tap \"Hot\"\n"
        "until text \"Glass Orbit\" 5\n"
        "wait 2\n"
        "expect noobject pauseIcon\n"
        "tap-at 483 1101\n"
        "expect pref 1005IsFavorite 1\n"
        "tap \"Favourite\"\n"
        "wait 2\n"
        "expect text \"Glass Orbit\"\n"
        "expect notext \"No favourites yet\"\n"
        "layout\n"
        "# its play button: the download screen fetches the song, then the run waits for the finger\n"
        "tap \"btnPlay\"\n"
        "until panel DOWNLOAD 5\n"
        "until nopanel DOWNLOAD 60\n"
        "expect text \"Drag to start\"\n"
        "autoplay on\n"
        "until notext \"Drag to start\" 5\n"
        "wait 10\n"
        "# the finger lifted: the ball falls; the revive video is watched to its end\n"
        "autoplay off\n"
        "until panel REVIVE 60\n"
        "wait 1\n"
        "ad complete\n"
        "tap \"videoBtn\"\n"
        "until object SimulatedAdOverlay 5\n"
        "until noobject SimulatedAdOverlay 60\n"
        "until nopanel REVIVE 10\n"
        "expect nopanel GAMEOVER\n"
        "until text \"Drag to start\" 5\n"
        "autoplay on\n"
        "until notext \"Drag to start\" 5\n"
        "# through the song's end into its endless loops, then a second fall, not revived\n"
        "until object endlessSpeed 300\n"
        "wait 3\n"
        "autoplay off\n"
        "until panel REVIVE 60\n"
        "until object cancelBtn 10\n"
        "wait 1\n"
        "tap \"cancelBtn\"\n"
        "until panel GAMEOVER 30\n"
        "# the coin video, offered until the chest bar has filled\n"
        "ad complete\n"
        "until text \"X3\" 5\n"
        "tap \"videoBtn\"\n"
        "until object SimulatedAdOverlay 5\n"
        "until noobject SimulatedAdOverlay 60\n"
        "until text \"Got \" 5\n"
        "wait 2\n"
        "layout\n"
        "expect text \"Low Tide Drive\"\n"
        "tap \"nextBtn\"\n"
        "until nopanel GAMEOVER 5\n"
        "until panel DOWNLOAD 5\n"
        "until nopanel DOWNLOAD 60\n"
        "until text \"Drag to start\" 5\n");
    ASSERT_EQ(o.status, 0) << o.err;

    // The preview and the song came from the server, and the next song started.
    EXPECT_FALSE(server.Requests("/music/audition/Say%20Were%20Sorry.mp3").empty());
    EXPECT_TRUE(rhtest::ReadFile(dir.file("Audition/" + previewed + ".mp3")) ==
                rhtest::ReadFile(content + "/music/audition/" + previewed + ".mp3"))
        << "the preview kept is the server's";
    EXPECT_TRUE(Has(o.log, "downloading the music of " + song)) << o.log;
    EXPECT_TRUE(Has(o.log, "start " + song + " after")) << o.log;
    EXPECT_TRUE(Has(o.log, "start " + next + " after")) << o.log;

    // What the results recorded: the run's score, stars and coins.
    std::smatch m;
    const std::regex recorded("recorded '" + song +
                              "': score (\\d+), stars (\\d+), crowns \\d+, coins \\+(\\d+)");
    ASSERT_TRUE(std::regex_search(o.log, m, recorded)) << o.log;
    const int score = std::stoi(m[1]), runCoins = std::stoi(m[3]);
    EXPECT_GT(score, 0);
    EXPECT_GT(runCoins, 0);

    // The profile: the favourite, the coins tripled by the video, both songs' records.
    EXPECT_EQ(Pref("1005IsFavorite"), 1);
    EXPECT_EQ(Pref("PlayerCoin"), coinsBefore + 3 * runCoins)
        << "the run's " << runCoins << " coins, tripled";
    EXPECT_EQ(Pref("1005LevelScore"), score);
    EXPECT_GE(Pref("1005LevelStar"), 1);
    EXPECT_EQ(Pref("1001LevelScore"), firstRecord) << "the first song's record stays";

    RunHistory history;
    ASSERT_TRUE(history.Open(dir.file("history.db")));
    const auto runs = history.Recent(song, 5);
    ASSERT_EQ(runs.size(), 1u);
    const auto run = history.Find(runs[0].id);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->score, score);
    std::vector<float> answers;
    for (const auto& s : run->steering)
        if (s.kind == RunHistory::Steer::Kind::Revive) answers.push_back(s.value);
    EXPECT_EQ(answers, (std::vector<float>{1, 0})) << "revived once, declined once";

    // The run played again from the history ends where it ended, at the declined offer, and the
    // replay's results pay nothing again.
    const int coinsAfter = Pref("PlayerCoin");
    Outcome replay = Game("", {"--replay", std::to_string(run->id)});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(Has(replay.log, "replay over: score " + std::to_string(score))) << replay.log;
    EXPECT_EQ(Pref("PlayerCoin"), coinsAfter);

    // The fetched songs on disk are the server's, byte for byte.
    for (const std::string& name : {song, next}) {
        SCOPED_TRACE(name);
        std::string music, chart;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (e.path().filename() == name + ".mp3" && e.path().parent_path().filename() != "Audition")
                music = e.path().string();
            if (e.path().filename() == name + "-hard.json") chart = e.path().string();
        }
        ASSERT_FALSE(music.empty()) << "no music kept";
        ASSERT_FALSE(chart.empty()) << "no chart kept";
        EXPECT_TRUE(rhtest::ReadFile(music) == rhtest::ReadFile(content + "/music/songs/" + name + ".mp3"));
        EXPECT_TRUE(rhtest::ReadFile(chart) ==
                    rhtest::ReadFile(content + "/Rhythmora/level/" + name + "-hard.json"));
    }
}

}  // namespace
