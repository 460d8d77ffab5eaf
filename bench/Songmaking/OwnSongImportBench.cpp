// How long the game's own import takes to make a level of a 3-minute MP3: from
// OwnSongImport::Start to the song in the catalogue, through the service a dropped file goes
// through (its worker thread, the main thread's frames meanwhile). The MP3 is made once of our
// packaged songs (Midnight Ferry then Neon Harbor, cut at 180 s, 160 kbps). Run it pinned to two
// cores: taskset -c 0,1 bench_own_song_import --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "Catalogue/DataManager.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Resources/Resources.h"
#include "Songmaking/OwnSongImport.h"
#include "Songmaking/Synth/Mp3Reader.h"
#include "Songmaking/Synth/Mp3Writer.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Scratch {
    Scratch() {
        std::string t = (fs::temp_directory_path() / "rhythmora-bench-XXXXXX").string();
        path = mkdtemp(t.data()) ? t : std::string();
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

// Three minutes of our own music as one MP3.
bool MakeThreeMinutes(const std::string& out, std::string& error) {
    ContentTools::StereoBuffer song;
    for (const char* name : {"Midnight Ferry", "Neon Harbor"}) {
        ContentTools::StereoBuffer part;
        if (!ContentTools::Mp3Reader::Decode(
                ReadAll(std::string(RH_BIN_DIR) + "/Resources/Musics/" + name + ".mp3"), part, error))
            return false;
        song.sampleRate = part.sampleRate;
        song.left.insert(song.left.end(), part.left.begin(), part.left.end());
        song.right.insert(song.right.end(), part.right.begin(), part.right.end());
    }
    song.Resize(static_cast<size_t>(180.0 * song.sampleRate));
    ContentTools::Mp3Writer::Options o;
    o.kbps = 160;
    const std::string mp3 = ContentTools::Mp3Writer::Encode(song, o, error);
    if (mp3.empty()) return false;
    std::ofstream(out, std::ios::binary) << mp3;
    return true;
}

void BM_ImportThreeMinuteSong(benchmark::State& state) {
    Engine::Log::SetConsoleLevel(Engine::LogLevel::Warning);
    Scratch files;
    const std::string mp3 = files.path + "/three minutes.mp3";
    std::string error;
    if (!MakeThreeMinutes(mp3, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine::Resources::SetRoot(std::string(RH_BIN_DIR) + "/Resources");
    for (auto _ : state) {
        state.PauseTiming();
        Scratch data;
        Engine::Application::setPersistentDataPath(data.path);
        auto app = std::make_unique<Engine::App>(std::make_unique<Engine::HeadlessPlatform>(1.0 / 60.0));
        DataManager::Instance();
        OwnSongImport* import = OwnSongImport::Instance();
        state.ResumeTiming();
        if (!import->Start(mp3)) {
            state.SkipWithError("the import did not start");
            return;
        }
        // When each stage began, for the counters: where the time goes.
        const auto began = std::chrono::steady_clock::now();
        double chartAt = 0, savingAt = 0;
        while (import->Busy()) {
            app->Frame();
            const std::string stage = import->Progress().stage;
            const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            if (chartAt == 0 && stage == OwnSongImport::kWritingChart) chartAt = at;
            if (savingAt == 0 && stage == OwnSongImport::kSaving) savingAt = at;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        state.PauseTiming();
        const double doneAt = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.counters["prepare_s"] = chartAt;
        state.counters["chart_preview_s"] = savingAt - chartAt;
        state.counters["save_s"] = doneAt - savingAt;
        const OwnSongProgress p = import->Progress();
        if (p.state != OwnSongProgress::State::Done) {
            state.SkipWithError(p.error.c_str());
            return;
        }
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportThreeMinuteSong)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
