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
#include "Engine/Render/RenderSystem.h"
#include "demos/Ads/AdsDemo.h"
#include "demos/Window/DemoWindow.h"

namespace {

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
        else if (a == "--size" && i + 1 < argc &&
                 DemoWindow::ParseSize(argv[i + 1], options.width, options.height))
            ++i;
        else
            return Usage();
    }
    if (screen.empty()) return Usage();
    auto window = DemoWindow::Open("demo_ads", options);
    if (!window) return 1;
    Engine::App& app = *window;
    GameArt::Register();
    if (!AdsDemo::Launch(screen)) return Usage();
    return DemoWindow::Run(app, shot, after);
}
