/*
 * Adds the autoplay word to input scripts, with one function that checks the arguments and one
 * that flips the switch.
 */
#include "Run/RunScriptCommands.h"

#include "Engine/Script/ScriptCommands.h"
#include "Run/ScriptedAutoplay.h"

void RunScriptCommands::Register() {
    Engine::ScriptCommands::Register("autoplay", {"autoplay on|off",
                                                  [](const Engine::ScriptArgs& a) {
                                                      if (a.size() == 1 && (a[0] == "on" || a[0] == "off"))
                                                          return std::string();
                                                      return std::string("takes on or off: autoplay on|off");
                                                  },
                                                  [](const Engine::ScriptArgs& a) -> Engine::ScriptStep {
                                                      // Relies on the check above: a[0] is read without a
                                                      // size test, and a word other than "on" would count
                                                      // as off.
                                                      ScriptedAutoplay::SetOn(a[0] == "on");
                                                      return nullptr;
                                                  }});
}
