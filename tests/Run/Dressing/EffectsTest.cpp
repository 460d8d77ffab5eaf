// The self-running effects: sound bars, drifting squares, the landing pulse, the click burst,
// the extra coin and the bursts of the effect manager.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Art/SceneArtwork.h"
#include "Art/SoundBarList.h"
#include "Art/SquareEffect.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Platform/InputEvent.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Resources/Resources.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/EffectManager.h"
#include "Run/ExtraBonus.h"
#include "Run/ExtraCoin.h"
#include "Run/GameManager.h"
#include "Run/GameResources.h"
#include "Run/MusicFestEffect.h"
#include "Run/SceneDressing.h"
#include "Run/TouchEffect.h"
#include "Support/TestSupport.h"

using Engine::Color;
using Engine::SceneObject;

namespace {

class EffectsTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        GameResources::Shared();  // registers the templates
    }
    // Builds a row and steps one frame, because the bars are made on the component's first frame.
    // The template, the count and the colours therefore have to be set before the step; later
    // changes to the count would come too late.
    SoundBarList* MakeRow(int bars = 48) {
        SceneObject* o = SceneObject::Create("SoundBarList");
        auto* list = o->AddComponent<SoundBarList>();
        list->bar = SceneArtwork::kSoundBar;
        list->barNum = bars;
        // Red rises and blue falls by an eighth for each entry, so every colour can be told from
        // its neighbours: entry 5 is 0.625 red and 0.375 blue.
        for (size_t i = 0; i < list->colors.size(); ++i)
            list->colors[i] =
                Color{static_cast<float>(i) / 8.0f, 0.5f, 1.0f - static_cast<float>(i) / 8.0f, 1};
        Step();
        return list;
    }
    static float BarY(SoundBarList* l, int i) {
        return l->soundBarObjs[static_cast<size_t>(i)]->transform()->localScale().y;
    }
};

TEST_F(EffectsTest, BarsAreLaidOutCentredAndTakeTheFixedColour) {
    SoundBarList* l = MakeRow();
    ASSERT_EQ(l->soundBarObjs.size(), 48u);
    EXPECT_EQ(l->halfBarsValue, 24);
    EXPECT_EQ(l->spectrumLeftData.size(), 512u);
    // The bars stand 0.8 apart around x = 0, so bar i is at (i - 23.5) * 0.8: bar 0 at -18.8 and
    // bar 47 at 18.8.
    EXPECT_FLOAT_EQ(l->soundBarObjs[0]->transform()->localPosition().x, -18.8f);
    EXPECT_FLOAT_EQ(l->soundBarObjs[47]->transform()->localPosition().x, 18.8f);
    EXPECT_EQ(l->soundBarObjs[10]->Cube()->color.b, l->colors[5].b);
}

TEST_F(EffectsTest, HalvesMirrorFromTheCentre) {
    SoundBarList* l = MakeRow();
    struct Case {
        int bar, channel, bin;
    };
    // Bars below 24 read the left channel at bin 23 - bar, the others the right channel at bin bar
    // - 24. Bar 20 gives bin 3 and bar 30 gives bin 6, so the low bins meet in the middle.
    for (Case c :
         {Case{23, 0, 0}, Case{24, 1, 0}, Case{0, 0, 23}, Case{47, 1, 23}, Case{20, 0, 3}, Case{30, 1, 6}}) {
        auto s = l->SourceOfBar(c.bar);
        EXPECT_EQ(s.channel, c.channel) << c.bar;
        EXPECT_EQ(s.bin, c.bin) << c.bar;
    }
    // Driven by chosen spectra: bin 0 of the left channel raises bar 23 only.
    std::fill(l->spectrumLeftData.begin(), l->spectrumLeftData.end(), 0.0f);
    std::fill(l->spectrumRightData.begin(), l->spectrumRightData.end(), 0.0f);
    l->spectrumLeftData[0] = 0.1f;
    l->spectrumRightData[23] = 0.05f;
    l->ApplySpectrum(0.02f);  // dt x 50 = 1: straight to the target
    // The target height is 120 times the spectrum value: 0.1 gives 12 and 0.05 gives 6. Silent
    // bins leave their bars at the floor of 1, not at 0.
    EXPECT_FLOAT_EQ(BarY(l, 23), 12.0f);
    EXPECT_FLOAT_EQ(BarY(l, 47), 6.0f);
    EXPECT_FLOAT_EQ(BarY(l, 24), 1.0f);
    EXPECT_FLOAT_EQ(BarY(l, 0), 1.0f);
}

