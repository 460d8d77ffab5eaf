#pragma once
#include <memory>
#include <vector>

namespace Engine {
class SkeletonData;
}

// The game's animated figures, drawn in code: the title ("animation", "animation2"), the reward
// chest ("idle", "open"), the new-best badge ("animation", "animation2") and the preview note
// ("animation").
class SkeletonFigures {
public:
    static std::vector<std::shared_ptr<Engine::SkeletonData>> All();
    static std::shared_ptr<Engine::SkeletonData> Title();
    static std::shared_ptr<Engine::SkeletonData> Chest();
    static std::shared_ptr<Engine::SkeletonData> NewBest();
    static std::shared_ptr<Engine::SkeletonData> MusicNote();
};
