/*
 * Adds two script conditions, "panel" and "nopanel", that test whether a panel of a named type is
 * open. Both share CheckType, which turns a bad name into an error text, and IsOpen, which asks
 * the current UIManager. When a condition does not hold, it fills `seen` with the list of open
 * panels for the failure message.
 */
#include "Panel/PanelScriptCommands.h"

#include <string>
#include <vector>

#include "Engine/Script/ScriptCommands.h"
#include "Panel/UIManager.h"

namespace {

std::string CheckType(const Engine::ScriptArgs& a) {
    // An empty string means the name is accepted. Type names starting with '(' are left out of the
    // suggestions.
    if (UIManager::TypeFromName(a[0])) return "";
    std::string names;
    for (int i = 0; i < UIManager::kTypeCount; ++i) {
        const std::string n = UIManager::TypeName(static_cast<UIManager::UIType>(i));
        if (n[0] != '(') names += (names.empty() ? "" : ", ") + n;
    }
    return "unknown panel type '" + a[0] + "' (types: " + names + ")";
}

bool IsOpen(UIManager::UIType type) {
    UIManager* ui = UIManager::Current();
    // Without a manager no panel counts as open, so "nopanel" holds then.
    return ui && ui->IsActive(type);
}

std::string OpenPanels() {
    std::vector<std::string> open;
    if (UIManager* ui = UIManager::Current())
        for (const auto& [type, panel] : ui->PanelDict())
            if (ui->IsActive(type)) open.push_back(UIManager::TypeName(type));
    std::string s;
    for (const auto& n : open) s += (s.empty() ? "" : ", ") + n;
    return "open panels: " + (s.empty() ? std::string("none") : s);
}

}  // namespace

void PanelScriptCommands::Register() {
    Engine::ScriptCommands::RegisterCondition(
        "panel", {"panel TYPE", 1, CheckType, [](const Engine::ScriptArgs& a, std::string& seen) {
                      // The dereference needs a name that CheckType has accepted.
                      if (IsOpen(*UIManager::TypeFromName(a[0]))) return true;
                      seen = OpenPanels();
                      return false;
                  }});
    Engine::ScriptCommands::RegisterCondition(
        "nopanel", {"nopanel TYPE", 1, CheckType, [](const Engine::ScriptArgs& a, std::string& seen) {
                        if (!IsOpen(*UIManager::TypeFromName(a[0]))) return true;
                        seen = OpenPanels();
                        return false;
                    }});
}
