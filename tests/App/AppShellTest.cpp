/*
 * Starts the application shell and checks which services it creates, in which order, and which
 * screen templates it registers. A second test feeds the simulated ad settings from a JSON file.
 * Both work on static state (the shell, the connectivity check and the ad settings), so the
 * fixture puts back what a test may have changed. Settings have to be registered before a file is
 * applied.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Ads/AdController.h"
#include "Ads/AdNetworks.h"
#include "Ads/AdmobManager.h"
#include "Ads/OurAdsManager.h"
#include "Ads/Simulated/SimulatedAdSettings.h"
#include "Ads/VideoAdManager.h"
#include "App/AppShell.h"
#include "App/ConfigFile.h"
#include "BrindleTools/SDKManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Promotion/AdItem.h"
#include "Promotion/AppIcon.h"
#include "Promotion/PromoManager.h"
#include "Screens/AdsPanel.h"
#include "Screens/CheckNetPanel.h"
#include "Screens/MoreGamePanel.h"
#include "Screens/ProtocolPanel.h"
#include "Screens/RatePanel.h"
#include "Support/TestSupport.h"

namespace {

// TearDown undoes the static changes while the engine of the test is still up, and calls the base
// teardown last.
class AppShellTest : public rhtest::EngineTest {
protected:
    void TearDown() override {
        BrindleTools::SDKManager::SetServices({});
        AdController::SetConnectivityCheck(nullptr);
        SimulatedAdSettings::Admob() = savedAdmob_;
        EngineTest::TearDown();
    }
    // Copied when the fixture is constructed, so it holds the values from before SetUp and the
    // test body ran.
    SimulatedAdSettings savedAdmob_ = SimulatedAdSettings::Admob();
};

TEST_F(AppShellTest, TheShellCarriesTheCatalogueThenTheAdServicesInOrderAndTheInHouseAdHasItsPlayer) {
    AppShell::Start();
    // Starting twice must not create the services twice: a second set would show up as extra names
    // in the order list below.
    AppShell::Start();
    auto* shell = BrindleTools::SDKManager::Instance();
    ASSERT_NE(shell, nullptr);
    auto* root = BrindleTools::SDKManager::rootObj();
    ASSERT_NE(root, nullptr);
    // The services sit on the shell's object in their order of creation.
    std::vector<std::string> order;
    // Each component is tried against the four service types and leaves its name in the list,
    // while other components are passed over. Comparing the whole list then checks presence, order
    // and the absence of duplicates at once.
    for (auto& c : root->components()) {
        if (dynamic_cast<PromoManager*>(c.get())) order.push_back("PromoManager");
        if (dynamic_cast<AdController*>(c.get())) order.push_back("AdController");
        if (dynamic_cast<VideoAdManager*>(c.get())) order.push_back("VideoAdManager");
        if (dynamic_cast<AdmobManager*>(c.get())) order.push_back("AdmobManager");
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"PromoManager", "AdController", "VideoAdManager", "AdmobManager"}));
    EXPECT_EQ(PromoManager::GetInstance(), root->GetComponent<PromoManager>());
    EXPECT_EQ(AdController::Instance(), root->GetComponent<AdController>());
    ASSERT_NE(AdmobManager::Instance(), nullptr);
    EXPECT_TRUE(AdmobManager::Instance()->isInit);
    EXPECT_TRUE(VideoAdManager::Instance()->isInit);
    ASSERT_NE(OurAdsManager::Instance(), nullptr);
    EXPECT_TRUE(OurAdsManager::Instance()->adsPanel);
    EXPECT_TRUE(Engine::Resources::HasTemplate(AdsPanel::kTemplatePath));
    EXPECT_TRUE(Engine::Resources::HasTemplate(CheckNetPanel::kTemplatePath));
    for (const char* path : {AppIcon::kIconTemplate, AppIcon::kBannerTemplate, AdItem::kTemplate,
                             RatePanel::kTemplate, MoreGamePanel::kTemplate, ProtocolPanel::kTemplate})
        EXPECT_TRUE(Engine::Resources::HasTemplate(path)) << path;
    // A headless run without a probe address of its own never counts as offline.
    StepSeconds(45);
    EXPECT_EQ(AdController::Instance()->networkFailedTimes, 0);
}

TEST_F(AppShellTest, AdSettingsComeFromConfigJsonAndRefusedValuesKeepTheirDefault) {
    AppShell::RegisterSettings();
    // Read before the file is applied, so the test compares with whatever the default is and does
    // not repeat its value.
    const double load = SimulatedAdSettings::Admob().loadSeconds;
    const std::string path = dataDir() + "/config.json";
    // Both values are JSON strings. "0.3" reads as a number and is taken, while "soon" does not,
    // so that setting keeps its default and is named in the log. One refused value does not make
    // ApplyFile fail.
    std::ofstream(path) << R"({"adFillRate":"0.3","adLoadSeconds":"soon"})";
    rhtest::LogCapture cap;
    EXPECT_TRUE(ConfigFile::ApplyFile(path));
    EXPECT_DOUBLE_EQ(SimulatedAdSettings::Admob().fillRate, 0.3);
    EXPECT_DOUBLE_EQ(SimulatedAdSettings::Admob().loadSeconds, load);
    EXPECT_TRUE(cap.Contains("adLoadSeconds"));
}

}  // namespace
