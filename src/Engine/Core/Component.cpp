/*
 * Connects a component to its scene object and to the running App's services. Name, transform and
 * active state are read through object_, and without one the answers are empty, null and inactive.
 * Routines are registered under this component, which is how StopAllRoutines finds them.
 */
#include "Engine/Core/Component.h"

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"

namespace Engine {

Transform* Component::transform() const {
    return object_ ? object_->transform() : nullptr;
}

const std::string& Component::name() const {
    // Returned by reference, so the empty name has to outlive the call.
    static const std::string empty;
    return object_ ? object_->name() : empty;
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // With no object or no App, only the flag changes.
    if (!object_ || !App::Exists()) return;
    App::Current().scenes().RefreshActive(object_);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine r) {
    // The enabled flag is not consulted: a disabled component on an active object can still start
    // routines.
    if (!object_ || !object_->activeInHierarchy()) {
        // As on a device: an inactive object cannot run routines.
        Log::Warning("Routine", "routine not started: object '", name(), "' is inactive");
        return {};
    }
    return App::Current().routines().Start(this, std::move(r));
}

void Component::StopRoutine(const RoutineHandle& h) {
    if (App::Exists()) App::Current().routines().Stop(h);
}

void Component::StopAllRoutines() {
    if (App::Exists()) App::Current().routines().StopAll(this);
}

}  // namespace Engine
