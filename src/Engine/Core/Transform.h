/*
 * Stores local position, rotation and scale, and derives world-space values from them on demand.
 * Every change passes through MarkDirty, which invalidates the cached world matrix here and below;
 * the next read rebuilds it. World setters convert back to local values through the parent.
 * SceneObject's creation code fills the hierarchy links directly, and later moves go through
 * SetParent and SetSiblingIndex.
 */
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Math/Matrix4x4.h"
#include "Engine/Math/Quaternion.h"
#include "Engine/Math/Vector3.h"

namespace Engine {

// Position, rotation and scale relative to the parent, and the ordered children.
// Every scene object has exactly one; interface elements use the derived RectTransform.
class Transform : public Component {
public:
    Transform() = default;
    ~Transform() override = default;

    Vector3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vector3 p) {
        localPosition_ = p;
        // Without this call, this node and its descendants would keep serving the old cached
        // matrix.
        MarkDirty();
    }
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(Quaternion q) {
        localRotation_ = q;
        MarkDirty();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::Euler(e)); }
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s) {
        localScale_ = s;
        MarkDirty();
    }

    Vector3 position() const;
    void setPosition(Vector3 p);
    Quaternion rotation() const;
    void setRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;

    // The reference points at the cached matrix, so its contents change when a later read rebuilds
    // it; copy it to keep a snapshot.
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    // The inverse is computed anew on each call; for many points, take worldToLocalMatrix once and
    // reuse it.
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    // Uses rotation only, so scale and position do not affect the result.
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    // The offset is along the parent's axes, not this transform's own.
    void Translate(Vector3 d) { setLocalPosition(localPosition_ + d); }
    // Multiplying on the right turns about the transform's own axes.
    void Rotate(Vector3 eulerDeg) { setLocalRotation(localRotation_ * Quaternion::Euler(eulerDeg)); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // With worldPositionStays the local values are recomputed to hold the world pose; otherwise
    // they are kept and the object moves with its new parent.
    void SetParent(Transform* p, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Larger than any real child count; SetSiblingIndex clamps it to the last slot.
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    Transform* root();
    bool IsChildOf(const Transform* other) const;

    // Child by path of names ("man/Bip001/skin_man"); direct children only at each step.
    Transform* Find(std::string_view path) const;
    // First descendant with this name, depth first.
    Transform* FindDeep(std::string_view name) const;
    std::string path() const;

protected:
    // Rect transforms recompute their local position from anchors when the hierarchy changes.
    virtual void OnParentChanged() {}
    void MarkDirty();

private:
    friend class SceneObject;
    friend class SceneManager;
    friend class Scene;
    void DetachFromParent();
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    // Not owning: scenes own the objects, and each object owns its transform.
    std::vector<Transform*> children_;
    // Mutable because const getters refresh the cache, so even a read may write to this node and
    // its ancestors.
    mutable Matrix4x4 world_;
    mutable bool dirty_ = true;
};

}  // namespace Engine
