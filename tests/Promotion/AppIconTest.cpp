/*
 * Runs AppIcon and AdItem objects frame by frame against a PromoManager and checks what the player
 * would see and which store pages open. The fixture makes the manager first, since an icon takes
 * its app from the manager's appList; a test then builds icons, sets their flags before the next
 * frame and steps until a picture has come. Pictures arrive in real time, so the tests wait on
 * state such as lastLoadIcon or the group's alpha rather than on a fixed number of frames. Tapped
 * links end in the opened vector through the URL opener.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Engine/Core/Application.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Sprite.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RawImage.h"
#include "Engine/UI/Text.h"
#include "Engine/Video/GifAnimation.h"
#include "Engine/Video/GifPlayer.h"
#include "Panel/UIKit.h"
#include "PromoFixture.h"
#include "Promotion/AdItem.h"
#include "Promotion/AppIcon.h"

using namespace promotest;

namespace {

// Icons over the build's own promotion content: seven apps (the game leaves itself out), with
// the generated icons, GIFs and banners.
class AppIconTest : public PromoTest {
protected:
    void SetUp() override {
        PromoTest::SetUp();
        // The opener captures this fixture, so TearDown has to take it out again before the
        // fixture is destroyed.
        Engine::Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        promo = MakeFetched(BuildServer());
        ASSERT_EQ(promo->appList.size(), 7u);
    }
    void TearDown() override {
        // The time scale is static and outlives a test. Resetting it here also covers a test that
        // stopped early at a failed ASSERT while the scale was 0.
        Engine::Time::timeScale = 1;
        Engine::Application::SetUrlOpener(nullptr);
        PromoTest::TearDown();
    }
    // Builds an icon tied to a fixed appList index. With isDefault on, the icon would take its
    // index from the rotation instead. The set callback runs last, so a test can override these
    // values, and it runs before the next frame, when the icon starts to load.
    AppIcon* Icon(int index, const std::function<void(AppIcon*)>& set = {}) {
        AppIcon* icon = AppIcon::BuildIcon(canvas);
        icon->isDefault = false;
        icon->index = index;
        if (set) set(icon);
        return icon;
    }
    // A missing group counts as not shown, which lets the wait loops ask before the icon has had
    // its first frame.
    static bool Shown(const AppIcon* icon) { return icon->group && icon->group->alpha() == 1.0f; }
    bool StepUntilShown(const AppIcon* icon) {
        return StepUntil([&] { return Shown(icon) && icon->lastLoadIcon; });
    }
    // The alpha of the icon picture alone. The turns with the GIF change this value, while the
    // group's alpha stays 1 for the whole icon.
    static float IconAlpha(const AppIcon* icon) { return icon->iconImage->color().a; }

    PromoManager* promo = nullptr;
    std::vector<std::string> opened;
};

TEST_F(AppIconTest, NothingShowsUntilThePictureIsThereThenTheAppsIconNameAndMarks) {
    AppIcon* icon = Icon(0);
    Step();
    // One frame is enough to start the load but the picture is not there yet, so the whole group
    // is still transparent.
    EXPECT_EQ(icon->group->alpha(), 0.0f);
    ASSERT_TRUE(StepUntilShown(icon));
    ASSERT_TRUE(icon->curApp);
    EXPECT_EQ(icon->curApp->name, "Orbit Hop");
    EXPECT_EQ(icon->GetCurApp(), promo->appList[0]);
    EXPECT_EQ(icon->nameText->text(), "Orbit Hop");
    EXPECT_TRUE(icon->nameText->gameObject()->activeSelf());
    EXPECT_TRUE(icon->adImage->activeSelf());
    EXPECT_TRUE(icon->newIconImage->activeSelf());
    const auto& shown = icon->iconImage->sprite();
    ASSERT_TRUE(shown && shown->texture);
    EXPECT_EQ(shown->texture->width(), 192);
    // The image and lastLoadIcon hold the same sprite object, not two copies. The test on replaced
    // pictures builds on this.
    EXPECT_EQ(shown, icon->lastLoadIcon);
    // All three of its pictures come to the cache, one after another.
    for (const auto& path :
         {promo->appList[0]->iconPath, promo->appList[0]->gifPath, promo->appList[0]->bannerPath})
        EXPECT_TRUE(StepUntil([&] { return rhtest::Exists(path); })) << path;
}

TEST_F(AppIconTest, TheFlagsChooseWhatShows) {
    // Cleared before the icon for index 3 exists, so that icon finds its app already marked as
    // seen when it loads.
    promo->SetIsNewFasle(promo->appList[3]->packageName);
    AppIcon* noName = Icon(0, [](AppIcon* i) { i->isShowName = false; });
    AppIcon* noAd = Icon(1, [](AppIcon* i) { i->isShowAD = false; });
    AppIcon* noMark = Icon(2, [](AppIcon* i) { i->isShowNewIcon = false; });
    AppIcon* tapped = Icon(3);
    // This icon is left out of the wait below: it does not become visible, and waiting for it
    // would run into the timeout.
    AppIcon* idle = Icon(4, [](AppIcon* i) { i->isInitData = false; });
    AppIcon* rotating = Icon(0, [](AppIcon* i) { i->isDefault = true; });
    AppIcon* rotating2 = Icon(0, [](AppIcon* i) { i->isDefault = true; });
    ASSERT_TRUE(StepUntil([&] {
        for (AppIcon* i : {noName, noAd, noMark, tapped, rotating, rotating2})
            if (!Shown(i) || !i->lastLoadIcon) return false;
        return true;
    }));
    EXPECT_FALSE(noName->nameText->gameObject()->activeSelf());
    EXPECT_TRUE(noName->adImage->activeSelf());
    EXPECT_FALSE(noAd->adImage->activeSelf());
    EXPECT_TRUE(noAd->nameText->gameObject()->activeSelf());
    EXPECT_FALSE(noMark->newIconImage->activeSelf());
    EXPECT_FALSE(tapped->newIconImage->activeSelf());  // tapped before: no longer new
    // The counterpart of the two checks above: an icon with its flag on and an untapped app does
    // carry the mark.
    EXPECT_TRUE(noAd->newIconImage->activeSelf());
    // The rotation hands two icons two apps.
    EXPECT_NE(rotating->index, rotating2->index);
    // Both rotating icons were built with index 0, so the index read here is the one the rotation
    // wrote back.
    EXPECT_EQ(rotating->curApp, promo->appList[static_cast<size_t>(rotating->index)]);
    // Not loaded: nothing shown, nothing fetched for it.
    EXPECT_EQ(idle->group->alpha(), 0.0f);
    EXPECT_FALSE(idle->curApp);
    // This needs the rotating icons above to draw something other than index 4, or they would
    // fetch the same file. The fixture seeds the rotation with a fixed number, which keeps the
    // draw the same from run to run.
    EXPECT_FALSE(rhtest::Exists(promo->appList[4]->iconPath));
}

TEST_F(AppIconTest, IconAndGifTakeTurnsInRealTimeWhileTheGameStandsStill) {
    AppIcon* icon = Icon(0);
    ASSERT_TRUE(StepUntil([&] { return icon->iconActionBegin; }));
    // Times below count from this moment, when the turns begin with the icon fully visible, and
    // are read from the platform's clock because the scaled game time is about to stop.
    const double t0 = platform().Now();
    Engine::Time::timeScale = 0;  // a paused run: the menus' pictures still move
    // The GIF made by the content build: ten pictures of 0.1 s, forever.
    ASSERT_TRUE(icon->gifImage->isLoaded());
    EXPECT_TRUE(icon->gifImage->isPlaying());
    const auto& frames = icon->gifImage->animation()->frames();
    ASSERT_EQ(frames.size(), 10u);
    // Ten pictures of 0.1 s make a round of 1 s. Half a second later the GIF is about five
    // pictures on, so the index must differ; after exactly 1 s it could be the same again.
    for (const auto& f : frames) EXPECT_DOUBLE_EQ(f.delay, 0.1);
    EXPECT_EQ(icon->gifImage->animation()->loopCount(), 0);
    const int frameAtStart = icon->gifImage->frameIndex();

    // Steps only what is left until an absolute moment: at(1.2) after at(0.5) runs about 0.7 s.
    // Frame rounding therefore does not add up over the sequence.
    auto at = [&](double t) { StepSeconds(t0 + t - platform().Now()); };
    // The samples fit a round of 7 s in which the waits include the fades: out from 0 to 1 s, back
    // from 5 to 5.5 s, out again from 7 to 8 s. Each sample keeps at least 0.2 s from such an
    // edge, apart from this one in mid-fade.
    at(0.5);
    EXPECT_GT(IconAlpha(icon), 0.05f);  // fading out over a second
    EXPECT_LT(IconAlpha(icon), 0.95f);
    EXPECT_NE(icon->gifImage->frameIndex(), frameAtStart);
    at(1.2);
    EXPECT_EQ(IconAlpha(icon), 0.0f);  // the GIF uncovered...
    at(4.8);
    EXPECT_EQ(IconAlpha(icon), 0.0f);  // ...for five seconds
    at(5.7);
    EXPECT_EQ(IconAlpha(icon), 1.0f);  // back in half a second
    at(6.8);
    EXPECT_EQ(IconAlpha(icon), 1.0f);  // and kept two
    at(8.2);
    EXPECT_EQ(IconAlpha(icon), 0.0f);  // then round again
    EXPECT_EQ(icon->group->alpha(), 1.0f);

    // Hidden and shown again (a list row scrolled away and back): the turns start over from the icon.
    icon->gameObject()->SetActive(false);
    Step();
    icon->gameObject()->SetActive(true);
    // No frame has run since the icon was activated, and its alpha was 0 before it was hidden, so
    // switching it off and on does the reset by itself.
    EXPECT_EQ(IconAlpha(icon), 1.0f);
    StepSeconds(1.2);
    EXPECT_EQ(IconAlpha(icon), 0.0f);
}

TEST_F(AppIconTest, TheBannerFormShowsTitleDescriptionAndPictureAndOpensTheStore) {
    AppIcon* banner = AppIcon::BuildBanner(canvas);
    banner->isDefault = false;
    banner->index = 1;
    ASSERT_TRUE(StepUntil([&] { return banner->lastLoadBanner && Shown(banner); }));
    // BuildBanner returns the icon inside the card. The title, the description and the tap area
    // are the icon's siblings, and the large picture sits on the card's own Image.
    Engine::Transform* card = banner->transform()->parent();
    const AppData& app = *promo->appList[1];
    EXPECT_EQ(card->Find("title")->gameObject()->GetComponent<Engine::Text>()->text(), app.name);
    EXPECT_EQ(card->Find("Info")->gameObject()->GetComponent<Engine::Text>()->text(), app.description);
    const auto& picture = card->gameObject()->GetComponent<Engine::Image>()->sprite();
    ASSERT_TRUE(picture && picture->texture);
    EXPECT_EQ(picture->texture->width(), 600);
    EXPECT_EQ(picture->texture->height(), 200);
    Tap(card->Find("touchArea"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("id=" + app.packageName), std::string::npos) << opened[0];

    // Without the banner flag, or without the GIF flag, the card keeps its own face.
    AppIcon* plain = AppIcon::BuildBanner(canvas, {600, 200}, UIStyle::Palette::card, "plain");
    plain->isBanner = false;
    plain->isDefault = false;
    AppIcon* noGif = AppIcon::BuildBanner(canvas, {600, 200}, UIStyle::Palette::card, "noGif");
    noGif->isShowGif = false;
    noGif->isDefault = false;
    ASSERT_TRUE(StepUntil([&] { return plain->lastLoadIcon && noGif->lastLoadIcon; }));
    // A few more frames give an unwanted banner time to turn up before its absence is checked.
    Step(10);
    for (AppIcon* i : {plain, noGif}) {
        EXPECT_FALSE(i->lastLoadBanner);
        EXPECT_EQ(i->transform()->parent()->Find("title")->gameObject()->GetComponent<Engine::Text>()->text(),
                  "");
    }
    // Switching off the banner leaves the GIF working. Waiting for this one first also gives the
    // other icon time to load a GIF it should not have.
    EXPECT_TRUE(StepUntil([&] { return plain->gifImage->isLoaded(); }));
    EXPECT_FALSE(noGif->gifImage->isLoaded());
    // An empty GIF picture shows nothing (not a white square behind the icon's round corners).
    auto gifColour = [](AppIcon* i) { return i->gifImage->GetComponent<Engine::RawImage>()->color().a; };
    EXPECT_EQ(gifColour(noGif), 0.0f);
    EXPECT_EQ(gifColour(plain), 1.0f);
}

TEST_F(AppIconTest, AReplacedPictureIsLetGoAndTheIconShowsItsNewApp) {
    AppIcon* icon = Icon(0);
    ASSERT_TRUE(StepUntilShown(icon));
    // Weak pointers watch the old sprite and texture without keeping them alive, so they can show
    // that the icon gave up its last reference.
    std::weak_ptr<Engine::Sprite> old = icon->lastLoadIcon;
    std::weak_ptr<Engine::Texture> oldTexture = icon->lastLoadIcon->texture;
    icon->index = 2;
    icon->RereshData();
    EXPECT_EQ(icon->curApp, promo->appList[2]);  // at once, before its pictures
    // lock() makes only a temporary reference. Once the old sprite is gone it yields null, and
    // from then on the condition holds only when a new sprite is set.
    ASSERT_TRUE(StepUntil([&] { return icon->lastLoadIcon != old.lock(); }));
    Step(2);
    EXPECT_TRUE(old.expired());
    EXPECT_TRUE(oldTexture.expired());
    EXPECT_EQ(icon->iconImage->sprite(), icon->lastLoadIcon);
    EXPECT_EQ(icon->nameText->text(), promo->appList[2]->name);
}

TEST_F(AppIconTest, TappingANewAppOpensItsPageAndLowersTheNewCount) {
    AppIcon* icon = Icon(4);
    ASSERT_TRUE(StepUntilShown(icon));
    // Nothing has been tapped and no mark is stored, so the seven listed apps count as new.
    EXPECT_EQ(promo->GetNewAppNum(), 7);
    Tap(icon->transform());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=" + promo->appList[4]->packageName);
    EXPECT_EQ(promo->GetNewAppNum(), 6);
    EXPECT_FALSE(promo->IsNewApp(promo->appList[4]->packageName));
    EXPECT_FALSE(icon->newIconImage->activeSelf());
    // Again: the page opens, the count stays.
    Tap(icon->transform());
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(promo->GetNewAppNum(), 6);
}

TEST_F(AppIconTest, ShortPackageIdsAndNoAppOpenNothing) {
    AppIcon* icon = Icon(0, [](AppIcon* i) { i->isInitData = false; });
    Step();
    // Initialisation is off, so curApp is still empty and the call has no package name to work
    // with.
    icon->LinkToAppStore();  // nothing shown yet
    struct Case {
        const char* package;
        bool opens;
    };
    // The cases sit on both sides of the length limit: three and two characters open nothing, four
    // characters open the page.
    for (const Case& c : {Case{"a.b", false}, Case{"ab", false}, Case{"a.bc", true}}) {
        opened.clear();
        auto app = std::make_shared<AppData>();
        app->packageName = c.package;
        icon->curApp = app;
        icon->LinkToAppStore();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.package;
        // The mark follows the opening: a refused link leaves the package new. These packages are
        // not in appList, so the mark depends on the name alone.
        EXPECT_EQ(promo->IsNewApp(c.package), !c.opens) << c.package;
    }
}

TEST_F(AppIconTest, ADamagedCachedPictureIsNotShownAndIsFetchedAgainNextTime) {
    const AppData& app = *promo->appList[0];
    // Written before the icon is built, so the manager finds a file in the cache and announces it
    // without a download.
    rhtest::WriteFile(app.iconPath, "not a picture");
    AppIcon* icon = Icon(0, [](AppIcon* i) { i->isShowGif = false; });
    Step(30);
    ASSERT_TRUE(StepUntil([&] { return !rhtest::Exists(app.iconPath); }));
    EXPECT_FALSE(icon->lastLoadIcon);
    EXPECT_FALSE(icon->iconImage->sprite());
    EXPECT_EQ(icon->group->alpha(), 0.0f);
    // The retry works because the damaged file was deleted: a file still in place would count as
    // cached and be announced again as it is.
    icon->RereshData();
    ASSERT_TRUE(StepUntilShown(icon));
    EXPECT_EQ(icon->lastLoadIcon->texture->width(), 192);
}

TEST_F(AppIconTest, AnAdRowShowsTheRotationsNextAppAndOpensItFromAnywhere) {
    auto* slot = UIKit::Node("slot", canvas, {0.5f, 0.5f}, {}, {656, 140});
    AdItem* item = AdItem::Build(slot);
    Step(3);
    EXPECT_FALSE(item->appIcon->curApp);  // the list gives it its app
    item->RereshData();
    ASSERT_TRUE(item->appIcon->curApp);
    // Keeps the first app for comparison, since the row's icon replaces its curApp on the next
    // refresh.
    const auto first = item->appIcon->curApp;
    EXPECT_EQ(item->nameText->text(), first->name);
    EXPECT_EQ(item->descripText->text(), first->description);
    ASSERT_TRUE(StepUntilShown(item->appIcon.get()));
    Tap(item->transform());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find(first->packageName), std::string::npos);
    // Reused for another row: the next app of the rotation, texts and icon together.
    item->RereshData();
    // Within one cycle the rotation repeats no index, and two draws out of seven stay inside the
    // first cycle, so the apps must differ.
    EXPECT_NE(item->appIcon->curApp, first);
    EXPECT_EQ(item->nameText->text(), item->appIcon->curApp->name);
    // Taps the inner content node when the row has one and the row itself otherwise, to show that
    // the link is not bound to a single spot.
    Tap(item->transform()->FindDeep("content") ? item->transform()->FindDeep("content") : item->transform());
    EXPECT_EQ(opened.size(), 2u);
}

// Uses the plain PromoTest fixture, which makes no manager, so the first refresh runs without one.
// The second refresh meets a manager whose fetch has ended without a catalogue and whose list is
// empty.
TEST_F(PromoTest, AnAdRowWithoutACatalogueShowsNothing) {
    AdItem* item = AdItem::Build(UIKit::Node("slot", canvas, {0.5f, 0.5f}, {}, {656, 140}));
    Step();
    item->RereshData();
    EXPECT_EQ(item->nameText->text(), "");
    EXPECT_EQ(item->appIcon->group->alpha(), 0.0f);
    PromoManager* promo = MakeFetched("file:///nonexistent-promotion-server/");
    item->RereshData();
    Step(5);
    EXPECT_TRUE(promo->appList.empty());
    EXPECT_EQ(item->descripText->text(), "");
    EXPECT_EQ(item->appIcon->group->alpha(), 0.0f);
}

}  // namespace
