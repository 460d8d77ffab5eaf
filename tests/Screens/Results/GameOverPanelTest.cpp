// The results screen on its real template: what a run's end stores, when each part of the play-back
// happens, and where its buttons lead.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Catalogue/DataManager.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/DateTime.h"
#include "Engine/UI/Image.h"
#include "Panel/CollectCoinsEff.h"
#include "Panel/UIProgressBar.h"
#include "Profile/SaveManager.h"
#include "Profile/TaskData.h"
#include "Profile/TaskManager.h"
#include "Records/EventManager.h"
#include "Records/GameConfig.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Records/PrefKeys.h"
#include "Records/SaveData.h"
#include "Screens/Results/ResultsFixture.h"

namespace resultstest {
namespace {

using Type = TaskData::TaskType;

// One run and what it must leave behind: the song's level and the chest count before it, then the
// expected changes. starTask, crownTask and playerStarGain are differences; levelAfter and
// chestStored are the stored values.
struct RecordCase {
    const char* name;
    int star, crown, levelBefore;
    bool daily;
    int chestBefore;
    // Expected:
    int starTask, crownTask, levelAfter, playerStarGain, chestStored;
    // How many icons light up (K), which also sets how long the buttons wait.
    int icons;
    bool crownIcons, progress;
};

// The runs that matter, each on a normal and on the daily song.
const RecordCase kCases[] = {
    // S  C  L  daily n     STAR CROWN level +stars count  K  crowns progress
    {"S2C0", 2, 0, 0, false, 1, 0, 0, 2, 2, 1, 2, false, false},
    {"S3onLevel0", 3, 0, 0, false, 0, 1, 0, 3, 3, 1, 3, false, true},
    {"S7C1onLevel3", 7, 1, 3, false, 0, 0, 0, 4, 0, 2, 1, true, true},
    {"S12C3onLevel4", 12, 3, 4, false, 1, 0, 1, 6, 0, 0, 3, true, true},
    {"S15C3onLevel0", 15, 3, 0, false, 0, 1, 1, 6, 3, 0, 3, true, true},
    {"S3onLevel0Daily", 3, 0, 0, true, 0, 1, 0, 3, 0, 1, 3, false, true},
    {"S15C3onLevel0Daily", 15, 3, 0, true, 0, 1, 1, 6, 0, 0, 3, true, true},
    {"S2C0Daily", 2, 0, 0, true, 1, 0, 0, 2, 0, 1, 2, false, false},
};

// Runs the test below once for each row of kCases, with a new fixture each time.
class RecordTest : public ResultsTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, StoresTheRunAsItOpens) {
    const RecordCase& c = GetParam();
    // The song has to be prepared before Open, because opening reads the old level and overwrites
    // it. Stars count up to level 3 and crowns go on top: seven stars with one crown turn level 3
    // into 4, three crowns give 6.
    song.isDailySong = c.daily;
    song.SetLevelStar(c.levelBefore);
    // Starts from 10, so a gain cannot be mistaken for a plain overwrite. Only the levels up to 3
    // pay player stars: 15 stars on level 0 pay 3, on level 3 or more nothing, and the daily song
    // never pays any.
    PlayerLocalData::SetPlayerStar(10);
    PlayerLocalData::SetPlayerFinishSongCount(c.chestBefore);
    // Task progress is compared before and after, so the rows state only what the run itself adds.
    const int starTask = TaskProgress(Type::STAR), crownTask = TaskProgress(Type::CROWN);

    GameOverPanel* panel = Open(4321, c.star, c.crown, 7);
    ASSERT_NE(panel, nullptr);
    // All of it is in the store before a single frame has run.
    EXPECT_EQ(StoredOfSong(SongData::kStarSuffix), c.levelAfter);
    EXPECT_EQ(StoredOfSong(SongData::kScoreSuffix), 4321);
    EXPECT_EQ(Stored(PrefKeys::PlayerStar), 10 + c.playerStarGain);
    // A step can be more than one: seven stars take the count from 0 to 2. A count that reaches
    // four is stored as 0.
    EXPECT_EQ(Stored(PrefKeys::PlayerFinishSongCount), c.chestStored);
    EXPECT_EQ(Stored(PrefKeys::PlayerCoin), 7);
    EXPECT_EQ(TaskProgress(Type::STAR) - starTask, c.starTask);
    EXPECT_EQ(TaskProgress(Type::CROWN) - crownTask, c.crownTask);
    EXPECT_EQ(TaskProgress(Type::SCORE), 4321);
    if (c.crown > 0) {
        EXPECT_EQ(StoredOfSong(SongData::kCrownSuffix), c.crown);
    }

