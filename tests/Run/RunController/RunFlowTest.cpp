/*
 * Plays whole runs through the game manager and checks what a player would meet: start, landings,
 * death and revive, pause, looping, restart and leaving. Play lays out a level and, unless its
 * last argument is false, leaves it running; Step, StepSeconds and RunUntil then move the frames
 * on, while events posted on the two buses stand for the player's choices. A steerer offset of 0.6
 * makes the ball miss its tile, and 0 brings it back on line. Tests that call Play in a loop share
 * one fixture, so counts and offsets left by one pass have to be reset before the next.
 */
#include <gtest/gtest.h>

#include "Art/RunInterface.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Transform.h"
#include "Engine/Platform/Input.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Run/TouchEffect.h"
#include "RunTestSupport.h"

using runtest::Beats;
using runtest::EventCounter;
using runtest::Note;
using runtest::RunTest;

class RunFlowTest : public RunTest {};

// The third argument of Play holds the level before its start, so the state between set-up and the
// first drag can be checked: touch is already accepted while play and music are still off.
TEST_F(RunFlowTest, SetUpWaitsForTheFirstDragWithTheLeadInLaidOut) {
    Play(Beats(4), "endless", false);
    EXPECT_FALSE(gm->IsPlay);
    EXPECT_TRUE(gm->IsCanTouch);
    EXPECT_TRUE(gm->IsEndlessMode);
    EXPECT_EQ(gm->rebornTimes, GameManager::RebornLimit);
    // The chart has four notes, yet three tiles lie ready. These lead-in tiles come before the
    // notes, so note n sits on tile n + 3, an offset several tests below count on.
    EXPECT_EQ(gm->track.normalBlocks.size(), 3u) << "the lead-in tiles wait; notes come once the run moves";
    ASSERT_TRUE(gm->hud.startTips);
    EXPECT_TRUE(gm->hud.startTips->activeSelf());
    ASSERT_TRUE(gm->music);
    EXPECT_FALSE(gm->music->isPlaying());
    EXPECT_FALSE(gm->isCanRoll);
    // The flag is false for the first start of a run; the tests that carry on after a revive post
    // the same event with true.
    GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
    EXPECT_TRUE(gm->IsPlay);
    EXPECT_TRUE(gm->music->isPlaying());
    EXPECT_FALSE(gm->hud.startTips->activeSelf());
}

