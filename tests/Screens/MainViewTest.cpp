#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Render/PixelBuffer.h"
#include "Engine/Script/ScreenQuery.h"
#include "Engine/Script/ScriptInput.h"
#include "Engine/UI/RectTransform.h"
#include "MenuFixture.h"
#include "Panel/CollectCoinsEff.h"
#include "Panel/MyButton.h"
#include "Panel/UICoinCounter.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/RunHistory.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Screens/DailyPanel.h"
#include "Screens/HistoryScreen.h"
#include "Screens/SettingPanel.h"
#include "Screens/SongListView.h"

using namespace menutest;

namespace {

class MainViewTest : public MenuTest {
protected:
    // Closes and opens the menu again, as coming back from another screen does.
    void Reopen() {
        ui->HidePanel(T::MAIN, false);
        Step(1);
        ui->ShowPanel(T::MAIN, false);
        Step(1);
    }
    // A downloaded song's music, where the download screen leaves it.
    void Download(const std::string& song) {
        const std::string path = Engine::Application::persistentDataPath() + "/" + song + ".mp3";
        std::filesystem::copy_file(previousRoot_ + "/Sounds/mainBGM.mp3", path);
    }
    // Waits for music loaded in the background.
    // The file's clip is decoded off the main thread: wait by the machine's clock (a busy machine
    // takes longer than any count of headless frames).
    void WaitForMusic(MainView* menu) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (menu->musicKind() == "loading" && std::chrono::steady_clock::now() < end) {
            Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static std::string Text(const Engine::Ref<Engine::Text>& t) { return t ? t->text() : "<none>"; }
};

TEST_F(MainViewTest, AStoredPlayIndexPastTheEndProposesTheFirstSongAndPlaysItsOwnMusic) {
    for (int idx : {3, 99, -1}) {
        SCOPED_TRACE(idx);
        PlayerLocalData::SetPlayingSongIdx(idx);
        MainView* menu = OpenMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->nextSongData);
        EXPECT_EQ(menu->nextSongData->SongName, "Alpha");
        EXPECT_EQ(Text(menu->curSongNameText), "Alpha");
        EXPECT_EQ(menu->musicKind(), "song");
        EXPECT_NE(menu->audioSoure->clip(), menu->bgmClip);
        EXPECT_TRUE(menu->audioSoure->isPlaying());
        ui->HidePanel(T::MAIN, false);
        Step(1);
    }
}

TEST_F(MainViewTest, ReopeningWithTheSameNextSongKeepsTheClipAndRestartsIt) {
    MainView* menu = OpenMenu();
    const auto clip = menu->audioSoure->clip();
    ASSERT_TRUE(clip);
    StepSeconds(0.6);
    ASSERT_GT(menu->audioSoure->time(), 0.4);
    Reopen();
    EXPECT_EQ(menu->audioSoure->clip(), clip);
    EXPECT_LT(menu->audioSoure->time(), 0.1);
    EXPECT_TRUE(menu->audioSoure->isPlaying());
}

TEST_F(MainViewTest, ChangingTheNextSongReleasesThePreviousClipTheWayItWasLoaded) {
    Download("Beta");
    MainView* menu = OpenMenu();
    std::weak_ptr<Engine::AudioClip> packaged = menu->audioSoure->clip();
    ASSERT_FALSE(packaged.expired());

    // To a downloaded song: the packaged clip leaves the resource cache, the file is loaded.
    PlayerLocalData::SetPlayingSongIdx(1);
    Reopen();
    EXPECT_TRUE(packaged.expired()) << "the package's clip stays cached";
    WaitForMusic(menu);
    EXPECT_EQ(menu->musicKind(), "song");
    std::weak_ptr<Engine::AudioClip> downloaded = menu->audioSoure->clip();
    ASSERT_FALSE(downloaded.expired());
    EXPECT_NE(downloaded.lock(), menu->bgmClip);
    EXPECT_TRUE(menu->audioSoure->isPlaying());

    // To a song with no music on the device: the file's clip goes, the default music plays.
    PlayerLocalData::SetPlayingSongIdx(2);
    Reopen();
    EXPECT_TRUE(downloaded.expired());
    EXPECT_EQ(menu->musicKind(), "default");
    EXPECT_EQ(menu->audioSoure->clip(), menu->bgmClip);
    EXPECT_TRUE(menu->audioSoure->isPlaying());

    // And back to the first song: the default music makes way for the package's clip.
    PlayerLocalData::SetPlayingSongIdx(0);
    Reopen();
    EXPECT_EQ(menu->musicKind(), "song");
    EXPECT_NE(menu->audioSoure->clip(), menu->bgmClip);
}

TEST_F(MainViewTest, ACachedCoverThatLoadsAsTheEightPixelPlaceholderIsDeleted) {
    SongData song;
    song.SongID = 1;  // Alpha's
    const std::string cover = MainView::CachedCoverPath(song);
    std::filesystem::create_directories(std::filesystem::path(cover).parent_path());
    std::ofstream(cover, std::ios::binary) << "not a picture";
    MainView* menu = OpenMenu();
    StepSeconds(0.5);
    EXPECT_FALSE(std::filesystem::exists(cover));
    EXPECT_FALSE(menu->delectSp);

    // A real picture is kept, shown, and released on the next load.
    Engine::PixelBuffer px;
    px.width = px.height = 32;
    px.rgba.assign(32 * 32 * 4, 200);
    ASSERT_TRUE(px.WritePng(cover));
    Reopen();
    StepSeconds(0.5);
    EXPECT_TRUE(std::filesystem::exists(cover));
    ASSERT_TRUE(menu->delectSp);
    EXPECT_EQ(menu->coverImage->sprite(), menu->delectSp);
}

TEST_F(MainViewTest, TabsReloadOnlyWhenAnotherIsChosen) {
    MainView* menu = OpenMenu();
    EXPECT_EQ(menu->curSongType, 1);
    auto* list = dynamic_cast<SongListView*>(menu->songListView.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->shownTab(), 1);
    StepSeconds(1);
    ASSERT_FLOAT_EQ(menu->greenLine->localScale().x, 1);
    // The selected tab again: nothing moves.
    menu->songListBtn[1]->onClick.Invoke();
    Step(1);
    EXPECT_FLOAT_EQ(menu->greenLine->localScale().x, 1);
    EXPECT_EQ(menu->curSongType, 1);
    // Another: the underline goes under it and grows in; the captions recolour.
    menu->songListBtn[3]->onClick.Invoke();
    Step(1);
    EXPECT_EQ(menu->curSongType, 3);
    EXPECT_EQ(list->shownTab(), 3);
    EXPECT_LT(menu->greenLine->localScale().x, 0.5f);
    EXPECT_FLOAT_EQ(menu->greenLine->localPosition().x, menu->songListBtn[3]->transform()->localPosition().x);
    StepSeconds(0.7);
    EXPECT_FLOAT_EQ(menu->greenLine->localScale().x, 1);
    auto caption = [&](int i) {
        return menu->songListBtn[i]
            ->transform()
            ->FindDeep("Text")
            ->gameObject()
            ->GetComponent<Engine::Text>();
    };
    EXPECT_EQ(caption(3)->color(), Engine::Color::FromBytes(255, 255, 255, 255));
    EXPECT_EQ(caption(1)->color(), Engine::Color::FromBytes(120, 120, 120, 255));
    // The last tab is the player's own songs.
    EXPECT_EQ(caption(SongListView::kMySongsTab)->text(), "My songs");
    menu->songListBtn[SongListView::kMySongsTab]->onClick.Invoke();
    Step(1);
    EXPECT_EQ(list->shownTab(), SongListView::kMySongsTab);
    EXPECT_FLOAT_EQ(menu->greenLine->localPosition().x,
                    menu->songListBtn[SongListView::kMySongsTab]->transform()->localPosition().x);
}

TEST_F(MainViewTest, FiguresShowThousandsSeparatorsAndTheEnergyReadsMax) {
    struct Case {
        int coins, stars;
        const char *coinText, *starText;
    };
    for (const Case& c : {Case{999, 0, "999", "0"}, Case{1000, 1234567, "1,000", "1,234,567"}}) {
        PlayerLocalData::SetCoin(c.coins);
        PlayerLocalData::SetPlayerStar(c.stars);
        MainView* menu = OpenMenu();
        EXPECT_EQ(Text(menu->coinText), c.coinText);
        EXPECT_EQ(Text(menu->starText), c.starText);
        EXPECT_EQ(Text(menu->lifeText), "Max");
        EXPECT_EQ(menu->starText->color(), Engine::Color::FromBytes(255, 164, 29, 255));
    }
    // A coin change told on the menu's channel redraws it.
    MainView* menu = OpenMenu();
    PlayerLocalData::SetCoin(25000);
    MainSceneBus::PostNotification(MainSceneEvent::RefreshCoinLife, nullptr);
    EXPECT_EQ(Text(menu->coinText), "25,000");
}

TEST_F(MainViewTest, TheCoinVideoPaysEightyOnlyWhenWatchedToTheEnd) {
    PlayerLocalData::SetCoin(10);
    MainView* menu = OpenMenu();
    EXPECT_FALSE(menu->taskRedSP->activeSelf());
    EXPECT_FALSE(menu->moreGameRed->activeSelf()) << "no promoted apps without a catalogue";
    VideoReady();
    menu->CoinVideoBtnClick();
    Watch(false);
    EXPECT_EQ(PlayerLocalData::Coin(), 10);
    EXPECT_EQ(Tip(), "");
    EXPECT_EQ(Text(menu->coinText), "10");

    const int children = menu->transform()->childCount();
    VideoReady();
    menu->CoinVideoBtnClick();
    EXPECT_EQ(AdController::Instance()->EventKey1, MainView::kCoinVideoPlacement);
    Watch(true);
    EXPECT_EQ(menu->transform()->childCount(), children + CollectCoinsEff::kCoinCount) << "the coins fly in";
    EXPECT_EQ(PlayerLocalData::Coin(), 90);
    EXPECT_EQ(Text(menu->coinText), "90");
    EXPECT_EQ(Tip(), "Got 80 coins.");
    EXPECT_TRUE(menu->taskRedSP->activeSelf()) << "the watched video reached the video task";
    StepSeconds(2.5);
    EXPECT_EQ(Tip(), "");
    EXPECT_EQ(menu->transform()->childCount(), children);
}

TEST_F(MainViewTest, DoorsOpenTheirScreens) {
    MainView* menu = OpenMenu();
    menu->SetBtnClick();
    Step(1);
    ASSERT_TRUE(Open(T::SETTING));
    auto* set = dynamic_cast<SettingPanel*>(ui->GetPanel(T::SETTING));
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->isGameing);
    EXPECT_FALSE(set->restartBtn->activeSelf());
    ui->HidePanel(T::SETTING, false);