    // The animator state is named after the number of icons, "over3" for three.
    EXPECT_EQ(panel->starAnimator->currentState(), "over" + std::to_string(c.icons));
    // The sprites are gray star, gray crown, lit star and lit crown, in that order.
    EXPECT_EQ(panel->starImgObjs[0]->sprite(), panel->starsSp[c.crownIcons ? 3 : 2]);
    EXPECT_EQ(panel->starGrayObjs[2]->sprite(), panel->starsSp[c.crownIcons ? 1 : 0]);
    // The mode picture goes by the level before the run. Fifteen stars on level 0 still show the
    // first picture, although the level stored is already 6.
    EXPECT_EQ(panel->imMode->sprite(), panel->imModeSp[c.levelBefore > 2 ? 1 : 0]);

    // The buttons wait K x 0.25 s, then the chest bar moves only for a run that earned it.
    StepSeconds(c.icons * 0.25 - 0.05);
    EXPECT_FALSE(Shown(panel->videoBtn));
    EXPECT_EQ(X(panel->bottom.get()), GameOverPanel::kOffStage);
    StepSeconds(0.1);
    EXPECT_EQ(Shown(panel->videoBtn), c.progress);
    EXPECT_EQ(Shown(panel->adItem), !c.progress);
    // Without progress the action row is in place at once; with it the row stays off stage until
    // the bar is done.
    EXPECT_EQ(X(panel->bottom.get()), c.progress ? GameOverPanel::kOffStage : 0.0f);
    StepSeconds(2.1);
    // Full bars fill to the end (1.5 s wait, 0.5 s fill); the others stand at the stored count.
    const bool full = c.progress && c.chestStored == 0;
    // One step is a quarter of the bar, so a stored 2 stands at 0.5. A stored 0 alone does not
    // mean a full bar; the run must also have earned progress.
    EXPECT_NEAR(panel->progress->value(), full ? 1.0f : c.chestStored * 0.25f, 1e-4);
}

// Names each case after its row. gtest takes only letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(Runs, RecordTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultsTest, EachIconSoundsAtItsMoment) {
    // Two stars: two sounds at 0.9 and 1.2 s, and no third.
    Open(500, 2);
    auto two = SoundStarts(2.5, {"star_01", "star_02", "star_03"});
    // Checked before the times are read, so that a sound that never started is reported as missing
    // and not as a wrong time.
    ASSERT_EQ(two.count("star_01"), 1u);
    ASSERT_EQ(two.count("star_02"), 1u);
    EXPECT_NEAR(two["star_01"], 0.9, 0.02);
    EXPECT_NEAR(two["star_02"], 1.2, 0.02);
    EXPECT_EQ(two.count("star_03"), 0u);
    Close();
    StepSeconds(3);  // the sounds of the last opening end

    // The third sound comes 0.6 s after the second, twice the gap between the first two.
    auto three = [&] {
        Open(500, 3);
        return SoundStarts(2.5, {"star_01", "star_02", "star_03"});
    }();
    EXPECT_NEAR(three["star_01"], 0.9, 0.02);
    EXPECT_NEAR(three["star_02"], 1.2, 0.02);
    EXPECT_NEAR(three["star_03"], 1.8, 0.02);
    // The third icon is lit by the time its sound has played.
    EXPECT_GT(Panel()->starImgObjs[2]->transform()->localScale().x, 0.9f);
}

