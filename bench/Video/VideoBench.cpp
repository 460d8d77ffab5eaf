// Cost of the in-house video and the promotion GIFs: opening the clip (a stall of the frame that
// starts an ad), decoding its pictures (the decode thread's load against the 33 ms a 30 fps
// picture may take), a played frame as the game sees it, and decoding and stepping a GIF.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Engine/Audio/AudioSystem.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Video/GifAnimation.h"
#include "Engine/Video/GifCanvas.h"
#include "Engine/Video/VideoFile.h"
#include "Engine/Video/VideoPlayer.h"

using namespace Engine;

namespace {

const std::string kClip = std::string(RH_BIN_DIR) + "/Resources/Video/promo.webm";
const std::string kGif = std::string(RH_PROMOTION_SERVER) + "/V2/gifs/com.brindle.orbithop.gif";

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_OpenClip(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto f = VideoFile::Open(kClip, &error);
        if (!f) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_OpenClip)->Unit(benchmark::kMillisecond);

// Every picture of the clip decoded and converted to RGBA, as the decode thread does.
void BM_DecodeWholeClip(benchmark::State& state) {
    int64_t pictures = 0;
    for (auto _ : state) {
        std::string error;
        auto f = VideoFile::Open(kClip, &error);
        if (!f) {
            state.SkipWithError(error.c_str());
            break;
        }
        VideoFrame frame;
        while (f->Next(frame)) ++pictures;
    }
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
    state.counters["ms/picture"] = benchmark::Counter(
        static_cast<double>(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeWholeClip)->Unit(benchmark::kMillisecond)->Iterations(3);

// One game frame of a playing clip, headless at 30 fps so every frame has a new picture due;
// the frame waits for the decode thread when it falls behind, so this bounds what the main
// thread can lose to a video.
void BM_PlayingFrame(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    Resources::SetRoot(std::string(RH_BIN_DIR) + "/Resources");
    App app(std::make_unique<HeadlessPlatform>(1.0 / 30.0));
    auto* v = SceneObject::Create("ad")->AddComponent<VideoPlayer>();
    if (!v->Load("Video/promo")) {
        state.SkipWithError("no clip");
        return;
    }
    v->setLooping(true);
    v->Play();
    app.Frame();
    for (auto _ : state) app.Frame();
    state.counters["skipped"] = static_cast<double>(v->framesSkipped());
}
BENCHMARK(BM_PlayingFrame)->Unit(benchmark::kMicrosecond)->Iterations(720);

void BM_DecodeGif(benchmark::State& state) {
    const std::string bytes = Read(kGif);
    for (auto _ : state) {
        std::string error;
        auto a = GifAnimation::Decode(bytes, &error);
        if (!a) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(a);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeGif)->Unit(benchmark::kMicrosecond);

void BM_GifPicture(benchmark::State& state) {
    std::string error;
    auto a = GifAnimation::Decode(Read(kGif), &error);
    if (!a) {
        state.SkipWithError(error.c_str());
        return;
    }
    GifCanvas c(a);
    for (auto _ : state) benchmark::DoNotOptimize(c.Advance());
}
BENCHMARK(BM_GifPicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
