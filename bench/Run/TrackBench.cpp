// A whole chart built and played headless with auto-play: how many tile objects the track ever
// makes, how memory grows, and what a frame costs. Normal tiles are pooled, so their count stays
// flat whatever the chart's length; decoys and colour-change tiles stay until the track is
// cleared and grow with it.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BrindleTools/AESUtils.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Render/RenderSystem.h"
#include "Records/SongData.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/GameManager.h"
#include "Run/RunRandom.h"

namespace {

// Resident memory of this process in kB, from Linux's procfs. The status file is read a label at a
// time until the wanted one turns up; the result is 0 when the file can't be opened or has no such
// label.
long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        // Drops the rest of an unwanted line, with key as the sink, so the next read starts at a
        // label and not at a value.
        std::getline(in, key);
    }
    return 0;
}

// Only differences between two calls mean anything. Work done by other threads is not in the
// figure, so both calls must come from the thread that runs the frames.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Eighth notes at 120 BPM, lanes left to the pattern, every 40th a star, some sliding.
std::string MakeChart(int notes) {
    std::string s = "[";
    for (int i = 0; i < notes; ++i) {
        const int kind = i % 40 == 7 ? 2 : 1;
        // Notes 0, 9, 18 and so on carry 1.2 in the seventh field, the others 0.
        const char* move = i % 9 == 0 ? "1.2" : "0";
        // Note 0 becomes [1500,"0",1,0,"",0,1.2,0] and note 1 starts at 1750. The comma goes
        // before each note but the first, so zero notes still give a valid "[]".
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
    // Wall-clock time, like playSeconds, so it can't be compared directly with the CPU figures
    // below.
    double endFrameUs = 0;  // a frame with the whole played track still standing
    // Mean frame (thread CPU time) while the ball lands on tiles [n - 500, n): the cost at landing n.
    double at1000Us = 0, atEndUs = 0;
    double at1000MedianUs = 0, atEndMedianUs = 0;
    double at1000Drawn = 0, atEndDrawn = 0, at1000Culled = 0, atEndCulled = 0;  // draw items a frame
    // The landing that closes the late window; it depends on the chart's length and becomes part
    // of the counter names.
    int atEndLanding = 0;
};

Figures PlayChart(int notes) {
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Error);
    char tmpl[] = "/tmp/rhythmora-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array and not a
    // pointer to a literal.
    const std::string dir = mkdtemp(tmpl);
    Engine::Application::setPersistentDataPath(dir);
    std::filesystem::create_directories(dir + "/Level");
    // The temporary stream is closed at the end of this statement, so the encrypted chart is
    // complete on disk before the track is built.
    std::ofstream(dir + "/Level/Bench-hard.json", std::ios::binary)
        << BrindleTools::AESUtils::AESEncrypt(MakeChart(notes), BrindleTools::AESUtils::aesKey());
    // A fixed seed keeps the random draws, and with them the figures, comparable between runs.
    RunRandom::Seed(2024);

    Figures f;
    {
        Engine::App app(std::make_unique<Engine::HeadlessPlatform>(1.0 / 60.0));
        GameManager* gm = Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
        PathData pattern;
        pattern.Title = "bench";
        pattern.CountWeight = {3, 3, 1, 0};
        // The pattern is captured by value and the name ignored, so every lookup gets the same
        // pattern.
        gm->track.pathLookup = [pattern](const std::string&) { return std::optional<PathData>(pattern); };
        SongData song;
        song.SongName = "Bench";
        song.SongBPM = 120.0f;
        song.RandomPath = "bench";
        // One note step past the last note: with 1000 notes the last is at 251250 and the end at
        // 251500.
        song.EndTime = 1500 + 250 * notes;
        gm->CurrentSong = &song;
        gm->ballSkinId = 1001;
        app.Frame();

        // Taken once the app and scene are up but before the notes are set, so the growth covers
        // the track and its play and not the engine's start.
        f.rssBefore = ResidentKb();
        gm->track.createNoteCount = 20;
        gm->track.currentColor = GameManager::ColorType::Blue;
        gm->SetNoteList(&song, 0);
        gm->isAutoPlay = true;
        gm->IsPlay = true;
        gm->JumpNext();
        const int last = static_cast<int>(gm->track.noteList.size()) + GameManager::preNoteNum;
        // A stop for a run that stalls. A 250 ms step is 15 frames at 60 a second, so 20 per note
        // plus 1000 leaves room: 21000 frames for 1000 notes.
        const int64_t limit = static_cast<int64_t>(notes) * 20 + 1000;
        // The cost at a point of the run: the mean frame over the 500 landings before it, in CPU
        // time of this thread (the machine is shared; wall time would count other processes).
        struct Window {
            int from, to;
            int64_t frames = 0;
            double seconds = 0;
            int64_t drawn = 0, culled = 0;
            std::vector<double> each;
            // Reorders the samples, which is fine since their order isn't used again. With an even
            // count it takes the upper middle one: index 2 of 4.
            double Median() {
                if (each.empty()) return 0.0;
                std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
                return each[each.size() / 2] * 1e6;
            }
        };
        // 10000 notes give 9990, so the late window is [9490, 9990). The floor of 500 keeps the
        // window's start from going negative on short charts.
        const int endLanding = std::max(500, notes - 10);  // before the builder runs out of notes
        Window at1000{500, 1000, 0, 0, 0, 0, {}}, atEnd{endLanding - 500, endLanding, 0, 0, 0, 0, {}};
        using Clock = std::chrono::steady_clock;
        auto& rs = app.GetSystem<Engine::RenderSystem>();
        auto t0 = Clock::now();
        while (gm->jumpIndex < last && f.frames < limit) {
            // Read before the frame, so a frame in which the ball lands counts towards the landing
            // it started from.
            const int landing = gm->jumpIndex;
            const double a = ThreadCpuSeconds();
            app.Frame();
            const double s = ThreadCpuSeconds() - a;
            // The windows may overlap, and a frame inside both is added to both. With 1000 notes
            // they are [500, 1000) and [490, 990).
            for (Window* w : {&at1000, &atEnd})
                if (landing >= w->from && landing < w->to) {
                    ++w->frames;
                    w->seconds += s;
                    w->each.push_back(s);
                    w->drawn += rs.lastFrameStats().drawCalls;
                    w->culled += rs.lastFrameStats().culled;
                }
            ++f.frames;
        }
        f.playSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        f.rssAfter = ResidentKb();
        auto mean = [](const Window& w) {
            return w.frames ? w.seconds * 1e6 / static_cast<double>(w.frames) : 0.0;
        };
        // Zero marks a chart too short for this window; BM_PlayChart then leaves out the counters
        // for landing 1000.
        f.at1000Us = notes >= 1000 ? mean(at1000) : 0.0;
        f.atEndUs = mean(atEnd);
        f.atEndLanding = endLanding;
        f.at1000MedianUs = notes >= 1000 ? at1000.Median() : 0.0;
        auto perFrame = [](int64_t n, const Window& w) {
            return w.frames ? static_cast<double>(n) / w.frames : 0.0;
        };
        f.at1000Drawn = perFrame(at1000.drawn, at1000);
        f.atEndDrawn = perFrame(atEnd.drawn, atEnd);
        f.atEndCulled = perFrame(atEnd.culled, atEnd);
        f.at1000Culled = perFrame(at1000.culled, at1000);
        f.atEndMedianUs = atEnd.Median();
        // Counted now: the finished run clears its track two seconds after the last landing.
        std::set<const Block*> distinct;
        // A pooled tile can stand in the list more than once, so the set counts objects and not
        // entries. Nulls and wide tiles are then taken out: A, B, A, null and a wide W give 2.
        for (auto& b : gm->track.normalBlocks) distinct.insert(b.get());
        distinct.erase(nullptr);
        for (auto& b : gm->track.longBlockList) distinct.erase(b.get());
        f.normalTiles = distinct.size();
        f.longTiles = gm->track.longBlockList.size();
        f.decoys = gm->track.fakeBlockList.size();
        f.landings = static_cast<size_t>(gm->jumpIndex);
        constexpr int kEndFrames = 60;  // one second, well before the track is cleared
        auto t1 = Clock::now();
        for (int i = 0; i < kEndFrames; ++i) app.Frame();
        f.endFrameUs = std::chrono::duration<double>(Clock::now() - t1).count() * 1e6 / kEndFrames;
        gm->ClearNote();
        app.Frame();
    }
    // Runs after the block above has destroyed the app, so the data folder outlives everything
    // that was using it.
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
    if (f.at1000Us > 0) state.counters["us_at_landing_1000"] = f.at1000Us;
    // The name carries the landing, so 1000 notes report us_at_landing_990 and 10000 report
    // us_at_landing_9990.
    state.counters["us_at_landing_" + std::to_string(f.atEndLanding)] = f.atEndUs;
    if (f.at1000Us > 0) state.counters["median_us_at_landing_1000"] = f.at1000MedianUs;
    if (f.at1000Us > 0) {
        state.counters["drawn_at_landing_1000"] = f.at1000Drawn;
        state.counters["culled_at_landing_1000"] = f.at1000Culled;
    }
    state.counters["drawn_at_landing_" + std::to_string(f.atEndLanding)] = f.atEndDrawn;
    state.counters["culled_at_landing_" + std::to_string(f.atEndLanding)] = f.atEndCulled;
    state.counters["median_us_at_landing_" + std::to_string(f.atEndLanding)] = f.atEndMedianUs;
    // At exactly 1000 notes the two windows share nearly all their frames and a ratio would say
    // nothing. On longer charts, a value near 1 means a frame costs no more late in the run than
    // at landing 1000.
    if (f.at1000Us > 0 && notes > 1000) {
        state.counters["late_to_1000_ratio"] = f.atEndUs / f.at1000Us;
        state.counters["late_to_1000_median_ratio"] = f.atEndMedianUs / f.at1000MedianUs;
    }
}
// One iteration is already a whole chart, some 15 frames a note, and PlayChart averages within it.
BENCHMARK(BM_PlayChart)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