TEST_F(RunFlowTest, TheRunInterfaceKeepsItsSizeInAWideWindowAndFillsAPhonesWidth) {
    Play(Beats(4), "endless", false);
    ASSERT_TRUE(gm->hud.canvas);
    auto* scaler = gm->hud.canvas->GetComponent<Engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    struct Case {
        Engine::Vector2 screen;
        float scale;
    };
    // The scale is the smaller of width / 720 and height / 1280. At 1080x2340 that is min(1.5,
    // 1.83) = 1.5, so the width decides; at 1600x900 it is min(2.22, 0.70), so the height does and
    // the interface does not grow with a wide window.
    for (const Case& c : {Case{{720, 1280}, 1.0f}, Case{{1080, 2340}, 1.5f}, Case{{1600, 900}, 900.0f / 1280},
                          Case{{1536, 2048}, 1.6f}})
        EXPECT_NEAR(scaler->ComputeScaleFactor(c.screen), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
}

TEST_F(RunFlowTest, NormalRunFinishesOnTheLandingAfterItsLastNote) {
    struct Case {
        int notes;
    };
    // With no notes the run must still end, on the third lead-in tile.
    for (Case c : {Case{0}, Case{5}}) {
        SCOPED_TRACE(c.notes);
        landings = 0;
        Play(Beats(c.notes));
        int landingsAtFinish = -1;
        // The listener has to raise the count itself, since the totals below are read from it. It
        // also runs for the finishing landing, so touch may be switched off only after that
        // landing has been announced.
        landing.Set([&](Block*, int) {
            ++landings;
            EXPECT_TRUE(gm->IsCanTouch) << "no landing after the finish";
        });
        ASSERT_TRUE(RunUntil([&] { return !gm->IsCanTouch; }, 10.0));
        landingsAtFinish = landings;
        // Five notes give 5 + 3 = 8 landings. The lead-in tiles count towards the combo as well,
        // which is why both figures match.
        EXPECT_EQ(landingsAtFinish, c.notes + 3);
        EXPECT_FALSE(gm->IsPlay);
        EXPECT_EQ(gm->Combo, c.notes + 3);
        // 1 s ball exit, then 2 s later the results: the track is gone.
        StepSeconds(3.2);
        EXPECT_TRUE(gm->track.normalBlocks.empty());
        ASSERT_TRUE(gm->hud.gameCanvas);
        EXPECT_FALSE(gm->hud.gameCanvas->enabled());
    }
}

TEST_F(RunFlowTest, EndlessRunNeverFinishesAndItsFifthLoopRunsAtFourPointSevenFive) {
    Play(Beats(2), "endless");
    // Speed by number of loops completed, with steps growing by 0.25: 1 + 0.25 + 0.5 + 0.75 + 1.0
    // + 1.25 = 4.75 at the fifth.
    const float expected[] = {1.0f, 1.25f, 1.75f, 2.5f, 3.5f, 4.75f};
    ASSERT_TRUE(RunUntil([&] { return gm->endlessLoopCount >= 5; }, 40.0));
    EXPECT_TRUE(gm->IsCanTouch) << "an endless run does not finish";
    EXPECT_FLOAT_EQ(gm->songSpeed, expected[5]);
    ASSERT_TRUE(gm->BallObj);
    EXPECT_FLOAT_EQ(gm->BallObj->vz, gm->track.GameSpeed * 4.75f);
    // The ball takes the new speed as soon as the loop is counted, but the music restarts about a
    // second later, so its pitch can be checked only after this wait.
    StepSeconds(1.1);
    EXPECT_FLOAT_EQ(gm->music->pitch(), 4.75f);
    EXPECT_TRUE(gm->music->isPlaying());
    // Looping appends the chart's notes again instead of starting the list over: the first pass
    // and five loops of 2 notes make 12.
    EXPECT_EQ(gm->track.noteList.size(), 2u * 6u);
    EXPECT_EQ(gm->Combo, landings);
}

TEST_F(RunFlowTest, DeathOffersARevive) {
    Play(Beats(6));
    ASSERT_TRUE(RunUntil([&] { return landings >= 1; }, 5.0));
    // Posting the death by hand, rather than steering off a tile, fixes the moment the waits below
    // are counted from.
    GameSceneBus::PostNotification(GameSceneEvent::Death, nullptr);
    EXPECT_FALSE(gm->IsFullCombo);
    EXPECT_FALSE(gm->music->isPlaying());
    EXPECT_TRUE(gm->IsPlay) << "the ball falls for 0.3 s first";
    StepSeconds(0.32);
    EXPECT_FALSE(gm->IsPlay);
    EXPECT_FALSE(gm->IsCanTouch);
    EXPECT_EQ(gm->rebornTimes, GameManager::RebornLimit);
    // 0.32 + 0.72 = 1.04 s after the death, just past the second at which the offer comes. The
    // revive is taken off the count when it is offered, before any answer.
    StepSeconds(0.72);
    EXPECT_EQ(gm->rebornTimes, GameManager::RebornLimit - 1);
    EXPECT_FALSE(gm->track.normalBlocks.empty()) << "the run waits for the answer";
}

TEST_F(RunFlowTest, AfterTheLastReviveOfferTheNextDeathFailsOneSecondLater) {
    Play(Beats(6));
    ASSERT_TRUE(RunUntil([&] { return landings >= 1; }, 5.0));
    // With none left there is no offer to wait for: the track must still be there at 0.9 s and
    // gone at 1.1 s, and the count must stay at 0 instead of going negative.
    gm->rebornTimes = 0;
    GameSceneBus::PostNotification(GameSceneEvent::Death, nullptr);
    StepSeconds(0.9);
    EXPECT_FALSE(gm->track.normalBlocks.empty());
    StepSeconds(0.2);
    EXPECT_TRUE(gm->track.normalBlocks.empty()) << "failed: the track is cleared";
    EXPECT_EQ(gm->rebornTimes, 0);
    EXPECT_FALSE(gm->IsCanTouch);
    EXPECT_FALSE(gm->hud.gameCanvas->enabled());
}

TEST_F(RunFlowTest, DeathDuringTheLeadInKeepsTheMusicTimeOnRevive) {
    Play(Beats(6));
    ASSERT_TRUE(RunUntil([&] { return landings >= 1; }, 5.0));
    steerer->offset = 0.6f;  // the ball misses lead-in tile 2
    EventCounter deaths(GameSceneEvent::Death);
    ASSERT_TRUE(RunUntil([&] { return deaths.count > 0; }, 3.0));
    // Indices 0 to 2 are lead-in tiles. They have no entry in the note list, as index - 3 would be
    // negative, so a revive here has no note time to rewind to.
    ASSERT_LT(gm->jumpIndex, 3);
    // Waits past the second after which the revive is offered, so that the answer below meets an
    // open offer.
    StepSeconds(1.1);
    const double musicAtDeath = gm->music->time();
    const int missed = gm->jumpIndex;
    GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, nullptr, true);
    EXPECT_DOUBLE_EQ(gm->music->time(), musicAtDeath);
    // The missed tile counts as passed: the ball is put on it and heads for the next one. The run
    // then waits for a new drag, as at the start.
    EXPECT_EQ(gm->jumpIndex, missed + 1);
    EXPECT_TRUE(gm->IsCanTouch);
    EXPECT_TRUE(gm->hud.startTips->activeSelf());
    EXPECT_FALSE(gm->IsPlay);
    EXPECT_TRUE(gm->BallObj->IsAlive);
}

