/*
 * Checks scene switching, objects that outlive a switch, and the transform tree. Scenes are
 * registered by name with a builder function; a load asked for takes effect in a later Step, when
 * the old scene is destroyed and the new one's objects wake. Marker writes those moments to a
 * shared list, so the tests can check their order as well as the outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {
std::vector<std::string> g_events;

class Marker : public Component {
public:
    void Awake() override { g_events.push_back("awake:" + gameObject()->name()); }
    void OnDestroy() override { g_events.push_back("destroy:" + gameObject()->name()); }
};

class SceneTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_events.clear();
        // Only the builders are registered here; nothing is built until a test loads the scene.
        SceneManager::RegisterScene("First",
                                    [](Scene&) { SceneObject::Create("first")->AddComponent<Marker>(); });
        SceneManager::RegisterScene("Second", [](Scene&) {
            auto* root = SceneObject::Create("second");
            root->AddComponent<Marker>();
            SceneObject::Create("inner", root->transform());
        });
    }
};

TEST_F(SceneTest, HeldBackActivationStopsAtNinetyPercent) {
    SceneManager::LoadScene("First");
    Step();
    ASSERT_EQ(SceneManager::GetActiveScene().name(), "First");
    // Drops awake:first, so the list holds only what the second load does.
    g_events.clear();
    std::vector<std::string> unloaded;
    SceneManager::AddSceneUnloadedListener([&](const std::string& n) {
        unloaded.push_back(n);
        g_events.push_back("unloaded:" + n);
    });

    auto op = SceneManager::LoadSceneAsync("Second");
    ASSERT_TRUE(op);
    // Set before the first Step, so the load stages the scene but waits at 0.9 with First still
    // active.
    op->allowSceneActivation = false;
    Step(5);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "First");
    EXPECT_TRUE(g_events.empty()) << "staged objects do not wake before activation";

    op->allowSceneActivation = true;
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Second");
    EXPECT_EQ(unloaded, (std::vector<std::string>{"First"}));
    // The old scene is torn down and announced before the new scene wakes.
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy:first", "unloaded:First", "awake:second"}));
    EXPECT_NE(SceneManager::GetActiveScene().Find("second/inner"), nullptr);
}

TEST_F(SceneTest, PersistentObjectsSurviveSwitches) {
    auto* keep = SceneObject::Create("keeper");
    auto* child = SceneObject::Create("child", keep->transform());
    auto* gone = SceneObject::Create("gone");
    DontDestroyOnLoad(child);  // moves the whole tree
    // Refs, since gone is destroyed by the switch and its raw pointer can't be tested afterwards.
    Ref<SceneObject> rk(keep), rg(gone);
    SceneManager::LoadScene("First");
    Step();
    EXPECT_TRUE(rk);
    EXPECT_FALSE(rg);
    EXPECT_EQ(keep->scene(), &SceneManager::PersistentScene());
    EXPECT_EQ(child->scene(), &SceneManager::PersistentScene());
    SceneManager::LoadScene("Second");
    Step();
    EXPECT_TRUE(rk);
}

TEST_F(SceneTest, UnknownSceneIsAnErrorNotACrash) {
    rhtest::LogCapture cap;
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    EXPECT_TRUE(cap.Contains("Nowhere"));
    // A frame after the two failed loads must pass with nothing left waiting to be switched to.
    Step();
}

TEST_F(SceneTest, RoutineAwaitsSceneLoad) {
    struct Loader : Component {
        bool done = false;
        Routine Go() {
            auto op = SceneManager::LoadSceneAsync("Second");
            co_await op;
            done = true;
        }
    };
    auto* holder = SceneObject::Create("loader");
    // Without this the switch would destroy the holder and its routine along with the old scene,
    // and done would never be set.
    DontDestroyOnLoad(holder);
    auto* l = holder->AddComponent<Loader>();
    l->StartRoutine(l->Go());
    Step(3);
    EXPECT_TRUE(l->done);
}

TEST_F(SceneTest, TransformHierarchyPathsAndSiblings) {
    auto* man = SceneObject::Create("man");
    auto* bip = SceneObject::Create("Bip001", man->transform());
    auto* skin = SceneObject::Create("skin_man", bip->transform());
    auto* bag = SceneObject::Create("man_bag", bip->transform());
    auto* glasses = SceneObject::Create("man_glasses", man->transform());
    EXPECT_EQ(man->transform()->Find("Bip001/skin_man"), skin->transform());
    EXPECT_EQ(man->transform()->Find("Bip001/nothing"), nullptr);
    EXPECT_EQ(man->transform()->FindDeep("man_bag"), bag->transform());
    EXPECT_EQ(skin->transform()->path(), "man/Bip001/skin_man");
    // bip is child 0 and glasses child 1; moving glasses to the front swaps the two.
    EXPECT_EQ(glasses->transform()->GetSiblingIndex(), 1);
    glasses->transform()->SetAsFirstSibling();
    EXPECT_EQ(man->transform()->GetChild(0), glasses->transform());
    EXPECT_EQ(bip->transform()->GetSiblingIndex(), 1);

    man->transform()->setLocalPosition({1, 2, 3});
    man->transform()->setLocalScale({2, 2, 2});
    bip->transform()->setLocalPosition({0, 1, 0});
    // World y is the parent's 2 plus its scale 2 times the local 1, so 4.
    EXPECT_NEAR(bip->transform()->position().y, 4.0f, 1e-5);
    // true keeps the world placement: with no parent left to scale it, bip's local scale becomes
    // 2.
    bip->transform()->SetParent(nullptr, true);
    EXPECT_NEAR(bip->transform()->position().y, 4.0f, 1e-5) << "world position stays";
    EXPECT_NEAR(bip->transform()->localScale().x, 2.0f, 1e-5);
    // At the root, world and local position are the same.
    bip->transform()->setPosition({5, 5, 5});
    EXPECT_NEAR(bip->transform()->localPosition().x, 5.0f, 1e-5);

    // A parent cannot go under its own descendant.
    rhtest::LogCapture cap;
    // skin is a child of bip, so this would close a loop; it is refused and bip stays at the root.
    bip->transform()->SetParent(skin->transform());
    EXPECT_EQ(bip->transform()->parent(), nullptr);
}

TEST_F(SceneTest, DestroyingAParentTakesTheSubtree) {
    auto* a = SceneObject::Create("a");
    auto* b = SceneObject::Create("b", a->transform());
    b->AddComponent<Marker>();
    Ref<SceneObject> rb(b);
    // Counts a and b, both of which must be gone afterwards, hence the minus 2.
    size_t before = SceneManager::GetActiveScene().objectCount();
    Destroy(a);
    Step();
    EXPECT_FALSE(rb);
    EXPECT_EQ(SceneManager::GetActiveScene().objectCount(), before - 2);
    EXPECT_EQ(g_events.back(), "destroy:b");
}

}  // namespace
