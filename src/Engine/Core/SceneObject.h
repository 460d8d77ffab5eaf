#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Object.h"

namespace Engine {

class Component;
class Transform;
class Scene;

// A node of the scene graph: name, active flag, a Transform, and its components.
// Owned by its scene; create with SceneObject::Create and remove with Destroy.
class SceneObject : public Object {
public:
    ~SceneObject() override;

    // New object in the scene being built (or the active scene), optionally under a parent.
    static SceneObject* Create(const std::string& name, Transform* parent = nullptr);
    // Same, with a derived transform type (interface elements use a rect transform).
    template <class TTransform>
    static SceneObject* CreateWith(const std::string& name, Transform* parent = nullptr) {
        return CreateInternal(name, parent, std::make_unique<TTransform>());
    }

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    void SetActive(bool active);
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }

    std::string tag;
    int layer = 0;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever a component is added or destroyed: lets a component keep what it looked up
    // on its object instead of searching every frame.
    uint32_t componentsVersion() const { return componentsVersion_; }
    SceneObject* parentObject() const;
    bool destroyPending() const { return destroyPending_; }

private:
    friend class SceneManager;
    friend class Scene;
    friend class Transform;
    SceneObject() = default;
    static SceneObject* CreateInternal(const std::string& name, Transform* parent,
                                       std::unique_ptr<Transform> t);
    void Attach(std::unique_ptr<Component> c);
    void CollectChildren(std::vector<const SceneObject*>& out, bool includeInactive) const;

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    size_t sceneIndex_ = 0;  // slot in the owning scene's list, for constant-time removal
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    uint32_t componentsVersion_ = 0;
};

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<const SceneObject*> all;
    CollectChildren(all, includeInactive);
    for (auto* o : all)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<const SceneObject*> all;
    CollectChildren(all, includeInactive);
    std::vector<T*> out;
    for (auto* o : all)
        for (auto* t : o->GetComponents<T>()) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parentObject())
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return object_ ? object_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_ ? object_->GetComponentInChildren<T>(includeInactive) : nullptr;
}

}  // namespace Engine

#include "Engine/Core/Transform.h"
