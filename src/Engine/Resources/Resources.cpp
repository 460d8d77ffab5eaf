/*
 * Finds and reads files under one root folder, and builds object trees from registered templates.
 * LoadText() goes through LoadBytes(), which goes through FindFile(), so the path check there
 * covers them all. The registries and the asset cache are process-wide statics behind accessor
 * functions; the header's Load<T> fills the cache and the two unload methods empty it.
 */
#include "Engine/Resources/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"

namespace Engine {
namespace {
std::string& RootStorage() {
    // Created on the first call, so code that registers during static initialisation does not
    // depend on the order of source files.
    static std::string r;
    return r;
}
std::map<std::string, TemplateBuilder>& Templates() {
    static std::map<std::string, TemplateBuilder> t;
    return t;
}
// Resource paths are built from song names and other data: never let one climb out of the root.
bool SafeRelative(const std::string& p) {
    // Parts are compared whole: "a/../b" is refused while "a..b" passes. A NUL is refused because
    // a C-string file call would stop reading the path there.
    if (p.empty() || p[0] == '/' || p.find('\0') != std::string::npos) return false;
    std::filesystem::path rel(p);
    for (auto& part : rel)
        if (part == "..") return false;
    return true;
}
}  // namespace

void Resources::SetRoot(const std::string& root) {
    RootStorage() = root;
}

const std::string& Resources::Root() {
    if (RootStorage().empty()) RootStorage() = Application::dataPath() + "/Resources";
    return RootStorage();
}

std::optional<std::string> Resources::FindFile(const std::string& path,
                                               const std::vector<std::string>& exts) {
    if (!SafeRelative(path)) {
        Log::Warning("Resources", "refused resource path '", path, "'");
        return std::nullopt;
    }
    // With an error code, a failed file test counts as not found and does not throw.
    std::error_code ec;
    for (const auto& ext : exts) {
        std::string full = Root() + "/" + path + ext;
        if (std::filesystem::is_regular_file(full, ec)) return full;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadBytes(const std::string& path) {
    // The bare path comes first, so a name that already carries its extension is matched as
    // written.
    auto file = FindFile(path, {"", ".json", ".txt", ".bytes", ".xml", ".csv"});
    if (!file) return std::nullopt;
    // Binary mode keeps line endings unchanged. An empty file gives an empty string, which callers
    // can tell from a missing one.
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path) {
    auto bytes = LoadBytes(path);
    if (!bytes) return nullptr;
    auto t = std::make_shared<TextAsset>();
    // "GameData/SongList_v2" is named "SongList_v2"; the extension FindFile() added does not
    // appear.
    t->name = std::filesystem::path(path).filename().string();
    t->text = std::move(*bytes);
    return t;
}

std::map<std::type_index, std::function<std::shared_ptr<void>(const std::string&)>>& Resources::loaders() {
    static std::map<std::type_index, std::function<std::shared_ptr<void>(const std::string&)>> l;
    return l;
}

std::map<Resources::Key, std::shared_ptr<void>>& Resources::cache() {
    static std::map<Key, std::shared_ptr<void>> c;
    return c;
}

std::map<Resources::Key, std::function<std::shared_ptr<void>()>>& Resources::generated() {
    static std::map<Key, std::function<std::shared_ptr<void>()>> g;
    return g;
}

void Resources::Unload(const std::string& path) {
    auto& c = cache();
    for (auto it = c.begin(); it != c.end();) {
        // The key also holds the type, so one path may have several entries and the loop goes on
        // after a match. Assets that callers still hold stay valid.
        if (it->first.second == path)
            it = c.erase(it);
        else
            ++it;
    }
}

void Resources::UnloadUnusedAssets() {
    auto& c = cache();
    for (auto it = c.begin(); it != c.end();) {
        // A count of one means the cache is the sole owner. An asset held by another cached asset
        // counts as used.
        if (it->second.use_count() == 1)
            it = c.erase(it);
        else
            ++it;
    }
}

void Resources::RegisterTemplate(const std::string& path, TemplateBuilder builder) {
    Templates()[path] = std::move(builder);
}

bool Resources::HasTemplate(const std::string& path) {
    return Templates().count(path) > 0;
}

SceneObject* Resources::Instantiate(const std::string& path, Transform* parent) {
    auto it = Templates().find(path);
    if (it == Templates().end()) {
        Log::Error("Resources", "no template '", path, "'");
        return nullptr;
    }
    return Instantiate(it->second, parent);
}

SceneObject* Resources::Instantiate(const TemplateBuilder& builder, Transform* parent) {
    auto& sm = App::Current().scenes();
    // Must be paired with EndConstruction(). The catch below lets a builder's exception reach that
    // call, with root still null if the builder itself threw.
    sm.BeginConstruction();
    SceneObject* root = nullptr;
    try {
        root = builder(parent);
        // A builder may leave its parent argument unused; its root is attached here.
        if (root && parent && root->transform()->parent() != parent)
            root->transform()->SetParent(parent, false);
    } catch (const std::exception& e) {
        Log::Error("Resources", "building a template failed: ", e.what());
    }
    sm.EndConstruction();
    return root;
}

}  // namespace Engine
