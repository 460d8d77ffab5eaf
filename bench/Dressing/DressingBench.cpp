// Frame cost of a run's view in each scene dressing: tiles, ball and backdrop scrolling, with the
// dressing's particles and effects running; the richest (the sound stage in fever: two 48-bar
// spectrum rows, fever lines and rainbow) against the plainest (the sunset sea outside fever).
// Headless the render system collects, culls and sorts but draws nothing; the window cases draw
// through GL (Mesa's software rasteriser under Xvfb). Compare with the 16.7 ms of a 60 fps frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/RenderSystem.h"
#include "demos/Dressing/DressingScene.h"

namespace {

// Arg: dressing x 10 + fever.
void RunFrames(benchmark::State& state, std::unique_ptr<Engine::Platform> platform) {
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Error);
    Engine::RenderSettings::Reset();
    Engine::App app(std::move(platform));
    const int dressing = static_cast<int>(state.range(0) / 10);
    const bool fever = state.range(0) % 10 != 0;
    DressingScene scene(dressing, 0, fever);
    auto step = [&] {
        scene.Advance(1.0f / 60.0f);
        app.Frame();
    };
    for (int i = 0; i < 180; ++i) step();  // particles reach their steady count
    for (auto _ : state) step();
    auto& rs = app.GetSystem<Engine::RenderSystem>();
    state.counters["draws"] = rs.lastFrameStats().drawCalls;
    int particles = 0;
    for (Engine::Renderer* r : rs.renderers())
        if (auto* ps = dynamic_cast<Engine::ParticleSystem*>(r)) particles += ps->particleCount();
    state.counters["particles"] = particles;
    state.SetLabel(std::string(SceneArtwork::Name(dressing)) + (fever ? " fever" : ""));
}

void BM_DressingFrame_Headless(benchmark::State& state) {
    RunFrames(state, std::make_unique<Engine::HeadlessPlatform>());
}
BENCHMARK(BM_DressingFrame_Headless)
    ->Arg(10)
    ->Arg(21)
    ->Arg(20)
    ->Arg(0)
    ->Arg(1)
    ->Arg(31)
    ->Arg(41)
    ->Unit(benchmark::kMicrosecond);

void BM_DressingFrame_Window(benchmark::State& state) {
    Engine::SdlPlatform::Options o;
    o.vsync = false;
    std::string error;
    auto p = Engine::SdlPlatform::Create(o, &error);
    if (!p) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    RunFrames(state, std::move(p));
}
BENCHMARK(BM_DressingFrame_Window)->Arg(10)->Arg(21)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
