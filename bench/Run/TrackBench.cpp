// A whole chart built and played headless with auto-play: how many tile objects the track ever
// makes, how memory grows, and what a frame costs. Normal tiles are pooled, so their count stays
// flat whatever the chart's length; decoys and colour-change tiles stay until the track is
// cleared and grow with it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "BrindleTools/AESUtils.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Records/SongData.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/GameManager.h"
#include "Run/RunRandom.h"

namespace {

long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        std::getline(in, key);
    }
    return 0;
}

// Eighth notes at 120 BPM, lanes left to the pattern, every 40th a star, some sliding.
std::string MakeChart(int notes) {
    std::string s = "[";
    for (int i = 0; i < notes; ++i) {
        const int kind = i % 40 == 7 ? 2 : 1;
        const char* move = i % 9 == 0 ? "1.2" : "0";
        s += (i ? "," : "") + std::string("[") + std::to_string(1500 + 250 * i) + ",\"0\"," +
             std::to_string(kind) + ",0,\"\",0," + move + ",0]";
    }
    return s + "]";
}

struct Figures {
    int64_t frames = 0;
    size_t normalTiles = 0, decoys = 0, longTiles = 0, landings = 0;
    long rssBefore = 0, rssAfter = 0;
    double playSeconds = 0;
    double endFrameUs = 0;  // a frame with the whole played track still standing
};

Figures PlayChart(int notes) {
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Error);
    char tmpl[] = "/tmp/rhythmora-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    Engine::Application::setPersistentDataPath(dir);
    std::filesystem::create_directories(dir + "/Level");
    std::ofstream(dir + "/Level/Bench-hard.json", std::ios::binary)
        << BrindleTools::AESUtils::AESEncrypt(MakeChart(notes), BrindleTools::AESUtils::aesKey());
    RunRandom::Seed(2024);

    Figures f;
    {
        Engine::App app(std::make_unique<Engine::HeadlessPlatform>(1.0 / 60.0));
        GameManager* gm = Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
        PathData pattern;
        pattern.Title = "bench";
        pattern.CountWeight = {3, 3, 1, 0};
        gm->track.pathLookup = [pattern](const std::string&) { return std::optional<PathData>(pattern); };
        SongData song;
        song.SongName = "Bench";
        song.SongBPM = 120.0f;
        song.RandomPath = "bench";
        song.EndTime = 1500 + 250 * notes;
        gm->CurrentSong = &song;
        gm->ballSkinId = 1001;
        app.Frame();

        f.rssBefore = ResidentKb();
        gm->track.createNoteCount = 20;
        gm->track.currentColor = GameManager::ColorType::Blue;
        gm->SetNoteList(&song, 0);
        gm->isAutoPlay = true;
        gm->IsPlay = true;
        gm->JumpNext();
        const int last = static_cast<int>(gm->track.noteList.size()) + GameManager::preNoteNum;
        const int64_t limit = static_cast<int64_t>(notes) * 20 + 1000;
        auto t0 = std::chrono::steady_clock::now();
        while (gm->jumpIndex < last && f.frames < limit) {
            app.Frame();
            ++f.frames;
        }
        f.playSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        f.rssAfter = ResidentKb();
        constexpr int kEndFrames = 600;
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kEndFrames; ++i) app.Frame();
        f.endFrameUs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count() * 1e6 / kEndFrames;
        std::set<const Block*> distinct;
        for (auto& b : gm->track.normalBlocks) distinct.insert(b.get());
        distinct.erase(nullptr);
        size_t wide = 0;
        for (auto& b : gm->track.longBlockList) wide += distinct.erase(b.get());
        f.normalTiles = distinct.size();
        f.longTiles = gm->track.longBlockList.size();
        f.decoys = gm->track.fakeBlockList.size();
        f.landings = static_cast<size_t>(gm->jumpIndex);
        (void)wide;
        gm->ClearNote();
        app.Frame();
    }
    std::filesystem::remove_all(dir);
    return f;
}

void BM_PlayChart(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    Figures f;
    for (auto _ : state) f = PlayChart(notes);
    state.counters["notes"] = notes;
    state.counters["landings"] = static_cast<double>(f.landings);
    state.counters["frames"] = static_cast<double>(f.frames);
    state.counters["normal_tiles_made"] = static_cast<double>(f.normalTiles);
    state.counters["wide_tiles"] = static_cast<double>(f.longTiles);
    state.counters["decoys"] = static_cast<double>(f.decoys);
    state.counters["rss_before_MiB"] = static_cast<double>(f.rssBefore) / 1024.0;
    state.counters["rss_after_MiB"] = static_cast<double>(f.rssAfter) / 1024.0;
    state.counters["us_per_frame"] = f.frames ? f.playSeconds * 1e6 / static_cast<double>(f.frames) : 0.0;
    state.counters["end_us_per_frame"] = f.endFrameUs;
}
BENCHMARK(BM_PlayChart)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
