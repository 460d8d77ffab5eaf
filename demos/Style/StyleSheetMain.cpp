// Shows the interface style's sheet in a window of any size (--size WxH, 720x1280 by default),
// with --dialog a dialog and a toast over it; with --screenshot PATH [--after SECONDS] it writes
// the frame as a PNG and exits (docs/screens/ui-style*.png come from here).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Art/GameArt.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/RenderSystem.h"
#include "demos/Style/StyleDemo.h"

namespace {

bool ParseSize(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    double after = 1.5;
    bool openDialog = false;
    Engine::SdlPlatform::Options options;
    options.width = 720;
    options.height = 1280;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc) {
            shot = argv[++i];
        } else if (a == "--after" && i + 1 < argc) {
            after = std::atof(argv[++i]);
        } else if (a == "--dialog") {
            openDialog = true;
        } else if (a == "--size" && i + 1 < argc && ParseSize(argv[i + 1], options.width, options.height)) {
            ++i;
        } else {
            std::fprintf(
                stderr,
                "usage: demo_style_sheet [--size WxH] [--dialog] [--screenshot PATH [--after SECONDS]]\n");
            return 2;
        }
    }
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Info);
    const char* data = std::getenv("RHYTHMORA_DATA_DIR");
    Engine::Application::setPersistentDataPath(
        data && *data ? data : Engine::Application::DefaultPersistentDataPath());
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, &error);
    if (!platform) {
        std::fprintf(stderr, "demo_style_sheet: %s\n", error.c_str());
        return 1;
    }
    Engine::App app(std::move(platform));
    Engine::AudioClip::RegisterResourceLoader();
    GameArt::Register();
    StyleDemo::Launch(openDialog);
    auto& rs = app.GetSystem<Engine::RenderSystem>();
    int code = 0;
    if (!shot.empty())
        rs.RequestScreenshot(shot, after, [&](bool ok) {
            code = ok ? 0 : 1;
            app.RequestQuit();
        });
    app.Run();
    return code;
}
