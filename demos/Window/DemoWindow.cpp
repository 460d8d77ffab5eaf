/*
 * Opens a demo's window and app, then runs it with an optional screenshot. Open comes first, and
 * its caller keeps the app alive while Run uses it.
 */
#include "demos/Window/DemoWindow.h"

#include <cstdio>
#include <cstdlib>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/RenderSystem.h"

namespace DemoWindow {

// The numbers are written before the range check, so w and h may have changed even when this
// returns false.
bool ParseSize(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192;
}

std::unique_ptr<Engine::App> Open(const char* name, const Engine::SdlPlatform::Options& options) {
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Info);
    const char* data = std::getenv("RHYTHMORA_DATA_DIR");
    // An empty variable counts as unset.
    Engine::Application::setPersistentDataPath(
        data && *data ? data : Engine::Application::DefaultPersistentDataPath());
    std::string error;
    auto platform = Engine::SdlPlatform::Create(options, &error);
    if (!platform) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return nullptr;
    }
    auto app = std::make_unique<Engine::App>(std::move(platform));
    Engine::AudioClip::RegisterResourceLoader();
    return app;
}

int Run(Engine::App& app, const std::string& shot, double after) {
    int code = 0;
    // The callback holds code and app by reference, which works because this frame lasts until
    // app.Run() returns.
    if (!shot.empty())
        app.GetSystem<Engine::RenderSystem>().RequestScreenshot(shot, after, [&](bool ok) {
            code = ok ? 0 : 1;
            app.RequestQuit();
        });
    app.Run();
    return code;
}

}  // namespace DemoWindow
