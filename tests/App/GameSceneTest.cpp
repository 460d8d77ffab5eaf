/*
 * Builds a tiny resource package with one encrypted song list and chart, then loads the real game
 * scene on it and steps frames until the run has done what is being checked. A test fills a
 * GameScene::Launch, registers it and loads the scene by name, in that order. Results are read
 * from the report file, the run history, the GameManager and the exit code of LevelStarter. A
 * second fixture builds on the first to drive a run by keys and by the scripted autopilot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "App/GameScene.h"
#include "App/LevelStarter.h"
#include "BrindleTools/AESUtils.h"
#include "BrindleTools/MD5Utils.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/PointerEventData.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/UIBase.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/RunHistory.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Run/AutoPilot.h"
#include "Run/GameManager.h"
#include "Run/ScriptedAutoplay.h"
#include "Support/LandingWatcher.h"
#include "Support/TestSupport.h"

namespace {

// Creates the parent folders first, because an output stream does not create them. Binary mode
// keeps encrypted content unchanged.
void Write(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Uses the key currently in force, the same source the game's own settings come from.
std::string Encrypted(const std::string& plain) {
    return BrindleTools::AESUtils::AESEncrypt(plain, BrindleTools::AESUtils::aesKey());
}

}  // namespace

// The game scene started on one packaged level and played by the autopilot, as
// `rhythmora --headless --autoplay --song NAME --report FILE` does.
class GameSceneTest : public rhtest::EngineTest {
protected:
    // The package holds one song, "Tiny", offered as normal and hard, with a chart of six entries
    // 500 apart: i = 0 gives 2000 and i = 5 gives 4500. The resource root is set before any scene
    // is loaded, since the scene finds its list and chart through it.
    void SetUp() override {
        EngineTest::SetUp();
        res_ = std::make_unique<rhtest::TempDir>();
        Engine::Resources::SetRoot(res_->path());
        Write(res_->path() + "/GameData/PathWeight.json", R"([["Easy","1","1","0","0",""]])");
        Write(res_->path() + "/GameData/SongList_v2.txt",
              Encrypted(R"([["1001","Tiny","Artist","normal","star","0","","3","","Easy","120","0","5000",)"
                        R"("normal;hard","0","0","1"]])"));
        std::string chart = "[";
        for (int i = 0; i < 6; ++i)
            chart +=
                (i ? "," : "") + std::string("[") + std::to_string(2000 + 500 * i) + ",\"0\",1,0,\"\",0,0,0]";
        Write(res_->path() + "/Level/Tiny-hard.json", Encrypted(chart + "]"));
    }
    // The engine goes down first and the package folder after it, so nothing still running loses
    // its files.
    void TearDown() override {
        EngineTest::TearDown();
        res_.reset();
    }
    std::unique_ptr<rhtest::TempDir> res_;
};

TEST_F(GameSceneTest, AutoplayedLevelWritesItsReportAndQuits) {
    GameScene::Launch launch;
    launch.song = "Tiny";
    launch.autoplay = true;
    launch.reportPath = dataDir() + "/report.json";
    launch.jitter = true;
    GameScene::Register(launch);
    ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
    // The report appearing is the sign that the run is over. The limit of 1200 frames keeps a run
    // that never ends from hanging the test, and the ASSERT after the loop tells the two outcomes
    // apart.
    for (int i = 0; i < 60 * 20 && !std::filesystem::exists(launch.reportPath); ++i) Step();
    ASSERT_TRUE(std::filesystem::exists(launch.reportPath));
    std::ifstream f(launch.reportPath);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"song\": \"Tiny\""), std::string::npos);
    EXPECT_NE(text.find("\"kind\": \"normal\""), std::string::npos);
    EXPECT_NE(text.find("\"landingCount\": 9"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(LevelStarter::exitCode(), 0);
}

// The game keeps every finished run and `--replay RUN_ID` plays it again: the same landings with
// the same judgements and the same score.
TEST_F(GameSceneTest, AFinishedRunIsKeptAndReplaysFromTheHistory) {
    std::vector<int> played, replayed;
    // One watcher in each loaded scene: loading a scene takes the last one's objects away.
    rhtest::LandingWatcher first, second;
    GameScene::Launch launch;
    launch.song = "Tiny";
    launch.autoplay = true;
    // The error makes some landings less than perfect. With every judgement alike, comparing the
    // two sequences would say little, and the check that cool is above 0 makes sure of the mix.
    launch.autoplayError = 0.5f;
    launch.seed = 3;
    launch.jitter = true;
    launch.reportPath = dataDir() + "/report.json";
    GameScene::Register(launch);
    ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
    Step();
    // Set after a first frame, when the loaded scene has its objects. The callback collects the
    // judgements in landing order, which is what the replay is compared with.
    first.Set([&](Block*, int judgement) { played.push_back(judgement); });
    for (int i = 0; i < 60 * 30 && !std::filesystem::exists(launch.reportPath); ++i) Step();
    const auto runs = RunHistory::Shared().Recent("Tiny", 5);
    ASSERT_EQ(runs.size(), 1u);
    // Each landing seen by the watcher was judged either perfect or cool, so the two counts of the
    // kept run add up to the number seen.
    EXPECT_EQ(runs[0].perfect + runs[0].cool, static_cast<int>(played.size()));
    EXPECT_GT(runs[0].cool, 0);

    GameScene::Launch again;
    // No song is named here: the run id alone leads to it. Seed and jitter are given again so that
    // the replay steps under the same conditions.
    again.replayRun = runs[0].id;
    again.seed = 3;
    again.jitter = true;
    GameScene::Register(again);
    ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
    Step();
    second.Set([&](Block*, int judgement) { replayed.push_back(judgement); });
    // Stops as soon as as many landings have been seen as in the first run. The 60 further frames
    // let a surplus landing show itself and the replay come to its end before the score is
    // compared.
    for (int i = 0; i < 60 * 30 && replayed.size() < played.size(); ++i) Step();
    Step(60);
    EXPECT_EQ(LevelStarter::exitCode(), 0);
    EXPECT_EQ(replayed, played);
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance()->Score, runs[0].score);
    // An empty song name asks for the runs of all songs, so a replay kept under another name would
    // be found as well.
    EXPECT_EQ(RunHistory::Shared().Recent("", 5).size(), 1u) << "the replay is not kept again";
}

TEST_F(GameSceneTest, ReplayingARunNotInTheHistoryEndsWithAnError) {
    GameScene::Launch launch;
    // The history is empty in this test, so no run has this id. The failure shows as exit code 2
    // within a few frames.
    launch.replayRun = 42;
    GameScene::Register(launch);
    ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
    Step(3);
    EXPECT_EQ(LevelStarter::exitCode(), 2);
}

TEST_F(GameSceneTest, TheReportSaysWhatTheRunWas) {
    GameScene::Launch launch;
    launch.song = "Tiny";
    launch.autoplay = true;
    launch.seed = 42;
    launch.reportPath = dataDir() + "/report.json";
    GameScene::Register(launch);
    ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
    for (int i = 0; i < 60 * 20 && !std::filesystem::exists(launch.reportPath); ++i) Step();
    ASSERT_TRUE(std::filesystem::exists(launch.reportPath));
    std::ifstream f(launch.reportPath);
    const nlohmann::json r = nlohmann::json::parse(f);
    EXPECT_EQ(r["seed"], 42);
    EXPECT_EQ(r["ending"], "finished");
    // The launch sets neither option, so the report shows their defaults: -1 for the loops and
    // false for jitter.
    EXPECT_EQ(r["options"]["endlessLoops"], -1);
    EXPECT_EQ(r["options"]["jitter"], false);
    // The digest of the chart file as it lies in the package.
    std::ifstream chart(res_->path() + "/Level/Tiny-hard.json", std::ios::binary);
    // Read in binary and left encrypted, as the digest is taken over the stored bytes and not over
    // the chart text.
    const std::string bytes((std::istreambuf_iterator<char>(chart)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r["chartMd5"], BrindleTools::MD5Utils::GetMD5Hash(bytes));
    // rfind with position 0 can match only at the start, so this tests that the build id begins
    // with the version and a plus sign.
    EXPECT_EQ(r["buildId"].get<std::string>().rfind(Engine::Application::version + "+", 0), 0u)
        << r["buildId"];
}

// --play as a player starts it: a new player's first run plays the chart once, later runs loop.
TEST_F(GameSceneTest, PlayedLevelIsNormalForANewPlayerAndEndlessAfter) {
    // Both cases run in one engine, the second scene replacing the first. That is why the launch
    // is registered anew and GameManager::Instance is asked for again in each round.
    for (bool firstPlay : {true, false}) {
        SCOPED_TRACE(firstPlay);
        // Stored before the scene loads, because the launch names no mode and the choice between
        // normal and endless rests on this flag.
        PlayerLocalData::SetIsFirstPlay(firstPlay);
        GameScene::Launch launch;
        launch.song = "Tiny";
        launch.desktopKeys = true;
        GameScene::Register(launch);
        ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
        Step(3);
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(gm->CurrentSong, nullptr);
        EXPECT_EQ(gm->CurSongDiff, firstPlay ? "normal" : "endless");
        EXPECT_EQ(gm->IsEndlessMode, !firstPlay);
    }
}

// A song name from the list that climbs out of the data folder never reaches a path: the starter
// refuses the level before any music or chart is looked for.
TEST_F(GameSceneTest, ASongNameThatCouldLeaveItsFolderIsRefused) {
    // Replaces the list written by SetUp. The name is really in the list, so the lookup succeeds
    // and the refusal comes from the name itself, which the log line checked below confirms.
    Write(res_->path() + "/GameData/SongList_v2.txt",
          Encrypted(R"([["1001","../Outside","Artist","normal","star","0","","3","","Easy","120","0","5000",)"
                    R"("normal;hard","0","0","1"]])"));
    GameScene::Launch launch;
    launch.song = "../Outside";
    launch.autoplay = true;
    GameScene::Register(launch);
    rhtest::LogCapture log;
    ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
    Step(3);
    EXPECT_EQ(LevelStarter::exitCode(), 2);
    ASSERT_NE(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance()->CurrentSong, nullptr) << "no run was set up";
    EXPECT_TRUE(log.Contains("refusing level '../Outside'"));
}

TEST_F(GameSceneTest, UnknownLevelEndsWithAnError) {
    GameScene::Launch launch;
    // Unlike the refused name above, this one is not in the list at all. Both end with exit code
    // 2.
    launch.song = "Nope";
    launch.autoplay = true;
    GameScene::Register(launch);
    ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
    Step(3);
    EXPECT_EQ(LevelStarter::exitCode(), 2);
}

namespace {

// A settings panel to stand on the run, closed by the back key.
class StandInSettings : public UIBase {};

class GameSceneKeysTest : public GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Engine::Resources::RegisterTemplate("UIPanel/SetPanel", [](Engine::Transform* parent) {
            auto* root = Engine::SceneObject::CreateWith<Engine::RectTransform>("SetPanel", parent);
            root->AddComponent<StandInSettings>();
            return root;
        });
        GameScene::Launch launch;
        launch.song = "Tiny";
        launch.desktopKeys = true;
        GameScene::Register(launch);
        EXPECT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
        Step(5);
        gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
    }
    // Two frames are given so that the key press is delivered and its effect, such as a closing
    // panel, has taken place.
    void Back() {
        platform().InjectKeyPress(Engine::KeyCode::Escape);
        Step(2);
    }
    // Starts the run by posting the start event, with no finger needed. The ASSERT leaves only
    // this helper when it fails, not the test that called it.
    void StartRun() {
        GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
        Step(2);
        ASSERT_TRUE(gm->IsPlay);
    }
    // Belongs to the loaded scene, so it is valid only until another scene is loaded.
    GameManager* gm = nullptr;
};

TEST_F(GameSceneKeysTest, EscapeClosesTheTopPanelOrElsePausesTheRunNeverBoth) {
    StartRun();
    UIManager::Instance()->ShowPanel(UIManager::UIType::SETTING, false);
    // The first press finds a panel on top and must be used up by it, leaving IsPlay true. Only
    // the second press, with nothing left to close, reaches the run.
    Back();
    EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::UIType::SETTING));
    EXPECT_TRUE(gm->IsPlay) << "the press that closed the panel did not also pause the run";
    Back();
    EXPECT_FALSE(gm->IsPlay) << "with no panel to close, Escape pauses";
}

TEST_F(GameSceneKeysTest, ScriptedAutoplayTakesOverARunAndGivesItBack) {
    // Put on a run already under way, as a script's `autoplay on` after the player started it.
    StartRun();
    ScriptedAutoplay::SetOn(true);
    StepSeconds(1.5);
    EXPECT_GT(gm->Score, 0) << "the autopilot landed the ball";
    // Remembered to show that switching the autopilot off leaves the run and its score standing
    // and does not start it over.
    const int score = gm->Score;
    ScriptedAutoplay::SetOn(false);
    Step(2);
    // Every root object of the scene is searched together with its children, so an autopilot left
    // behind anywhere would be found.
    for (auto* root : Engine::SceneManager::GetActiveScene().rootTransforms())
        EXPECT_EQ(root->gameObject()->GetComponentInChildren<AutoPilot>(), nullptr);
    const auto* pointer = app().GetSystem<Engine::EventSystem>().GetPointer(0);
    // No pointer at all and a pointer that is no longer pressed both count as lifted. One still
    // held would keep steering the ball against the player.
    EXPECT_TRUE(!pointer || !pointer->pressed()) << "its finger was lifted";
    EXPECT_GE(gm->Score, score);
}

}  // namespace
