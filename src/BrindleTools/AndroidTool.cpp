/*
 * Answers whether a package is installed and opens store pages, standing in for device calls on
 * desktop. InstalledApk takes its list from the override if one is set, otherwise from a JSON file
 * read afresh on each call. Calls to named device methods are only logged.
 */
#include "BrindleTools/AndroidTool.h"

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

namespace BrindleTools {
namespace {
// Empty optional means no override; an override holding an empty list means that nothing is
// installed.
std::optional<std::vector<AndroidTool::InstalledPackage>>& Override() {
    static std::optional<std::vector<AndroidTool::InstalledPackage>> o;
    return o;
}

std::vector<AndroidTool::InstalledPackage> ReadDeviceList() {
    std::vector<AndroidTool::InstalledPackage> out;
    std::ifstream in(Engine::Application::persistentDataPath() + "/installed_packages.json");
    if (!in) return out;
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
    // Parsing runs without exceptions, so malformed text gives a discarded value, which is no
    // array and ends here as well.
    if (!doc.is_array()) {
        Engine::Log::Warning("AndroidTool", "installed_packages.json is not a list");
        return out;
    }
    for (auto& e : doc) {
        if (!e.is_object() || !e.contains("packageName") || !e["packageName"].is_string()) continue;
        AndroidTool::InstalledPackage p;
        p.packageName = e["packageName"].get<std::string>();
        // Missing or non-integer flags stay 0, so the entry counts as a non-system app.
        if (e.contains("flags") && e["flags"].is_number_integer()) p.flags = e["flags"].get<int>();
        out.push_back(std::move(p));
    }
    return out;
}
}  // namespace

void AndroidTool::SetInstalledPackages(std::vector<InstalledPackage> list) {
    Override() = std::move(list);
}
void AndroidTool::ClearInstalledPackagesOverride() {
    Override().reset();
}

// `segmentStart` is true at the start and after each dot, which rejects ".a", "a..b" and, by the
// final test, "a.". A digit may not open a segment but an underscore may: "a1._b" passes, "1a.b"
// fails, and "app" fails for having one segment.
bool AndroidTool::IsValidPackageId(const std::string& id) {
    if (id.empty() || id.size() > 255) return false;
    bool segmentStart = true;
    int segments = 1;
    for (char c : id) {
        if (c == '.') {
            if (segmentStart) return false;
            segmentStart = true;
            ++segments;
            continue;
        }
        bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
        bool ok = letter || c == '_' || (!segmentStart && std::isdigit(static_cast<unsigned char>(c)));
        if (!ok) return false;
        segmentStart = false;
    }
    return !segmentStart && segments >= 2;
}

bool AndroidTool::InstalledApk(const std::string& pgName) {
    try {
        const auto list = Override() ? *Override() : ReadDeviceList();
        for (const auto& p : list) {
            // A bit test, so other flags do not matter: 129 is skipped, 128 is not.
            if (p.flags & FLAG_SYSTEM) continue;  // preinstalled apps never count
            if (p.packageName == pgName) return true;
        }
    } catch (const std::exception& e) {
        Engine::Log::Warning("AndroidTool", "installed check failed: ", e.what());
    }
    return false;
}

void AndroidTool::Application_link(const std::string& appPkg, const std::string& /*marketPkg*/) {
    // An accepted id has no character that could end or extend the query value, so it is appended
    // without escaping.
    if (!IsValidPackageId(appPkg)) {
        Engine::Log::Warning("AndroidTool", "refused store link for package id '", appPkg, "'");
        return;
    }
    Engine::Application::OpenURL("https://play.google.com/store/apps/details?id=" + appPkg);
}

void AndroidTool::CallVoidFunction(const std::string& name) {
    Engine::Log::Debug("AndroidTool", "no device method '", name, "' on this platform");
}

std::string AndroidTool::CallStringFunction(const std::string& name) {
    Engine::Log::Debug("AndroidTool", "no device method '", name, "' on this platform");
    return "";
}

}  // namespace BrindleTools