    menu->PlayGameBtnClick();
    Step(1);
    EXPECT_TRUE(Open(T::DOWNLOAD));
    EXPECT_EQ(PlayerLocalData::GetPlayingSongIdx(), menu->nextSongData->listIndex);
    ui->HidePanel(T::DOWNLOAD, false);

    // The skin door clears its red dot first, then the menu gives way to the skin screen.
    PlayerLocalData::SetShowShopRed(1);
    menu->shopRedSP->SetActive(true);
    menu->ShopBtnClick();
    Settle();
    EXPECT_FALSE(PlayerLocalData::ShowShopRed());
    EXPECT_FALSE(menu->shopRedSP->activeSelf());
    EXPECT_TRUE(Open(T::THEME_MAIN));
    EXPECT_FALSE(Open(T::MAIN));
}

// Taps the button of that name or label through the platform and the event system, as a finger
// would: it must show and nothing may lie over it.
void TapOn(const std::string& name, const std::function<void()>& step) {
    Engine::ScreenQuery::PressableButton b;
    std::string why;
    ASSERT_TRUE(Engine::ScreenQuery::FindButton(name, b, why)) << why;
    Engine::ScriptStep tap = Engine::ScriptInput::Tap(b.tapPoint);
    while (tap().state == Engine::ScriptStatus::State::Running) step();
}

