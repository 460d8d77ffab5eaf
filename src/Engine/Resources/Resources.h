#pragma once
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "Engine/Resources/TextAsset.h"

namespace Engine {

class SceneObject;
class Transform;

// Builds a template's objects under the given parent and returns the root.
using TemplateBuilder = std::function<SceneObject*(Transform* parent)>;

// Loading by resource path ("GameData/SongList_v2", "Sounds/tap", "UIPanel/SetPanel") from the
// Resources/ folder beside the executable; templates are registered C++ builders.
// A missing resource is an empty result, never a crash.
class Resources {
public:
    // Resource root; defaults to Application::dataPath() + "/Resources".
    static void SetRoot(const std::string& root);
    static const std::string& Root();

    // Full file path of a resource path, trying the extensions in order ("" means as given).
    static std::optional<std::string> FindFile(const std::string& path, const std::vector<std::string>& exts);
    static std::shared_ptr<TextAsset> LoadText(const std::string& path);
    static std::optional<std::string> LoadBytes(const std::string& path);

    // Typed loaders plug in from their modules (audio clips, sprites, textures).
    template <class T>
    using Loader = std::function<std::shared_ptr<T>(const std::string& path)>;
    template <class T>
    static void RegisterLoader(Loader<T> loader) {
        loaders()[typeid(T)] = [loader](const std::string& p) -> std::shared_ptr<void> { return loader(p); };
    }
    // Assets made in code (pictures drawn at first use), found by Load<T> at their path before any
    // file. Registering a path again replaces its maker and drops the asset made by the old one.
    template <class T>
    using Factory = std::function<std::shared_ptr<T>()>;
    template <class T>
    static void RegisterGenerated(const std::string& path, Factory<T> make) {
        auto key = std::make_pair(std::type_index(typeid(T)), path);
        generated()[key] = [make = std::move(make)]() -> std::shared_ptr<void> {
            return make ? make() : nullptr;
        };
        cache().erase(key);
    }
    template <class T>
    static bool HasGenerated(const std::string& path) {
        return generated().count(std::make_pair(std::type_index(typeid(T)), path)) > 0;
    }

    // Cached by (type, path) until Unload.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        auto key = std::make_pair(std::type_index(typeid(T)), path);
        auto& c = cache();
        if (auto it = c.find(key); it != c.end()) return std::static_pointer_cast<T>(it->second);
        std::shared_ptr<void> v;
        if (auto g = generated().find(key); g != generated().end()) {
            v = g->second();
        } else if constexpr (std::is_same_v<T, TextAsset>) {
            v = LoadText(path);
        } else {
            auto it = loaders().find(typeid(T));
            if (it == loaders().end()) return nullptr;
            v = it->second(path);
        }
        if (v) c[key] = v;
        return std::static_pointer_cast<T>(v);
    }
    static void Unload(const std::string& path);
    static void UnloadUnusedAssets();

    static void RegisterTemplate(const std::string& path, TemplateBuilder builder);
    static bool HasTemplate(const std::string& path);
    // Builds the template; Awake/OnEnable of the new objects run once the whole template is built.
    static SceneObject* Instantiate(const std::string& path, Transform* parent = nullptr);
    static SceneObject* Instantiate(const TemplateBuilder& builder, Transform* parent = nullptr);

private:
    using Key = std::pair<std::type_index, std::string>;
    static std::map<std::type_index, std::function<std::shared_ptr<void>(const std::string&)>>& loaders();
    static std::map<Key, std::shared_ptr<void>>& cache();
    static std::map<Key, std::function<std::shared_ptr<void>()>>& generated();
};

inline SceneObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr) {
    return Resources::Instantiate(templatePath, parent);
}

}  // namespace Engine
