/*
 * Drives component lifecycles, delayed destruction and scene switches. A new component wakes at
 * once or waits in a construction list until the outermost one is flushed; waking enters it in the
 * per-frame lists and the start queue, which RunStarts, RunUpdates and RunLateUpdates work
 * through. List entries pair a raw pointer with a life token, so that a destroyed component can be
 * recognised without touching it. Destroy requests and scene loads are queued too, and take effect
 * in ProcessDestroys and ProcessSceneLoads.
 */
#include "Engine/Core/SceneManager.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "Engine/Core/App.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"

namespace Engine {
namespace {
// The map is created on first use, so scenes can be registered during static initialization,
// before an App exists.
std::map<std::string, SceneBuilder>& Builders() {
    static std::map<std::string, SceneBuilder> b;
    return b;
}

// Runs one lifecycle hook; an error inside it ends that hook only.
template <class F>
void Guard(Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("Component", hook, " of '", c->name(), "' failed: ", e.what());
    } catch (...) {
        Log::Error("Component", hook, " of '", c->name(), "' failed");
    }
}

bool IsTransform(Component* c) {
    return dynamic_cast<Transform*>(c) != nullptr;
}
}  // namespace

// GetActiveScene dereferences active_ unchecked, so an empty scene stands in until the first load.
SceneManager::SceneManager()
    : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", true)),
      active_(std::make_unique<Scene>("Untitled")) {
    persistent_->loaded_ = true;
    active_->loaded_ = true;
}

SceneManager::~SceneManager() = default;

void SceneManager::RegisterScene(const std::string& name, SceneBuilder builder) {
    Builders()[name] = std::move(builder);
}

bool SceneManager::HasScene(const std::string& name) {
    return Builders().count(name) > 0;
}

// True means that the load was queued, not that the scene is there: the switch happens in
// ProcessSceneLoads.
bool SceneManager::LoadScene(const std::string& name) {
    auto op = LoadSceneAsync(name);
    return op != nullptr;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("Scene", "scene '", name, "' is not registered");
        return nullptr;
    }
    auto op = std::make_shared<SceneLoadOperation>(name);
    App::Current().scenes().loads_.push_back(op);
    return op;
}

Scene& SceneManager::GetActiveScene() {
    return *App::Current().scenes().active_;
}
Scene& SceneManager::PersistentScene() {
    return *App::Current().scenes().persistent_;
}

int SceneManager::AddSceneUnloadedListener(SceneListener l) {
    auto& sm = App::Current().scenes();
    // Both listener maps draw ids from one counter, so an id is unique across them and
    // RemoveSceneListener can erase it from both.
    int id = sm.nextListener_++;
    sm.unloaded_[id] = std::move(l);
    return id;
}

int SceneManager::AddSceneLoadedListener(SceneListener l) {
    auto& sm = App::Current().scenes();
    int id = sm.nextListener_++;
    sm.loaded_[id] = std::move(l);
    return id;
}

void SceneManager::RemoveSceneListener(int id) {
    if (!App::Exists()) return;
    auto& sm = App::Current().scenes();
    sm.unloaded_.erase(id);
    sm.loaded_.erase(id);
}

// ---- lifecycle ----

void SceneManager::OnComponentAttached(Component* c) {
    if (constructing()) {
        c->deferred_ = true;
        construction_.back().push_back({c, c->lifeToken()});
        return;
    }
    if (c->gameObject()->activeInHierarchy()) ActivateComponent(c);
}

