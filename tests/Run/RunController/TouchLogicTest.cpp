/*
 * Drives TouchLogic through BeginDragAt, DragTo and EndDrag and watches the ball's x, the run's
 * state and the GameStart events. A drag that begins while the run waits posts GameStart with a
 * revive flag; during play it just takes a new hold on the ball. The fixture's listener records
 * each event's flag, so a test can check both how often a run was started and with what.
 */
#include <gtest/gtest.h>

#include "Run/TouchLogic.h"
#include "RunTestSupport.h"

using runtest::Beats;
using runtest::RunTest;

class TouchLogicTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The steerer would write the ball's x every frame and hide what the drag did.
        steerer->enabledSteering = false;
        touch = gm->hud.canvas->transform()->FindDeep("TouchArea")->gameObject()->GetComponent<TouchLogic>();
        starts = 0;
        payloads.clear();
        owner = Engine::SceneObject::Create("startListener")->AddComponent<Listener>();
        GameSceneFlagBus::AddListener(GameSceneEvent::GameStart, owner,
                                      [this](Engine::Component*, const bool& reborn) {
                                          ++starts;
                                          payloads.push_back(reborn);
                                      });
    }
    // Screen x of a world x, through the same mapping the steering uses.
    float ScreenOf(float worldX) const {
        // The world width of one pixel, which assumes a linear mapping. A constant offset in
        // WorldX drops out here, so rely on the distance between two results: ScreenOf(2) and
        // ScreenOf(1) lie one world unit apart.
        const float perPixel = touch->WorldX({1, 0}) - touch->WorldX({0, 0});
        return worldX / perPixel;
    }
    float BallX() const { return gm->BallObj->transform()->localPosition().x; }

    class Listener : public Engine::Component {};
    TouchLogic* touch = nullptr;
    Listener* owner = nullptr;
    int starts = 0;
    std::vector<bool> payloads;
};

TEST_F(TouchLogicTest, DragMovesTheBallBySensitivity) {
    struct Case {
        float sensitivity;
        float moved;
    };
    for (Case c : {Case{0.0f, 0.5f}, Case{1.0f, 1.0f}}) {
        SCOPED_TRACE(c.sensitivity);
        PlayerLocalData::SetSensitivity(c.sensitivity);
        Play(Beats(4), "normal", false);
        // Starts far enough left that even the full move of 1.0 ends at 0.4, short of the track
        // edge at 0.7.
        gm->BallObj->transform()->setLocalPosition({-0.6f, 0, 0});
        touch->BeginDragAt({ScreenOf(1.0f), 10});
        ASSERT_TRUE(gm->IsPlay);
        const float start = BallX();
        touch->DragTo({ScreenOf(2.0f), 10});
        EXPECT_NEAR(BallX() - start, c.moved, 1e-3f);
        gm->GamePause();
    }
}

TEST_F(TouchLogicTest, BallStopsAtTheTrackEdge) {
    Play(Beats(4), "normal", false);
    touch->BeginDragAt({ScreenOf(1.0f), 10});
    gm->BallObj->transform()->setLocalPosition({0.6f, 0, 0});
    // At sensitivity 0 a drag of one unit moves the ball 0.5, so 0.6 would become 1.1 and is held
    // at 0.7.
    touch->DragTo({ScreenOf(2.0f), 10});
    EXPECT_FLOAT_EQ(BallX(), 0.7f);
    touch->DragTo({ScreenOf(-3.0f), 10});
    EXPECT_FLOAT_EQ(BallX(), -0.7f);
}

TEST_F(TouchLogicTest, DragBeginStartsAWaitingRunAndOnlySteersDuringPlay) {
    Play(Beats(4), "normal", false);
    touch->BeginDragAt({100, 10});
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(gm->IsPlay);
    touch->EndDrag();
    touch->BeginDragAt({120, 10});
    EXPECT_EQ(starts, 1) << "during play a new drag only steers";
    const float x = BallX();
    touch->BeginDragAt({400, 10});
    EXPECT_FLOAT_EQ(BallX(), x) << "a new drag never makes the ball jump";
    // The pause alone would let the next drag start the run again, so it is the cleared IsCanTouch
    // that holds it back.
    gm->GamePause();
    gm->IsCanTouch = false;
    touch->BeginDragAt({100, 10});
    EXPECT_EQ(starts, 1) << "not while touch is held back";
}

TEST_F(TouchLogicTest, FirstPlayLiftPausesAndTheNextDragResumes) {
    PlayerLocalData::SetIsFirstPlay(true);
    Play(Beats(4), "normal", false);
    touch->BeginDragAt({100, 10});
    ASSERT_TRUE(gm->IsPlay);
    touch->EndDrag();
    EXPECT_FALSE(gm->IsPlay);
    EXPECT_TRUE(gm->hud.startTips->activeSelf());
    EXPECT_FLOAT_EQ(touch->touchPoint, 0.0f);
    touch->BeginDragAt({100, 10});
    EXPECT_TRUE(gm->IsPlay);
    // Changed in the middle of a run: EndDrag has to read the setting at the lift, not keep the
    // value from setup.
    PlayerLocalData::SetIsFirstPlay(false);
    touch->EndDrag();
    EXPECT_TRUE(gm->IsPlay) << "later players keep playing on lift";
}

TEST_F(TouchLogicTest, FirstDragAfterAReviveCarriesTheReviveFlagOnce) {
    Play(Beats(4), "normal", false);
    GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, nullptr, true);
    touch->BeginDragAt({100, 10});
    // Back to waiting, so that the second drag posts GameStart too and shows that the first one
    // used up the revive flag.
    gm->GamePause();
    touch->BeginDragAt({100, 10});
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_TRUE(payloads[0]);
    EXPECT_FALSE(payloads[1]);
}
