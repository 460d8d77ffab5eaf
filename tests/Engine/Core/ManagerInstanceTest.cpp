/*
 * Checks a manager component that is created the first time it is asked for and lives on in the
 * persistent scene. Instance passes the static reference to FindOrCreateManager, and Awake points
 * that reference at the component just woken, so the last one to wake is the current one. It must
 * be usable at once even when asked for in the middle of a template or scene build, where the
 * template's own objects still wait for their Awake.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Core/ManagerInstance.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Support/TestSupport.h"

namespace {

// A manager that loads what it holds in Awake, as the catalogue does.
class ToyManager : public Engine::Component {
public:
    static ToyManager* Instance() { return Engine::FindOrCreateManager(current, "ToyManager"); }
    void Awake() override {
        current = Engine::Ref<ToyManager>(this);
        loaded = true;
    }
    bool loaded = false;
    static inline Engine::Ref<ToyManager> current;
};

class ManagerInstanceTest : public rhtest::EngineTest {
protected:
    void TearDown() override {
        // The reference is static and would carry over into the next test.
        ToyManager::current.reset();
        EngineTest::TearDown();
    }
};

TEST_F(ManagerInstanceTest, MadeOnFirstUseReadyAndKeptAcrossScenes) {
    ToyManager* m = ToyManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->loaded);
    EXPECT_EQ(m->gameObject()->name(), "ToyManager");
    EXPECT_TRUE(m->gameObject()->scene()->persistent());
    Engine::SceneManager::RegisterScene("Next", [](Engine::Scene&) {});
    Engine::SceneManager::LoadScene("Next");
    // Two frames leave time for the switch to finish; the same object must be found after it.
    Step(2);
    EXPECT_EQ(ToyManager::Instance(), m);
    // A copy placed in a scene records itself and takes over.
    auto* placed = Engine::SceneObject::Create("Placed")->AddComponent<ToyManager>();
    EXPECT_EQ(ToyManager::Instance(), placed);
}

TEST_F(ManagerInstanceTest, AskedForWhileATemplateOrASceneIsBuiltItIsReadyAtOnce) {
    ToyManager* fromTemplate = nullptr;
    Engine::SceneObject* sibling = nullptr;
    Engine::Resources::RegisterTemplate("Test/Asker", [&](Engine::Transform* parent) {
        Engine::SceneObject* root = Engine::SceneObject::Create("Asker", parent);
        fromTemplate = ToyManager::Instance();
        EXPECT_TRUE(fromTemplate && fromTemplate->loaded) << "awake before the template is complete";
        // The template's own objects still wait for the build to end.
        sibling = Engine::SceneObject::Create("Sibling", root->transform());
        sibling->AddComponent<ToyManager>();
        // Had the sibling woken already, its Awake would have taken over current.
        EXPECT_EQ(ToyManager::current.get(), fromTemplate);
        return root;
    });
    ASSERT_NE(Engine::Resources::Instantiate("Test/Asker"), nullptr);
    ASSERT_NE(fromTemplate, nullptr);
    EXPECT_TRUE(sibling->GetComponent<ToyManager>()->loaded) << "woken once the build was done";
    // Both managers go, so the scene builder below finds no living one and has to make its own.
    Engine::DestroyImmediate(sibling);
    Engine::DestroyImmediate(fromTemplate->gameObject());

    ToyManager* fromScene = nullptr;
    Engine::SceneManager::RegisterScene("Builds", [&](Engine::Scene&) {
        fromScene = ToyManager::Instance();
        EXPECT_TRUE(fromScene && fromScene->loaded);
    });
    Engine::SceneManager::LoadScene("Builds");
    Step(2);
    ASSERT_NE(fromScene, nullptr);
    EXPECT_TRUE(fromScene->gameObject()->scene()->persistent());
    EXPECT_EQ(ToyManager::Instance(), fromScene);
}

}  // namespace
