// CPU time of one frame of a run in progress, headless: the whole run controller (music clock,
// scroll, tile placement, landing reactions, score and fever, the in-run interface) driven by
// the autopilot through the drag input, with the silent music advancing the clock. Measured
// per App::Frame, which includes the null renderer and every engine system; the run's update is
// the larger part of it. Budget: under 1 ms of the 16.7 ms frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BrindleTools/AESUtils.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Profile/PlayerLocalData.h"
#include "Records/SongData.h"
#include "Run/AutoPilot.h"
#include "Run/GameManager.h"
#include "Run/RunRandom.h"

namespace {

// Notes every 250 ms at 120 BPM, a star every 40th.
std::string MakeChart(int notes) {
    std::string s = "[";
    for (int i = 0; i < notes; ++i)
        s += (i ? "," : "") + std::string("[") + std::to_string(2000 + 250 * i) + ",\"0\"," +
             (i % 40 == 7 ? "2" : "1") + ",0,\"\",0,0,0]";
    return s + "]";
}

void BM_RunFrame(benchmark::State& state) {
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Error);
    char tmpl[] = "/tmp/rhythmora-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    Engine::Application::setPersistentDataPath(dir);
    std::filesystem::create_directories(dir + "/Level");
    const int notes = 4000;
    std::ofstream(dir + "/Level/Bench-hard.json", std::ios::binary)
        << BrindleTools::AESUtils::AESEncrypt(MakeChart(notes), BrindleTools::AESUtils::aesKey());
    RunRandom::Seed(5);
    {
        Engine::App app(std::make_unique<Engine::HeadlessPlatform>(1.0 / 60.0));
        PlayerLocalData::SetSelectBallSkin(1001);
        GameManager* gm = Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
        PathData pattern;
        pattern.Title = "bench";
        pattern.CountWeight = {3, 3, 1, 0};
        gm->track.pathLookup = [pattern](const std::string&) { return std::optional<PathData>(pattern); };
        SongData song;
        song.SongName = "Bench";
        song.SongBPM = 120.0f;
        song.RandomPath = "bench";
        song.EndTime = 2000 + 250 * notes;
        const int rate = 8000;
        auto clip = Engine::AudioClip::Create(
            "bench", std::vector<float>(static_cast<size_t>(rate) * 1100, 0.0f), 1, rate);
        Engine::SceneObject::Create("AutoPilot")->AddComponent<AutoPilot>();
        app.Frame();
        gm->SetUpRun(&song, clip, 0, "endless");
        // Warm up: the run under way, effect queues and pools filled.
        for (int i = 0; i < 600; ++i) app.Frame();
        int64_t frames = 0;
        for (auto _ : state) {
            app.Frame();
            ++frames;
        }
        state.counters["landings"] = gm->Combo;
        state.counters["playing"] = gm->IsPlay ? 1 : 0;
        state.counters["frames"] = static_cast<double>(frames);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_RunFrame)->Unit(benchmark::kMicrosecond)->Iterations(20000);

BENCHMARK_MAIN();
