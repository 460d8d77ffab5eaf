/*
 * Drives the settings panel through its own handlers and checks what reaches the player's profile,
 * the panel's controls and the event buses. The fixture subscribes to both buses and counts the
 * posts; a test opens the panel either as from the menu or as during a run, calls handlers, and
 * steps frames where closing, a delay or an injected key needs time. The last two tests cover the
 * calibration page, fed with time-stamped touches, and the colour-blind toggle.
 */
#include <gtest/gtest.h>

#include <random>

#include "BrindleTools/Vibration.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/InputEvent.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/RectTransform.h"
#include "MenuFixture.h"
#include "Panel/MyButton.h"
#include "Panel/UISlider.h"
#include "Panel/UIToggle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Records/PrefKeys.h"
#include "Screens/CalibrationView.h"

using namespace menutest;

namespace {

class Listener : public Engine::Component {};

class SettingPanelTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        listener = Engine::SceneObject::Create("listener")->AddComponent<Listener>();
        const Engine::Ref<Engine::Component> owner(listener);
        for (auto e : {GameSceneEvent::ResumeTouch, GameSceneEvent::Restart, GameSceneEvent::OverGame})
            GameSceneBus::AddListener(e, owner,
                                      [this, e](Engine::Component*) { ++posted[static_cast<int>(e)]; });
        MainSceneBus::AddListener(MainSceneEvent::BgmVolume, owner,
                                  [this](Engine::Component*) { ++bgmVolumePosts; });
    }
    // Tells the panel whether a run is behind it before the frames of Settle() pass. The result is
    // null when the manager hands back something other than a SettingPanel.
    SettingPanel* OpenSettings(bool inRun) {
        auto* set = dynamic_cast<SettingPanel*>(ui->ShowPanel(T::SETTING, true));
        if (set) set->SetIsGameing(inRun);
        Settle();
        return set;
    }
    // An event that was never posted reads as 0, since operator[] adds a missing key with a zero
    // count.
    int Posted(GameSceneEvent e) { return posted[static_cast<int>(e)]; }

    Listener* listener = nullptr;
    std::map<int, int> posted;
    int bgmVolumePosts = 0;
};

TEST_F(SettingPanelTest, TrackEndsGiveZeroAndOneAndSnapFromAThousandthAway) {
    struct Case {
        float touch, value;
    };
    // The snap stops short of a thousandth: 0.0005 becomes 0 and 0.9995 becomes 1, but 0.001 and
    // 0.999 stay as they are. -0.2 and 1.3 lie off the track and land on its nearer end.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{0.0005f, 0}, Case{0.9995f, 1}, Case{0.001f, 0.001f},
                          Case{0.999f, 0.999f}, Case{0.42f, 0.42f}, Case{-0.2f, 0}, Case{1.3f, 1}})
        EXPECT_FLOAT_EQ(SettingPanel::TouchValue(c.touch), c.value) << c.touch;

    SettingPanel* set = OpenSettings(false);
    set->BgmOnBeginDrag(0.9995f);
    EXPECT_FLOAT_EQ(PlayerLocalData::BgmVolume(), 1);
    EXPECT_FLOAT_EQ(set->bgmSlider->value(), 1);
    EXPECT_EQ(bgmVolumePosts, 1);
    set->BgmOnDrag(0.0004f);
    EXPECT_FLOAT_EQ(PlayerLocalData::BgmVolume(), 0);
    EXPECT_EQ(bgmVolumePosts, 2);
    set->SoundOnDrag(0.3f);
    EXPECT_FLOAT_EQ(PlayerLocalData::SoundsVolume(), 0.3f);
    set->SensiOnBeginDrag(0.9999f);
    EXPECT_FLOAT_EQ(PlayerLocalData::Sensitivity(), 1);
    EXPECT_FLOAT_EQ(set->sensitivity, 1);

    // Opened again, the controls show what the profile holds.
    ui->HidePanel(T::SETTING, false);
    // Written straight to the profile while the panel is hidden: 30 of 100 must come back as 0.3,
    // beside the 0 and 1 left by the drags above.
    PlayerLocalData::SetVibration(30);
    set = OpenSettings(false);
    EXPECT_FLOAT_EQ(set->shakeSlider->value(), 0.3f);
    EXPECT_FLOAT_EQ(set->bgmSlider->value(), 0);
    EXPECT_FLOAT_EQ(set->sensiSlider->value(), 1);
}