TEST_F(EffectsTest, BarsRiseFastCappedAndFallSlowly) {
    struct Case {
        float current, value, dt, want;
    };
    // A rise covers dt x 50 of the way to the target. In the last case 0.05 aims at 120 * 0.05 =
    // 6, and 10 ms covers half the way from 5, which gives 5.5. In the fourth case the bar heads
    // for 1 and not for its target of 6, as a fall ignores the value.
    for (Case c : {Case{1, 0.5f, 0.02f, 17.0f},           // 0.5 aims at 17 (capped), not 60
                   Case{1, 0.1f, 0.01f, 1 + 11 * 0.5f},   // half way in one 10 ms step
                   Case{10, 0.0f, 0.1f, 10 - 9 * 0.3f},   // falls toward 1 at dt x 3
                   Case{10, 0.05f, 0.1f, 10 - 9 * 0.3f},  // target 6 is lower: the slow fall wins
                   Case{5, 0.05f, 0.01f, 5.5f}})
        EXPECT_NEAR(SoundBarList::NextScale(c.current, c.value, c.dt), c.want, 1e-4f)
            << c.current << " " << c.value << " " << c.dt;
}

TEST_F(EffectsTest, ColourCycleWrapsAndBlendsTheFirstBarsColourIntoAll) {
    SoundBarList* l = MakeRow(6);
    // The last palette index, so the next step has to wrap to 0.
    l->posColor = 8;
    l->NextColor();
    EXPECT_EQ(l->posColor, 0);
    EXPECT_TRUE(l->lerpColor);
    EXPECT_FLOAT_EQ(l->timeChange, 3.0f);
    // Only the first bar is changed, and its alpha is lowered too. Were each bar blended from its
    // own colour, the others would end at 0.3125 red instead of the 0.5 expected here, and the
    // alpha check shows that the blend writes full opacity.
    l->soundBarObjs[0]->Cube()->color = Color{1, 1, 1, 0.2f};
    // Set by hand because ChangeColor is called directly, outside a frame, and takes its time step
    // from here.
    Engine::Time::deltaTime = 1.0f;  // blend factor 1 / colorLerpTime = 0.5
    l->ChangeColor();
    Color want = Color::Lerp(Color{1, 1, 1, 0.2f}, l->colors[0], 0.5f);
    for (auto& b : l->soundBarObjs) {
        EXPECT_NEAR(b->Cube()->color.r, want.r, 1e-5f);
        EXPECT_NEAR(b->Cube()->color.b, want.b, 1e-5f);
        EXPECT_FLOAT_EQ(b->Cube()->color.a, 1.0f);
    }
    // The late step moves on to the next colour when the time runs out.
    l->timeChange = 0.001f;
    Step();
    EXPECT_EQ(l->posColor, 1);
}

