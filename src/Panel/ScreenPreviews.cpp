/*
 * Keeps a table from screen name to the function that shows it, and opens a screen by name. Open
 * first runs Check, which tells a registered screen from one that is known but not registered and
 * from an unknown name, then calls the stored function. Errors come back as text, with "" for
 * success.
 */
#include "Panel/ScreenPreviews.h"

#include <algorithm>
#include <exception>
#include <map>

#include "Engine/Core/Log.h"
#include "Panel/UIManager.h"

namespace {
std::map<std::string, ScreenPreviews::Show>& Table() {
    // Built on first use, so a registration made during static initialisation still finds a
    // constructed table.
    static std::map<std::string, ScreenPreviews::Show> t;
    return t;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}
}  // namespace

void ScreenPreviews::Register(const std::string& name, Show show) {
    // Registering a name again replaces its earlier function.
    Table()[name] = std::move(show);
}

bool ScreenPreviews::Has(const std::string& name) {
    return Table().count(name) > 0;
}

std::vector<std::string> ScreenPreviews::KnownNames() {
    std::vector<std::string> names;
    for (int i = 0; i < UIManager::kTypeCount; ++i) {
        const std::string n = UIManager::TypeName(static_cast<UIManager::UIType>(i));
        if (n[0] != '(') names.push_back(n);
    }
    // The screens that are not panels: the rewarded video, the loading screen, the title, the
    // title's privacy dialog.
    for (const char* n : {"ADS", "LOADING", "TITLE", "PROTOCOL"}) names.push_back(n);
    return names;
}

std::vector<std::string> ScreenPreviews::Registered() {
    std::vector<std::string> names;
    for (const auto& [name, show] : Table()) names.push_back(name);
    return names;
}

std::string ScreenPreviews::Check(const std::string& name) {
    if (Has(name)) return "";
    const auto known = KnownNames();
    // Registered names have already passed, so a match here is a known screen without a preview.
    if (std::find(known.begin(), known.end(), name) != known.end())
        return "no such screen yet: " + name + " (screens so far: " + Joined(Registered()) + ")";
    return "unknown screen: " + name + " (screens: " + Joined(known) + ")";
}

std::string ScreenPreviews::Open(const std::string& name, Engine::App& app) {
    std::string why = Check(name);
    if (!why.empty()) return why;
    try {
        // Check has found the name, so operator[] cannot insert an empty function here.
        Table()[name](app);
    } catch (const std::exception& e) {
        return "showing " + name + " failed: " + e.what();
    }
    Engine::Log::Info("ScreenPreviews", "showing ", name);
    return "";
}
