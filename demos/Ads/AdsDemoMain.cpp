// Shows one of the ad layer's screens (AdsDemo::Screens()) in a window of any size (--size WxH,
// 720x1280 by default); with --screenshot PATH [--after SECONDS] it writes the frame as a PNG and
// exits (docs/screens/ads*.png come from here).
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
#include "demos/Ads/AdsDemo.h"

namespace {

bool ParseSize(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}

int Usage() {
    std::string names;
    for (const auto& n : AdsDemo::Screens()) names += (names.empty() ? "" : "|") + n;
    std::fprintf(stderr, "usage: demo_ads --screen %s [--size WxH] [--screenshot PATH [--after SECONDS]]\n",
                 names.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot, screen;
    double after = 1.0;
    Engine::SdlPlatform::Options options;
    options.width = 720;
    options.height = 1280;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc)
            shot = argv[++i];
        else if (a == "--after" && i + 1 < argc)
            after = std::atof(argv[++i]);
        else if (a == "--screen" && i + 1 < argc)
            screen = argv[++i];
        else if (a == "--size" && i + 1 < argc && ParseSize(argv[i + 1], options.width, options.height))
            ++i;
        else
            return Usage();
    }
    if (screen.empty()) return Usage();
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Info);
    const char* data = std::getenv("RHYTHMORA_DATA_DIR");
    Engine::Application::setPersistentDataPath(
        data && *data ? data : Engine::Application::DefaultPersistentDataPath());
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, &error);
    if (!platform) {
        std::fprintf(stderr, "demo_ads: %s\n", error.c_str());
        return 1;
    }
    Engine::App app(std::move(platform));
    Engine::AudioClip::RegisterResourceLoader();
    GameArt::Register();
    if (!AdsDemo::Launch(screen)) return Usage();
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