void SceneManager::ActivateComponent(Component* c) {
    // A deferred component may be reached early by a change of active state; it must wait until
    // FlushConstruction clears the flag.
    if (c->deferred_ || c->destroying_) return;
    SceneObject* o = c->gameObject();
    if (!c->awoken_) {
        // Set before the hook runs, so an Awake that switches its own object off and on does not
        // get called a second time.
        c->awoken_ = true;
        if (!IsTransform(c)) {
            // updatables_ keeps the component until it is destroyed and serves the broadcasts,
            // while the other two lists may drop it when it has nothing to run. Transforms enter
            // none of them.
            updatables_.push_back({c, c->lifeToken()});
            updateList_.push_back({c, c->lifeToken()});
            lateUpdateList_.push_back({c, c->lifeToken()});
            c->inUpdateList_ = c->inLateUpdateList_ = true;
        }
        // Awake may destroy the component or its object. The token outlives both, and testing it
        // first keeps o from being read after it is gone.
        auto life = c->lifeToken();
        Guard(c, "Awake", [&] { c->Awake(); });
        if (!life->alive || !o->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        // enabledCalled_ pairs the hooks: OnEnable runs when it goes from false to true, OnDisable
        // when it goes back, so repeated calls change nothing.
        c->enabledCalled_ = true;
        // Back into the lists it left while disabled.
        if (!IsTransform(c)) {
            if (!c->inUpdateList_ && !c->noUpdate_) {
                updateList_.push_back({c, c->lifeToken()});
                c->inUpdateList_ = true;
            }
            if (!c->inLateUpdateList_ && !c->noLateUpdate_) {
                lateUpdateList_.push_back({c, c->lifeToken()});
                c->inLateUpdateList_ = true;
            }
        }
        Guard(c, "OnEnable", [&] { c->OnEnable(); });
        // A component switched off and on before its Start is queued twice; RunStarts skips the
        // second entry because started_ is set by then.
        if (!c->started_ && !IsTransform(c)) pendingStart_.push_back({c, c->lifeToken()});
    }
}

void SceneManager::DeactivateComponent(Component* c) {
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        Guard(c, "OnDisable", [&] { c->OnDisable(); });
    }
}

// An object without a parent counts as having an active one, so its own flag decides.
void SceneManager::RefreshActive(SceneObject* o) {
    SceneObject* p = o->parentObject();
    ActivateTree(o, p ? p->activeInHierarchy() : true);
}

void SceneManager::ActivateTree(SceneObject* o, bool parentActive) {
    bool was = o->activeInHierarchy_;
    bool now = parentActive && o->activeSelf_;
    o->activeInHierarchy_ = now;
    auto life = o->lifeToken();
    // Index loop: hooks may add components to this object.
    for (size_t i = 0; i < o->components_.size() && life->alive; ++i) {
        Component* c = o->components_[i].get();
        if (c->deferred_) continue;
        // The flag is read again for each component because a hook may have deactivated this
        // object in a nested call; the remaining components are then switched off, not on.
        if (now && o->activeInHierarchy_) {
            if (c->enabled_)
                ActivateComponent(c);
            else
                DeactivateComponent(c);
        } else {
            DeactivateComponent(c);
            // Deactivated objects stop their routines, as on a device.
            if (was) App::Current().routines().StopAll(c);
        }
    }
    if (!life->alive) return;
    // Children receive the flag as it stands after the hooks, which can differ from the value
    // computed above.
    auto kids = o->transform_->children();
    for (Transform* t : kids)
        if (t->alive()) ActivateTree(t->gameObject(), o->activeInHierarchy_);
}

// Every call must be matched by an EndConstruction, since components attached in between stay
// asleep until the outermost list is flushed.
void SceneManager::BeginConstruction() {
    construction_.emplace_back();
}

void SceneManager::EndConstruction() {
    if (construction_.empty()) return;
    auto list = std::move(construction_.back());
    construction_.pop_back();
    if (!construction_.empty()) {
        // A template built inside another waits for the outer one.
        auto& outer = construction_.back();
        outer.insert(outer.end(), list.begin(), list.end());
        return;
    }
    FlushConstruction(list);
}

// Sets aside the open construction lists and the build target, so components attached inside the
// scope wake at once instead of waiting for an outer template. The destructor puts both back, so
// scopes must end in reverse order of their creation.
SceneManager::ImmediateScope::ImmediateScope() {
    SceneManager& sm = App::Current().scenes();
    construction_ = std::move(sm.construction_);
    sm.construction_.clear();
    buildTarget_ = sm.buildTarget_;
    sm.buildTarget_ = nullptr;
}

SceneManager::ImmediateScope::~ImmediateScope() {
    SceneManager& sm = App::Current().scenes();
    // Whatever the scope's objects built themselves has been woken by now.
    sm.construction_ = std::move(construction_);
    sm.buildTarget_ = buildTarget_;
}

void SceneManager::FlushConstruction(std::vector<Entry>& list) {
    // All flags are cleared before the first hook runs, so an Awake that activates another object
    // of the same batch can wake its components early. The second loop then finds them awake and
    // does not repeat their hooks.
    for (auto& e : list)
        if (e.alive()) e.c->deferred_ = false;
    for (auto& e : list) {
        if (!e.alive()) continue;
        if (e.c->gameObject()->activeInHierarchy()) ActivateComponent(e.c);
    }
}

