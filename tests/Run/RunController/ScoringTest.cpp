/*
 * Checks what landings do to the score, combo, stars, crowns, fever and HUD. Many cases set up a
 * run with an empty chart, leave it unstarted and call JumpEnd, AddFeverEnergy or AddStar by hand,
 * so the numbers do not hang on a ball's flight; JumpEnd's second argument is the judgement, 0 for
 * perfect and 1 for cool. The full run cases start a real chart and let the steerer guide the
 * ball. The state sits in the fixture's one GameManager, so a second Play within a test has to
 * reset it.
 */
#include <gtest/gtest.h>

#include "Art/RunInterface.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Records/TextFormat.h"
#include "Run/GameResources.h"
#include "RunTestSupport.h"

using runtest::Beats;
using runtest::EventCounter;
using runtest::RunTest;

class ScoringTest : public RunTest {
protected:
    // A tile of `type` just ahead of the ball, as the builder would have placed it.
    Block* Tile(NoteType type) {
        Engine::SceneObject* o =
            Engine::Resources::Instantiate(GameResources::kBlockTemplate, gm->track.noteVector.get());
        Block* b = o->GetComponent<Block>();
        b->InitBlock(type, GameManager::ColorType::Blue, 0, 0, false, 0);
        o->transform()->setLocalPosition({0, gm->track.noteInitialPos.y, 20});
        return b;
    }
    bool AnyPlaying(const std::deque<Engine::Ref<Engine::ParticleSystem>>& q) {
        for (auto& p : q)
            if (p && p->isPlaying()) return true;
        return false;
    }
};

