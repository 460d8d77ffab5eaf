/*
 * Checks how a panel opens and closes when OnShow and OnHide are called on it directly. What the
 * panel has picks the animation: a group with a card pops by scale and alpha, a group alone fades,
 * and a panel without a group, or a call that asks for no animation, switches at once. The tests
 * build fake panels under the manager's transform, step the clock to either side of the expected
 * end and read alpha, scale and active state. A second fixture adds a model, particles and a
 * coloured graphic, and checks how these follow the panel's animations.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Tween/IColorOwner.h"
#include "PanelFixture.h"

using Engine::Color;
using paneltest::FakePanel;
using paneltest::FakeShape;
using paneltest::PanelTest;

namespace {

// Stands in for a skeletal-animation graphic: a decoration with one colour of its own.
class FakeSkeletonGraphic : public Engine::Component, public Engine::IColorOwner {
public:
    // Starts fully transparent, so that fading in makes a visible difference.
    Color c{1, 1, 1, 0};
    Color color() const override { return c; }
    void setColor(Color v) override { c = v; }
};

class UIBaseTest : public PanelTest {
protected:
    // Builds the panel by hand instead of through ShowPanel, so a test can choose its parts and
    // make the show and hide calls itself.
    FakePanel* MakePanel(FakeShape shape) {
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>("panel", ui->transform());
        auto* p = go->AddComponent<FakePanel>();
        if (shape.group) p->canvasGroup = go->AddComponent<Engine::CanvasGroup>();
        if (shape.card)
            p->bgform =
                Engine::SceneObject::CreateWith<Engine::RectTransform>("card", go->transform())->transform();
        return p;
    }
    // The -1 for a missing group cannot be mistaken for a real alpha, and the case tables use it
    // in the same sense.
    float Alpha(FakePanel* p) { return p->canvasGroup ? p->canvasGroup->alpha() : -1.0f; }
    float Scale(FakePanel* p) { return p->bgform ? p->bgform->localScale().x : -1.0f; }
    bool Active(FakePanel* p) { return p->gameObject()->activeSelf(); }
};

TEST_F(UIBaseTest, OpeningAnimatesByWhatThePanelHas) {
    struct Case {
        const char* what;
        FakeShape shape;
        bool animation;
        float alphaAtOnce, scaleAtOnce;  // -1: the panel has none
        float midway;                    // a moment at which the animation still runs (0: none)
        float done;                      // from here on everything is at rest
    };
    // The shape's braces hold the card first and then the group, so {false, true} is a panel with
    // a group and no card.
    const Case cases[] = {
        {"pop-in", {true, true}, true, 0.0f, 0.5f, 0.28f, 0.36f},
        {"fade-in", {false, true}, true, 0.0f, -1.0f, 0.18f, 0.21f},
        {"card only: no animation", {true, false}, true, -1.0f, 1.0f, 0.0f, 0.0f},
        {"asked for none", {true, true}, false, 1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePanel* p = MakePanel(c.shape);
        // Alpha and scale start at values that no case expects, so the checks right after OnShow
        // pass only if it wrote them itself.
        if (p->canvasGroup) p->canvasGroup->setAlpha(0.4f);
        if (p->bgform) p->bgform->setLocalScale({0.3f, 0.3f, 0.3f});
        p->gameObject()->SetActive(false);
        // JustPlayed accepts a sound only within its first 0.05 s, so the one started by the
        // previous case has to run past that.
        AgeSounds();

        p->OnShow(c.animation);
        EXPECT_TRUE(Active(p));
        EXPECT_TRUE(JustPlayed("popIn"));
        EXPECT_FLOAT_EQ(Alpha(p), c.alphaAtOnce);
        EXPECT_FLOAT_EQ(Scale(p), c.scaleAtOnce);
        if (c.midway > 0) {
            StepSeconds(c.midway);
            EXPECT_TRUE(p->animating());
            EXPECT_LT(Alpha(p), 1.0f);
            // Steps only the rest of the way: for the pop-in, 0.08 s after the first 0.28 s.
            StepSeconds(c.done - c.midway);
        }
        EXPECT_FALSE(p->animating());
        if (p->canvasGroup) {
            EXPECT_FLOAT_EQ(Alpha(p), 1.0f);
        }
        if (p->bgform) {
            EXPECT_NEAR(Scale(p), 1.0f, 1e-5f);
        }
        Engine::Destroy(p->gameObject());
    }
}

TEST_F(UIBaseTest, PopInOvershootsAndPopOutPullsBackFirst) {
    FakePanel* p = MakePanel({});
    p->OnShow(true);
    float peak = 0;
    // Samples each frame, because the overshoot lies somewhere inside the animation and is gone by
    // its end.
    for (int i = 0; i < 24; ++i) {
        Step(1);
        peak = std::max(peak, Scale(p));
    }
    EXPECT_GT(peak, 1.02f) << "back-out easing passes 1 before settling";
    EXPECT_NEAR(Scale(p), 1.0f, 1e-5f);

    p->OnHide(true);
    float top = 0;
    // Only the first frames are sampled, since the swell comes at the start of the close.
    for (int i = 0; i < 8; ++i) {
        Step(1);
        top = std::max(top, Scale(p));
    }
    EXPECT_GT(top, 1.0f) << "back-in easing swells before it shrinks";
    StepSeconds(0.3);
    EXPECT_FALSE(Active(p));
    // The close ends at scale 0.3, although opening starts from 0.5.
    EXPECT_NEAR(Scale(p), 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(Alpha(p), 0.0f);
}

TEST_F(UIBaseTest, ClosingAnimatesByWhatThePanelHas) {
    struct Case {
        const char* what;
        FakeShape shape;
        bool animation;
        float stillOpenAt;  // 0: closes at once
        float closedAt;
    };
    const Case cases[] = {
        {"pop-out", {true, true}, true, 0.33f, 0.36f},
        {"fade-out", {false, true}, true, 0.18f, 0.21f},
        {"card only: at once", {true, false}, true, 0.0f, 0.0f},
        {"asked for none", {true, true}, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePanel* p = MakePanel(c.shape);
        MakePanel({})->OnShow(false);  // a sibling drawn above, so the move to the back shows
        p->OnShow(false);
        // The panel must be last among its siblings here, or finding it at index 0 after the close
        // would prove nothing.
        ASSERT_EQ(p->transform()->GetSiblingIndex(), p->transform()->parent()->childCount() - 1);
        AgeSounds();

        p->OnHide(c.animation);
        EXPECT_TRUE(JustPlayed("popOut"));
        if (c.stillOpenAt > 0) {
            StepSeconds(c.stillOpenAt);
            EXPECT_TRUE(Active(p));
            StepSeconds(c.closedAt - c.stillOpenAt);
        }
        EXPECT_FALSE(Active(p));
        EXPECT_EQ(p->transform()->GetSiblingIndex(), 0) << "sent behind the other panels";
        // Alpha is checked only for animated closes; an immediate one is judged by its active
        // state and its place among the siblings.
        if (c.animation && p->canvasGroup) {
            EXPECT_FLOAT_EQ(Alpha(p), 0.0f);
        }
        // Walks a copy of the child list, so destroying objects cannot disturb the loop. The step
        // after it lets the destruction take effect before the next case counts siblings.
        for (Engine::Transform* t : std::vector<Engine::Transform*>(ui->transform()->children()))
            Engine::Destroy(t->gameObject());
        Step(1);
    }
}

TEST_F(UIBaseTest, ReopeningDuringTheCloseAnimationKeepsThePanelOpen) {
    FakePanel* p = MakePanel({});
    p->OnShow(true);
    StepSeconds(0.5);
    p->OnHide(true);
    // Partway through a close that takes about 0.35 s.
    StepSeconds(0.1);
    p->OnShow(true);
    // Longer than the rest of the old close and the whole new opening, so an old close still
    // running would have hidden the panel by now.
    StepSeconds(1.0);
    EXPECT_TRUE(Active(p));
    EXPECT_FLOAT_EQ(Alpha(p), 1.0f);
    EXPECT_NEAR(Scale(p), 1.0f, 1e-5f);
}

// Gives the panel one decoration of each kind, plus a list entry whose object has been destroyed.
// The decorations are created without a parent, so the panel reaches them only through objs3D.
class DecorationTest : public UIBaseTest {
protected:
    void SetUp() override {
        UIBaseTest::SetUp();
        panel = MakePanel({});
        auto* modelObj = Engine::SceneObject::Create("model");
        modelObj->AddComponent<Engine::MeshFilter>(Engine::Mesh::Box());
        model = modelObj->AddComponent<Engine::MeshRenderer>(std::make_shared<Engine::Material>());
        model->material()->setColor({1, 1, 1, 0});
        auto* fxObj = Engine::SceneObject::Create("sparkles");
        fx = fxObj->AddComponent<Engine::ParticleSystem>();
        fx->emission.rateOverTime = 60;
        graphic = Engine::SceneObject::Create("skeleton")->AddComponent<FakeSkeletonGraphic>();
        auto* gone = Engine::SceneObject::Create("gone");
        panel->objs3D = {modelObj, fxObj, graphic->gameObject(), gone};
        // Destroyed after it went into the list, so every show and hide in these tests also has to
        // cope with a dead entry.
        Engine::DestroyImmediate(gone);
        Step(10);
        // Without live particles, the later checks that closing clears them would pass for no
        // reason.
        ASSERT_GT(fx->particleCount(), 0);
    }
    float ModelAlpha() { return model->material()->color().a; }

    FakePanel* panel = nullptr;
    Engine::MeshRenderer* model = nullptr;
    Engine::ParticleSystem* fx = nullptr;
    FakeSkeletonGraphic* graphic = nullptr;
};

TEST_F(DecorationTest, PopInFadesModelsAndGraphicsToOpaqueWhiteAndLeavesParticles) {
    panel->OnShow(true);
    StepSeconds(0.15);
    EXPECT_GT(ModelAlpha(), 0.0f);
    EXPECT_LT(ModelAlpha(), 1.0f);
    EXPECT_GT(graphic->c.a, 0.0f);
    EXPECT_LT(graphic->c.a, 1.0f);
    // At 0.32 s in all, the colours have arrived. The whole colour is compared, so red, green and
    // blue must be white too.
    StepSeconds(0.17);
    EXPECT_EQ(model->material()->color(), Color(1, 1, 1, 1));
    EXPECT_EQ(graphic->c, Color(1, 1, 1, 1));
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_GT(fx->particleCount(), 0);
}

TEST_F(DecorationTest, OpeningWithoutAnimationSetsTheColoursAtOnce) {
    panel->OnShow(false);
    EXPECT_EQ(model->material()->color(), Color(1, 1, 1, 1));
    EXPECT_EQ(graphic->c, Color(1, 1, 1, 1));
}

TEST_F(DecorationTest, PopOutClearsParticlesAtOnceAndFadesTheRestOverTheSameTime) {
    panel->OnShow(false);
    panel->OnHide(true);
    EXPECT_EQ(fx->particleCount(), 0);
    EXPECT_FALSE(fx->isPlaying());
    StepSeconds(0.25);
    EXPECT_GT(ModelAlpha(), 0.0f);
    EXPECT_GT(graphic->c.a, 0.0f);
    // The fade is over by 0.32 s, after being still visible at 0.25 s.
    StepSeconds(0.07);
    EXPECT_EQ(model->material()->color(), Color(1, 1, 1, 0));
    EXPECT_EQ(graphic->c, Color(1, 1, 1, 0));
    // At 60 particles a second, a system that was still emitting would show new ones within these
    // frames.
    Step(5);
    EXPECT_EQ(fx->particleCount(), 0) << "stopped, not just cleared";
}

TEST_F(DecorationTest, FadeOutFadesModelsFasterThanGraphics) {
    panel->canvasGroup->setAlpha(1);
    panel->bgform.reset();  // a group and no card: fade-out
    panel->OnShow(false);
    panel->OnHide(true);
    EXPECT_EQ(fx->particleCount(), 0);
    // A panel with only a group has closed by about 0.21 s, so the graphic's longer fade has to
    // carry on after the panel is inactive.
    StepSeconds(0.22);
    EXPECT_FLOAT_EQ(ModelAlpha(), 0.0f);
    EXPECT_GT(graphic->c.a, 0.0f) << "graphics take 0.3 s";
    StepSeconds(0.1);
    EXPECT_FLOAT_EQ(graphic->c.a, 0.0f);
}

}  // namespace
