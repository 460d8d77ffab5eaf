/*
 * Follows PromoManager from the catalogue to the picture files: which apps enter the list, how the
 * rotation hands out indexes, where the new marks are kept and how pictures reach the cache. The
 * parsing and rotation tests let a fetch from an empty folder fail, then write their own catalogue
 * into the cache file and call ParseAppData. Tests that need real answers run a ContentServer on a
 * temporary folder and step frames until the manager reports the result. The picture tests also
 * record the requested paths, to tell a download from a cache hit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "Engine/Core/SceneManager.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "PromoFixture.h"
#include "Records/PrefKeys.h"
#include "server/ContentServer.h"

using namespace promotest;
using BrindleTools::AndroidTool;

namespace {

// Adds a source without a catalogue to the common fixture, so a test decides alone what the
// manager reads.
class PromoManagerTest : public PromoTest {
protected:
    // A manager whose server has no catalogue: only what the test puts in the cache is read.
    PromoManager* Offline() {
        // Returns after the failed fetch is over, so no late answer can replace the catalogue a
        // test caches afterwards.
        PromoManager* promo = MakeFetched("file://" + empty.path() + "/");
        return promo;
    }
    // Only writes the file. A manager that is already running needs a ParseAppData call to see it;
    // one made later reads it on its first frame.
    void Cache(const std::string& xml) { rhtest::WriteFile(CachedCatalogue(), xml); }
    // Must stay without files, because the manager treats it as its server folder.
    rhtest::TempDir empty;
};

TEST_F(PromoManagerTest, EveryGiftAtAnyDepthIsReadInFileOrderAndTheGameLeavesItselfOut) {
    PromoManager* promo = Offline();
    // The gifts lie at different depths and the game's own entry stands between two others, so
    // both the file order and the skipping are visible in the result.
    Cache("<promotion><featured>" + GiftXml(App("com.b.one", "One")) +
          GiftXml(App("com.rhythmora.game", "Us")) + "</featured><more><group><deeper>" +
          GiftXml(App("com.b.two", "Two")) + "</deeper></group>" + GiftXml(App("com.b.three", "Three")) +
          "</more></promotion>");
    promo->ParseAppData();
    EXPECT_EQ(Names(promo), (std::vector<std::string>{"One", "Two", "Three"}));
    const AppData& two = *promo->appList[1];
    EXPECT_EQ(two.description, "About com.b.two");
    EXPECT_EQ(two.appId, "com.b.two");
    EXPECT_EQ(two.packageName, "com.b.two");
    // The _down paths are kept as the catalogue writes them, relative to the server's address. The
    // paths without the suffix are local files.
    EXPECT_EQ(two.iconPath_down, "V2/icons/com.b.two.png");
    EXPECT_EQ(two.gifPath_down, "V2/gifs/com.b.two.gif");
    EXPECT_EQ(two.bannerPath_down, "V2/banners/com.b.two.png");
    // A cache name is the package name plus a tag for the kind of picture, so the three pictures
    // of an app do not overwrite each other.
    EXPECT_EQ(two.iconPath, CacheFolder() + "com.b.two_icon_.bytes");
    EXPECT_EQ(two.gifPath, CacheFolder() + "com.b.two_gif_.bytes");
    EXPECT_EQ(two.bannerPath, CacheFolder() + "com.b.two_banner_.bytes");

    // The build's own catalogue lists the game too: seven apps remain.
    rhtest::WriteFile(CachedCatalogue(),
                      rhtest::ReadFile(std::string(RH_PROMOTION_SERVER) + "/V2/GameAndroid.xml"));
    promo->ParseAppData();
    // Parsing replaces the list rather than adding to it: the three apps from before would
    // otherwise make ten.
    EXPECT_EQ(promo->appList.size(), 7u);
    for (const auto& a : promo->appList) EXPECT_NE(a->packageName, "com.rhythmora.game");
}

TEST_F(PromoManagerTest, InstalledAppsGoAndTheNextIsLookedAtInTheSamePlace) {
    PromoManager* promo = Offline();
    Cache(CatalogueXml({App("com.b.a", "A"), App("com.b.b", "B"), App("com.b.c", "C"), App("com.b.d", "D"),
                        App("com.b.e", "E")}));
    // B and C side by side: C moves into B's place and must be looked at there too. A system
    // app of E's name does not count as E installed.
    AndroidTool::SetInstalledPackages(
        {{"com.b.b", 0}, {"com.b.c", 0}, {"com.b.e", AndroidTool::FLAG_SYSTEM}});
    promo->ParseAppData();
    // Traced: B goes at index 1, C slides to index 1 and goes too, then D is looked at there. An
    // index that moved on after a removal would skip C and leave it in the list.
    EXPECT_EQ(Names(promo), (std::vector<std::string>{"A", "D", "E"}));
    // The count covers listed apps only, so the two removed ones do not raise it although they
    // were never marked as seen.
    EXPECT_EQ(promo->GetNewAppNum(), 3);

    // Installed by the next launch: gone from the list and from the red-dot count.
    AndroidTool::SetInstalledPackages({{"com.b.b", 0}, {"com.b.c", 0}, {"com.b.d", 0}});
    promo->ParseAppData();
    // E stays again, this time because it is absent from the installed packages altogether.
    EXPECT_EQ(Names(promo), (std::vector<std::string>{"A", "E"}));
    EXPECT_EQ(promo->GetNewAppNum(), 2);
}

TEST_F(PromoManagerTest, LastLaunchsListAtOnceThenTheServersThenTheCacheAgainWithoutOne) {
    rhtest::TempDir site;
    rhtest::WriteFile(site.file("V2/GameAndroid.xml"),
                      CatalogueXml({App("com.b.x", "X"), App("com.b.y", "Y"), App("com.b.z", "Z")}));
    ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = site.path();
    ASSERT_TRUE(server.Start(o));
    // Has to be in place before the manager is made, because its first frame reads the cached
    // list.
    Cache(CatalogueXml({App("com.b.old", "Old")}));

    PromoManager* promo = Make(server.baseUrl());  // no "/" at the end: one is added
    EXPECT_EQ(promo->urlXML, server.baseUrl() + "/V2/GameAndroid.xml");
    EXPECT_EQ(promo->downUrl, server.baseUrl() + "/");
    EXPECT_EQ(Names(promo), (std::vector<std::string>{"Old"}));  // read on the first frame
    EXPECT_FALSE(promo->catalogueFetched());
    ASSERT_TRUE(StepUntil([&] { return promo->catalogueFetched(); }));
    EXPECT_EQ(Names(promo), (std::vector<std::string>{"X", "Y", "Z"}));
    // The answer is stored byte for byte, which is what the launch without a network reads further
    // down.
    EXPECT_EQ(rhtest::ReadFile(CachedCatalogue()), rhtest::ReadFile(site.file("V2/GameAndroid.xml")));
    server.Stop();

    // The next launch, without a network: the list is the one the server gave last.
    Engine::Destroy(promo->gameObject());
    // Gives the engine a frame to finish the destruction, so the old manager is gone before the
    // next one becomes the instance.
    Step();
    // The address is the same but the server has stopped. A failed fetch also sets
    // catalogueFetched, so this returns, and the cached list stays in use.
    PromoManager* next = MakeFetched(server.baseUrl());
    EXPECT_EQ(Names(next), (std::vector<std::string>{"X", "Y", "Z"}));
}

TEST_F(PromoManagerTest, FirstLaunchWithoutANetworkHasNoApps) {
    PromoManager* promo = Offline();
    EXPECT_TRUE(promo->appList.empty());
    // The folder is made even when nothing could be fetched, while a failed fetch leaves no
    // catalogue file behind.
    EXPECT_TRUE(std::filesystem::is_directory(CacheFolder()));
    EXPECT_FALSE(rhtest::Exists(CachedCatalogue()));
    EXPECT_EQ(promo->GetNewAppNum(), 0);
    EXPECT_EQ(promo->GetAppIndex(), 0);  // logged, and an index no icon can show
}

// Draws whole cycles: each cycle's indexes in the order they were handed out.
std::vector<std::vector<int>> Cycles(PromoManager* promo, int cycles) {
    // A cycle is as many draws as there are apps. Call this only between cycles, since a half-used
    // one would shift the cuts and mix the indexes of two cycles. An empty list gives empty
    // cycles.
    std::vector<std::vector<int>> out;
    for (int c = 0; c < cycles; ++c) {
        std::vector<int> cycle;
        for (size_t i = 0; i < promo->appList.size(); ++i) cycle.push_back(promo->GetAppIndex());
        out.push_back(cycle);
    }
    return out;
}

// The last candidate is passed over until it is the only one left. From 0, 1, 2 the first draw is
// 0 or 1, the second is the other of the two, and 2 comes third. The next cycle starts from that
// order, so 2 stays last.
TEST_F(PromoManagerTest, RotationOverThreeAppsHandsOutTheLastIndexThirdAndKeepsTheLastCyclesOrder) {
    PromoManager* promo = Offline();
    Cache(CatalogueXml({App("com.b.a"), App("com.b.b"), App("com.b.c")}));
    promo->ParseAppData();
    const auto cycles = Cycles(promo, 200);
    std::map<std::vector<int>, int> seen;
    for (size_t c = 0; c < cycles.size(); ++c) {
        const auto& cycle = cycles[c];
        // Three draws that make up the full set of three indexes also prove that none came twice.
        ASSERT_EQ(std::set<int>(cycle.begin(), cycle.end()), (std::set<int>{0, 1, 2})) << "cycle " << c;
        EXPECT_EQ(cycle[2], 2) << "cycle " << c;
        ++seen[cycle];
    }
    // Both orders of the first two happen: the draw is random.
    EXPECT_EQ(seen.size(), 2u);
    // An even draw gives about 100 of each order in 200 cycles, so 40 leaves wide room for chance.
    EXPECT_GT(seen[(std::vector<int>{0, 1, 2})], 40);
    EXPECT_GT(seen[(std::vector<int>{1, 0, 2})], 40);
    EXPECT_EQ(promo->appIndex, cycles.back().back());
}

TEST_F(PromoManagerTest, EachCyclesCandidatesAreTheLastCyclesIndexesInTheirOrder) {
    PromoManager* promo = Offline();
    Cache(CatalogueXml({App("com.b.a"), App("com.b.b"), App("com.b.c"), App("com.b.d"), App("com.b.e")}));
    promo->ParseAppData();
    // The first cycle draws from 0..4; the last entry, 4, only comes last.
    std::vector<int> previous = Cycles(promo, 1)[0];
    EXPECT_EQ(previous.back(), 4);
    for (int c = 0; c < 50; ++c) {
        // This draw opens a new cycle, so afterwards indexNums1 holds the previous order without
        // the drawn index. If the last cycle was 2, 0, 3, 1, 4 and 3 is drawn, 2, 0, 1, 4 remain.
        const int first = promo->GetAppIndex();
        // The new cycle's candidates are the last one's, in order, less the one just drawn.
        std::vector<int> expected = previous;
        const auto at = std::find(expected.begin(), expected.end(), first);
        // Must stop the test here, because erasing the end iterator would be undefined.
        ASSERT_NE(at, expected.end());
        // Compared before the erase, which invalidates the iterator.
        EXPECT_NE(at, expected.end() - 1) << "the last candidate never comes first";
        expected.erase(at);
        ASSERT_EQ(promo->indexNums1, expected) << "cycle " << c;
        std::vector<int> cycle{first};
        for (int i = 1; i < 5; ++i) cycle.push_back(promo->GetAppIndex());
        EXPECT_EQ(cycle.back(), previous.back());
        // indexNums2 collects the current cycle in drawing order and supplies the candidates of
        // the next one.
        EXPECT_EQ(promo->indexNums2, cycle);
        previous = cycle;
    }

    // A list of another length starts over from 0..count-1.
    Cache(CatalogueXml({App("com.b.a"), App("com.b.b")}));
    // The old candidates reach up to 4 and would point outside a list of two, so they cannot be
    // carried over.
    promo->ParseAppData();
    const auto two = Cycles(promo, 3);
    // With two apps the last one may not come first, which leaves a single possible order.
    for (const auto& cycle : two) EXPECT_EQ(cycle, (std::vector<int>{0, 1}));
    // One app: always 0.
    Cache(CatalogueXml({App("com.b.a")}));
    promo->ParseAppData();
    // A lone candidate is also the last one, so here it has to be handed out after all.
    for (const auto& cycle : Cycles(promo, 3)) EXPECT_EQ(cycle, std::vector<int>{0});
}

TEST_F(PromoManagerTest, NewAppMarksLiveInThePreferenceStore) {
    PromoManager* promo = Offline();
    Cache(CatalogueXml({App("com.b.a"), App("com.b.b"), App("com.b.c")}));
    promo->ParseAppData();
    EXPECT_EQ(promo->GetNewAppNum(), 3);
    EXPECT_TRUE(promo->IsNewApp("com.b.b"));
    promo->SetIsNewFasle("com.b.b");
    EXPECT_FALSE(promo->IsNewApp("com.b.b"));
    // The default of -1 tells a missing key from a stored 0. A stored 1 means the app is no longer
    // new.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(PrefKeys::AppIsNew("com.b.b"), -1), 1);
    EXPECT_EQ(promo->GetNewAppNum(), 2);
    // 0 stored counts as new, as no key does.
    Engine::PlayerPrefs::SetInt(PrefKeys::AppIsNew("com.b.b"), 0);
    EXPECT_TRUE(promo->IsNewApp("com.b.b"));
    EXPECT_EQ(promo->GetNewAppNum(), 3);
}

// Serves two apps over HTTP, a complete one at index 0 and one without a banner at index 1, and
// logs the paths the server is asked for.
class PictureTest : public PromoManagerTest {
protected:
    void SetUp() override {
        PromoManagerTest::SetUp();
        for (const char* p : {"a", "b"}) {
            const std::string pkg = std::string("com.b.") + p;
            rhtest::WriteFile(site.file("V2/icons/" + pkg + ".png"), rhtest::MakePng(4, 4));
            // Plain text is enough for a GIF here, since the manager stores the bytes without
            // decoding them.
            rhtest::WriteFile(site.file("V2/gifs/" + pkg + ".gif"), "GIF89a " + pkg);
            rhtest::WriteFile(site.file("V2/banners/" + pkg + ".png"), rhtest::MakePng(6, 2));
        }
        std::filesystem::remove(site.file("V2/banners/com.b.b.png"));  // one picture the server lacks
        rhtest::WriteFile(site.file("V2/GameAndroid.xml"), CatalogueXml({App("com.b.a"), App("com.b.b")}));
        ContentTools::ContentServer::Options o;
        o.root = site.path();
        ASSERT_TRUE(server.Start(o));
        // The server may call this from its own thread while the test reads the list, hence the
        // mutex.
        server.SetObserver([this](const ServerTools::HttpRequest& r) {
            std::lock_guard lock(mutex);
            asked.push_back(r.path);
        });
        promo = MakeFetched(server.baseUrl() + "/");
        ASSERT_EQ(promo->appList.size(), 2u);
        std::lock_guard lock(mutex);
        // Drops the catalogue request, so that Asked() counts pictures only.
        asked.clear();
    }
    void TearDown() override {
        // The observer uses the mutex and the list, which are destroyed before the server because
        // they are declared after it. The server has to be stopped while they still exist.
        server.Stop();
        PromoManagerTest::TearDown();
    }
    struct Calls {
        int icon = 0, gif = 0, banner = 0, bad = 0;
        int total() const { return icon + gif + banner + bad; }
    };
    // The returned action refers to the caller's counter, so the counter must live until the last
    // announcement. A call that does not set exactly one flag is counted in bad.
    PromoManager::PictureAction Count(Calls& c) {
        return [&c](bool icon, bool gif, bool banner) {
            if (icon + gif + banner != 1) ++c.bad;
            c.icon += icon;
            c.gif += gif;
            c.banner += banner;
        };
    }
    size_t Asked() {
        std::lock_guard lock(mutex);
        return asked.size();
    }

    rhtest::TempDir site;
    ContentTools::ContentServer server;
    std::mutex mutex;
    std::vector<std::string> asked;
    PromoManager* promo = nullptr;
};

TEST_F(PictureTest, EachPictureIsFetchedOnceAndAnnouncedOnceWithItsOwnFlag) {
    Calls first, second;
    promo->DownloadAppData(0, Count(first));
    promo->DownloadAppData(0, Count(second));  // a second icon of the same app, meanwhile
    // Nothing is cached yet, so neither call may announce anything before the downloads have run.
    EXPECT_EQ(first.total(), 0);
    ASSERT_TRUE(StepUntil([&] { return first.total() == 3 && second.total() == 3; }));
    for (const Calls* c : {&first, &second}) {
        EXPECT_EQ(c->icon, 1);
        EXPECT_EQ(c->gif, 1);
        EXPECT_EQ(c->banner, 1);
        EXPECT_EQ(c->bad, 0);
    }
    // Six would mean that the second caller started its own downloads instead of joining the ones
    // under way.
    EXPECT_EQ(Asked(), 3u);  // one download per picture for both
    const AppData& a = *promo->appList[0];
    EXPECT_EQ(rhtest::ReadFile(a.iconPath), rhtest::ReadFile(site.file("V2/icons/com.b.a.png")));
    EXPECT_EQ(rhtest::ReadFile(a.gifPath), "GIF89a com.b.a");
    EXPECT_EQ(rhtest::ReadFile(a.bannerPath), rhtest::ReadFile(site.file("V2/banners/com.b.a.png")));

    // Cached: announced at once, nothing asked of the server, even after the server changed.
    rhtest::WriteFile(site.file("V2/gifs/com.b.a.gif"), "GIF89a changed");
    Calls cached;
    promo->DownloadAppData(0, Count(cached));
    // No frame has run since the call, so cached pictures are announced from inside
    // DownloadAppData itself.
    EXPECT_EQ(cached.icon + cached.gif + cached.banner, 3);
    Step(3);
    EXPECT_EQ(Asked(), 3u);
    EXPECT_EQ(rhtest::ReadFile(a.gifPath), "GIF89a com.b.a");
}

TEST_F(PictureTest, APictureThatCannotBeFetchedIsAnnouncedAllTheSame) {
    Calls c;
    promo->DownloadAppData(1, Count(c));
    ASSERT_TRUE(StepUntil([&] { return c.total() == 3; }));
    // A caller waiting for three announcements would hang if a failure were silent. It has to
    // check the file to learn whether the picture came.
    EXPECT_EQ(c.banner, 1);
    EXPECT_FALSE(rhtest::Exists(promo->appList[1]->bannerPath));
    EXPECT_FALSE(rhtest::Exists(promo->appList[1]->bannerPath + ".temp"));
    EXPECT_TRUE(rhtest::Exists(promo->appList[1]->iconPath));

    // Indexes outside the list: nothing happens.
    Calls none;
    // With two apps the valid indexes are 0 and 1, so these are the nearest values outside on both
    // sides.
    promo->DownloadAppData(2, Count(none));
    promo->DownloadAppData(-1, Count(none));
    Step(3);
    EXPECT_EQ(none.total(), 0);
}

TEST_F(PictureTest, APictureOverTheLimitIsNotKept) {
    // One byte over the limit. Replacing the file after SetUp works because pictures are requested
    // only by DownloadAppData.
    rhtest::WriteFile(site.file("V2/icons/com.b.a.png"),
                      std::string(PromoManager::kMaxPictureBytes + 1, 'x'));
    Calls c;
    promo->DownloadAppData(0, Count(c));
    ASSERT_TRUE(StepUntil([&] { return c.total() == 3; }));
    EXPECT_EQ(c.icon, 1);
    EXPECT_FALSE(rhtest::Exists(promo->appList[0]->iconPath));
    EXPECT_FALSE(rhtest::Exists(promo->appList[0]->iconPath + ".temp"));
    // The refused icon does not stop the other pictures of the same app.
    EXPECT_TRUE(rhtest::Exists(promo->appList[0]->gifPath));
}

}  // namespace
