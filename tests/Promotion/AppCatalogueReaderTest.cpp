/*
 * Feeds the promotion catalogue reader damaged, oversized and hostile XML and checks which apps it
 * still returns and what it reports. Two outcomes are kept apart throughout: a fault in the file
 * or a limit sets error and keeps what was read before it, while an entry with an unacceptable
 * name or path goes to skipped and reading continues. The last test sends such a catalogue through
 * a local content server and the promotion manager, then looks at the files that ended up on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Engine/Core/SceneManager.h"
#include "PromoFixture.h"
#include "Promotion/AppCatalogueReader.h"
#include "server/ContentServer.h"

using namespace promotest;

namespace {

const std::string kOwn = "com.rhythmora.game";

std::vector<std::string> Packages(const AppCatalogueReader::Result& r) {
    std::vector<std::string> out;
    for (const auto& a : r.apps) out.push_back(a.packageName);
    return out;
}

// An entry counts once its last child is closed, even if its own closing tag is missing: cutting 7
// characters off the third entry keeps it, cutting 12 loses it. In each case error is set, so a
// caller can tell a partial list from a complete one.
TEST(AppCatalogueReaderTest, AFileThatBreaksOffKeepsTheEntriesBeforeTheFault) {
    const std::string whole = CatalogueXml({App("com.b.a"), App("com.b.b"), App("com.b.c")});
    const std::string third = GiftXml(App("com.b.c"));
    const size_t thirdAt = whole.find(third);
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> kept;
    };
    // Cut positions are worked out from where the third entry starts in the whole text. The binary
    // case gives its length of 10 explicitly, because its leading zero byte would otherwise end
    // the string at once.
    const Case cases[] = {
        {"cut inside the third entry's text",
         whole.substr(0, thirdAt + third.find("com.b.c") + 3),
         {"com.b.a", "com.b.b"}},
        {"cut inside the third entry's last tag",
         whole.substr(0, thirdAt + third.size() - 12),
         {"com.b.a", "com.b.b"}},
        {"cut after the third entry's last child",
         whole.substr(0, thirdAt + third.size() - 7),
         {"com.b.a", "com.b.b", "com.b.c"}},
        {"cut after the third entry",
         whole.substr(0, thirdAt + third.size()),
         {"com.b.a", "com.b.b", "com.b.c"}},
        {"a wrong closing tag in the second",
         whole.substr(0, whole.find("</info>", whole.find("com.b.b"))) + "</inf>",
         {"com.b.a"}},
        {"not XML at all", "this is no catalogue", {}},
        {"empty", "", {}},
        {"binary", std::string("\0\xff\xfe<gift>\x01", 10), {}},
    };
    for (const Case& c : cases) {
        const auto r = AppCatalogueReader::Read(c.xml, kOwn);
        EXPECT_EQ(Packages(r), c.kept) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
    EXPECT_TRUE(AppCatalogueReader::Read(whole, kOwn).error.empty());
}

TEST(AppCatalogueReaderTest, AnEntryLackingAChildEndsTheReadingThere) {
    for (const char* child :
         {"title", "info", "packagename", "icon_imagePath", "icon_gifPath", "icon_bannerPath"}) {
        std::string broken = GiftXml(App("com.b.b"));
        const std::string open = std::string("<") + child + ">", close = std::string("</") + child + ">";
        // Takes out the whole element, from its opening tag to the end of its closing tag, so the
        // XML stays well formed and only the child is missing.
        const size_t from = broken.find(open), to = broken.find(close) + close.size();
        broken.erase(from, to - from);
        const std::string xml =
            "<promotion>" + GiftXml(App("com.b.a")) + broken + GiftXml(App("com.b.c")) + "</promotion>";
        const auto r = AppCatalogueReader::Read(xml, kOwn);
        // The third entry is complete but comes after the fault, so it is not returned either. The
        // error has to name the missing child.
        EXPECT_EQ(Packages(r), std::vector<std::string>{"com.b.a"}) << child;
        EXPECT_NE(r.error.find(child), std::string::npos) << r.error;
    }
    // An empty child is there: the entry counts.
    std::string blank = GiftXml(App("com.b.b"));
    // Replaces the opening tag and its text by the tag alone, which leaves an empty info element.
    blank.replace(blank.find("<info>"), blank.find("</info>") - blank.find("<info>"), "<info>");
    EXPECT_EQ(Packages(AppCatalogueReader::Read("<p>" + blank + "</p>", kOwn)),
              std::vector<std::string>{"com.b.b"});
}

TEST(AppCatalogueReaderTest, EntriesThatCouldReachOutsideTheirFoldersAreLeftOut) {
    // An empty icon argument keeps the default icon, so the package name is then the only thing
    // wrong with the entry.
    auto with = [](const std::string& package, const std::string& icon) {
        Gift g = App("com.b.ok");
        g.package = package;
        if (!icon.empty()) g.icon = icon;
        return g;
    };
    const std::vector<Gift> hostile = {
        with("../../../escape", ""),
        with("com.b/../../x", ""),
        with("com.b.x\\..\\y", ""),
        with("", ""),
        with("com.b.x\n", "") /* trimmed: this one is fine */,
        with("com.b.pic", "V2/../../../etc/passwd"),
        with("com.b.pic", "/etc/passwd"),
        with("com.b.pic", "http://elsewhere.example/x.png"),
        with("com.b.pic", "V2/icons/%2e%2e/x.png"),
        with("com.b.pic", "V2//icons/x.png"),
        with("com.b.pic", "V2/./icons/x.png"),
    };
    std::vector<Gift> all{App("com.b.first")};
    all.insert(all.end(), hostile.begin(), hostile.end());
    all.push_back(App("com.b.last"));
    const auto r = AppCatalogueReader::Read(CatalogueXml(all), kOwn);
    EXPECT_EQ(Packages(r), (std::vector<std::string>{"com.b.first", "com.b.x", "com.b.last"}));
    // Of the eleven entries ten are skipped; the one with a trailing newline is trimmed to com.b.x
    // and accepted. Skipping does not set error, and com.b.last after them is still read.
    EXPECT_EQ(r.skipped.size(), hostile.size() - 1);
    EXPECT_TRUE(r.error.empty());

    for (const char* ok : {"V2/icons/com.b.a.png", "a", "a-b_c.d/e.f"})
        EXPECT_TRUE(AppCatalogueReader::IsSafePicturePath(ok)) << ok;
    // A percent sign is refused altogether, so a path cannot carry dots or slashes in escaped
    // form. Empty parts, as in "/a" or "a/", are refused as well.
    for (const char* bad :
         {"", "..", ".", "a/..", "../a", "/a", "a/", "a b", "a?b", "a#b", "a:b", "a%2F", "a\\b"})
        EXPECT_FALSE(AppCatalogueReader::IsSafePicturePath(bad)) << bad;
}

