/*
 * Owns the objects of one scene and finds them by name or path. Each object stores its index in
 * objects_, so Release can take it out without a search, while roots_ lists the top transforms
 * without owning them.
 */
#include "Engine/Core/Scene.h"

#include <algorithm>

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"

namespace Engine {

Scene::Scene(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}

Scene::~Scene() {
    roots_.clear();
    objects_.clear();
}

void Scene::Adopt(std::unique_ptr<SceneObject> o) {
    o->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(o));
}

std::unique_ptr<SceneObject> Scene::Release(SceneObject* o) {
    size_t i = o->sceneIndex_;
    if (i >= objects_.size() || objects_[i].get() != o) return nullptr;
    std::unique_ptr<SceneObject> out = std::move(objects_[i]);
    // The last object fills the gap: releasing index 1 of 4 moves object 3 into slot 1 and updates
    // its stored index. The order of objects_ is therefore not stable.
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->sceneIndex_ = i;
    }
    objects_.pop_back();
    auto r = std::find(roots_.begin(), roots_.end(), o->transform());
    if (r != roots_.end()) roots_.erase(r);
    return out;
}

std::vector<SceneObject*> Scene::GetRootGameObjects() const {
    std::vector<SceneObject*> out;
    for (Transform* t : roots_) out.push_back(t->gameObject());
    return out;
}

SceneObject* Scene::Find(const std::string& path) const {
    auto slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (Transform* t : roots_) {
        if (t->gameObject()->name() != head) continue;
        // Root names may repeat, so a path that fails below one root is tried under the next root
        // of that name.
        if (slash == std::string::npos) return t->gameObject();
        if (Transform* c = t->Find(std::string_view(path).substr(slash + 1))) return c->gameObject();
    }
    return nullptr;
}

}  // namespace Engine
