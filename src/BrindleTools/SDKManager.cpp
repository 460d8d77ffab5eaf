/*
 * Ties the lifetime of the services to one lasting scene object. Awake runs the registered
 * factories, which queue release callbacks, and quitting runs those callbacks once. SetServices
 * has to come before Awake, which reads the list a single time.
 */
#include "BrindleTools/SDKManager.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"

namespace BrindleTools {

void SDKManager::Awake() {
    if (instance_ && instance_.get() != this) {
        Engine::Destroy(gameObject());
        return;
    }
    // Must be set before the factories run: AddSingleton does nothing without a root object.
    _rootObj = Engine::Ref<Engine::SceneObject>(gameObject());
    Engine::DontDestroyOnLoad(gameObject());
    instance_ = Engine::Ref<SDKManager>(this);
    _singletonReleaseList.clear();
    Engine::Log::Debug("SDKManager", "app shell created");
    for (auto& make : services_()) make();
}

void SDKManager::OnApplicationQuit() {
    if (instance_.get() != this || released_) return;
    released_ = true;
    for (auto it = _singletonReleaseList.rbegin(); it != _singletonReleaseList.rend(); ++it) (*it)();
    _singletonReleaseList.clear();
}

void SDKManager::OnDestroy() {
    // A duplicate shell going away must not drop the running shell's callbacks.
    if (instance_.raw() == this) _singletonReleaseList.clear();
}

}  // namespace BrindleTools
