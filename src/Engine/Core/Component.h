#pragma once
#include <vector>

#include "Engine/Core/Object.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"

namespace Engine {

class SceneObject;
class Transform;

// A behaviour attached to a scene object. Lifecycle hooks run in the order documented in App.h.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject* gameObject() const { return object_; }
    Transform* transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions mark the component as having no such hook, so the frame stops visiting it.
    virtual void Update() { noUpdate_ = true; }
    virtual void LateUpdate() { noLateUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Routines stop without resuming when this component is destroyed or its object deactivated.
    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(const RoutineHandle& h);
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

private:
    friend class SceneObject;
    friend class SceneManager;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    bool destroying_ = false;
    bool deferred_ = false;
    bool noUpdate_ = false;
    bool noLateUpdate_ = false;  // built inside a template or scene still under construction
    // In the frame's update lists; disabled components leave them and come back when enabled.
    bool inUpdateList_ = false;
    bool inLateUpdateList_ = false;
};

}  // namespace Engine

// Template bodies need the full scene object; they are defined at the end of SceneObject.h.
#include "Engine/Core/SceneObject.h"
