// What every start of the game sets going (AppServices), in the process; the start-up paths of
// the real executable are in ScriptedRunTest.
#include <gtest/gtest.h>

#include <string>

#include "App/AppServices.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "BrindleTools/Vibration.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/MainSceneEvent.h"
#include "Support/FaultVfs.h"
#include "Support/TestSupport.h"

using BrindleTools::OurGameAnalysis;
using Engine::PlayerPrefs;
using rhtest::FaultVfs;

namespace {

// The fixture resets the analytics on both sides of a test, because their started state is static
// and would otherwise leak from one test into the next. TearDown clears the disk fault first, so
// that a test which stopped early leaves no full disk behind.
class AppServicesTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        OurGameAnalysis::Reset();
    }
    void TearDown() override {
        FaultVfs::Set(FaultVfs::Fault::None);
        OurGameAnalysis::Reset();
        EngineTest::TearDown();
        PlayerPrefs::Close();
    }
};

// The work is queued before Launch, so it has to survive the start and run exactly once however
// often Launch is called. Three calls are made here, and ran must still be 1 after one frame.
TEST_F(AppServicesTest, WorkQueuedBeforeTheStartRunsOnTheFirstFrame) {
    int ran = 0;
    BrindleTools::MainThreadDispatcher::QueueOnMainThread([&ran] { ++ran; });
    AppServices::Launch();
    EXPECT_EQ(AppServices::Launch(), AppServices::Launch()) << "once per App";
    EXPECT_TRUE(BrindleTools::Vibration::initialized());
    Step();
    EXPECT_EQ(ran, 1);
}

TEST_F(AppServicesTest, AnalyticsStartOnceThePrivacyTermsAreAccepted) {
    // Accepted in an earlier run: at once.
    PlayerLocalData::SetAcceptProctol(1);
    AppServices::Launch();
    EXPECT_TRUE(OurGameAnalysis::initialized());
}

TEST_F(AppServicesTest, AnalyticsWaitForTheAcceptanceInTheSameRun) {
    AppServices::Launch();
    Step();
    EXPECT_FALSE(OurGameAnalysis::initialized()) << "nothing is sent off before consent";
    // The acceptance is stored before the notification is posted, so a listener that reads the
    // flag on being called already finds it set.
    PlayerLocalData::SetAcceptProctol(1);
    MainSceneBus::PostNotification(MainSceneEvent::Protocol, nullptr);
    EXPECT_TRUE(OurGameAnalysis::initialized());
}

TEST_F(AppServicesTest, ValuesKeptInMemoryAfterAFullDiskReachTheFileWhenTheAppPausesOrQuits) {
    FaultVfs::Install();
    // The store is closed and opened again after the install so that its file is opened with the
    // fault layer in place.
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open());
    AppServices::Launch();
    Step();
    // The fault lasts only as long as the Scope object. When the lambda returns there is space
    // again, but the value just set is still held in memory only.
    auto fillDisk = [](int coins) {
        FaultVfs::Scope full(FaultVfs::Fault::DiskFull);
        PlayerPrefs::SetInt("PlayerCoin", coins);
        EXPECT_FALSE(PlayerPrefs::IsPersistent());
    };
    // Space comes back, but nothing else is changed that would write again.
    fillDisk(100);
    Step(3);
    // This guards the checks that follow: if plain frames wrote the value by themselves, the focus
    // loss would prove nothing.
    ASSERT_FALSE(PlayerPrefs::IsPersistent());
    platform().InjectFocus(false);
    Step();
    EXPECT_TRUE(PlayerPrefs::IsPersistent()) << "focus loss saves";

    // Each round needs a value of its own that has not been written, so the focus is given back
    // and the disk filled again before the next event is tried.
    platform().InjectFocus(true);
    fillDisk(200);
    Engine::InputEvent background;
    background.type = Engine::InputEvent::Type::Pause;
    background.flag = true;
    platform().Inject(background);
    Step();
    EXPECT_TRUE(PlayerPrefs::IsPersistent()) << "going to the background saves";

    fillDisk(300);
    app_.reset();  // quitting
    EXPECT_TRUE(PlayerPrefs::IsPersistent()) << "quitting saves";
    // Reading through a freshly opened store shows that 300 is in the file. Without closing it,
    // the value could still come from memory.
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin"), 300);
}

}  // namespace