void SceneManager::RunStarts() {
    // Components created by a Start also start before this frame's Update.
    for (int round = 0; round < 8 && !pendingStart_.empty(); ++round) {
        auto list = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& e : list) {
            if (!e.alive() || e.c->started_) continue;
            // A component disabled before its Start loses its place here and is queued again by
            // ActivateComponent when it is enabled.
            if (!e.c->isActiveAndEnabled() || !e.c->enabledCalled_) continue;
            e.c->started_ = true;
            Guard(e.c, "Start", [&] { e.c->Start(); });
        }
    }
}

void SceneManager::RunUpdates() {
    // The size is fixed up front, so components added by an Update get their first one in a later
    // pass.
    size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        // Read in place: copying the entry's token costs two atomic operations per component per
        // frame. The list may grow during the call, so nothing of the entry is kept across it.
        Component* c = updateList_[i].alive() ? updateList_[i].c : nullptr;
        if (!c) {
            ++skippedUpdates_;
            continue;
        }
        if (c->noUpdate_ || !c->enabledCalled_) {
            ++skippedUpdates_;
            continue;
        }
        // Not counted as skipped, because this component still has its Start ahead and must stay
        // in the list.
        if (!c->started_) continue;
        Guard(c, "Update", [&] { c->Update(); });
    }
}

void SceneManager::RunLateUpdates() {
    size_t n = lateUpdateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = lateUpdateList_[i].alive() ? lateUpdateList_[i].c : nullptr;
        if (!c || c->noLateUpdate_ || !c->enabledCalled_) {
            ++skippedLateUpdates_;
            continue;
        }
        if (!c->started_) continue;
        Guard(c, "LateUpdate", [&] { c->LateUpdate(); });
    }
    // Pruning waits until both loops are done, as removing entries during a loop would shift the
    // indexes.
    Compact();
}

void SceneManager::Compact() {
    // Components without the hook, disabled or destroyed leave the per-frame lists once they pile
    // up, so a frame costs by what runs, not by what exists. A disabled one comes back when enabled.
    auto prune = [](std::vector<Entry>& list, bool late) {
        std::erase_if(list, [late](const Entry& e) {
            if (!e.alive()) return true;
            Component* c = e.c;
            // An entry stays while its component is enabled and has the hook. For the others the
            // list flag is cleared, which lets ActivateComponent add them again without
            // duplicates.
            if (!(late ? c->noLateUpdate_ : c->noUpdate_) && c->enabledCalled_) return false;
            (late ? c->inLateUpdateList_ : c->inUpdateList_) = false;
            return true;
        });
    };
    // Of 100 entries, 25 skipped ones trigger a prune and 24 do not; in a list of 1000, 64 are
    // enough.
    if (skippedUpdates_ >= 64 || skippedUpdates_ * 4 >= updateList_.size()) {
        if (skippedUpdates_) prune(updateList_, false);
    }
    if (skippedLateUpdates_ >= 64 || skippedLateUpdates_ * 4 >= lateUpdateList_.size()) {
        if (skippedLateUpdates_) prune(lateUpdateList_, true);
    }
    skippedUpdates_ = skippedLateUpdates_ = 0;
    // Unlike the skip counters, this one adds up over frames until a cleanup: 200 entries are
    // cleaned at 50 dead, 1000 at 64.
    if (deadUpdatables_ < 64 && deadUpdatables_ * 4 < updatables_.size()) return;
    std::erase_if(updatables_, [](const Entry& e) { return !e.alive(); });
    deadUpdatables_ = 0;
}

void SceneManager::BroadcastFocus(bool focused) {
    // A handler may create components and so grow updatables_, hence the copy.
    auto list = updatables_;
    for (auto& e : list)
        if (e.alive() && e.c->isActiveAndEnabled())
            Guard(e.c, "OnApplicationFocus", [&] { e.c->OnApplicationFocus(focused); });
}

void SceneManager::BroadcastPause(bool paused) {
    auto list = updatables_;
    for (auto& e : list)
        if (e.alive() && e.c->isActiveAndEnabled())
            Guard(e.c, "OnApplicationPause", [&] { e.c->OnApplicationPause(paused); });
}

void SceneManager::BroadcastQuit() {
    auto list = updatables_;
    // Quit also reaches disabled components, provided they have been awake.
    for (auto& e : list)
        if (e.alive() && e.c->awoken_) Guard(e.c, "OnApplicationQuit", [&] { e.c->OnApplicationQuit(); });
}

