#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class VectorPainter;

// A skeletal-animation asset drawn in code: named animations, each a length in seconds and a
// drawing of the figure at a moment of it. Drawings use a unit frame: the figure's box runs
// -0.5..0.5 on both axes, centred on its graphic.
class SkeletonData {
public:
    using DrawFn = std::function<void(VectorPainter& painter, float time)>;
    struct Animation {
        std::string name;
        float duration = 0;
        DrawFn draw;
    };

    explicit SkeletonData(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void AddAnimation(std::string name, float duration, DrawFn draw);
    const Animation* FindAnimation(const std::string& name) const;
    const std::vector<Animation>& animations() const { return animations_; }

    // Assets by name, as registered (the game registers its figures at start-up). Null, with a
    // log line, for an unknown name.
    static std::shared_ptr<SkeletonData> Get(const std::string& assetName);
    static void Register(const std::string& assetName, std::shared_ptr<SkeletonData> data);

private:
    std::string name_;
    std::vector<Animation> animations_;
};

}  // namespace Engine