TEST_F(ResultsTest, TheScoreCountsUpInAboutAHundredStepsAndEndsExact) {
    GameOverPanel* panel = Open(50, 0);
    // A hundredth of 50 is less than one, so the step is 1 and there are as many texts as points.
    auto small = CountUp(panel);
    ASSERT_EQ(small.size(), 50u);
    for (size_t i = 0; i < small.size(); ++i) EXPECT_EQ(small[i], std::to_string(i + 1));
    Close();

    panel = Open(12345, 0);
    // The step is 12345 / 100 = 123 in whole numbers. The 99th text is 99 x 123 = 12,177 and the
    // 100th would be 12,300, so a last one is needed to land on the score.
    auto big = CountUp(panel);
    EXPECT_EQ(big.front(), "123");
    EXPECT_EQ(big[1], "246");
    EXPECT_EQ(big[98], "12,177");
    EXPECT_EQ(big.back(), "12,345");
    EXPECT_EQ(big.size(), 101u);  // 100 steps of 123, then the exact figure
    Close();

    // The last figure pops.
    panel = Open(80, 0);
    float largest = 0;
    // Follows the scale frame by frame, because the pop is over by the end and a single look would
    // miss it.
    for (int i = 0; i < 100; ++i) {
        Step();
        largest = std::max(largest, panel->scoreText->transform()->localScale().x);
    }
    EXPECT_GT(largest, 1.05f);
    EXPECT_NEAR(panel->scoreText->transform()->localScale().x, 1.0f, 1e-3);
}

TEST_F(ResultsTest, ANewBestShowsAfterASecondAndAnEqualOneChangesNothing) {
    // The old best equals the coming score, which must not count as a new one.
    song.SetLevelScore(5000);
    GameOverPanel* panel = Open(5000, 3);
    StepSeconds(2);
    EXPECT_EQ(TextOf(panel->scoreBestText), "Best:5,000");
    EXPECT_FALSE(Shown(panel->newScoreSp));
    EXPECT_EQ(StoredOfSong(SongData::kScoreSuffix), 5000);
    Close();

    panel = Open(7250, 3);
    EXPECT_EQ(StoredOfSong(SongData::kScoreSuffix), 7250) << "stored at once";
    // The store already has the new best while the label still shows the old one; the checks at
    // 0.95 and 1.05 s hold the change to one second.
    StepSeconds(0.95);
    EXPECT_EQ(TextOf(panel->scoreBestText), "Best:5,000");
    EXPECT_FALSE(Shown(panel->newScoreSp));
    StepSeconds(0.1);
    EXPECT_EQ(TextOf(panel->scoreBestText), "Best:7,250");
    ASSERT_TRUE(Shown(panel->newScoreSp));
    auto& state = panel->newScoreSp->GetComponent<Engine::SkeletonGraphic>()->AnimationState();
    EXPECT_EQ(state.GetCurrent(0)->animationName, "animation");
    // By now the first clip has played once and handed over to the looping one.
    StepSeconds(1.0);
    EXPECT_EQ(state.GetCurrent(0)->animationName, "animation2");
    EXPECT_TRUE(state.GetCurrent(0)->loop);
}

TEST_F(ResultsTest, AFullBarOpensTheChestLaterAndResetsTheCountAtOnce) {
    PlayerLocalData::SetPlayerFinishSongCount(3);
    GameOverPanel* panel = Open(900, 3);
    EXPECT_EQ(Stored(PrefKeys::PlayerFinishSongCount), 0);
    // The store starts again at 0, but the panel keeps the 4 it reached; otherwise the bar could
    // not be shown filling up.
    EXPECT_EQ(panel->chestCountAfter(), 4);
    // showAmin after 3 x 0.25 s; the chest 2.75 s after that.
    StepSeconds(0.8);
    // The bar still stands at the old three quarters while the marker already names the goal.
    EXPECT_NEAR(panel->progress->value(), 0.75f, 1e-4);
    EXPECT_EQ(panel->percent->Find("Text")->gameObject()->GetComponent<Engine::Text>()->text(), "100%");
    // Now at 3.45 s. The chest is due at 0.75 + 2.75 = 3.5 s, so the lid is open and the card is
    // not up yet; 0.1 s later it is.
    StepSeconds(2.65);
    EXPECT_FALSE(Shown(panel->rewardNode));
    EXPECT_NEAR(panel->progress->value(), 1.0f, 1e-4);
    EXPECT_EQ(panel->videoChest->AnimationState().GetCurrent(0)->animationName, "open");
    StepSeconds(0.1);
    ASSERT_TRUE(Shown(panel->rewardNode));
    EXPECT_TRUE(panel->chest()->open());
    // The action row waits for the card.
    StepSeconds(2);
    EXPECT_EQ(X(panel->bottom.get()), GameOverPanel::kOffStage);
}

