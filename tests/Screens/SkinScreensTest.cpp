/*
 * Checks how ball skins are unlocked, previewed and put in use: in the catalogue's table, on the
 * menu's skin page and in the view opened over a waiting run. Two states run through the tests:
 * IsSelect marks the skin in use, which the profile stores, and IsCheck the one being previewed,
 * which need not be unlocked. The menu tests open the page through the panel manager, while the
 * run tests start a run and open the view on it, so a preview there also changes the ball.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "Engine/Platform/Input.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "MenuFixture.h"
#include "Panel/MyButton.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Run/CameraSetting.h"
#include "Run/GameResources.h"
#include "Run/RunController/RunTestSupport.h"
#include "Screens/BallThemeItem.h"
#include "Screens/SkinCatalogue.h"
#include "Screens/SkinLabelFonts.h"
#include "Screens/SkinUiGame.h"
#include "Screens/SkinUiMain.h"

using namespace menutest;
using U = BallThemeItem::UnlockType;

namespace {

// Null counts as not shown. activeSelf() is the object's own flag, so an inactive parent goes
// unnoticed.
bool Shown(const Engine::Component* c) {
    return c && c->gameObject()->activeSelf();
}

TEST(SkinCatalogueTest, EverySkinAfterTheFirstHasAnUnlockAndEveryKindIsUsed) {
    std::set<int> ids;
    std::set<U> kinds;
    for (const auto& e : SkinCatalogue::Entries()) {
        ids.insert(e.id);
        // The default skin is left out, so the Free in the expected set has to come from a later
        // skin.
        if (e.id != GameConfig::deBallThemeID) kinds.insert(e.type);
        if (e.type == U::Video) {
            EXPECT_LE(e.value, SkinCatalogue::kMaxVideos) << e.id;
        }
        if (e.type == U::Coin) {
            EXPECT_GT(e.value, 0) << e.id;
        }
    }
    // Fourteen distinct ids with 1001 as the smallest and 1014 as the largest leave no gap; a
    // std::set is ordered, so its ends are the extremes.
    EXPECT_EQ(ids.size(), 14u);
    EXPECT_EQ(*ids.begin(), 1001);
    EXPECT_EQ(*ids.rbegin(), 1014);
    EXPECT_EQ(kinds, (std::set<U>{U::Free, U::Video, U::Coin, U::Box}));
    EXPECT_EQ(SkinCatalogue::Find(1001)->type, U::Free);
}

class MenuSkinsTest : public MenuTest {
protected:
    SkinUiMain* OpenSkins() {
        ui->ShowPanel(T::THEME_MAIN, false);
        Step(1);
        auto* panel = ui->GetPanel(T::THEME_MAIN);
        return panel ? panel->GetComponentInChildren<SkinUiMain>() : nullptr;
    }
};

TEST_F(MenuSkinsTest, TheBackKeyGoesBackToTheMenuAsTheHeadersBackButtonDoes) {
    MainView* menu = OpenMenu();
    ASSERT_TRUE(menu);
    Settle();
    menu->ShopBtnClick();
    Settle();
    ASSERT_TRUE(Open(T::THEME_MAIN));
    ASSERT_FALSE(Open(T::MAIN));
    platform().InjectKeyPress(Engine::KeyCode::Escape);
    Step(2);
    EXPECT_FALSE(Open(T::THEME_MAIN));
    EXPECT_TRUE(Open(T::MAIN));
    EXPECT_FALSE(Open(T::RATE)) << "the press that left the skins did not also offer the exit";
}

TEST_F(MenuSkinsTest, AFreshProfileWearsTheFirstSkinAndEveryOtherShowsItsLock) {
    SkinUiMain* view = OpenSkins();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->items.size(), 14u);
    for (const auto& item : view->items) {
        SCOPED_TRACE(item->id);
        const bool first = item->id == 1001;
        EXPECT_EQ(item->IsSelect, first);
        EXPECT_EQ(item->IsCheck, first);
        EXPECT_EQ(Shown(item->lockImage.get()), !first);
        EXPECT_EQ(Shown(item->selectButton.get()), first);
        EXPECT_EQ(Shown(item->boxUnlockText.get()), item->unlockType == U::Box);
        // One of three controls shows on each item: the select button on the first skin, the chest
        // text on a Box skin, the unlock button on the others.
        EXPECT_EQ(Shown(item->unlockButton.get()), !first && item->unlockType != U::Box);
        // Locked: the mask is drawn over the picture.
        EXPECT_EQ(item->bgMask->transform()->GetSiblingIndex(), first ? 0 : 1);
    }
    EXPECT_EQ(view->selectSkin.get(), view->Item(1001));
    EXPECT_EQ(view->checkSkin.get(), view->Item(1001));
    EXPECT_EQ(view->Item(1001)->bgImage->sprite(), view->Item(1001)->bgSprites[0].sprite);
}

TEST_F(MenuSkinsTest, AVideoSkinCountsCompletedVideosOnlyAndTheLastOneUnlocksAndSelectsIt) {
    SkinUiMain* view = OpenSkins();
    BallThemeItem* item = view->Item(1002);
    ASSERT_EQ(item->unlockType, U::Video);
    ASSERT_EQ(item->unlockValue, 3);
    // 0 videos watched and 3 needed, with a 6 between them; the string goes with the label's own
    // font, so that is checked too.
    EXPECT_EQ(item->unlockText->text(), "063");
    EXPECT_EQ(item->unlockText->font(), SkinLabelFonts::VideoCount());

    // Three requests, two of them watched to the end, so the count stops at 2 and the label reads
    // 263.
    for (bool watched : {true, false, true}) {
        VideoReady();
        item->BtnUnlock();
        EXPECT_EQ(AdController::Instance()->EventKey1, "unlockSkin");
        EXPECT_EQ(AdController::Instance()->EventKey2, "1002");
        Watch(watched);
    }
    EXPECT_EQ(PlayerLocalData::GetThemeVideoTimes(1002), 2);
    EXPECT_EQ(item->unlockText->text(), "263");
    EXPECT_FALSE(item->IsUnlock());

    VideoReady();
    // The third completed video reaches the 3 needed: the skin is unlocked and put in use without
    // another tap, and 1001 loses the mark.
    item->BtnUnlock();
    Watch(true);
    EXPECT_TRUE(item->IsUnlock());
    EXPECT_EQ(PlayerLocalData::GetSelectBallSkin(), 1002);
    EXPECT_TRUE(item->IsSelect);
    EXPECT_FALSE(view->Item(1001)->IsSelect);
    EXPECT_TRUE(Shown(item->selectButton.get()));
    EXPECT_FALSE(Shown(item->lockImage.get()));
    auto pay = AudioManager::Instance()->audioDict.find("pay");
    ASSERT_NE(pay, AudioManager::Instance()->audioDict.end());
    EXPECT_TRUE(pay->second->isPlaying());
}

TEST_F(MenuSkinsTest, ACoinSkinNeedsItsWholePrice) {
    SkinUiMain* view = OpenSkins();
    BallThemeItem* item = view->Item(1003);
    ASSERT_EQ(item->unlockType, U::Coin);
    ASSERT_EQ(item->unlockValue, 500);
    EXPECT_EQ(item->unlockText->text(), "500");

    // One coin short: the shop opens with a tip, no coins are taken and the skin stays locked.
    PlayerLocalData::SetCoin(499);
    item->BtnUnlock();
    Step(1);
    EXPECT_TRUE(Open(T::COINSHOP));
    EXPECT_EQ(Tip(), "Lack of coins.");
    EXPECT_EQ(PlayerLocalData::Coin(), 499);
    EXPECT_FALSE(item->IsUnlock());
    ui->HidePanel(T::COINSHOP, false);

    // A balance equal to the price is enough: 500 - 500 = 0. The bought skin is put in use and
    // previewed.
    PlayerLocalData::SetCoin(500);
    item->BtnUnlock();
    EXPECT_EQ(PlayerLocalData::Coin(), 0);
    EXPECT_TRUE(item->IsUnlock());
    EXPECT_EQ(PlayerLocalData::GetSelectBallSkin(), 1003);
    EXPECT_EQ(view->checkSkin.get(), item);
}

TEST_F(MenuSkinsTest, AChestSkinOffersNoWayToUnlockItAndTheChestsUnlockShowsAtOnce) {
    SkinUiMain* view = OpenSkins();
    BallThemeItem* item = view->Item(1006);
    ASSERT_EQ(item->unlockType, U::Box);
    EXPECT_TRUE(Shown(item->boxUnlockText.get()));
    EXPECT_FALSE(Shown(item->unlockButton.get()));
    // Called although its button is hidden, to show that the handler itself refuses a chest skin.
    item->BtnUnlock();
    EXPECT_FALSE(item->IsUnlock());
    // The chest unlocks it; shown again, the item can be used.
    PlayerLocalData::SetThemeUnlock(1006, 1);
    item->RefreshUi();
    EXPECT_FALSE(Shown(item->boxUnlockText.get()));
    EXPECT_TRUE(Shown(item->selectButton.get()));
}

TEST_F(MenuSkinsTest, AFreeSkinBeyondTheFirstIsThePlayersForATap) {
    SkinUiMain* view = OpenSkins();
    BallThemeItem* item = view->Item(1013);
    ASSERT_EQ(item->unlockType, U::Free);
    // Free means without cost, not unlocked from the start: the skin stays locked until
    // BtnUnlock(), which also puts it in use.
    EXPECT_FALSE(item->IsUnlock());
    EXPECT_TRUE(Shown(item->unlockButton.get()));
    item->BtnUnlock();
    EXPECT_TRUE(item->IsUnlock());
    EXPECT_EQ(PlayerLocalData::GetSelectBallSkin(), 1013);
    EXPECT_FALSE(Shown(item->unlockButton.get()));
    EXPECT_TRUE(Shown(item->selectButton.get()));
}

TEST_F(MenuSkinsTest, PreviewsDressTheCharacterOrTheBallWithOneOfTheSkinsThreeColours) {
    SkinUiMain* view = OpenSkins();
    // The colour varies from preview to preview, so the seed is fixed. With even odds, 12 draws
    // would miss one of three colours about 2% of the time (3 x (2/3)^12), and the test wants all
    // three.
    view->SeedPreview(3);
    auto part = [&](const char* name) { return view->kid->transform()->FindDeep(name)->gameObject(); };
    const auto& assets = GameResources::Shared();
    std::set<int> variants;
    for (int round = 0; round < 12; ++round) {
        view->Item(1009)->BtnCheck();
        EXPECT_TRUE(view->kid->activeSelf());
        EXPECT_FALSE(view->ball->activeSelf());
        for (const char* gear : {"man_earphone", "man_glasses", "man_bag"})
            EXPECT_TRUE(part(gear)->activeSelf());
        const auto& colours = assets->BallColorOfSkin(1009)->colorsGroup1;
        EXPECT_EQ(view->shownTexture(), colours[view->shownVariant()]);
        variants.insert(view->shownVariant());

        // 1010 uses the same character object without the gear, so what 1009 switched on has to be
        // switched off again.
        view->Item(1010)->BtnCheck();
        EXPECT_TRUE(view->kid->activeSelf());
        for (const char* gear : {"man_earphone", "man_glasses", "man_bag"})
            EXPECT_FALSE(part(gear)->activeSelf());

        // 1002 is shown on the ball, so the two preview models change places; the variant now
        // indexes this skin's own colours.
        view->Item(1002)->BtnCheck();
        EXPECT_FALSE(view->kid->activeSelf());
        EXPECT_TRUE(view->ball->activeSelf());
        EXPECT_EQ(view->shownTexture(), assets->BallColorOfSkin(1002)->colorsGroup1[view->shownVariant()]);
    }
    EXPECT_EQ(variants.size(), 3u);
    // Only the previewed item is highlighted.
    EXPECT_TRUE(view->Item(1002)->IsCheck);
    EXPECT_FALSE(view->Item(1009)->IsCheck);
    EXPECT_FALSE(view->Item(1001)->IsCheck);
    EXPECT_TRUE(view->Item(1001)->IsSelect);
}

TEST(SkinLabelFontsTest, TheCountReadsAsAFractionAndTheButtonAsAVideoMark) {
    // 2 of 5 gives 2, 6, 5; the button shows no watched count and puts 06 before the number it is
    // given.
    EXPECT_EQ(BallThemeItem::VideoCountText(2, 5), "265");
    EXPECT_EQ(SkinUiGame::VideoButtonText(5), "065");
}

// The in-run view on a run waiting for its first drag.
class GameSkinsTest : public runtest::RunTest {
protected:
    void SetUp() override {
        // Registered before the base set-up, so it is in place when the run opens its skin view
        // below.
        SkinUiGame::RegisterWithRun();
        runtest::RunTest::SetUp();
        auto* canvas = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        UIStyle::MakeCanvas(canvas);
        ui = canvas->AddComponent<UIManager>();
        Step(1);
        Play(runtest::Beats(8), "normal", false);
        gm->OpenSkinView();
        Step(1);
        view = gm->hud.skinView->GetComponent<SkinUiGame>();
    }
    void TearDown() override {
        // The hook is a static member and would otherwise carry over into later tests.
        GameManager::fillSkinView = nullptr;
        runtest::RunTest::TearDown();
    }
    // The element's rectangle in screen pixels (the run's interface overlays the screen).
    static Engine::Rect OnScreen(const Engine::Transform* t) {
        Engine::Vector3 c[4];
        static_cast<const Engine::RectTransform*>(t)->GetWorldCorners(c);
        // Corners 0 and 2 are diagonal opposites; min and max keep the width and height from going
        // negative if the element is flipped. t has to be a RectTransform, as the cast is not
        // checked.
        const float x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
        const float y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    SkinUiGame* view = nullptr;
    UIManager* ui = nullptr;
};

TEST_F(GameSkinsTest, PreviewingALockedSkinDressesTheBallAndClosingPutsTheSkinInUseBack) {
    ASSERT_TRUE(view);
    EXPECT_EQ(view->selectBallId, 1001);
    EXPECT_FALSE(view->skinViewButton->activeSelf());
    view->Item(1003)->BtnCheck();
    // The run's ball wears the preview at once, though the skin is locked and the one in use is
    // still 1001.
    EXPECT_EQ(gm->ballSkinId, 1003);
    EXPECT_EQ(view->curItem.get(), view->Item(1003));
    // One button fits the item: buy for the coin skin 1003, video for 1009.
    EXPECT_TRUE(Shown(view->skinBuyButton.get()));
    EXPECT_FALSE(Shown(view->skinSelectButton.get()));
    EXPECT_FALSE(Shown(view->skinVideoButton.get()));
    view->Item(1009)->BtnCheck();
    EXPECT_EQ(gm->ballSkinId, 1009);
    EXPECT_TRUE(Shown(view->skinVideoButton.get()));
    auto* caption =
        view->skinVideoButton->transform()->FindDeep("Text")->gameObject()->GetComponent<Engine::Text>();
    EXPECT_EQ(caption->text(), "064");
    EXPECT_EQ(caption->font(), SkinLabelFonts::VideoButton());

    view->ClickClose();
    Step(1);
    // Closing goes back to the skin in use; the previews have not changed the profile, so that is
    // still 1001.
    EXPECT_EQ(gm->ballSkinId, 1001);
    EXPECT_FALSE(gm->hud.skinView->activeSelf());
    EXPECT_TRUE(view->skinViewButton->activeSelf());
    EXPECT_EQ(PlayerLocalData::GetSelectBallSkin(), 1001);
}

TEST_F(GameSkinsTest, UsingASkinMovesTheInUseMark) {
    // Unlocked straight in the profile, so using 1004 costs nothing and the 800 coins are left for
    // 1005.
    PlayerLocalData::SetThemeUnlock(1004, 1);
    PlayerLocalData::SetCoin(800);
    BallThemeItem* first = view->Item(1001);
    BallThemeItem* second = view->Item(1004);
    ASSERT_TRUE(first->IsSelect);
    second->BtnCheck();
    EXPECT_TRUE(Shown(view->skinSelectButton.get()));
    view->SelectSkin();
    EXPECT_TRUE(second->IsSelect);
    EXPECT_FALSE(first->IsSelect);
    EXPECT_TRUE(view->skinSelectedImage->activeSelf());
    EXPECT_FALSE(Shown(view->skinSelectButton.get()));
    EXPECT_EQ(PlayerLocalData::GetSelectBallSkin(), 1004);

    // Bought in the view: paid, in use, and the run keeps it once the view closes.
    view->Item(1005)->BtnCheck();
    view->BuySkin();
    EXPECT_EQ(PlayerLocalData::Coin(), 0);
    EXPECT_TRUE(view->Item(1005)->IsSelect);
    EXPECT_FALSE(second->IsSelect);
    EXPECT_EQ(view->coinText->text(), "0");
    view->ClickClose();
    // Closing restores the skin in use, which is now the bought one rather than the 1001 the run
    // began with.
    EXPECT_EQ(gm->ballSkinId, 1005);
}

}  // namespace

namespace {

TEST_F(GameSkinsTest, TheBackKeyClosesTheViewAsItsCloseButtonDoes) {
    ASSERT_TRUE(view);
    view->Item(1003)->BtnCheck();
    ASSERT_EQ(gm->ballSkinId, 1003);
    EXPECT_FALSE(gm->hud.startTips->activeSelf()) << "the view stands where the hint is";
    platform().InjectKeyPress(Engine::KeyCode::Escape);
    Step(2);
    EXPECT_FALSE(gm->hud.skinView->activeSelf());
    EXPECT_TRUE(gm->hud.startTips->activeSelf()) << "the run still waits for its drag";
    EXPECT_EQ(gm->ballSkinId, 1001) << "the skin in use is back on the ball";
    EXPECT_TRUE(view->skinViewButton->activeSelf());
    // The run still waits for its drag: a second press finds nothing to close or pause.
    platform().InjectKeyPress(Engine::KeyCode::Escape);
    Step(2);
    EXPECT_FALSE(gm->IsPlay);
    EXPECT_TRUE(gm->IsCanTouch);
}

TEST_F(GameSkinsTest, TheViewStandsAboveTheBallInTallAndWideWindows) {
    ASSERT_TRUE(view);
    ASSERT_TRUE(gm->mainCamera);
    ASSERT_TRUE(gm->BallObj);
    // Two tall and two wide windows; the limits below scale with them. At 1600 x 900 the view has
    // to be less than 270 px high and more than 225 px wide.
    for (auto [w, h] : {std::pair{720, 1280}, {1600, 900}, {1920, 1080}, {1080, 2340}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        platform().setScreenSize(w, h);
        // The camera framed for a window opened at this size.
        auto* framing = gm->mainCamera->gameObject()->GetComponent<CameraSetting>();
        ASSERT_TRUE(framing);
        framing->Apply();
        Step(2);
        const Engine::Rect r = OnScreen(view->transform());
        const Engine::Transform* ball = gm->BallObj->transform();
        // Half the vertical scale is the radius of a ball that is one unit across at scale 1.
        const float radius = 0.5f * ball->lossyScale().y;
        const Engine::Vector3 top =
            gm->mainCamera->WorldToScreenPoint(ball->position() + Engine::Vector3{0, radius, 0});
        const Engine::Vector3 bottom =
            gm->mainCamera->WorldToScreenPoint(ball->position() - Engine::Vector3{0, radius, 0});
        EXPECT_GT(bottom.y, 0) << "the ball is in the frame";
        // Screen y grows upwards, so the rectangle's y is its lower edge and has to exceed the
        // ball's highest point.
        EXPECT_GT(r.y, top.y) << "the view's bottom edge is above the ball";
        EXPECT_LE(r.y + r.height, h);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.width, w);
        EXPECT_LT(r.height, 0.3f * h) << "most of the screen stays the run's";
        EXPECT_GT(r.width, 0.25f * std::min(w, h)) << "still a usable size";
    }
    // The character stands taller than the ball: the view makes room for it.
    platform().setScreenSize(720, 1280);
    Step(2);
    // Both heights are taken at the same window size, so the rise comes from the skin alone; the
    // frames let the view move before it is measured.
    const float overBall = OnScreen(view->transform()).y;
    view->Item(SkinUiMain::kGearSkin)->BtnCheck();
    Step(2);
    EXPECT_GT(OnScreen(view->transform()).y, overBall);
}

}  // namespace
