#pragma once
#include <functional>
#include <string>

#include "Engine/Core/App.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"

namespace Engine {

// The one rule by which the long-lived managers (catalogue, daily song, audio, tasks, panels)
// are found through their static Instance():
//  - the manager that recorded itself last in `current` (its Awake does that, so a copy placed in
//    a scene takes over) while it lives;
//  - otherwise a new one, on a new scene object named `objectName` (built by `makeObject` when
//    the manager needs more on its object, such as a canvas), kept across scene switches.
// A manager made while a template or a scene is being built is made outside that build and
// awoken at once: callers always get a manager that has loaded what it holds, never a null or an
// empty one. Null only when no App runs.
template <class T>
T* FindOrCreateManager(Ref<T>& current, const std::string& objectName,
                       const std::function<SceneObject*(const std::string&)>& makeObject = {}) {
    if (T* m = current.get()) return m;
    if (!App::Exists()) return nullptr;
    SceneManager::ImmediateScope now;
    SceneObject* go = makeObject ? makeObject(objectName) : SceneObject::Create(objectName);
    T* made = go->AddComponent<T>();
    DontDestroyOnLoad(go);
    // Its Awake has recorded it, unless it declined to (a second copy leaving the first in charge).
    if (!current) current = Ref<T>(made);
    return current.get();
}

}  // namespace Engine
