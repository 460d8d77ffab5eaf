/*
 * Registers the "ad" script word with a check of its arguments and a function that applies it.
 */
#include "Ads/AdScriptCommands.h"

#include <string>

#include "Ads/AdScript.h"
#include "Engine/Script/ScriptCommands.h"

void AdScriptCommands::Register() {
    Engine::ScriptCommands::Register(
        "ad", {"ad complete|early|fail|nofill",
               [](const Engine::ScriptArgs& a) {
                   // The parsed value is dropped: this check only accepts or refuses the line, and
                   // the queue changes when the command runs. It also guarantees the single
                   // argument read as a[0] below.
                   AdScript::Outcome o;
                   if (a.size() == 1 && AdScript::Parse(a[0], o)) return std::string();
                   return std::string("takes how the next ad show ends: ad complete|early|fail|nofill");
               },
               [](const Engine::ScriptArgs& a) -> Engine::ScriptStep {
                   std::string error;
                   if (!AdScript::Command(a[0], &error))
                       return [error] { return Engine::ScriptStatus::Failed(error); };
                   return nullptr;
               }});
}
