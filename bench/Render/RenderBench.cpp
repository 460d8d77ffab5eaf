// Frame cost of a busy scene: 300 lit boxes, 50 particle systems and a 200-element interface,
// headless (the render system builds, culls and sorts but draws nothing) and in a window
// (drawn through GL; under Xvfb this is Mesa's software rasteriser, so it measures a CPU).
// Compare with the 16.7 ms of a 60 fps frame. Run the window cases under xvfb-run or a desktop.
#include <benchmark/benchmark.h>

#include <memory>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/RenderSystem.h"
#include "demos/Render/DemoScene.h"

using namespace Engine;

namespace {
struct Content {
    int boxes, systems, quads;
};
// 0: everything; 1..3: one kind at a time, to see where the time goes.
Content ContentFor(int64_t arg) {
    switch (arg) {
        case 1:
            return {300, 0, 0};
        case 2:
            return {0, 50, 0};
        case 3:
            return {0, 0, 200};
        default:
            return {300, 50, 200};
    }
}

void RunFrames(benchmark::State& state, std::unique_ptr<Platform> platform) {
    Log::SetConsoleLevel(LogLevel::Error);
    RenderSettings::Reset();
    App app(std::move(platform));
    Content c = ContentFor(state.range(0));
    UIDrawList ui;
    DemoScene::BuildBenchScene(c.boxes, c.systems, c.quads, ui);
    auto& rs = app.GetSystem<RenderSystem>();
    rs.AddUIProvider([&] { return &ui; });
    for (int i = 0; i < 90; ++i) app.Frame();  // particles reach their steady count
    for (auto _ : state) app.Frame();
    const auto& s = rs.lastFrameStats();
    state.counters["draws"] = s.drawCalls;
    state.counters["uiCmds"] = s.uiCommands;
    int particles = 0;
    for (Renderer* r : rs.renderers())
        if (auto* ps = dynamic_cast<ParticleSystem*>(r)) particles += ps->particleCount();
    state.counters["particles"] = particles;
}

void BM_Frame_Headless(benchmark::State& state) {
    RunFrames(state, std::make_unique<HeadlessPlatform>());
}
BENCHMARK(BM_Frame_Headless)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_Frame_Window(benchmark::State& state) {
    SdlPlatform::Options o;
    o.vsync = false;  // measure the work, not the display
    std::string error;
    auto p = SdlPlatform::Create(o, &error);
    if (!p) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    RunFrames(state, std::move(p));
}
BENCHMARK(BM_Frame_Window)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