TEST_F(RunFlowTest, ReviveAfterTheLeadInRewindsTheMusicToTheMissedNote) {
    Play(Beats(8));
    ASSERT_TRUE(RunUntil([&] { return landings >= 4; }, 6.0));
    steerer->offset = 0.6f;
    EventCounter deaths(GameSceneEvent::Death);
    ASSERT_TRUE(RunUntil([&] { return deaths.count > 0; }, 3.0));
    StepSeconds(1.1);
    const int missed = gm->jumpIndex;
    // Makes sure a note's tile was missed; the index into the note list below would be negative
    // otherwise.
    ASSERT_GE(missed, 3);
    GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, nullptr, true);
    // Note times are in milliseconds and music time in seconds. A miss at index 4, for example,
    // rewinds to the time of note 1.
    EXPECT_NEAR(gm->music->time(), gm->track.noteList[missed - 3].Time / 1000.0, 1e-3);
    // The next drag carries on from there and the run keeps landing.
    steerer->offset = 0.0f;
    const int before = landings;
    // A revive leaves the run standing, so it takes a start to get landings again. The steering is
    // put right first, or the ball would miss the next tile too.
    GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, true);
    ASSERT_TRUE(RunUntil([&] { return landings > before; }, 3.0));
    EXPECT_FALSE(gm->IsFullCombo);
}

TEST_F(RunFlowTest, ReviveOnAStarTileAwardsTheStarWithoutScore) {
    // The second argument lists the star notes. Note 0 comes right after the lead-in, so three
    // landings leave the ball heading for it.
    Play(Beats(4, {0}));
    ASSERT_TRUE(RunUntil([&] { return landings >= 3; }, 5.0));
    steerer->offset = 0.6f;  // miss the Star note
    EventCounter deaths(GameSceneEvent::Death);
    ASSERT_TRUE(RunUntil([&] { return deaths.count > 0; }, 3.0));
    // After a death jumpIndex still points at the missed tile, which is the one the revive awards.
    ASSERT_EQ(gm->track.normalBlocks[gm->jumpIndex]->Type, NoteType::Star);
    StepSeconds(1.1);
    const int score = gm->Score;
    GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, nullptr, true);
    EXPECT_EQ(gm->Star, 1);
    EXPECT_EQ(gm->Score, score);
}

TEST_F(RunFlowTest, DeclinedReviveFails) {
    Play(Beats(4));
    ASSERT_TRUE(RunUntil([&] { return landings >= 1; }, 5.0));
    steerer->offset = 0.6f;
    EventCounter deaths(GameSceneEvent::Death);
    ASSERT_TRUE(RunUntil([&] { return deaths.count > 0; }, 3.0));
    StepSeconds(1.1);
    // False declines the offer. The run fails within the post itself, so no frame is stepped
    // before the checks.
    GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, nullptr, false);
    EXPECT_TRUE(gm->track.normalBlocks.empty());
    EXPECT_FALSE(gm->IsPlay);
    EXPECT_FALSE(gm->IsCanTouch);
}

