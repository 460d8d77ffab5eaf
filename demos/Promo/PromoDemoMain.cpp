// The cross-promotion and the small dialogs in a window of any size (--size WxH, 720x1280 by
// default): demo_promo rate|exit|exit-rated|moregame|protocol|adrow [--server URL]
// [--screenshot PATH [--after SECONDS]]. The catalogue comes from the build's promotion server
// folder unless --server names another (an http address of `rhythmora-content serve`).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Art/GameArt.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/Texture.h"
#include "Profile/PlayerLocalData.h"
#include "demos/Promo/PromoDemo.h"
#include "demos/Window/DemoWindow.h"

namespace {}  // namespace

int main(int argc, char** argv) {
    std::string shot, what, server = PromoDemo::BuildServer();
    double after = 3.0;
    Engine::SdlPlatform::Options options;
    options.width = 720;
    options.height = 1280;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc) {
            shot = argv[++i];
        } else if (a == "--after" && i + 1 < argc) {
            after = std::atof(argv[++i]);
        } else if (a == "--server" && i + 1 < argc) {
            server = argv[++i];
        } else if (a == "--size" && i + 1 < argc &&
                   DemoWindow::ParseSize(argv[i + 1], options.width, options.height)) {
            ++i;
        } else if (what.empty() && PromoDemo::IsKnown(a)) {
            what = a;
        } else {
            what.clear();
            break;
        }
    }
    if (what.empty()) {
        std::fprintf(
            stderr,
            "usage: demo_promo WHAT [--server URL] [--size WxH] [--screenshot PATH [--after SECONDS]]\n"
            "  WHAT: %s\n",
            PromoDemo::Kinds());
        return 2;
    }
    auto window = DemoWindow::Open("demo_promo", options);
    if (!window) return 1;
    Engine::App& app = *window;
    Engine::WebRequest::RegisterTextureDecoder(
        [](const std::string& bytes, const std::string&) { return Engine::Texture::FromEncoded(bytes); });
    GameArt::Register();
    PlayerLocalData::InitData();
    PromoDemo::Launch(what, server);
    return DemoWindow::Run(app, shot, after);
}
