#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Engine {
class App;
}

// What `rhythmora --show NAME` opens: each screen registers how it is shown, as its caller would
// show it, with sample data where it needs some (a finished run for GAMEOVER, a death for
// REVIVE), so a screenshot (--screenshot FILE --after S) or an input script can look at it alone.
//
// Names are the panel types' names (UIManager::TypeName: MAIN, GAMEOVER, TIP, ...) and the
// screens that are not panels: ADS, LOADING, TITLE and PROTOCOL. A screen adds itself where it registers its
// template:
//
//   ScreenPreviews::Register("SETTING", [](Engine::App&) {
//       UIManager::Instance()->ShowPanel(UIManager::UIType::SETTING, true);
//   });
//
// The function runs once, after the App is made and before its first frame; it may load scenes
// and make objects that do their work in later frames. An exception it throws is reported as a
// failed preview.
class ScreenPreviews {
public:
    using Show = std::function<void(Engine::App& app)>;

    static void Register(const std::string& name, Show show);
    static bool Has(const std::string& name);
    // Every name a screen may register, registered or not.
    static std::vector<std::string> KnownNames();
    // The registered names, sorted.
    static std::vector<std::string> Registered();

    // "" when `name` can be shown; else the error to report: "no such screen yet: RANK" for a
    // screen still to be built, "unknown screen: FOO (screens: ...)" for a name no screen has.
    static std::string Check(const std::string& name);
    // Shows it; "" on success, else the error (Check's, or the preview's own failure).
    static std::string Open(const std::string& name, Engine::App& app);
};
