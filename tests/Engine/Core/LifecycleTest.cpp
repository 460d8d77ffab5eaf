/*
 * Checks when component hooks run and what happens to objects that are created, switched off or
 * destroyed during a frame. Probes append their hook names to one shared log, and a test compares
 * that log with the order it expects, often clearing it first to leave out the setup. Step runs a
 * frame of the headless app, while AddComponent on an active object, SetActive and setEnabled call
 * their hooks before they return, unless a template is being built.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
std::vector<std::string> g_log;

// Logs the hooks it overrides as tag.Hook, so entries of several objects can be told apart in one
// list.
class Probe : public Component {
public:
    explicit Probe(std::string tag = "p") : tag_(std::move(tag)) {}
    void Awake() override { g_log.push_back(tag_ + ".Awake"); }
    void OnEnable() override { g_log.push_back(tag_ + ".OnEnable"); }
    void Start() override { g_log.push_back(tag_ + ".Start"); }
    void Update() override {
        g_log.push_back(tag_ + ".Update");
        // Runs after the log entry, so an Update that throws or destroys something has still been
        // logged.
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { g_log.push_back(tag_ + ".LateUpdate"); }
    void OnDisable() override { g_log.push_back(tag_ + ".OnDisable"); }
    void OnDestroy() override { g_log.push_back(tag_ + ".OnDestroy"); }
    void OnApplicationFocus(bool f) override { g_log.push_back(tag_ + (f ? ".Focus" : ".Blur")); }
    std::function<void()> onUpdate;
    std::string tag_;
};

// Field set after AddComponent must be visible to Awake when built inside a template.
class NeedsConfig : public Component {
public:
    int value = 0;
    // -1 means Awake has not run; 0 would mean it ran before value was set.
    int seenInAwake = -1;
    void Awake() override { seenInAwake = value; }
};

class LifecycleTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_log.clear();
    }
};

TEST_F(LifecycleTest, OrderOfHooksAcrossFrames) {
    auto* o = SceneObject::Create("a");
    o->AddComponent<Probe>("a");
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    g_log.clear();
    Step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    g_log.clear();
    Destroy(o);
    EXPECT_TRUE(o->alive()) << "destroy is deferred to the end of the frame";
    // Destroy only marks the object: it still gets this frame's Update and LateUpdate, and the
    // closing hooks come after them.
    Step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, CreatedDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
    auto* o = SceneObject::Create("a");
    auto* a = o->AddComponent<Probe>("a");
    Step();
    g_log.clear();
    a->onUpdate = [&] {
        a->onUpdate = nullptr;
        SceneObject::Create("b")->AddComponent<Probe>("b");
    };
    Step();
    // b wakes inside AddComponent, in the middle of a's Update, but joins neither the Update nor
    // the LateUpdate of this frame.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "b.Awake", "b.OnEnable", "a.LateUpdate"}));
    g_log.clear();
    Step();
    // Pending Starts run ahead of the Updates, so b.Start comes even before a.Update.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyedMidFrameStillFinishesTheFrameThenIsGone) {
    auto* a = SceneObject::Create("a")->AddComponent<Probe>("a");
    auto* bObj = SceneObject::Create("b");
    bObj->AddComponent<Probe>("b");
    Step();
    // The raw bObj pointer can't be asked once the object is gone; the Ref can, and then tests
    // false.
    Ref<SceneObject> bRef(bObj);
    a->onUpdate = [&] { Destroy(bObj); };
    g_log.clear();
    Step();
    EXPECT_FALSE(bRef);
    EXPECT_EQ(g_log.back(), "b.OnDestroy");
    g_log.clear();
    a->onUpdate = nullptr;
    Step();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivationRunsOnDisableForTheSubtreeAndDelaysStart) {
    auto* parent = SceneObject::Create("parent");
    auto* child = SceneObject::Create("child", parent->transform());
    // With the parent off, the child is not active in the hierarchy either, so its hooks wait
    // although its own flag stays on.
    parent->SetActive(false);
    child->AddComponent<Probe>("c");
    EXPECT_TRUE(g_log.empty()) << "Awake waits until the object is active";
    Step(2);
    EXPECT_TRUE(g_log.empty());
    parent->SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    Step();
    parent->SetActive(false);
    EXPECT_EQ(g_log.back(), "c.OnDisable");
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
}

TEST_F(LifecycleTest, DisabledComponentSkipsUpdateButKeepsObjectActive) {
    auto* p = SceneObject::Create("a")->AddComponent<Probe>("a");
    Step();
    // OnDisable is logged inside this call; the clear that follows keeps it out of the check.
    p->setEnabled(false);
    g_log.clear();
    Step();
    EXPECT_EQ(g_log, (std::vector<std::string>{}));
    p->setEnabled(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnEnable"}));
}

TEST_F(LifecycleTest, ComponentsLeftDisabledComeBackToTheFrameOnceEachWhenEnabled) {
    // Disabled components leave the frame's lists after a while; enabled again, each must run
    // once a frame, whether it was disabled long enough to leave or toggled within one frame.
    std::vector<Probe*> probes;
    for (int i = 0; i < 100; ++i)
        probes.push_back(SceneObject::Create("o")->AddComponent<Probe>(std::to_string(i)));
    Step();
    for (Probe* p : probes) p->setEnabled(false);
    Step(3);
    probes[7]->setEnabled(true);
    // Probe 8 is enabled while its object is off, so it comes back through SetActive; probe 9 is
    // switched on twice with no frame between. Neither may end up listed twice.
    probes[8]->gameObject()->SetActive(false);
    probes[8]->setEnabled(true);
    probes[8]->gameObject()->SetActive(true);
    probes[9]->setEnabled(true);
    probes[9]->setEnabled(false);
    probes[9]->setEnabled(true);
    g_log.clear();
    Step(2);
    // Two frames of three probes and two hooks give 12 entries, and the order of creation holds
    // after the gap.
    EXPECT_EQ(g_log, (std::vector<std::string>{"7.Update", "8.Update", "9.Update", "7.LateUpdate",
                                               "8.LateUpdate", "9.LateUpdate", "7.Update", "8.Update",
                                               "9.Update", "7.LateUpdate", "8.LateUpdate", "9.LateUpdate"}));
}

TEST_F(LifecycleTest, ErrorInUpdateEndsThatStepOnly) {
    rhtest::LogCapture cap;
    auto* a = SceneObject::Create("a")->AddComponent<Probe>("a");
    SceneObject::Create("b")->AddComponent<Probe>("b");
    // The error is caught and logged for this one component, so b's Update runs although a's threw
    // before it.
    a->onUpdate = [] { throw std::runtime_error("boom"); };
    Step();
    Step();
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "b.Update"), g_log.end());
    EXPECT_TRUE(cap.Contains("boom"));
}

TEST_F(LifecycleTest, RefTestsFalseAfterDestroyAndDestroyedRefsCompareEqual) {
    auto* o1 = SceneObject::Create("1");
    auto* o2 = SceneObject::Create("2");
    Ref<Probe> r1(o1->AddComponent<Probe>());
    Ref<Probe> r2(o2->AddComponent<Probe>());
    Ref<Component> asBase = r1;
    EXPECT_TRUE(r1);
    EXPECT_NE(r1, r2);
    EXPECT_EQ(asBase.get(), r1.get());
    // DestroyImmediate does not wait for the frame's end, so the refs test false with no Step
    // between.
    DestroyImmediate(o1);
    DestroyImmediate(o2);
    EXPECT_FALSE(r1);
    EXPECT_FALSE(asBase);
    EXPECT_EQ(r1, r2) << "two destroyed references compare equal";
    EXPECT_EQ(r1, Ref<Probe>());
}

TEST_F(LifecycleTest, TimedDestroyUsesScaledTime) {
    auto* o = SceneObject::Create("x");
    Ref<SceneObject> r(o);
    // 0.45 s pass, then 1 s at scale 0 adds nothing, then 0.1 s brings the total to 0.55 s, past
    // the 0.5 s limit.
    Destroy(o, 0.5f);
    StepSeconds(0.45);
    EXPECT_TRUE(r);
    Time::timeScale = 0.0f;
    StepSeconds(1.0);
    EXPECT_TRUE(r) << "paused time does not advance a timed destroy";
    Time::timeScale = 1.0f;
    StepSeconds(0.1);
    EXPECT_FALSE(r);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesTheObject) {
    auto* o = SceneObject::Create("x");
    auto* p = o->AddComponent<Probe>("p");
    Ref<Probe> r(p);
    Destroy(p);
    Step();
    EXPECT_FALSE(r);
    EXPECT_TRUE(o->alive());
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
}

TEST_F(LifecycleTest, TemplateAwakeRunsAfterTheWholeTemplateIsBuilt) {
    // While the builder runs, Awake is held back, so value can be set after AddComponent;
    // Instantiate wakes the finished tree before it returns, and seenInAwake is 42 rather than 0.
    Resources::RegisterTemplate("Test/Configured", [](Transform* parent) {
        auto* root = SceneObject::Create("root", parent);
        auto* c = root->AddComponent<NeedsConfig>();
        c->value = 42;
        SceneObject::Create("child", root->transform())->AddComponent<Probe>("child");
        return root;
    });
    auto* holder = SceneObject::Create("holder");
    SceneObject* inst = Resources::Instantiate("Test/Configured", holder->transform());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetComponent<NeedsConfig>()->seenInAwake, 42);
    EXPECT_EQ(inst->transform()->parent(), holder->transform());
    EXPECT_EQ(g_log, (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
    rhtest::LogCapture cap;
    EXPECT_EQ(Resources::Instantiate("Test/Missing"), nullptr);
    EXPECT_TRUE(cap.Contains("Test/Missing"));
}

TEST_F(LifecycleTest, FocusChangesReachActiveComponents) {
    SceneObject::Create("a")->AddComponent<Probe>("a");
    Step();
    g_log.clear();
    platform().InjectFocus(false);
    Step();
    platform().InjectFocus(true);
    Step();
    // Update and LateUpdate entries from the two frames are filtered out, leaving the focus
    // changes alone.
    std::vector<std::string> focus;
    for (auto& l : g_log)
        if (l.find("Focus") != std::string::npos || l.find("Blur") != std::string::npos) focus.push_back(l);
    EXPECT_EQ(focus, (std::vector<std::string>{"a.Blur", "a.Focus"}));
}

TEST_F(LifecycleTest, FrameCapsLongDeltasAndScalesTime) {
    // The 2 s delta is for the next frame only and is cut to maximumDeltaTime; the frame after is
    // back at 1/60 s, which scale 0.5 turns into 1/120 s of deltaTime.
    platform().setNextDelta(2.0);
    Step();
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, Time::maximumDeltaTime);
    Time::timeScale = 0.5f;
    Step();
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.5f / 60.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 1.0f / 60.0f);
    EXPECT_EQ(Time::frameCount, 2);
}

TEST_F(LifecycleTest, MainThreadIsTheOneRunningTheApp) {
    EXPECT_TRUE(App::IsMainThread());
    // It starts as the answer not expected, so the check also proves the worker wrote to it; the
    // first run leaves false for the second to overturn.
    bool onWorker = true;
    std::thread([&] { onWorker = App::IsMainThread(); }).join();
    EXPECT_FALSE(onWorker);
    app_.reset();
    std::thread([&] { onWorker = App::IsMainThread(); }).join();
    EXPECT_TRUE(onWorker) << "with no App running no thread is excluded";
}

}  // namespace
