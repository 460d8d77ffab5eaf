// Per-frame cost of running tweens: 5,000 tweens on 5,000 transforms stepped by the headless App.
// The budget they are measured against is one 60 fps frame, 16.7 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"

using namespace Engine;

namespace {

// Picks the workload for AddTweens. None is the baseline that the other results are read against.
enum class Kind { None, Move, Mixed, Sequences };

// The vector holds plain pointers and owns nothing. Both callers construct the App before calling
// this, so it also outlives the vector.
std::vector<Transform*> MakeObjects(int n) {
    std::vector<Transform*> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(SceneObject::Create("t")->transform());
    return out;
}

// Infinite loops, so every tween is still running however long the benchmark takes.
void AddTweens(const std::vector<Transform*>& objects, Kind kind) {
    int i = 0;
    for (Transform* t : objects) {
        // Seven durations from 0.5 to 1.1, repeating every seven objects (i = 0 and i = 7 both get
        // 0.5), so the loops don't all turn round in the same frame.
        float d = 0.5f + static_cast<float>(i % 7) * 0.1f;
        switch (kind) {
            case Kind::None:
                break;
            case Kind::Move:
                Tween::DOLocalMove(t, {1, 2, 3}, d)->SetLoops(-1, LoopType::Yoyo);
                break;
            case Kind::Mixed:
                // With 5,000 objects each branch gets 1,250 tweens, covering different targets,
                // eases and loop types. Since 4 and 7 share no factor, every branch also sees all
                // seven durations.
                switch (i % 4) {
                    case 0:
                        Tween::DOLocalMove(t, {1, 2, 3}, d)->SetLoops(-1, LoopType::Yoyo);
                        break;
                    case 1:
                        Tween::DOScale(t, 1.2f, d)->SetEase(Ease::OutBack)->SetLoops(-1, LoopType::Restart);
                        break;
                    case 2:
                        Tween::DOLocalRotate(t, {0, 90, 0}, d)
                            ->SetEase(Ease::InOutSine)
                            ->SetLoops(-1, LoopType::Yoyo);
                        break;
                    default:
                        Tween::DOLocalMoveZ(t, 5, d)
                            ->SetEase(Ease::Linear)
                            ->SetLoops(-1, LoopType::Incremental);
                }
                break;
            case Kind::Sequences:
                // Five tweens per sequence: 1,000 sequences hold the 5,000 tweens.
                if (i % 5 == 0) {
                    // Only every fifth object builds a sequence, which also covers the four after
                    // it: i = 0 takes objects 0 to 4, and i = 1 to 4 add nothing. The size check
                    // in the loop lets the last sequence be shorter when the count is not a
                    // multiple of five. Each child gets a fifth of d, so five add up to d: 0.1
                    // each for i = 0.
                    auto s = Tween::NewSequence();
                    for (int k = 0; k < 5 && i + k < static_cast<int>(objects.size()); ++k)
                        s->Append(Tween::DOLocalMoveX(objects[static_cast<size_t>(i + k)], 1, d / 5));
                    // Looping is set on the sequence as a whole; its children get no loop setting
                    // of their own.
                    s->SetLoops(-1, LoopType::Yoyo);
                }
                break;
        }
        ++i;
    }
}

// Shared body of the four frame benchmarks. Setup and one warm-up frame come before the timed
// loop, so creating the objects and tweens is not part of the result.
void RunFrames(benchmark::State& state, Kind kind) {
    Log::SetConsoleLevel(LogLevel::Error);
    App app(std::make_unique<HeadlessPlatform>());
    const int n = static_cast<int>(state.range(0));
    auto objects = MakeObjects(n);
    AddTweens(objects, kind);
    app.Frame();
    for (auto _ : state) app.Frame();
    state.counters["tweens"] = kind == Kind::None ? 0 : n;
    // The baseline has no tweens to divide by, so it gets no such counter. For the others the
    // figure is the whole frame divided by n, object world included; take off the baseline's frame
    // time first to get the cost of the tweens alone.
    if (kind != Kind::None)
        state.counters["ns/tween"] =
            benchmark::Counter(static_cast<double>(n),
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same frame without tweens: what the object world costs on its own.
void BM_Frame_5000Objects_NoTweens(benchmark::State& s) {
    RunFrames(s, Kind::None);
}
void BM_Frame_5000MoveTweens(benchmark::State& s) {
    RunFrames(s, Kind::Move);
}
void BM_Frame_5000MixedTweens(benchmark::State& s) {
    RunFrames(s, Kind::Mixed);
}
void BM_Frame_5000TweensIn1000Sequences(benchmark::State& s) {
    RunFrames(s, Kind::Sequences);
}
BENCHMARK(BM_Frame_5000Objects_NoTweens)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_5000MoveTweens)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_5000MixedTweens)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_5000TweensIn1000Sequences)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Screens start bursts of tweens at once: creating 5,000 and killing them again.
void BM_CreateAndKill5000Tweens(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    App app(std::make_unique<HeadlessPlatform>());
    // Made once outside the loop, so only the tweens are created anew in each iteration.
    auto objects = MakeObjects(5000);
    for (auto _ : state) {
        // No frame runs between creation and KillAll, so these tweens are never stepped. Without
        // the kill, each iteration would add 5,000 more on the same transforms and the later
        // frames would measure a growing pile.
        for (Transform* t : objects) Tween::DOScale(t, 2.0f, 0.3f)->SetEase(Ease::OutBack)->SetDelay(0.1f);
        TweenManager::KillAll();
        app.Frame();
    }
}
BENCHMARK(BM_CreateAndKill5000Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