TEST_F(EffectsTest, SquarePastTheCameraWrapsBackTransparentAndFadesIn) {
    SceneObject* o = SceneObject::Create("squares");
    auto* fx = o->AddComponent<SquareEffect>();
    fx->moveSpeed = 5.0f;
    SceneObject* sq = SceneObject::Create("sq", o->transform());
    auto* sr = sq->AddComponent<Engine::SpriteRenderer>();
    // At speed 5 a step of 0.1 s moves the square by 0.5, so four steps take z from 12 to 10,
    // where it is sent back to 110 with alpha 0. Its x stays as placed.
    sq->transform()->setLocalPosition({1, 2, 12});
    fx->squareList.push_back(sr);
    for (int i = 0; i < 4; ++i) fx->Step(0.1f);
    EXPECT_NEAR(sq->transform()->localPosition().z, 110.0f, 1e-3f);
    EXPECT_FLOAT_EQ(sq->transform()->localPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(sr->color.a, 0.0f);
    // Alpha grows by 1 per second: five steps reach 0.5, and the six after them would reach 1.1
    // but stop at 1.
    for (int i = 0; i < 5; ++i) fx->Step(0.1f);
    EXPECT_NEAR(sr->color.a, 0.5f, 1e-4f);
    for (int i = 0; i < 6; ++i) fx->Step(0.1f);
    EXPECT_FLOAT_EQ(sr->color.a, 1.0f);
}

TEST_F(EffectsTest, LandingPulseSwellsAndReturns) {
    SceneObject* o = SceneObject::Create("ring");
    auto* pulse = o->AddComponent<MusicFestEffect>();
    pulse->scaleVal = 1.5f;
    // A scale that is neither the rest size nor the peak, so the check straight after the
    // notification proves that a pulse first resets the ring to 1.
    o->transform()->setLocalScale({3, 3, 3});
    NoteTriggerBus::PostNotification(GameSceneEvent::NoteTrigger, nullptr, nullptr);
    EXPECT_FLOAT_EQ(o->transform()->localScale().x, 1.0f);
    // The peak of scaleVal comes after about 0.1 s and the ring is back at 1 by 0.25 s. The z
    // scale stays at 1 throughout.
    StepSeconds(0.1);
    EXPECT_NEAR(o->transform()->localScale().x, 1.5f, 0.05f);
    EXPECT_FLOAT_EQ(o->transform()->localScale().z, 1.0f);
    StepSeconds(0.15);
    EXPECT_NEAR(o->transform()->localScale().x, 1.0f, 1e-3f);
}

class RunEffectsTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // Made after the base set-up, so the templates are registered before the manager exists.
        gm = SceneObject::Create("GameManager")->AddComponent<GameManager>();
    }
    GameManager* gm = nullptr;
};