TEST_F(SettingPanelTest, VibrationIgnoresSmallDragStepsAndRoundsHalvesToEven) {
    // 0.125 and 0.375 are exact in binary, so they give true halves: 12.5 goes down to 12 and 37.5
    // up to 38, both even.
    for (auto [value, ms] : {std::pair{0.5f, 50}, {0.125f, 12}, {0.375f, 38}, {0.0f, 0}, {1.0f, 100}})
        EXPECT_EQ(SettingPanel::VibrationMilliseconds(value), ms) << value;

    SettingPanel* set = OpenSettings(false);
    const int before = BrindleTools::Vibration::count();
    set->VibrOnBeginDrag(0.5f);
    EXPECT_EQ(PlayerLocalData::Vibration(), 50);
    EXPECT_EQ(BrindleTools::Vibration::count(), before + 1);
    set->VibrOnDrag(0.58f);
    EXPECT_EQ(PlayerLocalData::Vibration(), 50);
    EXPECT_EQ(BrindleTools::Vibration::count(), before + 1);
    // 0.62 is 0.12 from the stored 0.5 and is taken, while 0.58 was 0.08 away and was not. It is
    // only 0.04 from 0.58, so the step is measured from the last value taken, not from the last
    // drag.
    set->VibrOnDrag(0.62f);
    EXPECT_EQ(PlayerLocalData::Vibration(), 62);
    EXPECT_EQ(BrindleTools::Vibration::count(), before + 2);
    EXPECT_EQ(BrindleTools::Vibration::lastMilliseconds(), 62);
    set->VibrOnBeginDrag(0.125f);
    EXPECT_EQ(PlayerLocalData::Vibration(), 12);
}

TEST_F(SettingPanelTest, ClosingDuringARunGivesTouchBackOnceByButtonOrBackKey) {
    SettingPanel* set = OpenSettings(false);
    EXPECT_FALSE(set->restartBtn->activeSelf());
    set->CloseClick();
    Settle();
    EXPECT_EQ(Posted(GameSceneEvent::ResumeTouch), 0) << "from the menu nothing is posted";

    set = OpenSettings(true);
    EXPECT_TRUE(set->restartBtn->activeSelf());
    EXPECT_TRUE(set->homeBtn->activeSelf());
    set->CloseClick();
    // A second close before a frame has passed must not post ResumeTouch again.
    set->CloseClick();
    Settle();
    EXPECT_EQ(Posted(GameSceneEvent::ResumeTouch), 1);
    EXPECT_FALSE(Open(T::SETTING));

    OpenSettings(true);
    platform().InjectKeyPress(Engine::KeyCode::Escape);
    Step(2);
    Settle();
    EXPECT_FALSE(Open(T::SETTING));
    EXPECT_EQ(Posted(GameSceneEvent::ResumeTouch), 2);
}

TEST_F(SettingPanelTest, HomeDuringTheFirstPlayClearsTheFlagAndOpensTheMenuAfterAFifthOfASecond) {
    PlayerLocalData::SetIsFirstPlay(true);
    SettingPanel* set = OpenSettings(true);
    set->GoHome();
    EXPECT_FALSE(PlayerLocalData::IsFirstPlay());
    EXPECT_FALSE(Open(T::SETTING));
    // 0.1 s is short of the delay, and 0.1 + 0.2 = 0.3 s is past it; the panel closes and the flag
    // clears without waiting.
    StepSeconds(0.1);
    EXPECT_EQ(Posted(GameSceneEvent::OverGame), 0);
    EXPECT_FALSE(Open(T::MAIN));
    StepSeconds(0.2);
    EXPECT_EQ(Posted(GameSceneEvent::OverGame), 1);
    EXPECT_TRUE(Open(T::MAIN));

    set = OpenSettings(true);
    set->RestartGame();
    Step(1);
    EXPECT_EQ(Posted(GameSceneEvent::Restart), 1);
    EXPECT_FALSE(Open(T::SETTING));
}

