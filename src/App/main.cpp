#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "App/AppServices.h"
#include "App/AppShell.h"
#include "App/Bootstrap.h"
#include "App/CommandLine.h"
#include "App/DevTools.h"
#include "App/GameScene.h"
#include "App/LevelStarter.h"
#include "App/LoadingScene.h"
#include "App/OwnSongDrops.h"
#include "App/TitleScene.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Script/InputScript.h"
#include "Engine/Script/ScriptRunner.h"
#include "Panel/ScreenPreviews.h"
#include "Profile/SaveManager.h"
#include "Run/RunFittings.h"
#include "Screens/CoinShop.h"
#include "Screens/DailyPanel.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/GameOverPanel.h"
#include "Screens/RevivePanel.h"
#include "Screens/SongListScreen.h"
#include "Screens/TaskPanel.h"
#include "Screens/TrialPanel.h"
#include "demos/Panels/PanelsDemo.h"
#include "demos/Style/StyleDemo.h"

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
    Engine::Application::setPersistentDataPath(
        cl.dataDir.empty() ? Engine::Application::DefaultPersistentDataPath() : cl.dataDir);
    Engine::Log::OpenFile(Engine::Application::persistentDataPath() + "/rhythmora.log");
    // The clock is set first: the profile reads today's date as it loads.
    if (cl.now) {
        Engine::DateTime::StartClockAt(*cl.now);
        Engine::Log::Info("App", "the game's clock starts at ", Engine::DateTime::Now().ToString());
    }
    // Waited for at every return below, before the process's exit handlers run.
    const Bootstrap::BackgroundWork startupWork = Bootstrap::Run();
    DevTools::Register();
    if (cl.show == "list") {
        // One name a line, for tools that picture or check every screen.
        for (const auto& name : ScreenPreviews::Registered()) std::printf("%s\n", name.c_str());
        return 0;
    }

    if (cl.headless && !cl.screenshotPath.empty()) {
        std::fprintf(stderr, "rhythmora: --screenshot needs a window; drop --headless\n");
        return 2;
    }
    // A screen or a script that cannot run stops the start before any window opens.
    if (!cl.show.empty()) {
        std::string why = ScreenPreviews::Check(cl.show);
        if (!why.empty()) {
            std::fprintf(stderr, "rhythmora: %s\n", why.c_str());
            return 2;
        }
    }
    Engine::InputScript script;
    if (!cl.inputScript.empty()) {
        std::string why;
        if (!Engine::InputScript::Load(cl.inputScript, script, why) ||
            !Engine::ScriptRunner::Check(script, why)) {
            std::fprintf(stderr, "rhythmora: %s\n", why.c_str());
            return 2;
        }
    }
    std::unique_ptr<Engine::Platform> platform;
    if (cl.headless) {
        // The headless screen takes --size too, so a check sees the layout a window of that size would.
        platform = cl.windowWidth > 0 ? std::make_unique<Engine::HeadlessPlatform>(
                                            cl.fixedDelta, cl.windowWidth, cl.windowHeight)
                                      : std::make_unique<Engine::HeadlessPlatform>(cl.fixedDelta);
    } else {
        std::string error;
        Engine::SdlPlatform::Options window;
        if (cl.windowWidth > 0) window.width = cl.windowWidth, window.height = cl.windowHeight;
        platform = Engine::SdlPlatform::Create(window, &error);
        if (!platform) {
            std::fprintf(stderr, "rhythmora: %s (run with --headless to play without a window)\n",
                         error.c_str());
            return 1;
        }
    }
    Engine::App app(std::move(platform));
    // A plain start is the game as a player meets it: the loading screen, the title, then the
    // menus (or the first song). --play, --autoplay, --show and the demos skip that way in.
    const bool playLevel = cl.autoplay || !cl.play.empty() || cl.replay > 0;
    const bool flow = cl.demo.empty() && cl.show.empty() && !playLevel;
    // Every path of the game has these: dispatcher, vibration, analytics, the profile, saving on
    // pause. With the loading screen, it sets them up itself.
    AppServices::Launch(flow);
    // Every template and figure of the game, the run's components fitted.
    RunFittings::RegisterArt();
    // The screens' templates, built when first opened.
    DownLoadPanel::RegisterTemplate();
    TaskPanel::RegisterTemplate();
    SongListScreen::RegisterTemplate();
    GameOverPanel::RegisterTemplate();
    // The shell's services (ads among them) and the in-house ad player, for every kind of start;
    // the way in makes the player once its first frames are up.
    AppShell::Start(flow);
    // The panels of the coin economy: the daily reward, the coin shop, the trial and revive offers.
    DailyPanel::RegisterTemplate();
    CoinShop::RegisterTemplate();
    TrialPanel::RegisterTemplate();
    RevivePanel::RegisterTemplate();
    // The profile's snapshot is written at every start; with an account server configured the
    // game also signs in and reconciles with it, in the background. The way in does it once the
    // title is up, after the loader has brought the song lists up to date.
    if (!flow) SaveManager::Instance()->SyncWithAccount();
    // Songs dropped on the window (or named by --import) become levels of "My songs".
    if (cl.demo.empty() && cl.show.empty()) OwnSongDrops::Launch(cl.importFile);
    if (cl.demo == "panels") PanelsDemo::Launch();
    if (cl.demo == "style") StyleDemo::Launch();
    GameScene::Launch launch;
    launch.song = cl.autoplay ? cl.song : cl.play;
    launch.autoplay = cl.autoplay;
    launch.endlessLoops = cl.endlessLoops;
    launch.reportPath = cl.reportPath;
    launch.autoplayError = static_cast<float>(cl.autoplayError);
    launch.seed = static_cast<uint32_t>(cl.seed);
    launch.jitter = cl.jitter;
    launch.replayRun = cl.replay;
    // Desktop play's keys (Space or a click starts a run, Escape pauses it) for a song started by
    // name; under the menus a click belongs to their buttons, and autoplay has no player.
    launch.desktopKeys = !cl.play.empty();
    // A preview of the title goes on into the game scene too.
    GameScene::Register(launch);
    if (playLevel) Engine::SceneManager::LoadScene(GameScene::kName);
    if (flow) {
        LoadingScene::Register();
        TitleScene::Register();
        Engine::SceneManager::LoadScene(LoadingScene::kName);
    }
    if (!playLevel && (cl.show == "MAIN" || cl.show == "THEME_MAIN")) {
        // The menu starts runs: the game scene waits under it for the level its play button hands over.
        GameScene::Register(GameScene::Launch{});
        Engine::SceneManager::LoadScene(GameScene::kName);
    }
    if (!cl.show.empty()) {
        std::string why = ScreenPreviews::Open(cl.show, app);
        if (!why.empty()) {
            std::fprintf(stderr, "rhythmora: %s\n", why.c_str());
            return 1;
        }
    }
    Engine::Ref<Engine::ScriptRunner> runner;
    if (!cl.inputScript.empty()) {
        std::string why;
        runner = Engine::Ref<Engine::ScriptRunner>(Engine::ScriptRunner::Launch(std::move(script), why));
        if (!runner) {
            std::fprintf(stderr, "rhythmora: %s\n", why.c_str());
            return 2;
        }
    }
    auto& renderer = app.GetSystem<Engine::RenderSystem>();
    int exitCode = 0;
    if (!cl.screenshotPath.empty()) {
        renderer.RequestScreenshot(cl.screenshotPath, cl.screenshotAfter, [&](bool ok) {
            exitCode = ok ? 0 : 1;
            app.RequestQuit();
        });
    }
    // An autoplayed level or a replay runs until its run is over, a script until its end.
    const bool runsToItsEnd = cl.autoplay || cl.replay > 0 || !cl.inputScript.empty();
    long long frames = cl.frames > 0 ? cl.frames : (cl.headless && !runsToItsEnd ? 600 : -1);
    long long ran = app.Run(frames);
    if (renderer.screenshotPending()) {
        std::fprintf(stderr, "rhythmora: stopped before the screenshot was due\n");
        exitCode = 1;
    }
    Engine::Log::Info("App", "ran ", ran, " frames", cl.headless ? " headless" : "");
    if (playLevel && LevelStarter::exitCode() != 0) exitCode = LevelStarter::exitCode();
    if (runner) {
        if (!runner->finished()) {
            std::fprintf(stderr, "script line %d: the game stopped before the script ended\n",
                         runner->lineNumber());
            exitCode = Engine::ScriptRunner::kFailureExitCode;
        } else if (runner->exitCode() != 0) {
            exitCode = runner->exitCode();
        }
    }
    return exitCode;
}