TEST(AppCatalogueReaderTest, EntitiesOfTheFilesOwnAreNeverExpanded) {
    // The "billion laughs": ten levels of ten, a thousand million copies if it were expanded.
    std::string doctype = "<!DOCTYPE promotion [<!ENTITY lol0 \"lol\">";
    // Each entity is ten references to the one before, so lol9 would stand for 10^9 copies of
    // lol0.
    for (int i = 1; i < 10; ++i) {
        doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) doctype += "&lol" + std::to_string(i - 1) + ";";
        doctype += "\">";
    }
    doctype += "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>";
    Gift g = App("com.b.a");
    g.title = "&lol9;";
    g.info = "&ext; &lt;b&gt; &#x41;&#66;";
    const auto r = AppCatalogueReader::Read(doctype + CatalogueXml({g}).substr(39), kOwn);
    ASSERT_EQ(r.apps.size(), 1u) << r.error;
    EXPECT_EQ(r.apps[0].name, "&lol9;");
    // Entities declared in the file stay as literal text, and so does the external one, so no
    // other file is read. The predefined &lt; and &gt; and the character numbers are decoded:
    // &#x41; is A and &#66; is B.
    EXPECT_EQ(r.apps[0].description, "&ext; <b> AB");
}

TEST(AppCatalogueReaderTest, DepthSizeAndCountHaveLimitsAndNoneCrashes) {
    // A gift under a hundred thousand levels of elements is still found.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    deep += GiftXml(App("com.b.deep"));
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    // The nesting alone takes 700,000 bytes. The text must stay within the size limit, or the read
    // would be refused for its length and say nothing about depth.
    ASSERT_LE(deep.size(), AppCatalogueReader::kMaxFileBytes);
    EXPECT_EQ(Packages(AppCatalogueReader::Read(deep, kOwn)), std::vector<std::string>{"com.b.deep"});
    // ... and cut off inside it at that depth, nothing.
    const auto open = AppCatalogueReader::Read(deep.substr(0, deep.find("</icon_gifPath>")), kOwn);
    EXPECT_TRUE(open.apps.empty());
    EXPECT_FALSE(open.error.empty());

    // Larger than the limit: not read at all.
    std::string huge = CatalogueXml({App("com.b.a")});
    // The padding is as long as the limit itself, so together with the catalogue it is over the
    // limit whatever the constant is.
    huge.insert(huge.size() - 14, std::string(AppCatalogueReader::kMaxFileBytes, ' '));
    const auto big = AppCatalogueReader::Read(huge, kOwn);
    EXPECT_TRUE(big.apps.empty());
    EXPECT_NE(big.error.find("over the limit"), std::string::npos);

    // More apps than the grid should hold: the first hundred.
    std::vector<Gift> many;
    for (int i = 0; i < 150; ++i) many.push_back(App("com.b.app" + std::to_string(i)));
    const auto lots = AppCatalogueReader::Read(CatalogueXml(many), kOwn);
    ASSERT_EQ(lots.apps.size(), AppCatalogueReader::kMaxApps);
    // Numbering starts at 0, so the hundredth app is app99. Stopping at the limit also sets error,
    // though the apps read so far are kept.
    EXPECT_EQ(lots.apps.back().packageName, "com.b.app99");
    EXPECT_FALSE(lots.error.empty());
}