TEST_F(ScoringTest, ScoreTablesByKind) {
    struct Case {
        NoteType type;
        int perfect, cool;
    };
    for (Case c :
         {Case{NoteType::Normal, 150, 100}, Case{NoteType::Star, 250, 150}, Case{NoteType::Slider, 150, 100},
          Case{NoteType::MoreHit, 150, 100}, Case{NoteType::Coin, 0, 0}, Case{NoteType::Boom, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(RunScoring::Perfect[c.type], c.perfect);
        EXPECT_EQ(RunScoring::Cool[c.type], c.cool);
    }
}

TEST_F(ScoringTest, ScoreShowsWithThousandsSeparators) {
    struct Case {
        long long v;
        const char* text;
    };
    for (Case c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{1234567, "1,234,567"},
                   Case{-1234, "-1,234"}}) {
        EXPECT_EQ(TextFormat::FormatN0(c.v), c.text);
    }
    Play({}, "normal", false);
    // AddScore has to refresh the text itself: no frame runs between this call and the check.
    gm->AddScore(1234567);
    EXPECT_EQ(gm->hud.scoreText->text(), "1,234,567");
}

TEST_F(ScoringTest, CoolOutsideFeverScoresWithoutTapEffect) {
    Play({}, "normal", false);
    Block* cool = Tile(NoteType::Normal);
    gm->JumpEnd(cool, 1);
    EXPECT_EQ(gm->Score, 100);
    EXPECT_FALSE(gm->IsFullCombo);
    EXPECT_EQ(gm->scoring.feverEnergy, 0) << "cool landings add no energy";
    StepSeconds(2.1);  // the effect goes back to its queue
    ASSERT_EQ(gm->effects.tapQueue.size(), 1u);
    EXPECT_FALSE(gm->effects.tapQueue.front()->isPlaying());

    // A perfect star adds 250 to the 100 of the cool landing. The cool landing cleared the full
    // combo but still counts in Combo, which therefore reaches 3 with the third landing.
    Block* perfect = Tile(NoteType::Star);
    gm->JumpEnd(perfect, 0);
    EXPECT_EQ(gm->Score, 100 + 250);
    EXPECT_EQ(gm->Star, 1);
    Block* normal = Tile(NoteType::Normal);
    gm->JumpEnd(normal, 0);
    EXPECT_EQ(gm->effects.tapQueue.size(), 0u) << "the queued effect is reused";
    EXPECT_EQ(gm->Combo, 3);
}

TEST_F(ScoringTest, TwentyNinePerfectLandingsKeepFeverOffAndTheThirtiethStartsIt) {
    Play({}, "normal", false);
    // Each unit fills 1/30 of the bar. The thirtieth starts the fever, which zeroes the energy and
    // sets the clock to 7 s while the bar stays full.
    for (int i = 0; i < 29; ++i) gm->AddFeverEnergy(1);
    EXPECT_FALSE(gm->IsFever);
    EXPECT_NEAR(gm->hud.feverProgressBar->fillAmount(), 29.0f / 30.0f, 1e-5f);
    gm->AddFeverEnergy(1);
    EXPECT_TRUE(gm->IsFever);
    EXPECT_FLOAT_EQ(gm->hud.feverProgressBar->fillAmount(), 1.0f);
    EXPECT_EQ(gm->scoring.feverEnergy, 0);
    EXPECT_FLOAT_EQ(gm->scoring.feverTime, 7.0f);
    EXPECT_TRUE(gm->hud.feverStatusObj->activeSelf());
    gm->AddFeverEnergy(1);
    EXPECT_EQ(gm->scoring.feverEnergy, 0) << "no energy builds during a fever";
}

TEST_F(ScoringTest, FeverLandingHidesTheTileAddsACoinAndShowsTheFeverSpark) {
    Play({}, "normal", false);
    for (int i = 0; i < 30; ++i) gm->AddFeverEnergy(1);
    ASSERT_TRUE(gm->IsFever);
    // The counter has to be listening before the landing, or the GetCoin event goes uncounted.
    EventCounter coins(GameSceneEvent::GetCoin);
    Block* t = Tile(NoteType::Normal);
    gm->JumpEnd(t, 1);
    EXPECT_FALSE(t->gameObject()->activeSelf());
    EXPECT_EQ(gm->ExtraCoinNum, 1);
    EXPECT_EQ(coins.count, 1);
    EXPECT_EQ(gm->Score, 100);
    // The spark is still out 0.1 s after the landing. By 2.1 s it is back in the queue it was
    // taken from, which tells a fever spark from a plain one.
    StepSeconds(0.1);
    EXPECT_TRUE(gm->effects.tapQueue.empty());
    StepSeconds(2.0);
    ASSERT_EQ(gm->effects.tapFeverQueue.size(), 1u) << "the fever spark came from the fever queue";
    EXPECT_EQ(gm->effects.coinQueue.size(), 1u);
}

TEST_F(ScoringTest, FeverTimeSurvivesAPause) {
    Play({}, "normal", false);
    // Set by hand, as Play was told not to start the run, and the fever clock runs down during
    // play alone: 7 s less 2 s leaves 5 s, the 10 s pause takes nothing, and 5.1 s more ends the
    // fever.
    gm->IsPlay = true;
    for (int i = 0; i < 30; ++i) gm->AddFeverEnergy(1);
    StepSeconds(2.0);
    EXPECT_NEAR(gm->scoring.feverTime, 5.0f, 0.02f);
    gm->GamePause();
    StepSeconds(10.0);
    EXPECT_NEAR(gm->scoring.feverTime, 5.0f, 0.02f);
    EXPECT_TRUE(gm->IsFever);
    gm->IsPlay = true;
    StepSeconds(5.1);
    EXPECT_FALSE(gm->IsFever);
    EXPECT_FALSE(gm->hud.feverStatusObj->activeSelf());
}

TEST_F(ScoringTest, FourStarsInAFirstPassLightThreeIcons) {
    Play({}, "normal", false);
    for (int i = 0; i < 4; ++i) gm->AddStar();
    EXPECT_EQ(gm->Star, 4);
    EXPECT_EQ(gm->Crown, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gm->hud.starImages[i]->sprite(), RunInterface::StarSprite(true)) << i;
}

TEST_F(ScoringTest, CrownsInLoopsOneToThreeOnly) {
    struct Case {
        int loop;
        int starBefore;
        int crowns;
    };
    // A crown comes with the third star of a loop, when the total reaches 3 x loop: 5 + 1 = 6 in
    // loop 2. In loop 1 a total of 3 + 1 = 4 is past that point, and loop 4 gives none even at 12.
    for (Case c : {Case{1, 2, 1}, Case{1, 3, 0}, Case{2, 5, 1}, Case{3, 8, 1}, Case{4, 11, 0}}) {
        SCOPED_TRACE(c.loop * 100 + c.starBefore);
        Play({}, "endless", false);
        // Written after Play so that the setup cannot overwrite them. Play also has to clear
        // Crown, or the second case would still see the first one's crown.
        gm->endlessLoopCount = c.loop;
        gm->Star = c.starBefore;
        gm->AddStar();
        EXPECT_EQ(gm->Crown, c.crowns);
        EXPECT_EQ(gm->Star, c.starBefore + 1);
        if (c.crowns) {
            EXPECT_EQ(gm->hud.starImages[c.loop - 1]->sprite(), RunInterface::CrownSprite(true));
        }
    }
}

TEST_F(ScoringTest, AFullRunOfPerfectLandingsKeepsTheFullCombo) {
    Play(Beats(4, {1}));
    ASSERT_TRUE(RunUntil([&] { return !gm->IsCanTouch; }, 8.0));
    EXPECT_TRUE(gm->IsFullCombo);
    EXPECT_EQ(gm->Star, 1);
    // Seven landings for four chart notes: the star at 250, the other three notes and three extra
    // landings at 150.
    EXPECT_EQ(gm->Score, 150 * 6 + 250);
    EXPECT_EQ(gm->hud.scoreText->text(), TextFormat::FormatN0(gm->Score));
}

TEST_F(ScoringTest, CoolLandingsInARunClearTheFullCombo) {
    // 0.1 lies past the 0.07 limit for perfect and well inside the 0.35 at which a landing is a
    // miss.
    steerer->offset = 0.1f;
    Play(Beats(2));
    ASSERT_TRUE(RunUntil([&] { return !gm->IsCanTouch; }, 8.0));
    EXPECT_FALSE(gm->IsFullCombo);
    EXPECT_EQ(gm->Score, 100 * 5);
    EXPECT_EQ(gm->scoring.feverEnergy, 0);
}

TEST_F(ScoringTest, ANewRunEndsAFeverWithoutAnimationAndFailingStopsItsEffects) {
    Play({}, "normal", false);
    for (int i = 0; i < 30; ++i) gm->AddFeverEnergy(1);
    ASSERT_TRUE(gm->IsFever);
    // Stands for a camera caught in mid-fever. The next Play runs a single frame, so the normal
    // view has to be back at once, not eased in.
    gm->mainCamera->fieldOfView = 75.0f;
    gm->GameFail();
    EXPECT_FALSE(gm->hud.feverStatusObj->activeSelf()) << "failing stops the fever effects";
    EXPECT_TRUE(gm->IsFever) << "the flag stays until the next run";
    Play({}, "normal", false);
    EXPECT_FALSE(gm->IsFever);
    EXPECT_FLOAT_EQ(gm->mainCamera->fieldOfView, gm->normalFOV);
    EXPECT_FLOAT_EQ(gm->hud.feverProgressBar->fillAmount(), 0.0f);
    EXPECT_EQ(gm->hud.scoreText->text(), "0");
}

TEST_F(ScoringTest, ProgressBarFollowsTheMusicOnTheFirstPass) {
    Play(Beats(20));
    // Play worked out an end of 12000 ms from the 20 notes, so the shorter length goes in
    // afterwards. About 2.5 s of music then fills a quarter of the bar; the check against 0.2
    // rules out a match of two zeros.
    song.EndTime = 10000;
    gm->track.songTime = 10000;
    StepSeconds(2.5);
    EXPECT_NEAR(gm->hud.progressImg->fillAmount(), gm->music->time() * 1000.0 / 10000.0, 0.01);
    EXPECT_GT(gm->hud.progressImg->fillAmount(), 0.2f);
}