TEST_F(ResultsTest, ABarStepMovesTheMarkerAndThenSlidesTheRowIn) {
    // One step stored and one earned makes two of four, so the bar goes from 0.25 to 0.5.
    PlayerLocalData::SetPlayerFinishSongCount(1);
    GameOverPanel* panel = Open(900, 3);
    StepSeconds(0.8);
    auto* marker = panel->percent.get();
    EXPECT_EQ(marker->Find("Text")->gameObject()->GetComponent<Engine::Text>()->text(), "50%");
    // The marker is at its goal before the fill starts.
    EXPECT_NEAR(X(marker), panel->progress->width() * 0.5f, 0.01f);
    EXPECT_NEAR(panel->progress->value(), 0.25f, 1e-4);
    EXPECT_FALSE(Shown(panel->songItem));
    // Now at 1.85 s; the fill ended at 0.75 + 0.5 + 0.5 = 1.75 s.
    StepSeconds(1.05);  // the fill's 0.5 s wait and 0.5 s tween
    EXPECT_NEAR(panel->progress->value(), 0.5f, 1e-4);
    EXPECT_TRUE(Shown(panel->songItem));
    EXPECT_TRUE(Shown(panel->closeBtn)) << "the home button comes with the bar";
    StepSeconds(1.05);  // then the row slides in and the video makes way
    EXPECT_NEAR(X(panel->bottom.get()), 0.0f, 0.01f);
    // The video button leaves to the side opposite the one the row came from.
    EXPECT_NEAR(X(static_cast<Engine::RectTransform*>(panel->videoBtn->transform())),
                -GameOverPanel::kOffStage, 0.01f);
}

TEST_F(ResultsTest, TheHomeButtonComesAfterThreeSeconds) {
    // Two stars earn no progress, so no bar brings the button early and the three seconds decide.
    GameOverPanel* panel = Open(100, 2);
    StepSeconds(2.95);
    EXPECT_FALSE(Shown(panel->closeBtn));
    StepSeconds(0.1);
    EXPECT_TRUE(Shown(panel->closeBtn));
}

TEST_F(ResultsTest, ARunIsRecordedOncePerOpening) {
    Open(1000, 3, 0, 30);
    EXPECT_EQ(PlayerLocalData::Coin(), 30);
    // Asked to open again while it is open: the same opening.
    Open(1000, 3, 0, 30);
    // Recording belongs to the opening, not to the result handed over: a second Open without a
    // Close adds nothing, while the same result after a Close pays again.
    EXPECT_EQ(PlayerLocalData::Coin(), 30);
    EXPECT_EQ(TaskProgress(Type::SCORE), 1000);
    Close();
    Open(1000, 3, 0, 30);
    EXPECT_EQ(PlayerLocalData::Coin(), 60);
    EXPECT_EQ(TaskProgress(Type::SCORE), 2000);
}

TEST_F(ResultsTest, TheAccountHearsOfTheRunOnceItIsStored) {
    // An account server that is not there: the sync starts, writes its snapshot and fails to sign
    // in, which is all this screen asks of it.
    GameConfig::accountServer = "http://127.0.0.1:1";
    SaveManager* sync = SaveManager::Instance();
    // Lets the start-up write pass first, so the snapshot read below is the one made for this run.
    Step(2);  // the manager's start-up snapshot
    ASSERT_EQ(sync->SyncCount(), 0);
    Open(1000, 3, 0, 30);
    EXPECT_TRUE(sync->IsSyncing());
    // Read while the sync is still going. Coins and stars in it prove that the run was stored
    // before the sync was started.
    auto snapshot = SaveData::FromPacked(rhtest::ReadFile(dataDir() + SaveManager::kSaveFileName));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->person.coin, 30) << "the snapshot sent holds the run's coins";
    EXPECT_EQ(snapshot->person.star, 3);
    // Bounded, so a sync that never ends shows up as a failed check and not as a hang.
    for (int i = 0; i < 600 && sync->IsSyncing(); ++i) Step();
    EXPECT_EQ(sync->LastSyncResult(), AccountSyncResult::SignInFailed);
    // Static, like the other settings; cleared so that later tests do not try to sync.
    GameConfig::accountServer.clear();
}

