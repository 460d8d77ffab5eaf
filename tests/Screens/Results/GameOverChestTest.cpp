// The chest card of the results screen: what the first chest and later ones hold, how the draw
// is weighted, and what taking or leaving the card does.
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BrindleTools/OurGameAnalysis.h"
#include "Engine/UI/Image.h"
#include "Profile/TaskData.h"
#include "Profile/TaskManager.h"
#include "Records/EventManager.h"
#include "Records/MainSceneEvent.h"
#include "Records/PrefKeys.h"
#include "Screens/Results/ResultsFixture.h"

namespace resultstest {
namespace {

// (name, label, value) of every analytics event so far.
std::vector<std::vector<std::string>> Analytics() {
    // Reads the whole sink again on each call, one JSON object per line. A missing label or value
    // becomes an empty string, and a missing file gives an empty list.
    std::vector<std::vector<std::string>> out;
    std::ifstream in(BrindleTools::OurGameAnalysis::SinkPath());
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
        out.push_back({j["event"], j.value("label", ""), j.value("value", "")});
    }
    return out;
}
// An empty label or value matches anything, so Sent(name) asks only whether such an event was sent
// at all.
bool Sent(const std::string& name, const std::string& label = "", const std::string& value = "") {
    for (const auto& e : Analytics())
        if (e[0] == name && (label.empty() || e[1] == label) && (value.empty() || e[2] == value)) return true;
    return false;
}

// Writes both states for ids 1002 to 1014, so what was locked or unlocked before does not matter.
// An empty list unlocks the whole range.
void UnlockAllSkinsBut(const std::vector<int>& locked) {
    for (int id = 1002; id <= 1014; ++id) {
        bool keep = false;
        for (int l : locked) keep = keep || l == id;
        PlayerLocalData::SetThemeUnlock(id, keep ? 0 : 1);
    }
}

// Counts the GameOverVideo posts, so a test can tell one post from two.
struct Listener : Engine::Component {
    int gameOverVideos = 0;
};

class ChestTest : public ResultsTest {
protected:
    // A run that fills the bar, until the card is up.
    GameOverChest* FullBar() {
        // Three steps are stored already and a three-star run adds one, which makes the four of a
        // full bar.
        PlayerLocalData::SetPlayerFinishSongCount(3);
        panel = Open(900, 3);
        // The three icons take 3 x 0.25 s, then comes the chest's own delay; 0.05 s is margin.
        StepSeconds(0.75 + GameOverPanel::kChestOpenDelay + 0.05);
        EXPECT_TRUE(Shown(panel->rewardNode));
        return panel->chest();
    }
    // Draws a chest on the card again, as a new full bar would.
    GameOverChest* Card() {
        // Opens the results once per test and keeps using that panel, so repeated calls in a loop
        // do not record further runs.
        if (!panel) panel = Open(900, 3);
        panel->rewardNode->SetActive(true);
        return panel->chest();
    }
    // An empty reference counts as hidden, and so does an object under an inactive parent.
    static bool ShownObject(const Engine::Ref<Engine::SceneObject>& o) { return o && o->activeInHierarchy(); }

