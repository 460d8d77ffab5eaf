// Per-frame cost of the song screens, headless at 720 x 1280:
//   - the song list scrolling through 1,000 songs (rows rebound as they come into view, their
//     covers read and decoded off the main thread), against the same list standing still;
//   - decoding one cover on the main thread, which is what each rebound row would cost without;
//   - the download screen's per-frame step (the download manager's pump with the progress of a
//     running download) while a song downloads from a loopback content server.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Art/GameArt.h"
#include "BrindleTools/DownloadMgr.h"
#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Records/SongData.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/SongCovers.h"
#include "Screens/SongItem.h"
#include "Screens/SongListView.h"
#include "server/ContentServer.h"

namespace fs = std::filesystem;

namespace {

const std::string kContent = RH_CONTENT_SERVER_DIR;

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

// A headless game with the style's canvas, the screens' templates and the decoders of start-up.
struct Game {
    explicit Game(const std::string& data) {
        Engine::Log::SetConsoleLevel(Engine::LogLevel::Error);
        Engine::Application::setPersistentDataPath(data);
        Engine::Resources::SetRoot(std::string(RH_BIN_DIR) + "/Resources");
        app =
            std::make_unique<Engine::App>(std::make_unique<Engine::HeadlessPlatform>(1.0 / 60.0, 720, 1280));
        Engine::AudioClip::RegisterResourceLoader();
        Engine::WebRequest::RegisterTextureDecoder(
            [](const std::string& bytes, const std::string&) { return Engine::Texture::FromEncoded(bytes); });
        Engine::WebRequest::RegisterAudioClipDecoder(
            [](const std::string& bytes, const std::string& url, std::string& err) {
                auto clip = Engine::AudioClip::FromBytes(bytes, url);
                if (!clip) err = "not audio";
                return clip;
            });
        PlayerLocalData::InitData();
        GameArt::Register();
        SongItem::RegisterTemplate();
        DownLoadPanel::RegisterTemplate();
        auto* canvas = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        UIStyle::MakeCanvas(canvas);
        ui = canvas->AddComponent<UIManager>();
        app->Frame();
    }
    ~Game() {
        auto& d = BrindleTools::DownloadMgr::Instance();
        d.ClearAllDownloads();
        for (int i = 0; i < 20000 && d.ThreadCount() > 0; ++i) {
            d.Update();
            usleep(500);
        }
    }
    std::unique_ptr<Engine::App> app;
    UIManager* ui = nullptr;
};

// 1,000 songs in the catalogue, each with a cover on the device when `covers` (the build's covers,
// linked under each song's id).
std::vector<SongData*> ThousandSongs(const std::string& data, bool covers) {
    Engine::DestroyImmediate(DataManager::Instance()->gameObject());
    DataManager* dm = DataManager::Instance();
    dm->SongDataList.clear();
    std::vector<std::string> pictures;
    for (const auto& e : fs::directory_iterator(kContent + "/pictures"))
        pictures.push_back(e.path().string());
    std::sort(pictures.begin(), pictures.end());
    fs::create_directories(data + "/pictures");
    for (int i = 0; i < 1000; ++i) {
        auto s = std::make_unique<SongData>();
        s->SongID = 5000 + i;
        s->LevelID = 105000 + i;
        s->SongName = "Song number " + std::to_string(i);
        s->Difficulty = "normal";
        s->LevelStar = i % 4;
        s->IsHotSong = i % 7 == 0;
        if (covers && !pictures.empty())
            fs::create_symlink(pictures[static_cast<size_t>(i) % pictures.size()],
                               data + "/pictures/" + std::to_string(s->SongID) + ".png");
        dm->SongDataList.push_back(std::move(s));
    }
    return dm->GetAllSongList("normal");
}

struct ListScene {
    ListScene(Game& game, const std::string& data, bool covers) : songs(ThousandSongs(data, covers)) {
        auto* area = UIKit::Node("area", UIManager::Instance()->transform(), {0.5f, 0.5f}, {}, {720, 1100});
        list = SongListView::Create(area);
        game.app->Frame();
        list->ReloadData(SongListView::kAllTab);
        for (int i = 0; i < 120; ++i) game.app->Frame();  // past the entrance
        content = static_cast<Engine::RectTransform*>(list->transform());
        end = content->sizeDelta().y - list->scrollView->rect().height;
    }
    std::vector<SongData*> songs;
    SongListView* list = nullptr;
    Engine::RectTransform* content = nullptr;
    float end = 0;
};

// The calling thread's own CPU time: a frame's cost without what other threads (the decoder)
// and other processes on the machine take.
double ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

void ReportFrames(benchmark::State& state, double worstUs, long long bound, long long frames) {
    state.counters["worst_frame_us"] = worstUs;
    state.counters["rows_bound_per_frame"] = frames > 0 ? static_cast<double>(bound) / frames : 0;
}

// Whole frames while the content moves `range(0)` tenths of a row per frame, back and forth over
// the whole list; with covers (`range(1)`) each rebound row reads and decodes its cover.
void BM_SongList_ScrollFrame(benchmark::State& state) {
    Scratch data;
    Game game(data.path);
    ListScene scene(game, data.path, state.range(1) != 0);
    const float step = SongItem::kRowHeight * static_cast<float>(state.range(0)) / 10.0f;
    float y = 0, dir = 1;
    double worst = 0;
    long long frames = 0, bound = 0;
    int lastBottom = scene.list->bottomIndex;
    double cpu = 0;
    for (auto _ : state) {
        y += dir * step;
        if (y > scene.end || y < 0) {
            dir = -dir;
            y = std::clamp(y, 0.0f, scene.end);
        }
        scene.content->setAnchoredPosition({0, y});
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuUs();
        game.app->Frame();
        cpu += ThreadCpuUs() - c0;
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, us);
        bound += std::abs(scene.list->bottomIndex - lastBottom);
        lastBottom = scene.list->bottomIndex;
        ++frames;
    }
    ReportFrames(state, worst, bound, frames);
    state.counters["main_thread_cpu_us"] = frames ? cpu / frames : 0;
    state.counters["rows"] = static_cast<double>(scene.list->ListItmes.size());
    state.counters["covers_cached"] = static_cast<double>(SongCovers::Get().size());
}
BENCHMARK(BM_SongList_ScrollFrame)
    ->ArgNames({"tenths_of_a_row", "covers"})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Args({20, 1})
    ->Unit(benchmark::kMicrosecond);

