// Shows a scene dressing as in a run; with --screenshot PATH [--after SECONDS] it writes the frame
// as a PNG and exits (docs/dressing-N.png come from here).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Engine/Core/App.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/RenderSystem.h"
#include "demos/Dressing/DressingScene.h"

namespace {
// Passes the frame time on to the scene, which is a plain object and gets no Update() of its own.
class Driver : public Engine::Component {
public:
    // Not owned; while it is null, Update() does nothing.
    DressingScene* scene = nullptr;
    void Update() override {
        if (scene) scene->Advance(Engine::Time::deltaTime);
    }
};
}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    double after = 2.0;
    int dressing = 0, scheme = 0;
    bool fever = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc)
            shot = argv[++i];
        else if (a == "--after" && i + 1 < argc)
            after = std::atof(argv[++i]);
        else if (a == "--dressing" && i + 1 < argc)
            dressing = std::atoi(argv[++i]);
        else if (a == "--scheme" && i + 1 < argc)
            scheme = std::atoi(argv[++i]);
        else if (a == "--fever")
            fever = true;
        else {
            std::fprintf(stderr,
                         "usage: dressing_demo [--dressing 0-4] [--scheme 0-5] [--fever] "
                         "[--screenshot PATH [--after SECONDS]]\n");
            return 2;
        }
    }
    // Checked before the window opens, because the scene uses the scheme to index colour tables:
    // scheme 5 is colour 2 of group 1, entry 5, the last one expected.
    if (dressing < 0 || dressing > 4 || scheme < 0 || scheme > 5) {
        std::fprintf(stderr, "dressing_demo: dressing 0-4, scheme 0-5\n");
        return 2;
    }
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Info);
    std::string error;
    Engine::SdlPlatform::Options opts;
    opts.width = 540;
    opts.height = 960;
    auto platform = Engine::SdlPlatform::Create(opts, &error);
    if (!platform) {
        std::fprintf(stderr, "dressing_demo: %s\n", error.c_str());
        return 1;
    }
    Engine::App app(std::move(platform));
    // Built after the App, whose scene receives its objects, and declared after it, so it is
    // destroyed first. The driver's pointer stays valid for the whole of Run().
    DressingScene scene(dressing, scheme, fever);
    Engine::SceneObject::Create("driver")->AddComponent<Driver>()->scene = &scene;
    auto& rs = app.GetSystem<Engine::RenderSystem>();
    int code = 0;
    // Without a path nothing asks to quit here, and the demo runs until the window is closed.
    if (!shot.empty())
        rs.RequestScreenshot(shot, after, [&](bool ok) {
            // The callback writes to locals of main by reference, which works because it fires
            // inside Run(), before they go out of scope. A failed capture becomes exit code 1.
            code = ok ? 0 : 1;
            app.RequestQuit();
        });
    app.Run();
    return code;
}
