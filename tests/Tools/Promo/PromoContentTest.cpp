/*
 * Checks the promotion folder as it is shipped: the catalogue is parsed, each picture it names is
 * decoded and measured, and the files on disk are compared with the names listed. Further tests
 * build catalogue XML from awkward text, request the folder's files through the content server,
 * and play the promotion video in the engine. The catalogue tests share Gifts, which turns a
 * parsed document into plain records, and Read, which loads whole files. Expected sizes come from
 * the constants of the code that makes the art and video, so both sides change together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Texture.h"
#include "Engine/Video/GifAnimation.h"
#include "Engine/Video/VideoPlayer.h"
#include "Support/TestSupport.h"
#include "promo/PromoApps.h"
#include "promo/PromoArt.h"
#include "promo/PromoCatalogue.h"
#include "promo/PromoVideo.h"
#include "server/ContentServer.h"

namespace fs = std::filesystem;
using namespace Engine;
using namespace ContentTools;

namespace {

const std::string kServer = RH_PROMOTION_SERVER;

// A file that cannot be opened gives an empty string and no error, so a missing picture has to
// show up in the checks on the decoded result.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child element that is absent reads as an empty string, the same as one that is present but
// empty.
struct Gift {
    std::string title, info, package, icon, gif, banner;
};

// The catalogue as the game reads it: every "gift" at any depth, its six children by name.
std::vector<Gift> Gifts(const pugi::xml_document& doc) {
    std::vector<Gift> out;
    for (const auto& n : doc.select_nodes("//gift")) {
        const pugi::xml_node g = n.node();
        out.push_back({g.child_value("title"), g.child_value("info"), g.child_value("packagename"),
                       g.child_value("icon_imagePath"), g.child_value("icon_gifPath"),
                       g.child_value("icon_bannerPath")});
    }
    return out;
}

TEST(PromoContentTest, CatalogueListsEveryAppWithItsTextsAndPictures) {
    pugi::xml_document doc;
    const auto parsed = doc.load_file((kServer + "/V2/GameAndroid.xml").c_str());
    ASSERT_TRUE(parsed) << parsed.description();
    const auto gifts = Gifts(doc);
    ASSERT_GE(gifts.size(), 6u);
    ASSERT_LE(gifts.size(), 9u);
    // Not all at one depth: the game must look for them anywhere.
    std::set<size_t> depths;
    for (const auto& n : doc.select_nodes("//gift")) {
        size_t d = 0;
        // Counts the ancestors up to and including the document node: a gift directly under the
        // root element has depth 2, one inside a further group has 3.
        for (auto p = n.node().parent(); p; p = p.parent()) ++d;
        depths.insert(d);
    }
    // More than one distinct depth proves that the shipped catalogue really exercises the search
    // at any depth.
    EXPECT_GT(depths.size(), 1u);

    std::set<std::string> packages;
    bool own = false;
    for (const auto& g : gifts) {
        SCOPED_TRACE(g.package);
        EXPECT_FALSE(g.title.empty());
        EXPECT_FALSE(g.info.empty());
        EXPECT_GT(g.package.size(), 3u);
        // insert reports false in second when the package is already in the set, which is how a
        // duplicate is noticed.
        EXPECT_TRUE(packages.insert(g.package).second) << "package listed twice";
        // The game's own entry is exempt from the package prefix that the other entries must
        // carry.
        if (g.package == PromoApps::kOwnPackage)
            own = true;
        else
            EXPECT_EQ(g.package.rfind("com.brindle.", 0), 0u);
        // The paths are appended to the server folder below, so they have to be relative and must
        // not climb out of it.
        for (const std::string* path : {&g.icon, &g.gif, &g.banner}) {
            EXPECT_EQ(path->find(".."), std::string::npos);
            EXPECT_NE(path->front(), '/');
        }

        const std::string icon = Read(kServer + "/" + g.icon);
        auto iconTex = Texture::FromEncoded(icon);
        EXPECT_FALSE(iconTex->isPlaceholder()) << g.icon;
        EXPECT_EQ(iconTex->width(), PromoArt::kIconSize);
        // Round corners: the icon's corner is see-through, its middle is not.
        EXPECT_EQ(iconTex->GetPixel(0, 0).a, 0.0f);
        EXPECT_EQ(iconTex->GetPixel(PromoArt::kIconSize / 2, PromoArt::kIconSize / 2).a, 1.0f);

        std::string error;
        auto gif = GifAnimation::Decode(Read(kServer + "/" + g.gif), &error);
        // An assertion rather than an expectation, because the lines after it dereference the
        // result.
        ASSERT_TRUE(gif) << g.gif << ": " << error;
        EXPECT_EQ(gif->width(), PromoArt::kGifSize);
        EXPECT_EQ(gif->frames().size(), static_cast<size_t>(PromoArt::kGifFrames));
        EXPECT_EQ(gif->loopCount(), 0);
        EXPECT_GT(gif->duration(), 0.5);

        auto banner = Texture::FromEncoded(Read(kServer + "/" + g.banner));
        EXPECT_FALSE(banner->isPlaceholder()) << g.banner;
        EXPECT_EQ(banner->width(), PromoArt::kBannerWidth);
        EXPECT_EQ(banner->height(), PromoArt::kBannerHeight);
    }
    EXPECT_TRUE(own) << "this game's own entry lets the skip-own-app rule be exercised";
    EXPECT_TRUE(packages.count(PromoApps::kVideoPackage));
}

TEST(PromoContentTest, FolderHoldsOnlyWhatTheCatalogueNames) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((kServer + "/V2/GameAndroid.xml").c_str()));
    // The catalogue does not name itself, so it is put in the set by hand.
    std::set<std::string> named = {"V2/GameAndroid.xml"};
    for (const auto& g : Gifts(doc)) named.insert({g.icon, g.gif, g.banner});
    std::set<std::string> present;
    for (const auto& e : fs::recursive_directory_iterator(kServer))
        if (e.is_regular_file()) present.insert(fs::relative(e.path(), kServer).generic_string());
    // Equality works in both directions: a leftover file nobody names fails the test, and so does
    // a named file that is absent.
    EXPECT_EQ(present, named);
}

TEST(PromoContentTest, CatalogueTextIsEscaped) {
    PromoApp odd;
    odd.title = "Cats & <Dogs>";
    odd.info = "\"Fetch\" isn't a game";
    odd.packageName = "com.brindle.cats";
    pugi::xml_document doc;
    // A round trip through the parser: a bare "&" or "<" in the output would break the load or
    // change the text compared below.
    ASSERT_TRUE(doc.load_string(PromoCatalogue::Xml({odd}).c_str()));
    const auto gifts = Gifts(doc);
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(gifts[0].title, odd.title);
    EXPECT_EQ(gifts[0].info, odd.info);
}

TEST(PromoContentTest, ServedLikeTheContentFolder) {
    ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = kServer;
    ASSERT_TRUE(server.Start(o));
    // Hands the request straight to Handle, so the tests below need no client and no port number.
    auto get = [&](const std::string& path) {
        ContentTools::HttpRequest req;
        req.method = "GET";
        req.target = req.path = path;
        req.version = "HTTP/1.1";
        ContentTools::HttpResponse resp;
        server.Handle(req, resp, false);
        return resp;
    };
    auto xml = get("/V2/GameAndroid.xml");
    EXPECT_EQ(xml.status, 200);
    auto gif = get("/" + PromoApps::ByPackage(PromoApps::kVideoPackage).GifPath());
    EXPECT_EQ(gif.status, 200);
    // Stays false when there is no Content-Type header at all, so a missing type fails like a
    // wrong one.
    bool typed = false;
    for (const auto& [k, v] : gif.headers)
        if (k == "Content-Type") typed = v == "image/gif";
    EXPECT_TRUE(typed);
    // A path that climbs above the root must be answered like a file that does not exist.
    EXPECT_EQ(get("/V2/../../etc/passwd").status, 404);
}

class PromoVideoTest : public rhtest::EngineTest {};

TEST_F(PromoVideoTest, ShippedVideoPlaysWithSoundForFifteenToThirtySeconds) {
    const std::string file = std::string(RH_BIN_DIR) + "/Resources/Video/promo.webm";
    ASSERT_TRUE(fs::exists(file));
    // 4u << 20 is 4194304 bytes, or 4 MiB.
    EXPECT_LT(fs::file_size(file), 4u << 20);
    auto* v = SceneObject::Create("ad")->AddComponent<VideoPlayer>();
    ASSERT_TRUE(v->Load("Video/promo"));
    EXPECT_NEAR(v->length(), ContentTools::PromoVideo::kSeconds, 0.1);
    // Fixed limits beside the check against kSeconds: changing that constant and the video
    // together still cannot leave the range of 15 to 30 seconds.
    EXPECT_GE(v->length(), 15.0);
    EXPECT_LE(v->length(), 30.0);
    EXPECT_EQ(v->width(), ContentTools::PromoVideo::kWidth);
    EXPECT_EQ(v->height(), ContentTools::PromoVideo::kHeight);
    ASSERT_TRUE(v->hasAudio());
    v->Play();
    StepSeconds(1.0);
    // The picture after one second is kept to show that the one after the jump differs.
    const auto early = v->texture()->pixels();
    EXPECT_NEAR(v->audioSource()->time(), 1.0, 0.05);
    // Lands two seconds into the end card; the half second stepped next lets playback carry on
    // from there.
    v->setTime(ContentTools::PromoVideo::kEndCardStarts + 2);
    StepSeconds(0.5);
    EXPECT_NE(v->texture()->pixels(), early);
    // The sound has to follow the jump too, so it is compared with the video's own clock and not
    // with a fixed time.
    EXPECT_NEAR(v->audioSource()->time(), v->time(), 0.02);
}

}  // namespace