TEST_F(ResultsTest, TheRatePromptNeverFollowsTheFirstRun) {
    // Three days ago makes the prompt due, so its absence below can only come from this being the
    // first run.
    PlayerLocalData::SetShowRateTime(Engine::DateTime::Now().AddDays(-3));
    ASSERT_TRUE(PlayerLocalData::IsFirstPlay());
    Open(100, 3);
    // Opening the results ends the first play, which is why the second opening may ask.
    EXPECT_EQ(Stored(PrefKeys::PlayerIsFirstPlay), 0);
    StepSeconds(2);
    EXPECT_EQ(Other(T::RATE), nullptr);
    Close();

    Open(100, 3);
    // The prompt comes after one second, checked from both sides.
    StepSeconds(0.95);
    EXPECT_EQ(Other(T::RATE), nullptr);
    StepSeconds(0.1);
    auto* rate = Other<RateStandIn>(T::RATE);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->rateForms, 1) << "opened in its rating form";
}

TEST_F(ResultsTest, TheTrialOfferTakesTheRatePromptsPlaceOnce) {
    PlayerLocalData::SetShowRateTime(Engine::DateTime::Now().AddDays(-3));
    // With this and the old prompt time the rate prompt is due, so only the trial offer can be
    // keeping it away.
    PlayerLocalData::SetIsFirstPlay(false);
    // The title is what sets this run apart from the one above, where the rate prompt came up.
    song.SongName = "Say Were Sorry";
    Open(100, 3);
    ASSERT_NE(Other(T::TRIAL), nullptr);
    EXPECT_EQ(Other(T::TRIAL)->shows, 1);
    StepSeconds(2);
    EXPECT_EQ(Other(T::RATE), nullptr);
    Close();

    // The same song again: the offer is used up, and the prompt it displaced gets its turn.
    Open(100, 3);
    StepSeconds(1.1);
    EXPECT_EQ(Other(T::TRIAL)->shows, 1) << "once in a profile's life";
    EXPECT_NE(Other(T::RATE), nullptr);
}

// A listener for the posts of the results screen's buttons.
struct Posts : Engine::Component {
    // Songs and kinds are filled together, one entry for each run started; the two counters serve
    // the restart and home test.
    std::vector<std::string> songs;
    std::vector<std::string> kinds;
    int restarts = 0, overGames = 0;
};

TEST_F(ResultsTest, NextSongFromTheLastOneWrapsToTheFirst) {
    const auto& list = DataManager::Instance()->GetAllSongList("normal");
    // With a single song the first would also be the last, and wrapping would prove nothing.
    ASSERT_GE(list.size(), 2u);
    auto* posts = Engine::SceneObject::Create("posts")->AddComponent<Posts>();
    GamePlayBus::AddListener(
        MainSceneEvent::GamePlay, Engine::Ref<Engine::Component>(posts),
        [posts](Engine::Component*, SongData* const& s, const std::shared_ptr<Engine::AudioClip>&, const int&,
                const std::string& kind) {
            // A post without a song is recorded as an empty name and not followed.
            posts->songs.push_back(s ? s->SongName : "");
            posts->kinds.push_back(kind);
        });
    // Puts the player on the last song. It must be set before opening, as the card works out the
    // next song's name when it opens.
    PlayerLocalData::SetPlayingSongIdx(list.back()->listIndex);
    GameOverPanel* panel = Open(100, 3);
    EXPECT_EQ(TextOf(panel->songItemText), list.front()->SongName) << "the card names the song that follows";
    panel->GamePlayNext();
    EXPECT_FALSE(ui->IsActive(T::GAMEOVER));
    EXPECT_EQ(PlayerLocalData::GetPlayingSongIdx(), list.front()->listIndex);
    // The download screen prepares it, then starts the run.
    auto* download = dynamic_cast<DownLoadPanel*>(ui->GetPanel(T::DOWNLOAD));
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(ui->IsActive(T::DOWNLOAD));
    EXPECT_EQ(download->curSong, list.front());
    EXPECT_EQ(download->songDifficulty, "endless");
    EXPECT_TRUE(posts->songs.empty()) << "not before the download screen has had its moment";
    // The run starts only after the download screen's minimum time; the extra second is margin.
    StepSeconds(DownLoadPanel::kMinShowSeconds + 1.0);
    ASSERT_EQ(posts->songs.size(), 1u);
    EXPECT_EQ(posts->songs[0], list.front()->SongName);
    EXPECT_EQ(posts->kinds[0], "endless");
}