// A revive answers a death: with the ball alive (Space after an earlier death, a second answer)
// neither answer may move the ball on, skip a landing, award a star or fail the run.
TEST_F(RunFlowTest, OnlyADeadBallCanBeRevived) {
    for (bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        // A count left from the first pass would satisfy the wait for five landings at once.
        landings = 0;
        steerer->offset = 0.0f;
        // Star note 3 lies on tile 3 + 3 = 6, the index the run has to reach before the stray
        // answer, so an answer wrongly accepted there would show up as an extra star.
        Play(Beats(8, {3}));
        ASSERT_TRUE(RunUntil([&] { return landings >= 5; }, 6.0));
        // A death, revived, played on: the ball is alive again.
        steerer->offset = 0.6f;
        EventCounter deaths(GameSceneEvent::Death);
        ASSERT_TRUE(RunUntil([&] { return deaths.count > 0; }, 3.0));
        StepSeconds(1.1);
        GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, nullptr, true);
        steerer->offset = 0.0f;
        GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, true);
        ASSERT_TRUE(RunUntil([&] { return gm->jumpIndex >= 6; }, 3.0));
        ASSERT_TRUE(gm->BallObj->IsAlive);
        ASSERT_TRUE(gm->IsPlay);

        // No frame passes between this snapshot and the checks after the post, so any difference
        // comes from the answer alone and the position can be compared exactly.
        const int index = gm->jumpIndex, stars = gm->Star, landed = landings;
        const Engine::Vector3 at = gm->BallObj->transform()->localPosition();
        GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, nullptr, accepted);
        EXPECT_EQ(gm->jumpIndex, index);
        EXPECT_EQ(gm->Star, stars);
        EXPECT_EQ(gm->BallObj->transform()->localPosition(), at);
        EXPECT_TRUE(gm->IsPlay);
        EXPECT_FALSE(gm->track.normalBlocks.empty());
        ASSERT_TRUE(RunUntil([&] { return landings > landed; }, 3.0));
        EXPECT_EQ(gm->BallObj->lastJudgement(), 0) << "the next landing is the next tile's, on time";
    }
}

TEST_F(RunFlowTest, PauseButtonAndFocusPauseTheRun) {
    Play(Beats(6));
    ASSERT_TRUE(RunUntil([&] { return landings >= 1; }, 5.0));
    gm->OnApplicationFocus(true);
    EXPECT_FALSE(gm->IsPlay);
    EXPECT_FALSE(gm->music->isPlaying());
    EXPECT_TRUE(gm->hud.startTips->activeSelf());
    // A focus pause keeps touch on, so the next drag resumes the run. The pause button also blocks
    // touch, and that lasts until ResumeTouch arrives.
    EXPECT_TRUE(gm->IsCanTouch);
    const double at = gm->music->time();
    StepSeconds(1.0);
    EXPECT_DOUBLE_EQ(gm->music->time(), at);
    // Gets the run going again, so that the button has something to pause.
    gm->GameStart();
    gm->ClickPauseBtn();
    EXPECT_FALSE(gm->IsPlay);
    EXPECT_FALSE(gm->IsCanTouch) << "touch waits for the settings panel to close";
    GameSceneBus::PostNotification(GameSceneEvent::ResumeTouch, nullptr);
    EXPECT_TRUE(gm->IsCanTouch);
}

TEST_F(RunFlowTest, RestartSetsTheSameLevelUpAgain) {
    Play(Beats(4), "endless");
    ASSERT_TRUE(RunUntil([&] { return landings >= 2; }, 5.0));
    // The level is set up again within the post, without a frame in between, and stops where a
    // fresh one does: three lead-in tiles, waiting for a drag.
    GameSceneBus::PostNotification(GameSceneEvent::Restart, nullptr);
    EXPECT_EQ(gm->CurrentSong, &song);
    EXPECT_EQ(gm->CurSongDiff, "endless");
    EXPECT_EQ(gm->Score, 0);
    EXPECT_EQ(gm->jumpIndex, 0);
    EXPECT_EQ(gm->track.normalBlocks.size(), 3u);
    EXPECT_FALSE(gm->IsPlay);
}

TEST_F(RunFlowTest, CameraKeepsPaceWithTheBall) {
    Play(Beats(8));
    // Several landings in, a small lag in every frame would have added up to more than the
    // tolerance.
    ASSERT_TRUE(RunUntil([&] { return landings >= 6; }, 8.0));
    EXPECT_NEAR(gm->bgCamera->localPosition().z, gm->BallObj->transform()->localPosition().z, 0.05f);
}