// The history screen showing on the panel manager's canvas, if one is.
HistoryScreen* ShownHistory(UIManager* ui) {
    for (int i = 0; i < ui->transform()->childCount(); ++i) {
        Engine::SceneObject* child = ui->transform()->GetChild(i)->gameObject();
        if (auto* s = child->activeSelf() ? child->GetComponent<HistoryScreen>() : nullptr) return s;
    }
    return nullptr;
}

// The history door opens the run history in the menu's place; the header's back button and the
// back key each bring the menu back, and the menu's own back key (the exit dialog) is its again.
TEST_F(MainViewTest, TheHistoryDoorOpensTheRunHistoryAndBothWaysBackReturnToTheMenu) {
    paneltest::RegisterFake<paneltest::FakeRatePanel>("RatePanel");
    platform().setScreenSize(720, 1280);
    RunHistory::Run run;
    run.song = "Alpha";
    run.mode = "normal";
    run.playedAt = 1700000000;
    run.score = 4321;
    run.cleared = true;
    run.landings = {{1, 0, 0.0f, 500, 3.0}, {2, 1, 0.1f, 1000, -9.0}};
    ASSERT_GT(RunHistory::Shared().Add(run), 0);
    PlayerLocalData::SetDailyTime(Engine::DateTime::Now());  // the day's reward taken already
    ASSERT_TRUE(OpenMenu());
    Settle();
    const auto step = [this] { Step(1); };
    for (const char* wayBack : {"backBtn", "Escape"}) {
        SCOPED_TRACE(wayBack);
        TapOn("historyBtn", step);
        Settle();
        HistoryScreen* history = ShownHistory(ui);
        ASSERT_TRUE(history) << "no history screen after the door";
        EXPECT_FALSE(Open(T::MAIN));
        EXPECT_EQ(history->songTitle->text(), "Alpha");
        EXPECT_EQ(history->runList->childCount(), 1);
        if (std::string(wayBack) == "Escape") {
            platform().InjectKeyPress(Engine::KeyCode::Escape);
            Step(2);
        } else {
            TapOn("backBtn", step);
        }
        Settle();
        EXPECT_EQ(ShownHistory(ui), nullptr);
        EXPECT_TRUE(Open(T::MAIN));
        EXPECT_FALSE(Open(T::RATE)) << "the back key left the history, not the game";
    }
    // Back on the menu the back key offers the exit again.
    platform().InjectKeyPress(Engine::KeyCode::Escape);
    Step(2);
    EXPECT_TRUE(Open(T::RATE));
}

