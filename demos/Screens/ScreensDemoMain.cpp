// Shows one of the song screens in a window of any size (--size WxH, 720x1280 by default):
//   SONGLIST [--tab N] [--preview]   the song list on its own screen, a tab, a preview playing
//   DOWNLOAD [--failed]              the download screen fetching a song, or its failure view
//   TASK [--tab 0|1]                 the task panel on the achievements (0) or daily (1) tab
// with --screenshot PATH [--after SECONDS] it writes the frame as a PNG and exits. --content URL
// is the content server (the game's default otherwise); --sample-tasks counts some progress on
// the tasks first and --sample-profile some bests and favourites (use a scratch
// RHYTHMORA_DATA_DIR for both); --promotion URL is the promotion server, whose apps the song list's ad
// rows show from the second run on (the first fetches the catalogue). docs/screens/ come from here.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Art/GameArt.h"
#include "Catalogue/DataManager.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/Texture.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskManager.h"
#include "Promotion/PromoManager.h"
#include "Records/GameConfig.h"
#include "Records/SongData.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/SongListScreen.h"
#include "Screens/TaskPanel.h"
#include "demos/Window/DemoWindow.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: demo_screens SONGLIST|DOWNLOAD|TASK [--tab N] [--preview] [--failed] [--sample-tasks]\n"
        "                    [--sample-profile] [--promotion URL]\n"
        "                    [--content URL] [--size WxH] [--screenshot PATH [--after SECONDS]]\n");
    return 2;
}

// Some bests and favourites, so the rows show their grades and the favourite tab has songs.
void SampleProfile() {
    const auto& songs = DataManager::Instance()->GetAllSongList("normal");
    const int grades[][2] = {{2, 0}, {3, 1}, {6, 3}, {1, 0}, {3, 0}};
    for (size_t i = 0; i < songs.size() && i < 5; ++i) {
        songs[i]->SetLevelStar(grades[i][0]);
        songs[i]->SetLevelCrown(grades[i][1]);
    }
    for (size_t i : {1u, 3u, 6u})
        if (i < songs.size() && !songs[i]->IsFavorite) songs[i]->SetFavorite(true);
}

// Progress on some tasks: one daily task reached, one claimed, an achievement reached.
void SampleTasks() {
    TaskManager* tasks = TaskManager::Instance();
    if (!tasks) return;
    TaskManager::AddCompValueByType(TaskData::TaskType::SCORE, 4200);
    TaskManager::AddCompValueByType(TaskData::TaskType::VIDEO, 1);
    TaskManager::AddCompValueByType(TaskData::TaskType::STAR, 1);
    for (TaskData* t : tasks->DailyTaskList)
        if (t->taskType == TaskData::TaskType::STAR) tasks->Claim(*t);
}

}  // namespace

int main(int argc, char** argv) {
    std::string screen, shot, content, promotion;
    double after = 1.5;
    int tab = -1;
    bool preview = false, failed = false, sampleTasks = false, sampleProfile = false;
    Engine::SdlPlatform::Options options;
    options.width = 720;
    options.height = 1280;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc) {
            shot = argv[++i];
        } else if (a == "--after" && i + 1 < argc) {
            after = std::atof(argv[++i]);
        } else if (a == "--tab" && i + 1 < argc) {
            tab = std::atoi(argv[++i]);
        } else if (a == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else if (a == "--promotion" && i + 1 < argc) {
            promotion = argv[++i];
        } else if (a == "--preview") {
            preview = true;
        } else if (a == "--failed") {
            failed = true;
        } else if (a == "--sample-tasks") {
            sampleTasks = true;
        } else if (a == "--sample-profile") {
            sampleProfile = true;
        } else if (a == "--size" && i + 1 < argc &&
                   DemoWindow::ParseSize(argv[i + 1], options.width, options.height)) {
            ++i;
        } else if (screen.empty() && a[0] != '-') {
            screen = a;
        } else {
            return Usage();
        }
    }
    if (screen != "SONGLIST" && screen != "DOWNLOAD" && screen != "TASK") return Usage();
    if (!content.empty()) GameConfig::contentServer = content;
    auto window = DemoWindow::Open("demo_screens", options);
    if (!window) return 1;
    Engine::App& app = *window;
    Engine::WebRequest::RegisterTextureDecoder(
        [](const std::string& bytes, const std::string&) { return Engine::Texture::FromEncoded(bytes); });
    Engine::WebRequest::RegisterAudioClipDecoder(
        [](const std::string& bytes, const std::string& url, std::string& err) {
            auto clip = Engine::AudioClip::FromBytes(bytes, url);
            if (!clip) err = "audio clip could not be decoded";
            return clip;
        });
    PlayerLocalData::InitData();
    GameArt::Register();
    DownLoadPanel::RegisterTemplate();
    TaskPanel::RegisterTemplate();
    SongListScreen::RegisterTemplate();
    auto* cam = Engine::SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = UIStyle::Palette::background;
    UIManager::Instance();
    if (!promotion.empty()) {
        // The cross-promotion catalogue, as the app shell keeps it; its first frame reads the one
        // an earlier run cached, so that run's apps are there when the list fills.
        auto* promo = Engine::SceneObject::Create("PromoManager")->AddComponent<PromoManager>();
        PromoManager::SetInstance(promo);
        promo->serverBase = promotion;
        promo->Init();
        app.Frame();
    }

    if (sampleProfile) SampleProfile();
    if (screen == "SONGLIST") {
        SongListScreen::ShowPreview(tab < 0 ? 1 : tab, preview);
    } else if (screen == "DOWNLOAD") {
        DownLoadPanel::ShowPreview(failed);
    } else {
        if (sampleTasks) SampleTasks();
        // The task panel opens over the song list, as it does over the menu.
        SongListScreen::ShowPreview(1, false);
        TaskPanel::ShowPreview(tab < 0 ? TaskPanel::kDailyType : tab);
    }
    return DemoWindow::Run(app, shot, after);
}
