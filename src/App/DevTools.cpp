#include "App/DevTools.h"

#include <string>

#include "Engine/Script/ScriptBuiltins.h"
#include "Engine/Script/ScriptCommands.h"
#include "Panel/PanelScriptCommands.h"
#include "Panel/TipPanel.h"
#include "Run/RunScriptCommands.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/SongListScreen.h"
#include "Screens/TaskPanel.h"

namespace {
// How an ad show can end, as `ad` takes it.
bool IsAdOutcome(const std::string& word) {
    for (const char* w : {"complete", "early", "fail", "nofill"})
        if (word == w) return true;
    return false;
}
}  // namespace

void DevTools::Register() {
    Engine::ScriptBuiltins::Register();
    // Until an ad layer registers its own "ad", a script that counts on one stops with a clear
    // reason instead of playing on with no ad at all.
    Engine::ScriptCommands::Register(
        "ad", {"ad complete|early|fail|nofill",
               [](const Engine::ScriptArgs& a) {
                   if (a.size() == 1 && IsAdOutcome(a[0])) return std::string();
                   return std::string("takes how the next ad show ends: ad complete|early|fail|nofill");
               },
               [](const Engine::ScriptArgs&) -> Engine::ScriptStep {
                   return [] {
                       return Engine::ScriptStatus::Failed(
                           "no ad layer: nothing in this build simulates ad shows yet");
                   };
               }});
    PanelScriptCommands::Register();
    RunScriptCommands::Register();
    TipPanel::RegisterPreview();
    SongListScreen::RegisterPreview();
    DownLoadPanel::RegisterPreview();
    TaskPanel::RegisterPreview();
}