// The same list standing still.
void BM_SongList_IdleFrame(benchmark::State& state) {
    Scratch data;
    Game game(data.path);
    ListScene scene(game, data.path, true);
    double worst = 0, cpu = 0;
    long long frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuUs();
        game.app->Frame();
        cpu += ThreadCpuUs() - c0;
        ++frames;
        worst = std::max(
            worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    ReportFrames(state, worst, 0, 1);
    state.counters["main_thread_cpu_us"] = frames ? cpu / frames : 0;
    state.counters["rows"] = static_cast<double>(scene.list->ListItmes.size());
}
BENCHMARK(BM_SongList_IdleFrame)->Unit(benchmark::kMicrosecond);

// One of the build's covers decoded where it is used: what a rebound row would cost the frame if
// its picture were decoded on the main thread.
void BM_CoverDecodeOnTheMainThread(benchmark::State& state) {
    std::string bytes;
    for (const auto& e : fs::directory_iterator(kContent + "/pictures")) {
        std::ifstream in(e.path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        break;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Engine::Texture::FromEncoded(bytes));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_CoverDecodeOnTheMainThread)->Unit(benchmark::kMicrosecond);

// The download screen's per-frame step while a song's music and chart come from a loopback
// content server slowed to about 1 MB/s, so the download runs throughout.
void BM_DownloadScreen_Pump(benchmark::State& state) {
    Scratch data;
    Game game(data.path);
    ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = kContent;
    o.delayPerChunkMs = 16;
    o.chunkSize = 16384;
    if (!server.Start(o)) {
        state.SkipWithError("content server did not start");
        return;
    }
    GameConfig::contentServer = server.baseUrl();
    SongData* song = nullptr;
    for (SongData* s : DataManager::Instance()->GetAllSongList("normal"))
        if (LevelFiles::MusicSource(*s) == LevelFiles::Source::None) {
            song = s;
            break;
        }
    if (!song) {
        state.SkipWithError("no song left to the server");
        return;
    }
    const std::string old = "http://127.0.0.1:8750";
    if (song->SongUrl.rfind(old, 0) == 0) song->SongUrl = server.baseUrl() + song->SongUrl.substr(old.size());
    auto* panel =
        dynamic_cast<DownLoadPanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::DOWNLOAD, false));
    panel->InitData(song, "endless");
    for (int i = 0; i < 30; ++i) game.app->Frame();
    double worst = 0;
    long long running = 0, frames = 0;
    for (auto _ : state) {
        if (!panel->isDownload || panel->downMusicFinish) {
            // Start over, so every measured step has a download under way.
            state.PauseTiming();
            BrindleTools::DownloadMgr::Instance().ClearAllDownloads();
            BrindleTools::DownloadMgr::DeleteDownloadedFile(LevelFiles::DownloadedMusic(*song));
            UIManager::Instance()->ShowPanel(UIManager::UIType::DOWNLOAD, false);
            panel->InitData(song, "endless");
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        panel->Update();
        worst = std::max(
            worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        running += BrindleTools::DownloadMgr::Instance().ThreadCount();
        ++frames;
        state.PauseTiming();
        usleep(2000);  // the download moves on between frames, as it does between real ones
        state.ResumeTiming();
    }
    state.counters["worst_step_us"] = worst;
    state.counters["workers"] = frames ? static_cast<double>(running) / frames : 0;
    state.counters["progress_pct"] = panel->progress * 100;
}
BENCHMARK(BM_DownloadScreen_Pump)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
