// The game's animated interface figures, as the engine's skeletal stand-in plays them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Art/GameArt.h"
#include "Engine/Core/App.h"
#include "Engine/UI/SkeletonAnimationState.h"
#include "Engine/UI/SkeletonData.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Engine/UI/TrackEntry.h"
#include "Engine/UI/UISystem.h"
#include "Engine/UI/UITestSupport.h"
#include "Engine/UI/VectorPainter.h"

using namespace Engine;
using uitest::UITest;

namespace {

// One second long "a", half a second "b": each draws one triangle whose x follows the time.
std::shared_ptr<SkeletonData> TestSkeleton() {
    // The lengths of 1 and 0.5 seconds keep the sums in the queue test simple, and the drawn x
    // gives the time away: positive for "a", negative for "b".
    auto s = std::make_shared<SkeletonData>("test");
    s->AddAnimation("a", 1.0f, [](VectorPainter& p, float t) {
        p.Triangle({t, 0}, {t, 0.1f}, {t + 0.1f, 0}, Color::white());
    });
    s->AddAnimation("b", 0.5f, [](VectorPainter& p, float t) {
        p.Triangle({-t, 0}, {-t, 0.1f}, {0, 0}, Color::white());
    });
    return s;
}

class SkeletonFiguresTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The tests look figures up by name through SkeletonData::Get, so registration has to come
        // before each test body.
        GameArt::Register();
    }
};

TEST_F(SkeletonFiguresTest, QueuedAnimationsFollowAndCallbacksMayChangeTracks) {
    SkeletonAnimationState state(TestSkeleton());
    state.SetAnimation(0, "a", false);
    // With a delay of 0 behind a clip that does not loop, "b" is due when "a" ends, at 1.0
    // seconds.
    auto queued = state.AddAnimation(0, "b", true, 0);
    ASSERT_TRUE(queued);
    state.Update(0.9f);
    EXPECT_EQ(state.GetCurrent(0)->animationName, "a");
    // 0.9 + 0.2 = 1.1 seconds: the 0.1 left over after "a" ends must carry into "b" and not be
    // dropped.
    state.Update(0.2f);
    EXPECT_EQ(state.GetCurrent(0), queued);
    EXPECT_NEAR(queued->trackTime, 0.1f, 1e-5f);

    // The new-best badge: "animation" once, then "animation2" looped from its completion.
    SkeletonAnimationState badge(SkeletonData::Get("newbest"));
    badge.ClearTracks();
    auto first = badge.SetAnimation(0, "animation", false);
    ASSERT_TRUE(first);
    // The listener replaces the very track that is reporting its completion. The name check limits
    // the switch to the first clip, so a completion of "animation2" does not set the track again.
    badge.Complete.AddListener([&](TrackEntry& e) {
        if (e.animationName == "animation") badge.SetAnimation(0, "animation2", true);
    });
    // Together the two updates require "animation" to end between 0.3 and 0.7 seconds; retiming
    // the figure outside that range fails here.
    badge.Update(0.3f);
    EXPECT_EQ(badge.GetCurrent(0)->animationName, "animation");
    badge.Update(0.4f);
    ASSERT_TRUE(badge.GetCurrent(0));
    EXPECT_EQ(badge.GetCurrent(0)->animationName, "animation2");
    EXPECT_TRUE(badge.GetCurrent(0)->loop);

    badge.ClearTracks();
    EXPECT_EQ(badge.GetCurrent(0), nullptr);
}

TEST_F(SkeletonFiguresTest, UnknownNamesAreRefused) {
    rhtest::LogCapture log;
    SkeletonAnimationState state(SkeletonData::Get("chest"));
    EXPECT_EQ(state.SetAnimation(0, "dance", true), nullptr);
    EXPECT_TRUE(log.Contains("dance"));
    // "idle" does exist in the chest, so only the negative track index can cause this refusal.
    EXPECT_EQ(state.SetAnimation(-1, "idle", true), nullptr);
    EXPECT_EQ(SkeletonData::Get("no such skeleton"), nullptr);
    // Every figure the screens play exists.
    const std::pair<const char*, const char*> needed[] = {
        {"chest", "idle"},         {"chest", "open"},       {"newbest", "animation"},
        {"newbest", "animation2"}, {"title", "animation2"}, {"musicnote", "animation"}};
    for (auto [asset, anim] : needed) {
        auto data = SkeletonData::Get(asset);
        ASSERT_TRUE(data) << asset;
        EXPECT_TRUE(data->FindAnimation(anim)) << asset << "/" << anim;
    }
}

TEST_F(SkeletonFiguresTest, BuiltInFiguresDrawSomethingThroughoutTheirAnimations) {
    Canvas* canvas = MakeCanvas();
    auto* g = Make<SkeletonGraphic>("fig", canvas->transform(), {0, 0}, {300, 300});
    for (const char* asset : {"title", "chest", "newbest", "musicnote"}) {
        ASSERT_TRUE(g->Initialize(asset));
        for (const auto& anim : g->skeletonData()->animations()) {
            g->AnimationState().SetAnimation(0, anim.name, false);
            // (A figure may start from nothing, as the badge pops in.)
            for (float t : {0.5f, 1.0f}) {
                // The time is set directly instead of played, to sample the middle and the very
                // end of each clip. The mesh must then be marked dirty so that it is rebuilt for
                // the new time.
                g->AnimationState().GetCurrent(0)->trackTime = anim.duration * t;
                g->SetVerticesDirty();
                const auto& mesh = g->GetMesh(1.0f);
                EXPECT_GT(mesh.size(), 3u) << asset << "/" << anim.name << " at " << t;
                for (const auto& v : mesh) {
                    // Wherever the pivot sits inside the 300 by 300 rect, the rect's corners lie
                    // within 300 of it, so this leaves room for some overshoot but catches runaway
                    // shapes.
                    EXPECT_LE(std::abs(v.position.x), 300.0f) << asset << "/" << anim.name;
                    EXPECT_LE(std::abs(v.position.y), 300.0f) << asset << "/" << anim.name;
                }
            }
        }
    }
}

}  // namespace
