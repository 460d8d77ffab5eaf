#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Routine.h"
#include "Engine/Core/Scene.h"

namespace Engine {

class Component;
class Object;
class SceneObject;
class Transform;

// A component with its liveness token, so lists can hold components that may be destroyed.
struct ComponentEntry {
    Component* c;
    std::shared_ptr<LifeToken> life;
    bool alive() const { return life && life->alive; }
};

// Builds a scene's objects; registered by scene name.
using SceneBuilder = std::function<void(Scene&)>;

// Held-back scene activation: progress stops at 0.9 until allowSceneActivation is set.
class SceneLoadOperation : public AsyncOperation {
public:
    explicit SceneLoadOperation(std::string scene) : sceneName(std::move(scene)) {}
    bool allowSceneActivation = true;
    const std::string sceneName;

private:
    friend class SceneManager;
    std::unique_ptr<Scene> staged_;
    std::vector<ComponentEntry> deferred_;
    bool built_ = false;
};

// The object world of the App: scenes, component lifecycle, deferred destruction, scene switches.
// Static members address the current App's instance.
class SceneManager {
public:
    SceneManager();
    ~SceneManager();

    static void RegisterScene(const std::string& name, SceneBuilder builder);
    static bool HasScene(const std::string& name);
    // Switches at the end of the current frame.
    static bool LoadScene(const std::string& name);
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    static Scene& GetActiveScene();
    static Scene& PersistentScene();

    using SceneListener = std::function<void(const std::string& sceneName)>;
    static int AddSceneUnloadedListener(SceneListener l);
    static int AddSceneLoadedListener(SceneListener l);
    static void RemoveSceneListener(int id);

    // Internal: called by the App's frame, scene objects and components.
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void ProcessDestroys();
    void ProcessSceneLoads();
    void BroadcastFocus(bool focused);
    void BroadcastPause(bool paused);
    void BroadcastQuit();
    void DestroyEverything();

    void Destroy(Object* o, float delay);
    void DestroyImmediate(Object* o);
    void MoveToPersistent(SceneObject* o);
    Scene* buildTarget() const { return buildTarget_; }

    // Construction scopes defer Awake/OnEnable until a template or scene is fully built.
    void BeginConstruction();
    void EndConstruction();
    bool constructing() const { return !construction_.empty(); }

    // Objects made while one is alive are made as if nothing were being built: in the active
    // scene, awake at once, even in the middle of building a template or a scene. For services
    // that must be ready the moment they are first asked for.
    class ImmediateScope {
    public:
        ImmediateScope();
        ~ImmediateScope();
        ImmediateScope(const ImmediateScope&) = delete;
        ImmediateScope& operator=(const ImmediateScope&) = delete;

    private:
        std::vector<std::vector<ComponentEntry>> construction_;
        Scene* buildTarget_ = nullptr;
    };

    void OnComponentAttached(Component* c);
    void RefreshActive(SceneObject* o);
    size_t updatableCount() const { return updatables_.size(); }

private:
    using Entry = ComponentEntry;
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void ActivateTree(SceneObject* o, bool parentActive);
    void DestroyObjectNow(SceneObject* o);
    void DestroyComponentNow(Component* c);
    void UnloadScene(Scene& s);
    void FlushConstruction(std::vector<Entry>& list);
    void Compact();

    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    Scene* buildTarget_ = nullptr;
    std::vector<std::vector<Entry>> construction_;
    std::vector<std::shared_ptr<SceneLoadOperation>> loads_;
    std::vector<Entry> updatables_;      // every awoken component but transforms (focus, quit)
    std::vector<Entry> updateList_;      // those that may have an Update
    std::vector<Entry> lateUpdateList_;  // those that may have a LateUpdate
    std::vector<Entry> pendingStart_;
    size_t deadUpdatables_ = 0;
    size_t skippedUpdates_ = 0, skippedLateUpdates_ = 0;
    struct PendingDestroy {
        Object* target;
        std::shared_ptr<LifeToken> life;
        double due;
    };
    std::vector<PendingDestroy> destroys_;
    std::map<int, SceneListener> unloaded_, loaded_;
    int nextListener_ = 1;
    bool compactNeeded_ = false;
};

// Free functions with the engine's familiar names.
void Destroy(Object* o, float delaySeconds = 0.0f);
void DestroyImmediate(Object* o);
void DontDestroyOnLoad(SceneObject* o);

}  // namespace Engine
