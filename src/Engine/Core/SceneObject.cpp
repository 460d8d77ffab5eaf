/*
 * Creates scene objects and ties each one to its owning scene, the parent's child list and the
 * scene manager. Creation hands ownership to the scene first, then links the transform, sets the
 * active state and reports the transform last, so the manager meets a fully linked node.
 * Components added later go through Attach, and changes of the active flag are passed on to the
 * manager.
 */
#include "Engine/Core/SceneObject.h"

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"

namespace Engine {

SceneObject::~SceneObject() {
    // Components die before the object so their tokens fall first.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) it->reset();
    components_.clear();
}

SceneObject* SceneObject::Create(const std::string& name, Transform* parent) {
    return CreateInternal(name, parent, std::make_unique<Transform>());
}

SceneObject* SceneObject::CreateInternal(const std::string& name, Transform* parent,
                                         std::unique_ptr<Transform> t) {
    auto& sm = App::Current().scenes();
    std::unique_ptr<SceneObject> o(new SceneObject());
    o->name_ = name;
    SceneObject* raw = o.get();
    // A parent decides the scene, even while another scene is being built; without one, the build
    // target wins over the active scene.
    Scene* scene =
        parent ? parent->gameObject()->scene() : (sm.buildTarget() ? sm.buildTarget() : &sm.GetActiveScene());
    raw->scene_ = scene;
    Transform* tr = t.get();
    tr->object_ = raw;
    raw->transform_ = tr;
    // The transform goes in first, so the destructor's backwards walk reaches it last.
    raw->components_.push_back(std::move(t));
    scene->Adopt(std::move(o));
    if (parent) {
        tr->parent_ = parent;
        parent->children_.push_back(tr);
    } else {
        scene->roots_.push_back(tr);
    }
    raw->activeInHierarchy_ = parent ? parent->gameObject()->activeInHierarchy() : true;
    sm.OnComponentAttached(tr);
    return raw;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = this;
    components_.push_back(std::move(c));
    ++componentsVersion_;
    App::Current().scenes().OnComponentAttached(raw);
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    App::Current().scenes().RefreshActive(this);
}

SceneObject* SceneObject::parentObject() const {
    Transform* p = transform_ ? transform_->parent() : nullptr;
    return p ? p->gameObject() : nullptr;
}

void SceneObject::CollectChildren(std::vector<const SceneObject*>& out, bool includeInactive) const {
    // An inactive object ends the walk here, so its whole branch is skipped.
    if (!includeInactive && !activeInHierarchy_) return;
    out.push_back(this);
    for (Transform* c : transform_->children()) c->gameObject()->CollectChildren(out, includeInactive);
}

}  // namespace Engine