// ---- destruction ----

void SceneManager::Destroy(Object* o, float delay) {
    if (!o || !o->alive()) return;
    if (auto* t = dynamic_cast<Transform*>(o)) {
        Log::Error("Scene", "a transform cannot be destroyed on its own ('", t->gameObject()->name(), "')");
        return;
    }
    // Without a delay the due time is minus infinity, so the next ProcessDestroys takes it
    // whatever the clock says. A delay of 2 requested at time 10 falls due at 12.
    double due = delay > 0 ? Time::time + delay : -std::numeric_limits<double>::infinity();
    if (auto* so = dynamic_cast<SceneObject*>(o); so && delay <= 0) so->destroyPending_ = true;
    destroys_.push_back({o, o->lifeToken(), due});
}

void SceneManager::DestroyImmediate(Object* o) {
    if (!o || !o->alive()) return;
    if (auto* so = dynamic_cast<SceneObject*>(o))
        DestroyObjectNow(so);
    else if (auto* c = dynamic_cast<Component*>(o); c && !dynamic_cast<Transform*>(c))
        DestroyComponentNow(c);
}

void SceneManager::ProcessDestroys() {
    // Destroy handlers may destroy more; run until this frame's due list is empty.
    for (int round = 0; round < 16; ++round) {
        std::vector<PendingDestroy> due, later;
        for (auto& d : destroys_) {
            if (!d.life->alive) continue;
            (d.due <= Time::time + 1e-9 ? due : later).push_back(d);
        }
        // The later entries go back before any hook runs. Hooks append their own requests to
        // destroys_, and assigning after the loop would lose those.
        destroys_ = std::move(later);
        if (due.empty()) break;
        for (auto& d : due) {
            // An earlier entry of this round may have taken this target with it, for example a
            // component whose object was just destroyed.
            if (!d.life->alive) continue;
            if (auto* so = dynamic_cast<SceneObject*>(d.target))
                DestroyObjectNow(so);
            else
                DestroyComponentNow(static_cast<Component*>(d.target));
        }
    }
}

void SceneManager::DestroyComponentNow(Component* c) {
    if (c->destroying_) return;
    c->destroying_ = true;
    // OnDisable comes before OnDestroy, and the token is marked dead before the erase below frees
    // the component, so entries left in the lists are skipped.
    DeactivateComponent(c);
    if (c->awoken_) Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
    c->MarkDead();
    ++deadUpdatables_;
    SceneObject* o = c->gameObject();
    ++o->componentsVersion_;
    // The search comes after the hooks because they may have changed the component list.
    auto it =
        std::find_if(o->components_.begin(), o->components_.end(), [c](auto& p) { return p.get() == c; });
    if (it != o->components_.end()) o->components_.erase(it);
}

// Works in phases over the whole subtree: all OnDisable hooks, then all OnDestroy hooks, then the
// tokens, then the memory. During its hooks a component can therefore still reach the other
// objects being destroyed with it.
void SceneManager::DestroyObjectNow(SceneObject* root) {
    if (!root->alive()) return;
    std::vector<SceneObject*> subtree;
    std::vector<Transform*> stack{root->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        SceneObject* o = t->gameObject();
        if (o->destroyPending_ && o != root && !o->alive()) continue;
        subtree.push_back(o);
        o->destroyPending_ = true;
        // Children are pushed in reverse so that they are popped in order: for A and B, B goes on
        // first and A comes off first.
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    for (SceneObject* o : subtree)
        for (auto& c : o->components_)
            if (!c->destroying_) DeactivateComponent(c.get());
    for (SceneObject* o : subtree)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->destroying_) continue;
            c->destroying_ = true;
            if (c->awoken_) Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
        }
    for (SceneObject* o : subtree) {
        for (auto& c : o->components_) {
            c->MarkDead();
            ++deadUpdatables_;
        }
        o->MarkDead();
    }
    root->transform()->DetachFromParent();
    // Objects are collected here and freed together after each has left its scene, so none
    // disappears while the loop still works on the subtree.
    std::vector<std::unique_ptr<SceneObject>> owned;
    for (SceneObject* o : subtree)
        if (auto p = o->scene_->Release(o)) owned.push_back(std::move(p));
    owned.clear();
}