    // Null until FullBar or Card has opened the results; the tests call one of them before reading
    // it.
    GameOverPanel* panel = nullptr;
};

TEST_F(ChestTest, TheFirstChestHoldsTheFirstCharacterAndCountsAtOnce) {
    GameOverChest* chest = FullBar();
    EXPECT_EQ(chest->chestType, GameOverChest::kSkin);
    EXPECT_EQ(chest->selectSkin, 1008);
    // The count moves when the card opens, so a player who never watches the video has still used
    // up the first chest.
    EXPECT_EQ(Stored(PrefKeys::PlayerFinishBoxCount), 1) << "before any video";
    EXPECT_TRUE(ShownObject(chest->skinsNode));
    EXPECT_FALSE(ShownObject(chest->coinsNode));
    auto* icon = chest->skinsNode->transform()->Find("icon")->gameObject()->GetComponent<Engine::Image>();
    ASSERT_EQ(chest->SkinIcons.size(), 14u);
    // The icons start at id 1001, so 1008 is index 7.
    EXPECT_EQ(icon->sprite(), chest->SkinIcons[7]);
    // The card pops in over a quarter of a second.
    EXPECT_LT(chest->card->localScale().x, 0.9f);
    StepSeconds(0.3);
    EXPECT_NEAR(chest->card->localScale().x, 1.0f, 1e-3);

    // Every later chest is drawn, even when 1008 is still locked.
    Card()->Init();
    // A second draw on the same card does not count as another chest: the stored number stays 1.
    EXPECT_EQ(Stored(PrefKeys::PlayerFinishBoxCount), 1);
}

TEST_F(ChestTest, TheFirstChestOffersTheCharacterEvenWhenItIsOwned) {
    // The first chest is fixed and does not look at what is locked; only later ones do.
    PlayerLocalData::SetThemeUnlock(1008, 1);
    GameOverChest* chest = FullBar();
    EXPECT_EQ(chest->chestType, GameOverChest::kSkin);
    EXPECT_EQ(chest->selectSkin, 1008);
}

TEST_F(ChestTest, ASkinTakenIsUnlockedAndWornAndTheCardMakesWay) {
    auto* listener = Engine::SceneObject::Create("listener")->AddComponent<Listener>();
    MainSceneBus::AddListener(MainSceneEvent::GameOverVideo, Engine::Ref<Engine::Component>(listener),
                              [listener](Engine::Component*) { ++listener->gameOverVideos; });
    GameOverChest* chest = FullBar();
    // The video is made ready before the click. The click only shows it; the reward waits for the
    // answer that Watch delivers.
    auto ad = VideoReady();
    chest->OnReceiveBtnClick();
    ASSERT_EQ(ad->shows, 1);
    Watch(ad, true);
    EXPECT_TRUE(PlayerLocalData::GetThemeUnlock(1008));
    EXPECT_EQ(PlayerLocalData::GetSelectBallSkin(), 1008);
    EXPECT_EQ(Toast(), GameOverChest::kSkinTip);
    EXPECT_FALSE(ShownObject(panel->rewardNode));
    EXPECT_EQ(listener->gameOverVideos, 1);
    EXPECT_TRUE(Sent(GameOverChest::kSkinEvent));
    EXPECT_TRUE(Sent("AdMobRewardAdShowComplete", "openBox", "1")) << "placement and chest type";
    EXPECT_EQ(TaskProgress(TaskData::TaskType::VIDEO), 1);
    // The slide takes a second, plus a little margin.
    StepSeconds(1.05);
    EXPECT_NEAR(X(panel->bottom.get()), 0.0f, 0.01f) << "the action row slides in";
}

TEST_F(ChestTest, WithEverySkinOwnedAChestHoldsCoinsAndTheVideoPaysThem) {
    // One chest already counted, so this one is drawn and not the fixed first one.
    PlayerLocalData::SetPlayerFinishBoxCount(1);
    UnlockAllSkinsBut({});
    GameOverChest* chest = FullBar();
    EXPECT_EQ(chest->chestType, GameOverChest::kCoins);
    EXPECT_TRUE(ShownObject(chest->coinsNode));
    EXPECT_FALSE(ShownObject(chest->skinsNode));
    // With the default weights 60 in 100 draws would be skins, so fifty coin chests in a row
    // cannot be luck: the draw falls back to coins when no skin is left.
    for (int i = 0; i < 50; ++i) {
        Card()->Init();
        ASSERT_EQ(chest->chestType, GameOverChest::kCoins);
    }
    const int before = PlayerLocalData::Coin();
    auto ad = VideoReady();
    chest->OnReceiveBtnClick();
    Watch(ad, true);
    EXPECT_EQ(PlayerLocalData::Coin(), before + 200);
    EXPECT_EQ(TextOf(panel->coinText), TextFormat::FormatN0(before + 200));
    EXPECT_EQ(Toast(), "Got 200 coins.");
    EXPECT_TRUE(Sent(GameOverChest::kCoinEvent));
    EXPECT_TRUE(Sent("AdMobRewardAdShowComplete", "openBox", "0"));
}

TEST_F(ChestTest, AboutSixInTenChestsHoldASkinChosenEvenlyAmongTheLockedOnes) {
    PlayerLocalData::SetPlayerFinishBoxCount(1);
    const std::vector<int> locked{1003, 1006, 1009, 1011, 1014};
    UnlockAllSkinsBut(locked);
    GameOverChest* chest = Card();
    // A fixed seed keeps the counts the same from run to run, so the tolerances below cannot fail
    // now and then.
    chest->SeedDraws(2024);
    const int draws = 4000;
    int skins = 0;
    std::map<int, int> bySkin;
    for (int i = 0; i < draws; ++i) {
        chest->Init();
        if (chest->chestType == GameOverChest::kSkin) {
            ++skins;
            ++bySkin[chest->selectSkin];
        }
    }
    // Binomial spread: 0.6 +- 4 standard deviations (0.0077 each).
    EXPECT_NEAR(static_cast<double>(skins) / draws, 0.6, 0.031);
    ASSERT_EQ(bySkin.size(), locked.size()) << "only locked skins, and every one of them";
    // With about 2400 skins over five ids some 480 each are expected, give or take 5 x 22, or
    // about 110.
    const double expected = static_cast<double>(skins) / locked.size();
    for (int id : locked) EXPECT_NEAR(bySkin[id], expected, 5 * std::sqrt(expected)) << id;
}

TEST_F(ChestTest, ThePoolHoldsTheWeightsShuffledAndOddWeightsStillDraw) {
    GameOverChest* chest = Card();
    const std::vector<int> a = chest->ShuffledPool(), b = chest->ShuffledPool();
    ASSERT_EQ(a.size(), 100u);
    int ones = 0;
    // The entries are chest types, 0 for coins and 1 for a skin, so their sum is the number of
    // skins.
    for (int v : a) ones += v;
    EXPECT_EQ(ones, 60);
    EXPECT_NE(a, b) << "shuffled afresh";

    PlayerLocalData::SetPlayerFinishBoxCount(1);
    // Weights are indexed by chest type, coins first. Box count 1 keeps the fixed first chest from
    // hiding what the weights do.
    chest->chestTypeNums = {100, 0};
    for (int i = 0; i < 30; ++i) {
        chest->Init();
        ASSERT_EQ(chest->chestType, GameOverChest::kCoins);
    }
    chest->chestTypeNums = {0, 0};  // nothing to draw from: coins, not a crash
    chest->Init();
    EXPECT_EQ(chest->chestType, GameOverChest::kCoins);
    // The weights need not add up to 100; ten entries, all skins, still draw.
    chest->chestTypeNums = {0, 10};
    chest->Init();
    EXPECT_EQ(chest->chestType, GameOverChest::kSkin);
}

TEST_F(ChestTest, DismissingTheCardGivesNothingAndALateAnswerPaysNothing) {
    GameOverChest* chest = FullBar();
    const int coins = PlayerLocalData::Coin();
    auto ad = VideoReady();
    // The order matters: the video is asked for, the card is dismissed while the answer is
    // pending, and only then does the answer come. By then the chest is closed and must not pay.
    chest->OnReceiveBtnClick();
    chest->OnBackBtnClick();
    EXPECT_FALSE(ShownObject(panel->rewardNode));
    EXPECT_FALSE(chest->open());
    Watch(ad, true);
    EXPECT_FALSE(PlayerLocalData::GetThemeUnlock(1008));
    EXPECT_EQ(PlayerLocalData::Coin(), coins);
    EXPECT_EQ(Toast(), "");
    StepSeconds(1.05);
    EXPECT_NEAR(X(panel->bottom.get()), 0.0f, 0.01f);
}

TEST_F(ChestTest, DismissingMakesNoSound) {
    GameOverChest* chest = FullBar();
    // Waits so that only sounds started by the dismissal can be counted.
    StepSeconds(1);  // the card's own sounds are over
    auto& sounds = AudioManager::Instance()->audioDict;
    auto playing = [&] {
        int n = 0;
        // A source less than 0.05 s into its clip has only just started; music that has been
        // running longer is not counted. Empty entries are skipped.
        for (auto& [name, source] : sounds) n += source && source->isPlaying() && source->time() < 0.05;
        return n;
    };
    chest->OnBackBtnClick();
    // One frame for a sound to start in, still well inside the 0.05 s window.
    Step(1);
    EXPECT_EQ(playing(), 0);
}

TEST_F(ChestTest, ADeclinedVideoLeavesTheCardToTryAgain) {
    GameOverChest* chest = FullBar();
    auto ad = VideoReady();
    chest->OnReceiveBtnClick();
    // An unfinished video must not close the card or use up the chest.
    Watch(ad, false);
    EXPECT_TRUE(chest->open());
    EXPECT_TRUE(ShownObject(panel->rewardNode));
    EXPECT_FALSE(PlayerLocalData::GetThemeUnlock(1008));
    // The second try needs a video of its own, and this one pays.
    ad = VideoReady();
    chest->OnReceiveBtnClick();
    Watch(ad, true);
    EXPECT_TRUE(PlayerLocalData::GetThemeUnlock(1008));
}

}  // namespace
}  // namespace resultstest
