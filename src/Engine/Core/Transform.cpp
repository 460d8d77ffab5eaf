/*
 * Keeps the transform tree and turns stored local values into world-space ones. Setters mark a
 * node and its descendants dirty, and the next matrix read rebuilds what it needs from the topmost
 * dirty ancestor down. Rotation and lossy scale are not cached but composed up the parent chain on
 * each call. A node sits in exactly one ordered list, its parent's children or its scene's roots,
 * and reparenting moves it between them.
 */
#include "Engine/Core/Transform.h"

#include <algorithm>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/SceneObject.h"

namespace Engine {

void Transform::MarkDirty() {
    // Stopping here relies on a rule: below a dirty node everything is already dirty. It holds
    // because reading a matrix cleans the ancestors first.
    if (dirty_) return;
    dirty_ = true;
    for (Transform* c : children_) c->MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

Vector3 Transform::position() const {
    const Matrix4x4& m = localToWorldMatrix();
    return {m(0, 3), m(1, 3), m(2, 3)};
}

void Transform::setPosition(Vector3 p) {
    // World setters convert into the parent's space and store only the local value.
    setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(Quaternion q) {
    // World rotation is parent * local, so local is the parent's inverse * world; the order
    // matters.
    setLocalRotation(parent_ ? parent_->rotation().Inverse() * q : q);
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    // Multiplies per axis and ignores rotation, so it is only approximate for a rotated object
    // under a non-uniformly scaled parent.
    for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= childCount()) {
        Log::Error("Transform", "child index ", i, " out of range on '", gameObject()->name(), "'");
        return nullptr;
    }
    return children_[i];
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : gameObject()->scene()->rootTransforms();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : gameObject()->scene()->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the erase, so the largest index means the end. Moving A to 1 in [A, B, C]
    // leaves [B, C], then gives [B, A, C].
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    // Starts at this node, so a transform counts as its own child; SetParent needs that to refuse
    // parenting a node to itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::DetachFromParent() {
    // Without a parent the list comes from the object's current scene, so this must run before
    // scene_ changes.
    auto& list = parent_ ? parent_->children_ : gameObject()->scene()->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
    parent_ = nullptr;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    if (p && p->IsChildOf(this)) {
        Log::Error("Transform", "cannot parent '", gameObject()->name(), "' under its own descendant");
        return;
    }
    // The world pose is read while the old parent is still linked; after detaching it could not be
    // recovered.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    DetachFromParent();
    SceneObject* obj = gameObject();
    Scene* target = p ? p->gameObject()->scene() : obj->scene();
    if (target != obj->scene()) {
        // Moving across scenes moves ownership of the whole subtree.
        std::vector<SceneObject*> subtree;
        std::vector<Transform*> stack{this};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            subtree.push_back(t->gameObject());
            for (Transform* c : t->children_) stack.push_back(c);
        }
        // Parent and child links inside the subtree stay as they are; only the owning scene
        // changes.
        for (SceneObject* o : subtree) {
            auto owned = o->scene_->Release(o);
            o->scene_ = target;
            if (owned) target->Adopt(std::move(owned));
        }
    }
    parent_ = p;
    if (p)
        p->children_.push_back(this);
    else
        target->roots_.push_back(this);
    if (worldPositionStays) {
        localRotation_ = p ? p->rotation().Inverse() * wr : wr;
        Vector3 ps = p ? p->lossyScale() : Vector3::one();
        // A world scale of 6 under a parent scale of 2 becomes 3 locally. A zero parent axis keeps
        // the world value, avoiding a division by zero.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z};
        dirty_ = false;
        MarkDirty();
        localPosition_ = p ? p->InverseTransformPoint(wp) : wp;
    }
    // Needed when the local values are kept: the cached matrices still follow the old parent.
    MarkDirty();
    OnParentChanged();
    // The new parent may differ in active state, so the subtree's state is worked out again.
    if (App::Exists()) App::Current().scenes().RefreshActive(obj);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    // An empty path returns this transform itself. Where siblings share a name the first is taken,
    // with no return to try the others.
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children_) {
        // A child is tested before its own descendants, but a deep match under an earlier child
        // beats a direct child further on. This transform itself is not tested.
        if (c->gameObject()->name() == name) return c;
        if (Transform* d = c->FindDeep(name)) return d;
    }
    return nullptr;
}

std::string Transform::path() const {
    std::string p = gameObject()->name();
    for (Transform* t = parent_; t; t = t->parent_) p = t->gameObject()->name() + "/" + p;
    return p;
}

}  // namespace Engine
