#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Math/Quaternion.h"
#include "Engine/Math/Vector3.h"

namespace Engine {

class Transform;

// A code-defined animation: keyframe tracks of local position, rotation or scale, each on a
// transform found by its path below the animated root ("" is the root itself,
// "Bip001/Spine/Head" a descendant). Values between keys are interpolated linearly (rotations
// along the shortest arc); before the first key and after the last the end values hold.
class AnimationClip {
public:
    enum class Property { Position, Rotation, Scale };
    struct Key {
        float time;
        Vector3 value;  // rotation keys: Euler angles in degrees
    };
    struct Track {
        std::string path;
        Property property;
        std::vector<Key> keys;              // sorted by time
        std::vector<Quaternion> rotations;  // rotation keys, converted once
    };

    explicit AnimationClip(std::string name = "", bool loop = false) : name(std::move(name)), loop(loop) {}

    std::string name;
    bool loop = false;

    void SetCurve(std::string_view path, Property property, std::vector<Key> keys);
    void SetPosition(std::string_view path, std::vector<Key> keys) {
        SetCurve(path, Property::Position, std::move(keys));
    }
    void SetRotation(std::string_view path, std::vector<Key> keys) {
        SetCurve(path, Property::Rotation, std::move(keys));
    }
    void SetScale(std::string_view path, std::vector<Key> keys) {
        SetCurve(path, Property::Scale, std::move(keys));
    }

    // Seconds; the last key of any track unless set longer.
    float length() const { return length_ > keysLength_ ? length_ : keysLength_; }
    void setLength(float seconds) { length_ = seconds; }
    const std::vector<Track>& tracks() const { return tracks_; }

    // The value of one track at a time in seconds.
    static Vector3 SampleVector(const Track& track, float time);
    static Quaternion SampleRotation(const Track& track, float time);
    // Poses the transforms below `root` as the clip has them at `time` seconds; tracks whose
    // path does not exist are skipped.
    void Sample(Transform* root, float time) const;

private:
    std::vector<Track> tracks_;
    float length_ = 0;
    float keysLength_ = 0;
};

}  // namespace Engine