TEST_F(MainViewTest, TheSkinTabSwapsTheViewsAndTheSongOfTheDayIsShown) {
    MainView* menu = OpenMenu();
    ASSERT_TRUE(menu->dailyCard->activeSelf());
    EXPECT_EQ(Text(menu->dailySongText), "Daily One");
    EXPECT_FALSE(menu->skinViewUi->gameObject()->activeSelf());
    menu->ClickSkinShop();
    EXPECT_TRUE(menu->skinViewUi->gameObject()->activeSelf());
    for (auto& t : menu->mainViewUi) EXPECT_FALSE(t->gameObject()->activeSelf());
    EXPECT_FALSE(menu->btnSkinShop->interactable());
    EXPECT_TRUE(menu->btnMusicList->interactable());
    menu->ClickMusicList();
    EXPECT_FALSE(menu->skinViewUi->gameObject()->activeSelf());
    for (auto& t : menu->mainViewUi) EXPECT_TRUE(t->gameObject()->activeSelf());

    menu->DailySongBtnClick();
    Step(1);
    EXPECT_TRUE(Open(T::DOWNLOAD));
}

}  // namespace

namespace {

// Where an element lands on the screen, in pixels (the interface overlays the screen).
Engine::Rect OnScreen(const Engine::Transform* t) {
    Engine::Vector3 c[4];
    static_cast<const Engine::RectTransform*>(t)->GetWorldCorners(c);
    const float x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
    const float y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(MainViewTest, TheDailyRewardsBalanceStaysClearOfTheMenusHeader) {
    DailyPanel::RegisterTemplate();
    ASSERT_TRUE(PlayerLocalData::CanShowDaily());
    ASSERT_TRUE(OpenMenu());
    Settle();  // the reward's card has popped in
    auto* daily = dynamic_cast<DailyPanel*>(ui->GetPanel(T::DAILY));
    ASSERT_TRUE(daily && Open(T::DAILY)) << "offered at the menu's opening";
    auto* balance =
        daily->playerCoin ? daily->playerCoin->gameObject()->GetComponentInParent<UICoinCounter>() : nullptr;
    ASSERT_TRUE(balance);
    for (auto [w, h] : {std::pair{720, 1280}, {1600, 900}, {1080, 2340}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        platform().setScreenSize(w, h);
        Step(2);
        const Engine::Rect header = OnScreen(ui->GetPanel(T::MAIN)->transform()->FindDeep("header"));
        const Engine::Rect card = OnScreen(daily->bgform.get());
        const Engine::Rect coins = OnScreen(balance->transform());
        EXPECT_FALSE(Overlap(coins, header)) << "over the menu's header";
        EXPECT_FALSE(Overlap(coins, card)) << "over the reward's card";
        EXPECT_GE(coins.y, 0);
        EXPECT_GE(coins.x, 0);
        EXPECT_LE(coins.x + coins.width, w);
    }
}

}  // namespace
