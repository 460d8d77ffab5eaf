#include "App/OwnSongDrops.h"

#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Input.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Records/SongData.h"
#include "Run/GameManager.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/ImportPanel.h"
#include "Songmaking/OwnSongImport.h"

namespace {
constexpr const char* kLog = "OwnSongDrops";
}

OwnSongDrops* OwnSongDrops::Launch(const std::string& importFile) {
    if (!current_) {
        Engine::SceneObject* go = Engine::SceneObject::Create("OwnSongDrops");
        Engine::DontDestroyOnLoad(go);
        current_ = Engine::Ref<OwnSongDrops>(go->AddComponent<OwnSongDrops>());
    }
    if (!importFile.empty()) current_->pending_ = importFile;
    return current_.get();
}

void OwnSongDrops::OnDestroy() {
    if (current_.raw() == this) current_.reset();
}

void OwnSongDrops::Update() {
    for (const std::string& path : Engine::Input::droppedFiles()) Offer(path);
    // --import's file waits for the main menu to settle, past the title, any first run and the dialogs the
    // menu opens on arrival, so that the panel is on top and its "Play" has a game scene to start in.
    if (pending_.empty()) return;
    UIManager* ui = UIManager::Current();
    GameManager* run = GameManager::Instance();
    const bool menuFree =
        ui && ui->IsActive(UIManager::UIType::MAIN) && run && !run->IsPlay && !DialogOpen(*ui);
    menuFreeSeconds_ = menuFree ? menuFreeSeconds_ + Engine::Time::unscaledDeltaTime : 0;
    if (menuFreeSeconds_ >= kSettleSeconds) {
        const std::string path = std::move(pending_);
        pending_.clear();
        Offer(path);
    }
}

bool OwnSongDrops::Offer(const std::string& path) {
    Engine::Log::Info(kLog, "song handed in: ", path);
    if (GameManager* run = GameManager::Instance(); run && run->IsPlay) {
        Toast(kDuringRun);
        return false;
    }
    OwnSongImport* import = OwnSongImport::Instance();
    if (!import) return false;
    if (import->Busy()) {
        Toast(kBusy);
        return false;
    }
    if (!import->Start(path)) {
        Toast(kNotAFile);
        return false;
    }
    OpenPanel();
    return true;
}

bool OwnSongDrops::DialogOpen(const UIManager& ui) {
    for (const auto& [type, panel] : ui.PanelDict())
        if (type != UIManager::UIType::MAIN && type != UIManager::UIType::TIP && ui.IsActive(type))
            return true;
    return false;
}

void OwnSongDrops::Toast(const char* text) {
    if (UIManager* ui = UIManager::Instance()) ui->ShowTip(text, kToastSeconds);
}

void OwnSongDrops::OpenPanel() {
    ImportPanel::Open(
        [] {
            OwnSongImport* import = OwnSongImport::Instance();
            return import ? import->Progress() : OwnSongProgress{};
        },
        [](const std::string& songName) { PlaySong(songName); });
}

void OwnSongDrops::PlaySong(const std::string& songName) {
    SongData* song = LevelFiles::FindSong(songName);
    UIManager* ui = UIManager::Instance();
    if (!song || !ui) return;
    // The menus' game scene starts runs; over the title there is none yet.
    if (!GameManager::Instance()) {
        Toast(kPlayFromMenu);
        return;
    }
    // As a row of the song list does: the download screen finds the files on the device and
    // starts the run.
    if (auto* panel = dynamic_cast<DownLoadPanel*>(ui->ShowPanel(UIManager::UIType::DOWNLOAD, true)))
        panel->InitData(song, "endless");
    // Its place in the all-songs list, which the menu's next song follows (built here if no screen
    // has asked for it yet).
    if (DataManager* data = DataManager::Instance()) data->GetAllSongList("normal");
    PlayerLocalData::SetPlayingSongIdx(song->listIndex);
}