// The same files through the manager: nothing lands outside the cache folder, and a catalogue
// the server sends too large leaves the last good one in place.
class HostileCatalogueTest : public PromoTest {};

// Of the three gifts one has a package name that climbs out of its folder and one a banner path
// that does; only "Good" may be listed.
TEST_F(HostileCatalogueTest, NothingIsWrittenOutsideTheCacheAndTheLastGoodListStays) {
    rhtest::TempDir site;
    std::vector<Gift> gifts{App("com.b.good", "Good")};
    Gift escape = App("com.b.esc");
    escape.package = "../../escape";
    gifts.push_back(escape);
    Gift climb = App("com.b.climb");
    climb.banner = "V2/../../outside.png";
    gifts.push_back(climb);
    rhtest::WriteFile(site.file("V2/GameAndroid.xml"), CatalogueXml(gifts));
    rhtest::WriteFile(site.file("V2/icons/com.b.good.png"), rhtest::MakePng(2, 2));
    rhtest::WriteFile(site.file("V2/gifs/com.b.good.gif"), "gif");
    rhtest::WriteFile(site.file("V2/banners/com.b.good.png"), rhtest::MakePng(2, 2));
    ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = site.path();
    ASSERT_TRUE(server.Start(o));
    PromoManager* promo = MakeFetched(server.baseUrl() + "/");
    EXPECT_EQ(Names(promo), std::vector<std::string>{"Good"});
    int announced = 0;
    promo->DownloadAppData(0, [&](bool, bool, bool) { ++announced; });
    // The downloads finish over several frames, so the folder is listed only after all three
    // announcements have come.
    ASSERT_TRUE(StepUntil([&] { return announced == 3; }));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dataDir()))
        if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), dataDir()).string());
    std::sort(files.begin(), files.end());
    // Besides the cache folder only the log and files whose names start with prefs.db may exist in
    // the data folder.
    for (const auto& f : files)
        EXPECT_TRUE(f.rfind("Promotion/savePath/", 0) == 0 || f.rfind("prefs.db", 0) == 0 ||
                    f == "rhythmora.log")
            << f;
    EXPECT_TRUE(rhtest::Exists(CacheFolder() + "com.b.good_banner_.bytes"));

    // The server's next catalogue is too large to take: the cached one and its list stay.
    rhtest::WriteFile(site.file("V2/GameAndroid.xml"),
                      CatalogueXml({App("com.b.new")}) + std::string(AppCatalogueReader::kMaxFileBytes, ' '));
    // Comparing the bytes shows that the cached file was not rewritten, which the unchanged list
    // alone would not prove.
    const std::string before = rhtest::ReadFile(CachedCatalogue());
    // The first manager is destroyed and a frame passes before the next is made, so the list
    // checked below comes from a new manager and not from the old one's memory.
    Engine::Destroy(promo->gameObject());
    Step();
    PromoManager* next = MakeFetched(server.baseUrl() + "/");
    EXPECT_EQ(Names(next), std::vector<std::string>{"Good"});
    EXPECT_EQ(rhtest::ReadFile(CachedCatalogue()), before);
    // The refused download must not leave its temporary file behind either.
    EXPECT_FALSE(rhtest::Exists(CachedCatalogue() + ".temp"));
    server.Stop();
}

}  // namespace