TEST_F(SettingPanelTest, TheAudioOffsetStaysInItsRangeAndTheCalibrationPageTakesTheCardsPlace) {
    SettingPanel* set = OpenSettings(false);
    set->SetAudioOffset(42);
    EXPECT_EQ(PlayerLocalData::GetAudioOffset(), 42);
    EXPECT_EQ(set->offsetText->text(), "+42 ms");
    // -900 is held at the lower limit, which the label shows as -300 ms and the slider as 0.
    set->SetAudioOffset(-900);
    EXPECT_EQ(PlayerLocalData::GetAudioOffset(), PlayerLocalData::kMinAudioOffset);
    EXPECT_EQ(set->offsetText->text(), "-300 ms");
    EXPECT_FLOAT_EQ(set->offsetSlider->value(), 0);
    set->SetAudioOffset(0);
    EXPECT_EQ(set->offsetText->text(), "0 ms");

    set->OpenCalibration();
    EXPECT_FALSE(set->settingsCard->activeSelf());
    EXPECT_TRUE(set->calibration->gameObject()->activeSelf());
    EXPECT_TRUE(set->calibration->running());
    set->CloseCalibration();
    EXPECT_TRUE(set->settingsCard->activeSelf());
    EXPECT_FALSE(set->calibration->running());
}

}  // namespace

namespace {

// The player taps the page through the device's input, a known time after each click is heard,
// with the device's stamps on the touches; the page offers that time back.
TEST_F(SettingPanelTest, TheCalibrationPageRecoversAPlayersLatenessFromRealTouches) {
    SettingPanel* set = OpenSettings(false);
    set->OpenCalibration();
    CalibrationView* page = set->calibration.get();
    ASSERT_TRUE(page->running());
    Step(2);
    const double lateness = 0.045;
    // The fixed seed repeats the same draws on each run. That matters for the tolerance below: the
    // median of 20 taps with a 6 ms spread is typically off by about 1.7 ms.
    std::mt19937 rng(5);
    std::normal_distribution<double> jitter(0, 0.006);
    // The middle of the page, in screen pixels.
    Engine::Vector3 corners[4];
    static_cast<Engine::RectTransform*>(page->transform())->GetWorldCorners(corners);
    const Engine::Vector2 at{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    int sent = 0;
    for (int click = 5; click < 5 + 20; ++click) {
        // Clicks are 60/90 s apart, so click 6 is due at 4.0 s and its tap at about 4.045 s, give
        // or take the jitter.
        const double heardAt = click * (60.0 / 90.0) + lateness + jitter(rng);
        while (page->HeardTime() < heardAt) Step(1);
        Engine::InputEvent down;
        down.type = Engine::InputEvent::Type::PointerDown;
        down.position = at;
        // The loop above stops on a whole frame, a little past the target. The overshoot is taken
        // off the stamp: if HeardTime() is 4.052 s for a target of 4.045 s, the touch is stamped 7
        // ms before now.
        down.time = platform().Now() - (page->HeardTime() - heardAt);
        platform().Inject(down);
        Step(1);
        Engine::InputEvent up = down;
        up.type = Engine::InputEvent::Type::PointerUp;
        up.time = platform().Now();
        platform().Inject(up);
        Step(1);
        ++sent;
    }
    EXPECT_EQ(page->calibration.taps(), sent);
    ASSERT_TRUE(page->calibration.ready());
    EXPECT_NEAR(page->calibration.MedianMs(), lateness * 1000, 2.0);
    page->UseOffset();
    EXPECT_NEAR(PlayerLocalData::GetAudioOffset(), 45, 2);
    EXPECT_TRUE(set->settingsCard->activeSelf());
}

}  // namespace

// The colour-blind toggle: off for a new player, its press stored in the profile, and a change
// made elsewhere shown on it.
TEST_F(SettingPanelTest, TheColourBlindToggleFollowsAndSetsTheProfile) {
    SettingPanel* set = OpenSettings(false);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->colorBlindToggle);
    EXPECT_FALSE(set->colorBlindToggle->isOn());
    set->colorBlindToggle->button->onClick.Invoke();
    EXPECT_TRUE(set->colorBlindToggle->isOn());
    EXPECT_TRUE(PlayerLocalData::ColorBlindMode());
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(PrefKeys::ColorBlindMode), 1);
    // Set without going through the panel; the open toggle must follow without being reopened or a
    // frame passing.
    PlayerLocalData::SetColorBlindMode(false);
    EXPECT_FALSE(set->colorBlindToggle->isOn());
}
