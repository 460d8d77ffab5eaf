/*
 * Stores a skeleton's animations in a list searched by name, and keeps a program-wide map of
 * skeletons that Register fills and Get reads.
 */
#include "Engine/UI/SkeletonData.h"

#include <map>

#include "Engine/Core/Log.h"

namespace Engine {

namespace {
std::map<std::string, std::shared_ptr<SkeletonData>>& Registry() {
    // Built on first use, so Register also works from another file's static initialiser.
    static std::map<std::string, std::shared_ptr<SkeletonData>> r;
    return r;
}
}  // namespace

void SkeletonData::AddAnimation(std::string name, float duration, DrawFn draw) {
    // A negative or NaN duration becomes 0.
    animations_.push_back({std::move(name), duration > 0 ? duration : 0.0f, std::move(draw)});
}

const SkeletonData::Animation* SkeletonData::FindAnimation(const std::string& name) const {
    // The first of two equal names wins. The pointer returned is invalid once AddAnimation grows
    // the list.
    for (const auto& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

std::shared_ptr<SkeletonData> SkeletonData::Get(const std::string& assetName) {
    auto& r = Registry();
    auto it = r.find(assetName);
    if (it == r.end()) {
        Log::Warning("UI", "no skeleton named '", assetName, "'");
        return nullptr;
    }
    return it->second;
}

void SkeletonData::Register(const std::string& assetName, std::shared_ptr<SkeletonData> data) {
    Registry()[assetName] = std::move(data);
}

}  // namespace Engine
