/*
 * Stores keyframe tracks and poses a transform hierarchy from them. SetCurve sorts the keys,
 * converts rotations and updates the clip length; Sample later finds each track's target and asks
 * SampleVector or SampleRotation for the value. Both rely on Segment, which needs the sorted order
 * that SetCurve establishes.
 */
#include "Engine/Anim/AnimationClip.h"

#include <algorithm>

#include "Engine/Core/Transform.h"

namespace Engine {

void AnimationClip::SetCurve(std::string_view path, Property property, std::vector<Key> keys) {
    // Stable, so keys with equal times keep their given order. Two such keys between others make a
    // jump: the first ends the blend before it, the second holds from that time on.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    Track t{std::string(path), property, std::move(keys), {}};
    if (property == Property::Rotation)
        for (const Key& k : t.keys) t.rotations.push_back(Quaternion::Euler(k.value));
    // One track per (path, property): setting it again replaces it.
    auto it = std::find_if(tracks_.begin(), tracks_.end(),
                           [&](const Track& o) { return o.path == t.path && o.property == property; });
    if (it != tracks_.end())
        *it = std::move(t);
    else
        tracks_.push_back(std::move(t));
    // Recomputed over all tracks, since a replaced track may have held the latest key.
    keysLength_ = 0;
    for (const Track& tr : tracks_)
        if (!tr.keys.empty()) keysLength_ = std::max(keysLength_, tr.keys.back().time);
}

namespace {
// Index of the key at or before `time` and the blend towards the next one.
size_t Segment(const std::vector<AnimationClip::Key>& keys, float time, float& blend) {
    blend = 0;
    if (keys.size() < 2 || time <= keys.front().time) return 0;
    // Returning here guarantees that a key after `i` exists below.
    if (time >= keys.back().time) return keys.size() - 1;
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const AnimationClip::Key& k) { return t < k.time; });
    // With keys at 0, 1 and 3 and time 1.5, the search stops at index 2, so i is 1 and the blend
    // is 0.5 / 2 = 0.25.
    size_t i = static_cast<size_t>(it - keys.begin()) - 1;
    float span = keys[i + 1].time - keys[i].time;
    blend = span > 1e-6f ? (time - keys[i].time) / span : 1.0f;
    return i;
}
}  // namespace

Vector3 AnimationClip::SampleVector(const Track& track, float time) {
    if (track.keys.empty()) return {};
    float blend = 0;
    size_t i = Segment(track.keys, time, blend);
    // At the last key there is no next one to read, so its value holds.
    if (i + 1 >= track.keys.size() || blend <= 0) return track.keys[i].value;
    return Vector3::LerpUnclamped(track.keys[i].value, track.keys[i + 1].value, blend);
}

Quaternion AnimationClip::SampleRotation(const Track& track, float time) {
    if (track.rotations.empty()) return Quaternion::identity();
    float blend = 0;
    // Rotations match the keys one for one, so an index found by key time fits both.
    size_t i = Segment(track.keys, time, blend);
    if (i + 1 >= track.rotations.size() || blend <= 0) return track.rotations[i];
    return Quaternion::Slerp(track.rotations[i], track.rotations[i + 1], blend);
}

void AnimationClip::Sample(Transform* root, float time) const {
    if (!root) return;
    for (const Track& t : tracks_) {
        Transform* target = t.path.empty() ? root : root->Find(t.path);
        // An empty track leaves its target untouched instead of writing a default value.
        if (!target || t.keys.empty()) continue;
        switch (t.property) {
            case Property::Position:
                target->setLocalPosition(SampleVector(t, time));
                break;
            case Property::Rotation:
                target->setLocalRotation(SampleRotation(t, time));
                break;
            case Property::Scale:
                target->setLocalScale(SampleVector(t, time));
                break;
        }
    }
}

}  // namespace Engine
