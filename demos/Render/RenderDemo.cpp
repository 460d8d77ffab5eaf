// Shows the renderer's demo scene in a window; with --screenshot PATH [--after SECONDS] it
// writes the frame as a PNG and exits (docs/renderer-demo.png comes from here).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/RenderSystem.h"
#include "demos/Render/DemoScene.h"

// Returns 2 for bad arguments, 1 if the platform cannot be created or the screenshot fails, and 0
// otherwise.
int main(int argc, char** argv) {
    std::string shot;
    double after = 1.0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last, without its value, fails this test and ends in the usage text.
        if (a == "--screenshot" && i + 1 < argc)
            shot = argv[++i];
        else if (a == "--after" && i + 1 < argc)
            after = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: render_demo [--screenshot PATH [--after SECONDS]]\n");
            return 2;
        }
    }
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Info);
    std::string error;
    auto platform = Engine::SdlPlatform::Create({}, &error);
    if (!platform) {
        std::fprintf(stderr, "render_demo: %s\n", error.c_str());
        return 1;
    }
    Engine::App app(std::move(platform));
    Engine::UIDrawList ui;
    DemoScene::BuildShowcase(ui);
    auto& rs = app.GetSystem<Engine::RenderSystem>();
    // The provider hands out a pointer to the local list, so `ui` has to stay alive while the app
    // runs.
    rs.AddUIProvider([&] { return &ui; });
    int code = 0;
    // The callback sets `code` during Run and ends the loop, so Run must return before the code is
    // read. Without a path, nothing here asks the app to quit.
    if (!shot.empty())
        rs.RequestScreenshot(shot, after, [&](bool ok) {
            code = ok ? 0 : 1;
            app.RequestQuit();
        });
    app.Run();
    return code;
}
