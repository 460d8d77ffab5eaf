/*
 * Maps property names to small integers and hands out the four built-in shaders. Ids come from one
 * process-wide table behind a mutex, and each shader lists the ids it reads. Each shader is built
 * on its first request, which also registers its property names, and is shared by later callers.
 * Lookup by name goes through a fixed alias table to the same instances.
 */
#include "Engine/Render/Shader.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Engine {
namespace {
// The two containers mirror each other: names[id] is the key that ids maps to id. Both change
// under the mutex, and entries are never removed, so an id stays valid for the whole run.
struct PropertyTable {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
PropertyTable& Table() {
    static PropertyTable t;
    return t;
}
}  // namespace

// An unseen name is added, so HasProperty by name can grow the table too. Ids follow the order of
// first request and may differ between runs; don't store them.
int Shader::PropertyToID(std::string_view name) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    std::string key(name);
    if (auto it = t.ids.find(key); it != t.ids.end()) return it->second;
    // The size before the push is the new name's index: with two names stored, the third gets id
    // 2.
    int id = static_cast<int>(t.names.size());
    t.names.push_back(key);
    t.ids.emplace(std::move(key), id);
    return id;
}

std::string Shader::PropertyName(int id) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    // Returns a copy, because a reference could dangle once another thread's push reallocates the
    // vector. Negative or unissued ids give an empty string.
    return (id >= 0 && id < static_cast<int>(t.names.size())) ? t.names[id] : std::string();
}

namespace ShaderProperty {
int BaseMap() {
    // The static keeps later calls from taking the table's lock and hashing the name again.
    static const int id = Shader::PropertyToID("_BaseMap");
    return id;
}
int BaseColor() {
    static const int id = Shader::PropertyToID("_BaseColor");
    return id;
}
int EmissionColor() {
    static const int id = Shader::PropertyToID("_EmissionColor");
    return id;
}
}  // namespace ShaderProperty

Shader::Shader(std::string name, Kind kind, BlendMode blend, bool doubleSided, std::vector<int> properties)
    : name_(std::move(name)),
      kind_(kind),
      blend_(blend),
      doubleSided_(doubleSided),
      properties_(std::move(properties)) {}

bool Shader::HasProperty(int id) const {
    return std::find(properties_.begin(), properties_.end(), id) != properties_.end();
}

std::shared_ptr<Shader> Shader::Lit() {
    static auto s =
        std::make_shared<Shader>("Lit", Kind::Lit, BlendMode::Opaque, false,
                                 std::vector<int>{ShaderProperty::BaseMap(), ShaderProperty::BaseColor(),
                                                  ShaderProperty::EmissionColor()});
    return s;
}
std::shared_ptr<Shader> Shader::Unlit() {
    static auto s =
        std::make_shared<Shader>("Unlit", Kind::Unlit, BlendMode::Opaque, false,
                                 std::vector<int>{ShaderProperty::BaseMap(), ShaderProperty::BaseColor()});
    return s;
}
std::shared_ptr<Shader> Shader::Particles() {
    static auto s =
        std::make_shared<Shader>("Particles", Kind::Particles, BlendMode::Alpha, true,
                                 std::vector<int>{ShaderProperty::BaseMap(), ShaderProperty::BaseColor(),
                                                  ShaderProperty::EmissionColor()});
    return s;
}
std::shared_ptr<Shader> Shader::Sprites() {
    static auto s =
        std::make_shared<Shader>("Sprites", Kind::Sprites, BlendMode::Alpha, true,
                                 std::vector<int>{ShaderProperty::BaseMap(), ShaderProperty::BaseColor()});
    return s;
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    static const std::pair<std::string_view, int> names[] = {
        {"Lit", 0},
        {"Universal Render Pipeline/Lit", 0},
        {"Standard", 0},
        {"Unlit", 1},
        {"Universal Render Pipeline/Unlit", 1},
        {"Unlit/Texture", 1},
        {"Unlit/Color", 1},
        {"Particles", 2},
        {"Universal Render Pipeline/Particles/Unlit", 2},
        {"Particles/Standard Unlit", 2},
        {"Sprites", 3},
        {"Sprites/Default", 3},
    };
    // Matching is exact and case-sensitive. "Standard" carries 0 and yields Lit();
    // "Sprites/Default" carries 3 and takes the default branch.
    for (auto& [n, k] : names)
        if (n == name) {
            switch (k) {
                case 0:
                    return Lit();
                case 1:
                    return Unlit();
                case 2:
                    return Particles();
                default:
                    return Sprites();
            }
        }
    return nullptr;
}

}  // namespace Engine