TEST_F(RunEffectsTest, ClickBurstOnlyOutsidePlay) {
    SceneObject* o = SceneObject::Create("touch");
    auto* touch = o->AddComponent<TouchEffect>();
    Step();
    ASSERT_TRUE(touch->touchEff);
    EXPECT_FALSE(touch->touchEff->activeSelf());
    gm->IsPlay = true;
    platform().InjectPointer(Engine::InputEvent::Type::PointerDown, {100, 200});
    Step();
    EXPECT_FALSE(touch->touchEff->activeSelf());
    // Ends the first press, so the one injected after play stops is a new press and not a held
    // pointer.
    platform().InjectPointer(Engine::InputEvent::Type::PointerUp, {100, 200});
    Step();
    gm->IsPlay = false;
    platform().InjectPointer(Engine::InputEvent::Type::PointerDown, {120, 240});
    Step();
    EXPECT_TRUE(touch->touchEff->activeSelf());
    // The burst's local position equals the pointer's screen position, here without any scaling,
    // and z is set to 0.
    Engine::Vector3 p = touch->touchEff->transform()->localPosition();
    EXPECT_FLOAT_EQ(p.x, 120.0f);
    EXPECT_FLOAT_EQ(p.y, 240.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
}

TEST_F(RunEffectsTest, ExtraCoinIsTakenWhenTheBallPassesInItsColumn) {
    int got = 0;
    GameSceneBus::AddListener(GameSceneEvent::GetCoin, Engine::Ref<Engine::Component>(gm),
                              [&](Engine::Component*) { ++got; });
    SceneObject* ballObj = Engine::Resources::Instantiate(GameResources::kBallTemplate);
    Ball* ball = ballObj->GetComponent<Ball>();
    // With its own component switched off, the ball stays where the test puts it.
    ball->setEnabled(false);
    gm->BallObj = ball;
    ballObj->transform()->setPosition({0.6f, 0, 0});
    Engine::Ref<SceneObject> wide =
        SceneDressing::CreateExtraCoin(*gm->GameAssets, gm->transform(), {0.0f, 0, 5});
    Engine::Ref<SceneObject> inColumn =
        SceneDressing::CreateExtraCoin(*gm->GameAssets, gm->transform(), {0.6f, 0, 5});
    ASSERT_TRUE(wide && inColumn);
    Step(2);
    EXPECT_EQ(got, 0);  // not passed yet
    // The ball is now past both coins at z = 5. It is 0.05 to the side of one and 0.65 from the
    // other, so only the first is in its column.
    ballObj->transform()->setPosition({0.65f, 0, 5.5f});
    Step(2);
    EXPECT_EQ(got, 1);
    // The reference turns false once its object is destroyed, which is how the test sees that the
    // coin was taken.
    EXPECT_FALSE(inColumn);
    EXPECT_TRUE(wide);
    StepSeconds(2.1);  // gone 2 s after it appeared
    EXPECT_FALSE(wide);
}

TEST_F(RunEffectsTest, ClearBurstAddsTheAllPerfectOneOnlyWhenFullCombo) {
    EffectManager* fx = EffectManager::Instance();
    gm->IsFullCombo = false;
    fx->PlayClearEffect();
    ASSERT_TRUE(fx->clearSystem);
    EXPECT_TRUE(fx->clearSystem->isPlaying());
    // The second burst is created on first use, so an empty reference here means it has not been
    // asked for yet.
    EXPECT_FALSE(fx->allComboSystem);
    gm->IsFullCombo = true;
    fx->PlayClearEffect();
    ASSERT_TRUE(fx->allComboSystem);
    EXPECT_TRUE(fx->allComboSystem->isPlaying());
}

TEST_F(RunEffectsTest, BurstsAreMadeOnceAndReplayedWhereAsked) {
    EffectManager* fx = EffectManager::Instance();
    fx->PlayStarEffect({1, 2, 3});
    ASSERT_TRUE(fx->starParticleSystem);
    // Kept to compare identity: the second call has to move and replay the same system and must
    // not create another.
    auto* first = fx->starParticleSystem.get();
    fx->PlayStarEffect({4, 5, 6});
    EXPECT_EQ(fx->starParticleSystem.get(), first);
    EXPECT_FLOAT_EQ(first->transform()->position().x, 4.0f);
    fx->PlayBrokenEffect({0, 1, 9});
    ASSERT_TRUE(fx->brokenEffect);
    EXPECT_FLOAT_EQ(fx->brokenEffect->transform()->position().z, 9.0f);
    EXPECT_TRUE(fx->brokenEffect->isPlaying());
}

TEST_F(RunEffectsTest, JudgementEffectResetsThePreviousOne) {
    EffectManager* fx = EffectManager::Instance();
    ASSERT_EQ(fx->comboEffects.size(), 2u);
    fx->PlayComboEffect(0);
    // A few frames let particles appear; otherwise the count of 0 checked below would prove
    // nothing.
    Step(3);
    EXPECT_GT(fx->comboEffects[0]->particleCount(), 0);
    fx->PlayComboEffect(1);
    // No frame passes after the second effect is started, so the previous one has to be cleared
    // inside that call.
    EXPECT_EQ(fx->comboEffects[0]->particleCount(), 0);
    EXPECT_EQ(fx->currentPlayEffect.get(), fx->comboEffects[1].get());
    EXPECT_TRUE(fx->comboEffects[1]->isPlaying());
    rhtest::LogCapture log;
    // The first index past the two effects: it is logged and nothing is played.
    fx->PlayComboEffect(2);
    EXPECT_TRUE(log.Contains("no judgement effect 2"));
}

TEST_F(EffectsTest, ExtraBonusHidesAfterOneSecondOfCounting) {
    SceneObject* o = SceneObject::Create("bonus");
    auto* bonus = o->AddComponent<ExtraBonus>();
    Step();
    EXPECT_FALSE(o->activeSelf());
    // The object hides itself on its first frame, so whoever shows it has to activate it and set
    // isTimeCount as well; the flag is what starts the count.
    o->SetActive(true);
    bonus->isTimeCount = true;
    StepSeconds(0.5);
    EXPECT_TRUE(o->activeSelf());
    StepSeconds(0.6);
    EXPECT_FALSE(o->activeSelf());
    // The flag is cleared with the hiding, so the next showing begins to count only when it is set
    // again.
    EXPECT_FALSE(bonus->isTimeCount);
}

}  // namespace
