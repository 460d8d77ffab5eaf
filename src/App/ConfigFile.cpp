/*
 * Keeps a table of named settings, each with a function that puts a text value where it belongs,
 * and feeds it from JSON files. Settings have to be registered before a file is applied, since a
 * key not yet in the table is only logged and skipped.
 */
#include "App/ConfigFile.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Records/GameConfig.h"

namespace {
// Made on first use, so Register can be called at any point of start-up.
std::vector<ConfigFile::Setting>& Storage() {
    static std::vector<ConfigFile::Setting> s;
    return s;
}
}  // namespace

void ConfigFile::Register(Setting s) {
    // A key registered again replaces its entry in place, so each key has one entry and the latest
    // function counts.
    for (auto& e : Storage())
        if (e.key == s.key) {
            e = std::move(s);
            return;
        }
    Storage().push_back(std::move(s));
}

const std::vector<ConfigFile::Setting>& ConfigFile::Settings() {
    return Storage();
}

void ConfigFile::RegisterGameSettings() {
    auto text = [](const char* key, std::string* target) {
        // Only the address is kept, and it is written when a file is applied, so the target must
        // live as long as the table.
        Register({key, [target](const std::string& v) { *target = v; }});
    };
    text("contentServer", &GameConfig::contentServer);
    text("accountServer", &GameConfig::accountServer);
    text("promotionServer", &GameConfig::promotionServer);
    // The policy pages' host, without a trailing "/": the paths are fixed.
    Register({"policyHost", [](const std::string& v) {
                  std::string host = v;
                  while (!host.empty() && host.back() == '/') host.pop_back();
                  GameConfig::policyHost = host;
              }});
    text("appPackageId", &GameConfig::appPackageId);
    text("analyticsAppName", &GameConfig::analyticsAppName);
}

bool ConfigFile::ApplyFile(const std::string& path) {
    // With the error code, a failed look-up does not throw; it counts as a missing file, which is
    // no failure.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return true;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The false turns exceptions off: bad JSON comes back as a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Engine::Log::Error("Config", "config file ", path, " is not a JSON object; ignored");
        return false;
    }
    for (auto& [key, value] : doc.items()) {
        const Setting* s = nullptr;
        for (auto& e : Storage())
            if (e.key == key) s = &e;
        if (!s) {
            Engine::Log::Warning("Config", "unknown setting '", key, "' in ", path);
            continue;
        }
        if (!value.is_string()) {
            Engine::Log::Error("Config", "setting '", key, "' in ", path, " must be a string");
            continue;
        }
        // The function must not call Register: s points into the table, which could move as it
        // grows, and is read again below.
        s->apply(value.get<std::string>());
        if (s->secret)
            Engine::Log::Info("Config", "setting '", key, "' set from ", path);
        else
            Engine::Log::Info("Config", "setting '", key, "' = ", value.get<std::string>(), " from ", path);
    }
    return true;
}

void ConfigFile::LoadAll() {
    ApplyFile(Engine::Application::dataPath() + "/config.json");
    ApplyFile(Engine::Application::persistentDataPath() + "/config.json");
}
