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
#include "Engine/Render/RenderSystem.h"
#include "demos/Style/StyleDemo.h"
#include "demos/Window/DemoWindow.h"

namespace {}  // namespace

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
        } else if (a == "--size" && i + 1 < argc &&
                   DemoWindow::ParseSize(argv[i + 1], options.width, options.height)) {
            ++i;
        } else {
            std::fprintf(
                stderr,
                "usage: demo_style_sheet [--size WxH] [--dialog] [--screenshot PATH [--after SECONDS]]\n");
            return 2;
        }
    }
    auto window = DemoWindow::Open("demo_style_sheet", options);
    if (!window) return 1;
    Engine::App& app = *window;
    GameArt::Register();
    StyleDemo::Launch(openDialog);
    return DemoWindow::Run(app, shot, after);
}
