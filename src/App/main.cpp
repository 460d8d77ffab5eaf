#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "App/CommandLine.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Platform/HeadlessPlatform.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine cl = CommandLine::Parse(args);
    if (cl.help) {
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    }
    if (!cl.error.empty()) {
        std::fprintf(stderr, "rhythmora: %s\n%s", cl.error.c_str(), CommandLine::Usage());
        return 2;
    }
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Info);
    Engine::Application::setPersistentDataPath(cl.dataDir.empty() ? Engine::Application::DefaultPersistentDataPath()
                                                                   : cl.dataDir);
    Engine::Log::OpenFile(Engine::Application::persistentDataPath() + "/rhythmora.log");

    // The windowed platform arrives with the renderer; until then every run is headless.
    auto platform = std::make_unique<Engine::HeadlessPlatform>(cl.fixedDelta);
    Engine::App app(std::move(platform));
    long long frames = cl.frames > 0 ? cl.frames : 600;
    long long ran = app.Run(frames);
    Engine::Log::Info("App", "ran ", ran, " frames headless");
    return 0;
}
