#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BrindleTools/AndroidTool.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Render/Texture.h"
#include "Panel/StyleFixture.h"
#include "Promotion/PromoManager.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

namespace promotest {

// One catalogue entry as the file writes it.
struct Gift {
    std::string title, info, package, icon, gif, banner;
};

inline Gift App(const std::string& package, const std::string& title = "") {
    return {title.empty() ? package : title,
            "About " + package,
            package,
            "V2/icons/" + package + ".png",
            "V2/gifs/" + package + ".gif",
            "V2/banners/" + package + ".png"};
}

inline std::string GiftXml(const Gift& g) {
    return "<gift><title>" + g.title + "</title><info>" + g.info + "</info><packagename>" + g.package +
           "</packagename><icon_imagePath>" + g.icon + "</icon_imagePath><icon_gifPath>" + g.gif +
           "</icon_gifPath><icon_bannerPath>" + g.banner + "</icon_bannerPath></gift>";
}

// Entries in a flat list under the root.
inline std::string CatalogueXml(const std::vector<Gift>& gifts) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<promotion version=\"2\">";
    for (const auto& g : gifts) xml += GiftXml(g);
    return xml + "</promotion>\n";
}

// The build's promotion server folder, as a file address.
inline std::string BuildServer() {
    return std::string("file://") + RH_PROMOTION_SERVER + "/";
}

// A headless 720 x 1280 screen with the style's canvas, textures decoding, nothing installed
// on the "device", and a catalogue manager made on demand the way the app shell makes it.
class PromoTest : public styletest::StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        Engine::WebRequest::RegisterTextureDecoder(
            [](const std::string& bytes, const std::string&) { return Engine::Texture::FromEncoded(bytes); });
        BrindleTools::AndroidTool::SetInstalledPackages({});
    }
    void TearDown() override {
        BrindleTools::AndroidTool::ClearInstalledPackagesOverride();
        Engine::WebRequest::RegisterTextureDecoder(nullptr);
        StyleTest::TearDown();
    }

    std::string CacheFolder() const { return dataDir() + PromoManager::kCacheFolder; }
    std::string CachedCatalogue() const { return CacheFolder() + PromoManager::kCachedCatalogue; }

    // The manager on its own object, started (its first frame run) against `server`.
    PromoManager* Make(const std::string& server, bool start = true) {
        auto* go = Engine::SceneObject::Create("SDKManager");
        auto* promo = go->AddComponent<PromoManager>();
        PromoManager::SetInstance(promo);
        promo->Init();
        promo->serverBase = server;
        promo->ownPackageId = "com.rhythmora.game";
        promo->SeedRotation(7);
        if (start) Step();
        return promo;
    }
    // Runs frames until `pred` holds (the network answers on its own thread, in real time).
    bool StepUntil(const std::function<bool()>& pred, double seconds = 10) {
        return rhtest::WaitFor(pred, seconds, [&] { Step(); });
    }
    PromoManager* MakeFetched(const std::string& server) {
        PromoManager* promo = Make(server);
        EXPECT_TRUE(StepUntil([&] { return promo->catalogueFetched(); }));
        return promo;
    }
    std::vector<std::string> Names(const PromoManager* promo) const {
        std::vector<std::string> out;
        for (const auto& a : promo->appList) out.push_back(a->name);
        return out;
    }
};

}  // namespace promotest