void SceneManager::MoveToPersistent(SceneObject* o) {
    if (!o || !o->alive()) return;
    Transform* t = o->transform();
    while (t->parent()) t = t->parent();  // only whole trees survive scene switches
    SceneObject* root = t->gameObject();
    if (root->scene_ == persistent_.get()) return;
    std::vector<SceneObject*> subtree;
    std::vector<Transform*> stack{t};
    while (!stack.empty()) {
        Transform* x = stack.back();
        stack.pop_back();
        subtree.push_back(x->gameObject());
        for (Transform* c : x->children()) stack.push_back(c);
    }
    for (SceneObject* so : subtree) {
        // Release must run before scene_ changes, as it works on the scene that holds the object
        // now. It also removes the root from the old scene's roots_; Adopt does not touch roots_,
        // so the root is added by hand at the end.
        auto owned = so->scene_->Release(so);
        so->scene_ = persistent_.get();
        if (owned) persistent_->Adopt(std::move(owned));
    }
    persistent_->roots_.push_back(t);
}

// ---- scene switches ----

void SceneManager::UnloadScene(Scene& s) {
    // Destroying a root removes it from s.roots_, so the loop needs its own copy.
    auto roots = s.roots_;
    for (Transform* t : roots)
        if (t->alive()) DestroyObjectNow(t->gameObject());
    s.loaded_ = false;
}

void SceneManager::ProcessSceneLoads() {
    while (!loads_.empty()) {
        auto op = loads_.front();
        // Building happens once per operation. If activation is not allowed yet, the operation
        // stays at the front, holds back the loads behind it, and later calls go straight to the
        // activation check.
        if (!op->built_) {
            op->built_ = true;
            op->staged_ = std::make_unique<Scene>(op->sceneName);
            Scene* prevTarget = buildTarget_;
            buildTarget_ = op->staged_.get();
            BeginConstruction();
            try {
                Builders()[op->sceneName](*op->staged_);
            } catch (const std::exception& e) {
                Log::Error("Scene", "building scene '", op->sceneName, "' failed: ", e.what());
            }
            // The list is taken directly because EndConstruction could wake the components now,
            // while the old scene is still loaded. They sleep in the operation until the switch.
            auto list = std::move(construction_.back());
            construction_.pop_back();
            buildTarget_ = prevTarget;
            op->deferred_ = std::move(list);
            op->setProgress(0.9f);
        }
        if (!op->allowSceneActivation) return;
        // The local op keeps the operation alive. With it off the queue, a load requested by a
        // hook or listener is appended and handled by this same loop.
        loads_.erase(loads_.begin());
        std::string oldName = active_->name();
        UnloadScene(*active_);
        // The listeners run on a copy of the map, so they may add or remove listeners; such
        // changes count from the next switch. GetActiveScene still returns the old scene at this
        // point.
        for (auto& [id, l] : std::map(unloaded_)) {
            try {
                l(oldName);
            } catch (const std::exception& e) {
                Log::Error("Scene", "scene-unloaded listener failed: ", e.what());
            }
        }
        auto old = std::move(active_);
        active_ = std::move(op->staged_);
        active_->loaded_ = true;
        old.reset();
        // The new scene is already active here, so Awake and OnEnable see it through
        // GetActiveScene. Listeners and completion callbacks follow once its components are awake.
        FlushConstruction(op->deferred_);
        op->deferred_.clear();
        for (auto& [id, l] : std::map(loaded_)) {
            try {
                l(active_->name());
            } catch (const std::exception& e) {
                Log::Error("Scene", "scene-loaded listener failed: ", e.what());
            }
        }
        op->Complete();
    }
}

void SceneManager::DestroyEverything() {
    loads_.clear();
    UnloadScene(*active_);
    UnloadScene(*persistent_);
    // The lists are cleared after the unloads because hooks run by those may still add entries.
    updatables_.clear();
    updateList_.clear();
    lateUpdateList_.clear();
    pendingStart_.clear();
    destroys_.clear();
}

// These free functions do nothing without an App, so they can be called during shutdown.
void Destroy(Object* o, float delaySeconds) {
    if (App::Exists()) App::Current().scenes().Destroy(o, delaySeconds);
}
void DestroyImmediate(Object* o) {
    if (App::Exists()) App::Current().scenes().DestroyImmediate(o);
}
void DontDestroyOnLoad(SceneObject* o) {
    if (App::Exists()) App::Current().scenes().MoveToPersistent(o);
}

}  // namespace Engine
