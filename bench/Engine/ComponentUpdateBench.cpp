// Per-frame cost of the object world: 10,000 active components updated by the headless App.
#include <benchmark/benchmark.h>

#include <memory>

#include "Engine/Core/App.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"

using namespace Engine;

namespace {
// Does a little real work so the loop cannot be optimised away.
class Spinner : public Component {
public:
    void Update() override {
        auto p = transform()->localPosition();
        p.x += Time::deltaTime;
        transform()->setLocalPosition(p);
    }
};

// Has no Update override, so a frame over these measures what the engine spends on a component
// that does no work of its own.
class Idle : public Component {};

void BM_Frame_10kComponents(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    App app(std::make_unique<HeadlessPlatform>());
    const int n = static_cast<int>(state.range(0));
    // 100 parents with 100 children each, like a busy scene.
    for (int i = 0; i < n / 100; ++i) {
        // The parents carry no Spinner: 10,000 gives 100 parents and 10,000 updating children,
        // 10,100 objects in all. Keep the argument a multiple of 100, because 250 would build only
        // 200 spinners while the counters still divide by 250.
        auto* parent = SceneObject::Create("p");
        for (int j = 0; j < 100; ++j) SceneObject::Create("c", parent->transform())->AddComponent<Spinner>();
    }
    // One frame runs untimed, so the first pass over newly added components stays out of the
    // measurement.
    app.Frame();
    for (auto _ : state) app.Frame();
    state.counters["components"] = n;
    // The rate is components times iterations over elapsed time, and inverting it gives seconds
    // per component: a 500 us frame over 10,000 components reads as 50 ns.
    state.counters["ns/component"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame_10kComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Frame_EmptyComponents(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    App app(std::make_unique<HeadlessPlatform>());
    for (int i = 0; i < state.range(0); ++i) SceneObject::Create("o")->AddComponent<Idle>();
    app.Frame();
    for (auto _ : state) app.Frame();
}
BENCHMARK(BM_Frame_EmptyComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CreateDestroy1000Objects(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    App app(std::make_unique<HeadlessPlatform>());
    for (auto _ : state) {
        // Each object is destroyed before any frame has seen it. The frame below is inside the
        // timed loop, so whatever it does about the 1,000 destroyed objects is counted too.
        for (int i = 0; i < 1000; ++i)
            Destroy(SceneObject::Create("tmp")->AddComponent<Idle>()->gameObject());
        app.Frame();
    }
}
BENCHMARK(BM_CreateDestroy1000Objects)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