TEST_F(RunFlowTest, AudioOffsetIsClampedAndHoldsTheBallUntilTheMusicIsHeard) {
    struct Case {
        int set, stored;
    };
    // Offsets are in milliseconds and are clamped to 300 either way when stored.
    for (Case c : {Case{0, 0}, Case{-300, -300}, Case{300, 300}, Case{1000, 300}, Case{-1000, -300}}) {
        PlayerLocalData::SetAudioOffset(c.set);
        EXPECT_EQ(PlayerLocalData::GetAudioOffset(), c.stored) << c.set;
    }
    PlayerLocalData::SetAudioOffset(200);
    Play(Beats(4));
    StepSeconds(0.15);
    EXPECT_NEAR(gm->BallObj->transform()->localPosition().z, 0.0f, 1e-4f)
        << "the first 200 ms are not heard yet";
    StepSeconds(0.25);
    // 0.4 s played, 0.2 s of it heard: the ball is where the heard music is.
    EXPECT_NEAR(gm->BallObj->transform()->localPosition().z, gm->track.GameSpeed * 0.2f,
                gm->track.GameSpeed * 0.02f);
    // The offset is kept in the player's data, not in the run, so it is put back to keep it from
    // shifting later runs.
    PlayerLocalData::SetAudioOffset(0);
}

TEST_F(RunFlowTest, WhileTheMusicPlaysTheRunAdvancesByTheMusicClock) {
    Play(Beats(8));
    ASSERT_TRUE(RunUntil([&] { return landings >= 2; }, 5.0));
    // Music held at pitch 0 gives the run no clock: it falls back to frame time.
    gm->music->setPitch(0.0f);
    const float z = gm->BallObj->transform()->localPosition().z;
    Step(3);
    gm->music->setPitch(1.0f);
    EXPECT_GT(gm->BallObj->transform()->localPosition().z, z) << "pitch 0 is no music: frame time runs";
    const double before = gm->music->time();
    const float zBefore = gm->BallObj->transform()->localPosition().z;
    // Only the pitch changes here, not the run's song speed, so vz stays as it was; in a real loop
    // both rise together.
    gm->music->setPitch(2.0f);
    // Starts the sync afresh from the music heard now, so that the change of pitch does not enter
    // the measured stretch.
    gm->ResetMusicSync(gm->HeardMusicTime());
    StepSeconds(0.25);
    const double clip = gm->music->time() - before;
    EXPECT_NEAR(clip, 0.5, 0.03) << "pitch 2 plays twice as fast";
    // The ball moves by clip time / pitch, at its own speed: a quarter second's travel.
    EXPECT_NEAR(gm->BallObj->transform()->localPosition().z - zBefore, gm->BallObj->vz * clip / 2.0, 0.02);
}

TEST_F(RunFlowTest, FirstLoopTurnsTheIconsToCrownsAndShowsTheLoopBanner) {
    Play(Beats(2), "endless");
    ASSERT_TRUE(RunUntil([&] { return gm->endlessLoopCount == 1; }, 8.0));
    ASSERT_TRUE(gm->hud.endlessSpeed);
    EXPECT_TRUE(gm->hud.endlessSpeed->activeSelf());
    auto* text =
        gm->hud.endlessSpeed->transform()->Find("Endless/Text")->gameObject()->GetComponent<Engine::Text>();
    EXPECT_EQ(text->text(), "1");
    EXPECT_FALSE(gm->hud.pauseButton->gameObject()->activeSelf()) << "no pause while the music restarts";
    // Holds when either one is false: the music must not be playing with its reset already marked
    // as done.
    EXPECT_FALSE(gm->music->isPlaying() && gm->isMusicReset);
    StepSeconds(1.05);
    EXPECT_TRUE(gm->isMusicReset);
    EXPECT_TRUE(gm->music->isPlaying());
    EXPECT_FLOAT_EQ(gm->music->pitch(), 1.25f);
    EXPECT_TRUE(gm->hud.pauseButton->gameObject()->activeSelf());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gm->hud.starImages[i]->sprite(), RunInterface::CrownSprite(false)) << i;
    // 1.05 + 1.0 = 2.05 s since the loop began, just past the banner's time.
    StepSeconds(1.0);
    EXPECT_FALSE(gm->hud.endlessSpeed->activeSelf()) << "the banner shows for 2 s";
}

TEST_F(RunFlowTest, LeavingTheRunTearsItDown) {
    Play(Beats(4));
    ASSERT_TRUE(RunUntil([&] { return landings >= 2; }, 5.0));
    GameSceneBus::PostNotification(GameSceneEvent::OverGame, nullptr);
    // Everything is gone as soon as the post returns. Code that outlives a run has to expect an
    // empty ball handle and music without a clip.
    EXPECT_TRUE(gm->track.normalBlocks.empty());
    EXPECT_FALSE(gm->music->clip());
    EXPECT_FALSE(gm->BallObj);
}

