/*
 * Checks the recycling song list and its rows by filling a list, moving or dragging its content,
 * stepping frames and reading back what the rows show. The base fixture builds the list beside a
 * fake menu, which counts how often its music is stopped and started; the row, cover and preview
 * fixtures build on it with a list of six rows ready in SetUp. Songs reach the rows by hand
 * through Show or by tab through ReloadData, and both need MakeList to have run first. Covers and
 * sounds arrive over later frames, so those tests wait with StepUntil before they check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "Art/UIIcons.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/ScrollRect.h"
#include "Panel/MyButton.h"
#include "Panel/TipPanel.h"
#include "Panel/UIKit.h"
#include "Profile/PlayerLocalData.h"
#include "Promotion/AdItem.h"
#include "Promotion/PromoManager.h"
#include "Records/OwnSongEvent.h"
#include "ScreenFixture.h"
#include "Screens/SongCovers.h"

using Engine::RectTransform;
using screentest::FakeMenu;

namespace {

constexpr float kH = SongItem::kRowHeight;

// Holds the helpers the row, cover and preview tests share. Only the list's public state is read,
// so a failure here means that what the rows hold or where they stand has changed.
class SongListTest : public screentest::ScreenTest {
protected:
    // A list whose visible area is `rows` row heights (plus a little) high.
    SongListView* MakeList(float rows) {
        // The height sets how many rows the list pools: six rows plus 10 units give an
        // itemShowMaxNum of 7, and a long list then keeps 8 rows. Several expected numbers below
        // rest on this size.
        auto* area = UIKit::Node("area", ui->transform(), {0.5f, 0.5f}, {}, {720, rows * kH + 10});
        list = SongListView::Create(area);
        menu = area->gameObject()->AddComponent<FakeMenu>();
        // The menu is given before the first frames run, so the list already has it when its rows
        // start and stop music.
        list->mainView = menu;
        Step(2);
        return list;
    }
    // Fills the list without going through a tab, so a test decides the exact entries and their
    // order. The layout works from both songList and listCount, so the two must be set together
    // and agree before InitView.
    void Show(const std::vector<SongData*>& songs) {
        list->songList = songs;
        list->listCount = static_cast<int>(songs.size());
        list->InitView();
    }
    RectTransform* Content() { return static_cast<RectTransform*>(list->transform()); }
    // Scrolls so the content's top sits `y` above the view's top.
    void ScrollTo(float y) {
        // Moving the content alone does not recycle rows until a frame runs. Calling OnDrag by
        // hand makes the list catch up at once, so a test can check the rows straight after a
        // scroll.
        Content()->setAnchoredPosition({0, y});
        list->OnDrag();
    }
    SongItem* ItemOf(RectTransform* row) {
        return row ? row->gameObject()->GetComponent<SongItem>() : nullptr;
    }
    // The index counts rows on show, not songs: row i holds entry bottomIndex + i, so the two
    // agree only while the list is at its top. A row that is not on show makes at() throw and
    // fails the test instead of reading past the end.
    SongItem* VisibleItem(size_t i) { return ItemOf(list->VisibleRows().at(i).get()); }
    // Every row on show holds the entry its place says, at that entry's place.
    void ExpectWindowConsistent(const std::vector<SongData*>& songs) {
        // With bottomIndex 5, for example, row 2 must hold entry 7, carry idx 7 and stand at
        // EntryY(7). This catches a row that was moved but not refilled, and one that was refilled
        // but left in its old place. The null check ends only this helper, so a caller that must
        // stop as well has to wrap the call.
        const auto& rows = list->VisibleRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const int k = list->bottomIndex + static_cast<int>(i);
            SongItem* item = ItemOf(rows[i].get());
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->idx, k);
            EXPECT_EQ(item->curSong, songs[static_cast<size_t>(k)]);
            EXPECT_FLOAT_EQ(rows[i]->anchoredPosition().y, list->EntryY(k));
        }
    }

    // A cross-promotion catalogue holding these apps (read from nowhere: it keeps them).
    PromoManager* Promotion(const std::vector<std::string>& names) {
        auto* promo = Engine::SceneObject::Create("PromoManager")->AddComponent<PromoManager>();
        // The instance is set and its list filled before the first frame, so whatever starts up in
        // that frame already finds this catalogue.
        PromoManager::SetInstance(promo);
        promo->serverBase = "file://" + dataDir() + "/no-promotion/";
        for (size_t i = 0; i < names.size(); ++i) {
            auto app = std::make_shared<AppData>();
            app->name = names[i];
            app->description = "About " + names[i];
            app->packageName = app->appId = "com.example.app" + std::to_string(i);
            promo->appList.push_back(app);
        }
        Step();
        return promo;
    }

    // Both stay null until MakeList runs.
    SongListView* list = nullptr;
    FakeMenu* menu = nullptr;
};

TEST_F(SongListTest, AFewSongsInAViewOfSixRowsMakeOneRowEachAndNeverRecycle) {
    MakeList(6);
    auto songs = Catalogue(3);
    Show(songs);
    EXPECT_EQ(list->itemShowMaxNum, 7);
    EXPECT_EQ(list->ListItmes.size(), 3u);
    // The content is one row height taller than its entries plus 50 units: three songs give 4 * kH
    // + 50. An empty list still gets kH + 50.
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, kH * 4 + 50);
    // The content is shorter than the view here, so these offsets include places well past its end
    // and one above its top. None of them may shift the window, because there is no fourth song to
    // move a row to.
    for (float y : {0.0f, kH * 1.5f, kH * 3.0f, -20.0f}) {
        ScrollTo(y);
        Step();
        EXPECT_EQ(list->bottomIndex, 0);
        ExpectWindowConsistent(songs);
    }
    EXPECT_EQ(list->ListItmes.size(), 3u);
}

TEST_F(SongListTest, ScrollingARowDownMovesTheTopRowToTheBottomAndBackRestoresIt) {
    MakeList(6);
    auto songs = Catalogue(20);
    Show(songs);
    const int m = list->itemShowMaxNum;
    ASSERT_EQ(list->VisibleRows().size(), static_cast<size_t>(m + 1));
    // The pointer is kept to prove that the same row object is moved and refilled, not destroyed
    // and replaced by a new one.
    RectTransform* top = list->VisibleRows().front().get();
    EXPECT_EQ(ItemOf(top)->idx, 0);

    // One unit past a row height is enough to take the first row wholly out of view. With m = 7
    // the rows held entries 0 to 7, so the freed row takes entry 8.
    ScrollTo(kH + 1);
    EXPECT_EQ(list->VisibleRows().back().get(), top);
    EXPECT_EQ(ItemOf(top)->idx, m + 1);
    EXPECT_EQ(ItemOf(top)->curSong, songs[static_cast<size_t>(m + 1)]);
    // A row is placed by its middle, so entry k stands at -(k + 0.5) * kH; entry 8 is at -8.5 *
    // kH.
    EXPECT_FLOAT_EQ(top->anchoredPosition().y, -0.5f * kH - (m + 1) * kH);
    EXPECT_EQ(list->bottomIndex, 1);
    EXPECT_EQ(list->topIndex, 2);

    // One unit short of the row height brings entry 0 partly back into view, so the same row has
    // to return to the front with its old song and place.
    ScrollTo(kH - 1);
    EXPECT_EQ(list->VisibleRows().front().get(), top);
    EXPECT_EQ(ItemOf(top)->idx, 0);
    EXPECT_FLOAT_EQ(top->anchoredPosition().y, -0.5f * kH);
    EXPECT_EQ(list->bottomIndex, 0);
    ExpectWindowConsistent(songs);
}

TEST_F(SongListTest, AThousandSongsKeepAsManyRowsAsTen) {
    MakeList(6);
    Show(Catalogue(10));
    const size_t rowsForTen = list->ListItmes.size();
    auto songs = Catalogue(1000);
    Show(songs);
    EXPECT_EQ(list->ListItmes.size(), rowsForTen);

    // Down the whole list a little at a time, as a drag goes, then a jump to the end and back.
    const float end = Content()->sizeDelta().y - list->scrollView->rect().height;
    // Here only the position is changed and a frame is run, so the list must notice the move by
    // itself. The step of 61 units makes the checks fall at many different offsets within a row.
    for (float y = 0; y < end; y += 61.0f) {
        Content()->setAnchoredPosition({0, y});
        Step();
        // The helper's own assertion would only return from the helper; this wrapper stops the
        // loop at the first bad offset and names it.
        ASSERT_NO_FATAL_FAILURE(ExpectWindowConsistent(songs)) << "at " << y;
        // The first row's upper edge is at bottomIndex * kH and may not lie below the top of the
        // view, or a gap would show there. The half unit allows for rounding.
        ASSERT_LE(list->bottomIndex * kH, y + 0.5f) << "a row above the view is missing at " << y;
    }
    // The jump is far longer than the pool of rows, so no row can keep its entry and the whole
    // window is refilled in one go. At 40 * kH the upper edge of entry 40 meets the top of the
    // view exactly, hence bottomIndex 40.
    Content()->setAnchoredPosition({0, 40 * kH});
    Step();
    ExpectWindowConsistent(songs);
    EXPECT_EQ(list->bottomIndex, 40);
    Content()->setAnchoredPosition({0, 0});
    Step();
    ExpectWindowConsistent(songs);
    EXPECT_EQ(list->bottomIndex, 0);
    EXPECT_EQ(list->ListItmes.size(), rowsForTen);
    // Inactive rows are counted too, so a row that was hidden and forgotten instead of reused
    // would show up here.
    EXPECT_EQ(Content()->gameObject()->GetComponentsInChildren<SongItem>(true).size(), rowsForTen);
}

TEST_F(SongListTest, AFingerDragOnAPlayButtonScrollsTheListWithoutPlaying) {
    MakeList(6);
    auto songs = Catalogue(30);
    Show(songs);
    Step(2);
    // Corners 0 and 2 lie diagonally opposite, so their average is the middle of the rectangle.
    auto centre = [](Engine::Transform* t) {
        Engine::Vector3 c[4];
        static_cast<RectTransform*>(t)->GetWorldCorners(c);
        return Engine::Vector2{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    };
    // The drag has to begin on the button itself: that is where a press could be taken either as a
    // tap or as the start of a scroll.
    Engine::Vector2 at = centre(VisibleItem(3)->btnPlay->transform());
    platform().InjectPointer(Engine::InputEvent::Type::PointerDown, at);
    Step();
    // Twelve moves of 45 units carry the finger 540 units up, one move per frame, which the scroll
    // view must see as a drag and not as a tap.
    for (int i = 0; i < 12; ++i) {
        at.y += 45;
        platform().InjectPointer(Engine::InputEvent::Type::PointerMove, at);
        Step();
    }
    platform().InjectPointer(Engine::InputEvent::Type::PointerUp, at);
    Step();
    // The release comes after a drag, so it must not count as a click; a click would have opened
    // the download screen.
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::DOWNLOAD));
    StepSeconds(1.0);  // it coasts on and stops
    const float y = Content()->anchoredPosition().y;
    EXPECT_GT(y, 2 * kH);
    EXPECT_GE(list->bottomIndex, 2);
    ExpectWindowConsistent(songs);
    EXPECT_EQ(list->ListItmes.size(), static_cast<size_t>(list->itemShowMaxNum + 1));
}

TEST_F(SongListTest, AllSongsTabGetsAdRowsAtTwoSixteenAndThirtyTwoWhenAppsArePromoted) {
    MakeList(6);
    // The flags put songs on the new and hot tabs as well, so the check for ads on those tabs has
    // entries to look at.
    Catalogue(40, [](SongData& s, int i) {
        s.IsHotSong = i % 2 == 0;
        s.IsNewSong = i % 3 == 0;
    });
    PromoManager* promo = Promotion({"Sky Tiles", "Word Garden"});

    list->ReloadData(SongListView::kAllTab);
    // 40 songs and the three ad rows make 43 entries. The positions count the ads already put in,
    // so 16 and 32 are places in the finished list, not numbers of songs.
    ASSERT_EQ(list->songList.size(), 43u);
    std::vector<int> ads;
    for (size_t k = 0; k < list->songList.size(); ++k)
        if (list->songList[k]->isAd) ads.push_back(static_cast<int>(k));
    EXPECT_EQ(ads, (std::vector<int>{2, 16, 32}));
    EXPECT_EQ(list->listCount, 43);
    SongItem* adRow = VisibleItem(2);
    EXPECT_TRUE(adRow->adItemNode->activeSelf());
    EXPECT_FALSE(adRow->songItemNode->activeSelf());
    // The row shows the catalogue's next app, its name and description together.
    ASSERT_NE(adRow->adItem, nullptr);
    // Which app comes next is left open, so the name is read first and the description is then
    // checked against that same app. A mix of two apps would fail.
    const std::string shown = adRow->adItem->nameText->text();
    EXPECT_TRUE(shown == "Sky Tiles" || shown == "Word Garden") << shown;
    EXPECT_EQ(adRow->adItem->descripText->text(), "About " + shown);
    EXPECT_TRUE(VisibleItem(1)->songItemNode->activeSelf());

    for (int tab : {SongListView::kNewTab, SongListView::kHotTab, SongListView::kFavoriteTab}) {
        list->ReloadData(tab);
        for (SongData* s : list->songList) EXPECT_FALSE(s->isAd) << "tab " << tab;
    }
    // With no app left to promote, a reload must give the plain 40 songs and no empty ad rows.
    promo->appList.clear();
    list->ReloadData(SongListView::kAllTab);
    EXPECT_EQ(list->songList.size(), 40u);
}

TEST_F(SongListTest, EachSongHasOneRowOnEveryTab) {
    MakeList(6);
    auto songs = Catalogue(6, [](SongData& s, int) {
        s.IsHotSong = true;
        s.IsNewSong = true;
    });
    // Hard levels of the first three songs, after the normal ones as in the song list's file.
    for (int i = 0; i < 3; ++i) {
        // The copy keeps the song's other fields, its hot and new flags included, so only the
        // difficulty can keep it off these tabs.
        auto hard = std::make_unique<SongData>(*songs[static_cast<size_t>(i)]);
        hard->LevelID += 1000;
        hard->Difficulty = "hard";
        hard->LevelStar = 3;
        DataManager::Instance()->SongDataList.push_back(std::move(hard));
    }
    for (int tab : {SongListView::kNewTab, SongListView::kAllTab, SongListView::kHotTab}) {
        list->ReloadData(tab);
        // Whole lists are compared, so this checks the order and the choice of the normal level
        // along with the count.
        EXPECT_EQ(list->songList, songs) << "tab " << tab;
    }
}

TEST_F(SongListTest, AdPlacesInListsOfEveryLength) {
    SongData ad;
    ad.isAd = true;
    std::vector<SongData> songs(70);
    // Gives the places of the ad for a list of n songs. The same ad pointer is used at all of
    // them, so comparing pointers finds them without looking at any contents.
    auto places = [&](size_t n) {
        std::vector<SongData*> in;
        for (size_t i = 0; i < n; ++i) in.push_back(&songs[i]);
        std::vector<int> at;
        auto out = SongListView::WithAdRows(in, &ad);
        for (size_t k = 0; k < out.size(); ++k)
            if (out[k] == &ad) at.push_back(static_cast<int>(k));
        return at;
    };
    EXPECT_EQ(places(0), std::vector<int>{});
    // A list too short to have a position 2 gets its ad at the end, while an empty one gets none.
    EXPECT_EQ(places(1), std::vector<int>{1});
    EXPECT_EQ(places(2), std::vector<int>{2});
    EXPECT_EQ(places(14), (std::vector<int>{2}));
    EXPECT_EQ(places(15), (std::vector<int>{2}));  // 16 entries: position 16 is past the end
    // One more song makes the difference: with the ad at 2 there are 17 entries, so position 16
    // exists and takes a second ad.
    EXPECT_EQ(places(16), (std::vector<int>{2, 16}));
    EXPECT_EQ(places(40), (std::vector<int>{2, 16, 32}));
    // Past the first ad they stand at multiples of 16. 70 songs and five ads make 75 entries, so
    // the next place, 80, is out of reach.
    EXPECT_EQ(places(70), (std::vector<int>{2, 16, 32, 48, 64}));
}

TEST_F(SongListTest, AnEmptyFavouriteTabLaysOutAnEmptyList) {
    MakeList(6);
    Catalogue(12);
    // The list is filled first, so the empty tab has to put away rows that are in use and not
    // merely start with none.
    list->ReloadData(SongListView::kAllTab);
    ASSERT_FALSE(list->VisibleRows().empty());
    EXPECT_FALSE(list->emptyHint->gameObject()->activeSelf());
    list->ReloadData(SongListView::kFavoriteTab);
    EXPECT_EQ(list->listCount, 0);
    EXPECT_TRUE(list->emptyHint->gameObject()->activeSelf());
    EXPECT_EQ(list->emptyHint->text(), SongListView::kNoFavouritesText);
    EXPECT_TRUE(list->VisibleRows().empty());
    // The pooled rows are kept for the next tab but must be switched off, or old songs would stay
    // on screen behind the hint.
    for (auto& row : list->ListItmes) EXPECT_FALSE(row->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(Content()->sizeDelta().y, kH + 50);
}

// The "My songs" tab: empty, it says how to add one; a song just made shows on it at once, with no
// reload asked for.
TEST_F(SongListTest, TheMySongsTabSaysHowToAddOneAndTakesANewSongAtOnce) {
    MakeList(6);
    Catalogue(4);
    list->ReloadData(SongListView::kMySongsTab);
    EXPECT_EQ(list->listCount, 0);
    EXPECT_TRUE(list->emptyHint->gameObject()->activeSelf());
    EXPECT_EQ(list->emptyHint->text(), SongListView::kNoOwnSongsText);

    auto mine = std::make_unique<SongData>();
    mine->LevelID = 200000;
    mine->SongName = "Kitchen Radio";
    mine->Difficulty = "normal";
    // The song has to be in the catalogue before the notification goes out, because the list
    // rebuilds the tab from there when it hears that a song is done.
    SongData* added = DataManager::Instance()->AddMySong(std::move(mine));
    ASSERT_NE(added, nullptr);
    OwnSongProgress done;
    done.state = OwnSongProgress::State::Done;
    done.songName = added->SongName;
    OwnSongBus::PostNotification(OwnSongEvent::Done, nullptr, done);
    Step();
    EXPECT_EQ(list->shownTab(), SongListView::kMySongsTab);
    ASSERT_EQ(list->listCount, 1);
    EXPECT_FALSE(list->emptyHint->gameObject()->activeSelf());
    EXPECT_EQ(VisibleItem(0)->curSong, added);
}

TEST_F(SongListTest, ReloadSlidesTheRowsInOneAfterAnotherInListOrder) {
    MakeList(6);
    Catalogue(12);
    list->ReloadData(SongListView::kAllTab);
    // Reached through recycling, the pool's order differs from the list's: the entrance follows idx.
    StepSeconds(0.05);
    const auto& rows = list->VisibleRows();
    EXPECT_LT(rows[0]->anchoredPosition().x, 720.0f);
    EXPECT_GT(rows[0]->anchoredPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(rows[2]->anchoredPosition().x, 720.0f);
    StepSeconds(0.2);
    EXPECT_LT(rows[2]->anchoredPosition().x, 720.0f);
    EXPECT_FLOAT_EQ(rows[5]->anchoredPosition().x, 720.0f);
    StepSeconds(1.5);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The slide may change only x. Once it is over, the rows must stand at 0 and at the
        // heights the layout gave them.
        EXPECT_NEAR(rows[i]->anchoredPosition().x, 0.0f, 0.01f) << i;
        EXPECT_FLOAT_EQ(rows[i]->anchoredPosition().y, list->EntryY(static_cast<int>(i)));
    }
}

// ---- one row ------------------------------------------------------------------------------------

class SongRowTest : public SongListTest {
protected:
    void SetUp() override {
        SongListTest::SetUp();
        MakeList(6);
    }
    std::shared_ptr<Engine::Sprite> Sprite(const char* path) {
        return Engine::Resources::Load<Engine::Sprite>(path);
    }
};

// Three stars turn the mode from Normal to Endless. One crown is enough to swap all three icons
// from stars to crowns, so three stars and one crown show one bright crown and two dark ones, and
// no stars.
TEST_F(SongRowTest, ModeAndGradeFollowStarsAndCrowns) {
    struct Case {
        int stars, crowns;
        const char* mode;
        Engine::Color colour;
        std::vector<const char*> icons;
    };
    const std::vector<Case> cases = {
        {0,
         0,
         "Normal",
         SongItem::kNormalColor,
         {UIIcons::kStarDark, UIIcons::kStarDark, UIIcons::kStarDark}},
        {2, 0, "Normal", SongItem::kNormalColor, {UIIcons::kStar, UIIcons::kStar, UIIcons::kStarDark}},
        {3, 0, "Endless", SongItem::kEndlessColor, {UIIcons::kStar, UIIcons::kStar, UIIcons::kStar}},
        {3,
         1,
         "Endless",
         SongItem::kEndlessColor,
         {UIIcons::kCrown, UIIcons::kCrownDark, UIIcons::kCrownDark}},
        {6, 3, "Endless", SongItem::kEndlessColor, {UIIcons::kCrown, UIIcons::kCrown, UIIcons::kCrown}},
    };
    // One song is made for each case, in the same order. The five fit into the view together, so
    // row i shows case i without scrolling.
    auto songs = Catalogue(static_cast<int>(cases.size()), [&](SongData& s, int i) {
        s.LevelStar = cases[static_cast<size_t>(i)].stars;
        s.LevelCrown = cases[static_cast<size_t>(i)].crowns;
    });
    Show(songs);
    for (size_t i = 0; i < cases.size(); ++i) {
        SongItem* row = VisibleItem(i);
        EXPECT_EQ(row->imMode->text(), cases[i].mode) << i;
        EXPECT_EQ(row->imMode->color(), cases[i].colour) << i;
        ASSERT_EQ(row->gradeObj.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(row->gradeObj[k]->sprite(), Sprite(cases[i].icons[k])) << i << "/" << k;
        EXPECT_FALSE(row->textSinger->activeSelf());
        EXPECT_FALSE(row->starUnlock->activeSelf());
        EXPECT_TRUE(row->btnPlay->gameObject()->activeSelf());
        EXPECT_FALSE(row->btnPlay->transform()->FindDeep("Text_value")->gameObject()->activeSelf());
    }
    // A better grade shows on the next refresh.
    songs[0]->LevelStar = 3;
    // Changing the song does not touch the row by itself; RefreshItems makes the rows on show read
    // their songs again.
    list->RefreshItems();
    EXPECT_EQ(VisibleItem(0)->imMode->text(), "Endless");
}

TEST_F(SongRowTest, HotBadgeWinsOverNew) {
    // The four songs cover the combinations: hot only, both, new only and neither. Song 1 is the
    // one that matters, as it may show only the hot badge.
    auto songs = Catalogue(4, [](SongData& s, int i) {
        s.IsHotSong = i == 0 || i == 1;
        s.IsNewSong = i == 1 || i == 2;
    });
    Show(songs);
    const bool hot[] = {true, true, false, false}, fresh[] = {false, false, true, false};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(VisibleItem(i)->jiaoBiaoHot->activeSelf(), hot[i]) << i;
        EXPECT_EQ(VisibleItem(i)->jiaoBiaoNew->activeSelf(), fresh[i]) << i;
    }
}

TEST_F(SongRowTest, FavouriteGoesThroughTheRecordAndTheCatalogueFollows) {
    auto songs = Catalogue(3);
    Show(songs);
    SongItem* row = VisibleItem(1);
    auto* heart = row->favBtn->transform()->FindDeep("Icon")->gameObject()->GetComponent<Engine::Image>();
    // One click has to reach four places: the song's flag, the heart, the stored value and the
    // favourites list. The second click undoes it, so the test covers both directions.
    row->BtnFavClick();
    EXPECT_TRUE(songs[1]->IsFavorite);
    EXPECT_EQ(heart->sprite(), row->favSp[1]);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(songs[1]->StoredKey(SongData::kFavoriteSuffix)), 1);
    const auto& favourites = DataManager::Instance()->GetFavoriteSongList();
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites[0], songs[1]);
    row->BtnFavClick();
    EXPECT_FALSE(songs[1]->IsFavorite);
    EXPECT_EQ(heart->sprite(), row->favSp[0]);
    EXPECT_TRUE(DataManager::Instance()->GetFavoriteSongList().empty());
}

TEST_F(SongRowTest, PlayOpensTheDownloadScreenWithTheSongsFirstLevel) {
    auto songs = Catalogue(5);
    // A second level of song 3, after the first in the file.
    auto hard = std::make_unique<SongData>(*songs[3]);
    hard->LevelID = 2004;
    hard->Difficulty = "hard";
    DataManager::Instance()->SongDataList.push_back(std::move(hard));
    Show(songs);
    VisibleItem(3)->BtnPlayClick();
    ASSERT_TRUE(ui->IsActive(UIManager::UIType::DOWNLOAD));
    auto* panel = dynamic_cast<DownLoadPanel*>(ui->GetPanel(UIManager::UIType::DOWNLOAD));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->curSong, songs[3]);
    EXPECT_EQ(panel->songDifficulty, "endless");
    EXPECT_EQ(PlayerLocalData::GetPlayingSongIdx(), 3);
}

// ---- covers -------------------------------------------------------------------------------------

class SongCoverTest : public SongRowTest {
protected:
    std::string CoverFile(const SongData& s) {
        return dataDir() + "/pictures/" + std::to_string(s.SongID) + ".png";
    }
    // The test pictures have different widths, so the width tells which one is on show. -1 means
    // there is no sprite or no texture yet.
    int ShownWidth(SongItem* row) {
        auto s = row->ShownCover();
        return s && s->texture ? s->texture->width() : -1;
    }
};

TEST_F(SongCoverTest, ALateCoverNeverShowsOnTheSongTheRowWasGivenSince) {
    auto songs = Catalogue(2);
    rhtest::WriteFile(CoverFile(*songs[0]), rhtest::MakePng(16, 16, 0xFF0000FF));
    Show({songs[0]});
    SongItem* row = VisibleItem(0);
    // Without this check the test could pass emptily: the cover must still be on its way when the
    // row is given another song.
    ASSERT_TRUE(row->HasPendingCover());
    // Rebound before the picture is decoded.
    row->InitData(songs[1], 0);
    EXPECT_EQ(row->ShownCover(), row->deSongPic);
    // The first song's cover arrives and is kept for it, but this row stays on the second song.
    ASSERT_TRUE(StepUntil([&] { return SongCovers::Get().Cached(songs[0]->SongID) != nullptr; }));
    // The extra frames give a late result the chance to reach the row, which must turn it down
    // because it now holds a different song.
    Step(3);
    EXPECT_EQ(row->ShownCover(), row->deSongPic);
    EXPECT_TRUE(row->coverNote->activeSelf());
    // Back on the first song, its cover shows at once.
    row->InitData(songs[0], 0);
    EXPECT_EQ(ShownWidth(row), 16);
    EXPECT_FALSE(row->coverNote->activeSelf());
}

TEST_F(SongCoverTest, ACoverCutShortByAHiddenListComesWhenItShowsAgain) {
    auto songs = Catalogue(1);
    rhtest::WriteFile(CoverFile(*songs[0]), rhtest::MakePng(12, 12));
    Show(songs);
    SongItem* row = VisibleItem(0);
    ASSERT_TRUE(row->HasPendingCover());
    list->scrollView->gameObject()->SetActive(false);  // the menu goes before the picture is in
    // Real time passes here so that loading begun earlier can finish while the row is hidden. The
    // row must still have its default picture after the frames that follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Step(5);
    EXPECT_EQ(row->ShownCover(), row->deSongPic);
    list->scrollView->gameObject()->SetActive(true);
    ASSERT_TRUE(StepUntil([&] { return ShownWidth(row) == 12; }));
}

TEST_F(SongCoverTest, CoversFromFilesAndDownloadsAndWhatHappensToBrokenOnes) {
    const std::string png = rhtest::MakePng(20, 20, 0x00FF00FF);
    rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        // Both addresses answer with success, so for the second one the transfer works and only
        // the decoding can fail.
        r.status = 200;
        r.body = q.path == "/good.png" ? png : std::string("not a picture");
    });
    auto songs = Catalogue(5, [&](SongData& s, int i) {
        if (i == 2) s.ImgUrl = server.url("/good.png");
        if (i == 3) s.ImgUrl = server.url("/junk.png");
    });
    rhtest::WriteFile(CoverFile(*songs[0]), rhtest::MakePng(24, 24));
    rhtest::WriteFile(CoverFile(*songs[1]), "broken on disk");
    Show(songs);
    // The wait ends when the first four rows have settled, whether with a picture or without.
    // Waiting for pictures would never end, as two of them keep the default.
    ASSERT_TRUE(StepUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (VisibleItem(static_cast<size_t>(i))->HasPendingCover()) return false;
        return true;
    }));
    EXPECT_EQ(ShownWidth(VisibleItem(0)), 24);                           // a file kept before
    EXPECT_EQ(VisibleItem(1)->ShownCover(), VisibleItem(1)->deSongPic);  // broken: default shown...
    EXPECT_FALSE(rhtest::Exists(CoverFile(*songs[1])));                  // ...and the file deleted
    EXPECT_EQ(ShownWidth(VisibleItem(2)), 20);                           // downloaded
    EXPECT_TRUE(rhtest::Exists(CoverFile(*songs[2])));
    EXPECT_EQ(VisibleItem(3)->ShownCover(), VisibleItem(3)->deSongPic);  // a broken download stays
    EXPECT_TRUE(rhtest::Exists(CoverFile(*songs[3])));
    EXPECT_EQ(VisibleItem(4)->ShownCover(), VisibleItem(4)->deSongPic);  // nowhere to get one
    EXPECT_FALSE(VisibleItem(4)->HasPendingCover());
}

TEST_F(SongCoverTest, PackagedCoversShow) {
    DataManager* data = DataManager::Instance();
    SongData* shipped = nullptr;
    // Uses the real catalogue instead of made songs, and takes the first song whose cover comes
    // with the build.
    for (SongData* s : data->GetAllSongList("normal"))
        if (SongCovers::PackagedFile(*s)) {
            shipped = s;
            break;
        }
    ASSERT_NE(shipped, nullptr) << "the build packages no cover";
    Show({shipped});
    ASSERT_TRUE(StepUntil([&] { return !VisibleItem(0)->HasPendingCover(); }));
    EXPECT_EQ(ShownWidth(VisibleItem(0)), 256);
}

// ---- previews -----------------------------------------------------------------------------------

class PreviewTest : public SongRowTest {
protected:
    void WritePreview(const SongData& s, double seconds) {
        rhtest::WriteFile(SongItem::PreviewPath(s), screentest::Wav(seconds));
    }
    bool Sounding(SongItem* row) { return row->audioSoure->isPlaying(); }
};

TEST_F(PreviewTest, OnePreviewAtATimeOnTheRowsOwnSource) {
    auto songs = Catalogue(3);
    WritePreview(*songs[0], 5);
    WritePreview(*songs[1], 5);
    Show(songs);
    SongItem* a = VisibleItem(0);
    SongItem* b = VisibleItem(1);
    a->PlayMusic();
    EXPECT_TRUE(a->isPlay);
    // The menu's music is stopped as soon as the preview is asked for, before any sound is heard.
    // The row's flag and icons change at once too; only the sound needs frames to start.
    EXPECT_EQ(menu->stops, 1);
    EXPECT_TRUE(a->pauseIcon->activeSelf());
    EXPECT_TRUE(a->musicSkeleton->activeSelf());
    EXPECT_FALSE(a->listenIcon->activeSelf());
    EXPECT_EQ(a->btnListenPlay->gameObject()->GetComponent<Engine::Image>()->color(), SongItem::kPlayingTint);
    ASSERT_TRUE(StepUntil([&] { return Sounding(a); }));

    b->PlayMusic();
    EXPECT_FALSE(a->isPlay);
    EXPECT_FALSE(Sounding(a));
    EXPECT_TRUE(a->listenIcon->activeSelf());
    EXPECT_EQ(a->btnListenPlay->gameObject()->GetComponent<Engine::Image>()->color(), SongItem::kIdleTint);
    EXPECT_TRUE(b->isPlay);
    EXPECT_EQ(menu->plays, 1);  // a's stop gave the menu its music back, b took it again
    EXPECT_EQ(menu->stops, 2);
    EXPECT_FALSE(menu->playing);
    ASSERT_TRUE(StepUntil([&] { return Sounding(b); }));

    b->PlayMusic();  // the same row again: stops
    EXPECT_FALSE(b->isPlay);
    EXPECT_FALSE(Sounding(b));
    EXPECT_TRUE(menu->playing);
    EXPECT_EQ(menu->plays, 2);
}

TEST_F(PreviewTest, AThirtySecondPreviewStopsItselfAndTheMenuMusicComesBack) {
    auto songs = Catalogue(1);
    WritePreview(*songs[0], 30);
    Show(songs);
    SongItem* row = VisibleItem(0);
    row->PlayMusic();
    ASSERT_TRUE(StepUntil([&] { return Sounding(row); }));
    EXPECT_TRUE(row->HasFinishTimer());
    // The two steps sit 0.2 s either side of the 30 seconds: still playing at 29.8 s, over at 30.2
    // s.
    StepSeconds(29.8);
    EXPECT_TRUE(row->isPlay);
    EXPECT_FALSE(menu->playing);
    StepSeconds(0.4);
    EXPECT_FALSE(row->isPlay);
    EXPECT_FALSE(Sounding(row));
    EXPECT_TRUE(menu->playing);
    EXPECT_EQ(menu->plays, 1);
}

TEST_F(PreviewTest, APreviewThatCannotBeFetchedSaysSoAndGoesIdle) {
    // Nothing listens on this port, so the fetch fails without needing an outside network.
    GameConfig::contentServer = "http://127.0.0.1:" + std::to_string(rhtest::FreePort());
    auto songs = Catalogue(1);
    Show(songs);
    SongItem* row = VisibleItem(0);
    row->PlayMusic();
    // The row counts as playing while it is still fetching, so the failure has to clear this state
    // as well as show the message.
    ASSERT_TRUE(row->isPlay);
    ASSERT_TRUE(StepUntil([&] { return !row->isPlay; }, 20));
    auto* tip = dynamic_cast<TipPanel*>(ui->GetPanel(UIManager::UIType::TIP));
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(ui->IsActive(UIManager::UIType::TIP));
    EXPECT_EQ(tip->tipText->text(), SongItem::kLoadFailTip);
    EXPECT_TRUE(menu->playing);
    EXPECT_TRUE(row->listenIcon->activeSelf());
    // The failed transfer is not retried for ever in the background.
    EXPECT_TRUE(StepUntil([] {
        return BrindleTools::DownloadMgr::Instance().QueuedCount() == 0 &&
               BrindleTools::DownloadMgr::Instance().WaitingCount() == 0;
    }));
}

TEST_F(PreviewTest, APreviewFetchedFromTheServerPlays) {
    const std::string clip = screentest::Wav(3);
    rhtest::ScriptedServer server([&](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
        r.status =
            q.path == "/music/audition/Song%200.mp3" || q.path == "/music/audition/Song 0.mp3" ? 200 : 404;
        if (r.status == 200) r.body = clip;
    });
    GameConfig::contentServer = server.url("");
    auto songs = Catalogue(1);
    Show(songs);
    SongItem* row = VisibleItem(0);
    row->PlayMusic();
    ASSERT_TRUE(StepUntil([&] { return Sounding(row); }, 20));
    EXPECT_TRUE(rhtest::Exists(SongItem::PreviewPath(*songs[0])));
}

TEST_F(PreviewTest, ARowFilledAgainOrHiddenEndsItsPreview) {
    auto songs = Catalogue(2);
    WritePreview(*songs[0], 5);
    Show(songs);
    SongItem* row = VisibleItem(0);
    row->PlayMusic();
    ASSERT_TRUE(StepUntil([&] { return Sounding(row); }));
    // Giving the row another song ends the preview, and the menu gets its music back because the
    // player is still in the menu.
    row->InitData(songs[1], 0);
    EXPECT_FALSE(row->isPlay);
    EXPECT_FALSE(Sounding(row));
    EXPECT_TRUE(menu->playing);

    row->InitData(songs[0], 0);
    row->PlayMusic();
    ASSERT_TRUE(StepUntil([&] { return Sounding(row); }));
    // The count is taken just before hiding, so any start of the menu's music caused by the hiding
    // would be seen.
    const int plays = menu->plays;
    list->scrollView->gameObject()->SetActive(false);  // the menu goes away for a run
    EXPECT_FALSE(row->isPlay);
    EXPECT_FALSE(Sounding(row));
    EXPECT_EQ(menu->plays, plays);  // a run is starting: no menu music
}

TEST_F(PreviewTest, ThePreviewFollowsTheMusicVolume) {
    PlayerLocalData::SetBgmVolume(0.6f);
    auto songs = Catalogue(1);
    Show(songs);
    Step(2);
    SongItem* row = VisibleItem(0);
    EXPECT_FLOAT_EQ(row->audioSoure->volume(), 0.6f);
    PlayerLocalData::SetBgmVolume(0.25f);
    EXPECT_FLOAT_EQ(row->audioSoure->volume(), 0.25f);
    // The source is put off on purpose and the message carries no volume, so the row can only get
    // back to 0.25 by reading the stored setting again.
    row->audioSoure->setVolume(1.0f);
    MainSceneBus::PostNotification(MainSceneEvent::BgmVolume, nullptr);
    EXPECT_FLOAT_EQ(row->audioSoure->volume(), 0.25f);
}

}  // namespace