TEST_F(ResultsTest, AgainRestartsTheRunAndHomeLeavesIt) {
    auto* posts = Engine::SceneObject::Create("posts")->AddComponent<Posts>();
    GameSceneBus::AddListener(GameSceneEvent::Restart, Engine::Ref<Engine::Component>(posts),
                              [posts](Engine::Component*) { ++posts->restarts; });
    GameSceneBus::AddListener(GameSceneEvent::OverGame, Engine::Ref<Engine::Component>(posts),
                              [posts](Engine::Component*) { ++posts->overGames; });
    GameOverPanel* panel = Open(100, 3);
    panel->GameAgain();
    EXPECT_EQ(posts->restarts, 1);
    EXPECT_FALSE(ui->IsActive(T::GAMEOVER));
    Step(1);

    panel = Open(100, 3);
    // Going home posts OverGame, not Restart, and brings up the main menu. The results may take up
    // to half a second longer to go away.
    panel->CloseClick();
    EXPECT_EQ(posts->overGames, 1);
    ASSERT_NE(Other(T::MAIN), nullptr);
    EXPECT_TRUE(ui->IsActive(T::MAIN));
    StepSeconds(0.5);
    EXPECT_FALSE(ui->IsActive(T::GAMEOVER));
}

TEST_F(ResultsTest, NothingOfAnEarlierOpeningRunsIntoTheNextOne) {
    PlayerLocalData::SetPlayerFinishSongCount(3);
    // This run fills the bar, so the stored count is back at 0 and a chest is on its way when the
    // panel closes.
    Open(900, 3);  // its chest would come at 3.5 s
    StepSeconds(1);
    Close();
    GameOverPanel* panel = Open(900, 2);
    // Four seconds after the first opening, so a delayed chest that survived the close would have
    // come up by now.
    StepSeconds(3);
    EXPECT_FALSE(Shown(panel->rewardNode));
    EXPECT_NEAR(panel->progress->value(), 0.0f, 1e-4) << "a run without progress leaves the bar";
}

TEST_F(ResultsTest, AReplaysResultsShowTheRunAndPayOrRecordNothing) {
    // The counter is static and runs on across tests, so only its change means something.
    const int recorded = GameOverPanel::RecordedRuns();
    // The last value marks the result as a replay. It is handed over and the panel shown directly,
    // so this opening takes exactly this result.
    GameOverPanel::SetNextResult({&song, 1000, 3, 0, 30, true});
    auto* panel = dynamic_cast<GameOverPanel*>(ui->ShowPanel(T::GAMEOVER, true));
    ASSERT_NE(panel, nullptr);
    StepSeconds(4);
    EXPECT_EQ(TextOf(panel->scoreText), "1,000");
    EXPECT_EQ(PlayerLocalData::Coin(), 0);
    EXPECT_EQ(TaskProgress(Type::SCORE), 0);
    // -1 is what the store gives for a song without a score, so not even a 0 was written.
    EXPECT_EQ(StoredOfSong(SongData::kScoreSuffix), -1) << "no record from a replay";
    EXPECT_EQ(PlayerLocalData::PlayerFinishSongCount(), 0) << "the chest bar stays";
    EXPECT_EQ(GameOverPanel::RecordedRuns(), recorded);
    EXPECT_FALSE(Shown(panel->videoBtn)) << "no coins to triple";
}

TEST_F(ResultsTest, WithoutARunItRecordsNothing) {
    // No run controller and no result handed over: nothing to store, nothing breaks.
    const int recorded = GameOverPanel::RecordedRuns();
    // Opened with nothing set beforehand. The waiting time lets the delayed steps run too, as they
    // must also cope without a result.
    GameOverPanel* panel = dynamic_cast<GameOverPanel*>(ui->ShowPanel(T::GAMEOVER, true));
    ASSERT_NE(panel, nullptr);
    StepSeconds(4);
    EXPECT_EQ(GameOverPanel::RecordedRuns(), recorded);
    EXPECT_EQ(PlayerLocalData::Coin(), 0);
    EXPECT_EQ(TaskProgress(Type::SCORE), 0);
    EXPECT_EQ(TextOf(panel->scoreText), "0");
}

}  // namespace
}  // namespace resultstest

