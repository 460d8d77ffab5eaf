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
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/Texture.h"
#include "Profile/PlayerLocalData.h"
#include "demos/Promo/PromoDemo.h"

namespace {

bool ParseSize(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}

}  // namespace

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
        } else if (a == "--size" && i + 1 < argc && ParseSize(argv[i + 1], options.width, options.height)) {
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
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Info);
    const char* data = std::getenv("RHYTHMORA_DATA_DIR");
    Engine::Application::setPersistentDataPath(
        data && *data ? data : Engine::Application::DefaultPersistentDataPath());
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, &error);
    if (!platform) {
        std::fprintf(stderr, "demo_promo: %s\n", error.c_str());
        return 1;
    }
    Engine::App app(std::move(platform));
    Engine::AudioClip::RegisterResourceLoader();
    Engine::WebRequest::RegisterTextureDecoder(
        [](const std::string& bytes, const std::string&) { return Engine::Texture::FromEncoded(bytes); });
    GameArt::Register();
    PlayerLocalData::InitData();
    PromoDemo::Launch(what, server);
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