TEST_F(RunFlowTest, SkinViewHidesTheRunInterfaceAndChangesTheBall) {
    Play(Beats(4), "normal", false);
    gm->OpenSkinView();
    EXPECT_TRUE(gm->hud.skinView->activeSelf());
    for (auto& o : gm->hud.skinUis) EXPECT_FALSE(o->activeSelf()) << o->name();
    gm->CloseSkinView(1009);
    EXPECT_FALSE(gm->hud.skinView->activeSelf());
    for (auto& o : gm->hud.skinUis) EXPECT_TRUE(o->activeSelf()) << o->name();
    EXPECT_EQ(gm->ballSkinId, 1009);
    // A character skin makes BallObj refer to another object, so a pointer to the ball kept from
    // before a skin change no longer points at the one in play.
    EXPECT_EQ(gm->BallObj.get(), gm->kidObj.get()) << "1009 is a character skin";
}

// What the game scene puts in place for the run: the view widened to the screen's shape (16:9
// here: 45 degrees, not the camera's own 60), one finger only, and the touch burst outside play.
TEST_F(RunFlowTest, TheRunsCameraFingerAndTouchBurstAreWired) {
    ASSERT_TRUE(gm->mainCamera);
    EXPECT_NEAR(gm->mainCamera->fieldOfView, 45.0f, 1e-3f);
    EXPECT_NEAR(gm->normalFOV, 45.0f, 1e-3f) << "a fever hands back the screen's view";
    EXPECT_FALSE(Engine::Input::multiTouchEnabled);

    Play(Beats(6), "endless", false);
    Engine::Transform* layer = gm->hud.canvas->transform()->FindDeep("TouchEffect");
    ASSERT_NE(layer, nullptr);
    auto* touch = layer->gameObject()->GetComponent<TouchEffect>();
    ASSERT_NE(touch, nullptr);
    // The effect gets one frame before its burst object is looked at.
    Step();
    ASSERT_TRUE(touch->touchEff);
    EXPECT_FALSE(touch->touchEff->activeSelf());
    const float w = static_cast<float>(platform().screenWidth()),
                h = static_cast<float>(platform().screenHeight());
    struct Tap {
        float x, y;
        int signX, signY;
    };
    // The burst's position is measured from the middle of the screen with y upwards: a tap at 0.8,
    // 0.9 of the size gives two positive coordinates, one at 0.1, 0.2 two negative ones.
    for (Tap tap : {Tap{0.8f, 0.9f, 1, 1}, Tap{0.1f, 0.2f, -1, -1}}) {
        platform().InjectPointer(Engine::InputEvent::Type::PointerDown, {tap.x * w, tap.y * h});
        Step();
        EXPECT_TRUE(touch->touchEff->activeSelf());
        const Engine::Vector3 at = touch->touchEff->transform()->localPosition();
        EXPECT_EQ(at.x > 0 ? 1 : -1, tap.signX);
        EXPECT_EQ(at.y > 0 ? 1 : -1, tap.signY);
        // The finger is lifted so that the next pass makes a new press.
        platform().InjectPointer(Engine::InputEvent::Type::PointerUp, {tap.x * w, tap.y * h});
        Step();
    }
    GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
    // The earlier taps may have left the burst showing; hiding it by hand means that only a new
    // press could bring it back.
    touch->touchEff->SetActive(false);
    platform().InjectPointer(Engine::InputEvent::Type::PointerDown, {w / 2, h / 2});
    Step();
    EXPECT_FALSE(touch->touchEff->activeSelf()) << "no burst during play";
}

// A tempo from the song list far outside any song's (1e10, 1e11 BPM) used to send camera and
// scenery billions of units a frame, and the scenery's wrap-around loop spun for seconds or for
// ever. It plays at the standard tempo and the run goes through at once.
TEST_F(RunFlowTest, AHugeTempoPlaysTheLevelAtOnceInsteadOfHanging) {
    for (float bpm : {1e10f, 1e11f}) {
        SCOPED_TRACE(bpm);
        song.SongBPM = bpm;
        landings = 0;
        Play(Beats(4));
        ASSERT_TRUE(RunUntil([&] { return !gm->IsCanTouch; }, 10.0));
        EXPECT_EQ(landings, 4 + 3);
        // The tempo is replaced by 120, not clamped to some upper limit, so both values end up the
        // same.
        EXPECT_FLOAT_EQ(gm->track.bpm, 120.0f);
        // Lets the ball's exit and the results, 1 s + 2 s, run out before the next tempo is played
        // on the same fixture.
        StepSeconds(3.2);
    }
}