namespace resultstest {
namespace {

// Read from the video task, which goes up by one for each video watched to the end.
int VideosWatched() {
    return ResultsTest::TaskProgress(TaskData::TaskType::VIDEO);
}

TEST_F(ResultsTest, TheCoinVideoPaysTwiceTheRunsCoinsMoreOnce) {
    GameOverPanel* panel = Open(1000, 3, 0, 30);
    EXPECT_EQ(PlayerLocalData::Coin(), 30);
    // The button appears 3 x 0.25 s after opening.
    StepSeconds(0.8);
    ASSERT_TRUE(Shown(panel->videoBtn));
    EXPECT_EQ(TextOf(panel->videoCoinText), "X3");
    auto ad = VideoReady();
    // Taken before the click, so the flying coins can be counted as the children that were added.
    const int children = panel->transform()->childCount();
    panel->CoinVideoBtnClick();
    ASSERT_EQ(ad->shows, 1);
    Watch(ad, true);
    // The run's 30 were paid on opening, and the video adds 2 x 30. The toast names the tripled
    // sum, not the 60 just added.
    EXPECT_EQ(PlayerLocalData::Coin(), 90);
    EXPECT_EQ(TextOf(panel->coinText), "90");
    EXPECT_EQ(Toast(), "Got 90 coins.");
    EXPECT_EQ(panel->transform()->childCount(), children + CollectCoinsEff::kCoinCount)
        << "the coins fly in over the panel";
    EXPECT_EQ(VideosWatched(), 1);
    EXPECT_FALSE(Shown(panel->videoBtn));
    ASSERT_TRUE(Shown(panel->adItem)) << "one of our games takes the button's place";
    EXPECT_FALSE(panel->adItem->nameText->text().empty());

    // A second completed video (a double tap that got through) pays nothing more.
    ad = VideoReady();
    // The handler is called directly although its button is gone, so the panel itself has to
    // remember that it has paid.
    panel->CoinVideoBtnClick();
    Watch(ad, true);
    EXPECT_EQ(PlayerLocalData::Coin(), 90);
}

TEST_F(ResultsTest, AVideoNotWatchedToTheEndPaysNothingAndTheButtonStays) {
    GameOverPanel* panel = Open(1000, 3, 0, 30);
    StepSeconds(0.8);
    auto ad = VideoReady();
    panel->CoinVideoBtnClick();
    Watch(ad, false);
    EXPECT_EQ(PlayerLocalData::Coin(), 30);
    // A video broken off does not count for the task either.
    EXPECT_EQ(VideosWatched(), 0);
    EXPECT_TRUE(Shown(panel->videoBtn));
    EXPECT_EQ(Toast(), "");
}

TEST_F(ResultsTest, AnAnswerForAnEarlierOpeningPaysNothingIntoTheNextRun) {
    GameOverPanel* panel = Open(1000, 3, 0, 30);
    StepSeconds(0.8);
    auto ad = VideoReady();
    panel->CoinVideoBtnClick();
    // Closed while the video is still running, so its answer arrives during the next opening of
    // the same panel.
    Close();
    Open(500, 3, 0, 10);
    Watch(ad, true);
    // 30 from the first run and 10 from the second. An answer counted for either would have added
    // 60 or 20.
    EXPECT_EQ(PlayerLocalData::Coin(), 40) << "the run's own coins only";
    EXPECT_EQ(VideosWatched(), 1) << "the video still counts for the tasks";
}

TEST_F(ResultsTest, WithAnEmptyCatalogueThePromotionRowStaysHidden) {
    // Emptied before opening, as the panel picks its game while the results are up.
    promo->appList.clear();
    GameOverPanel* panel = Open(100, 1);
    // One icon makes the wait 0.25 s, so the row would be out by now if there were a game to show.
    StepSeconds(0.5);
    EXPECT_FALSE(Shown(panel->adItem));
    EXPECT_EQ(X(panel->bottom.get()), 0.0f);
}

}  // namespace
}  // namespace resultstest
