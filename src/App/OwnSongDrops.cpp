#include "App/OwnSongDrops.h"

#include "App/GameScene.h"
#include "App/TitleScene.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Input.h"
#include "Panel/UIManager.h"
#include "Run/GameManager.h"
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
    // The loading screen brings the song lists up to date first: the catalogue the import joins
    // is the one the menus will show.
    const std::string& scene = Engine::SceneManager::GetActiveScene().name();
    if (!pending_.empty() && (scene == TitleScene::kName || scene == GameScene::kName)) {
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

void OwnSongDrops::Toast(const char* text) {
    if (UIManager* ui = UIManager::Instance()) ui->ShowTip(text, kToastSeconds);
}

void OwnSongDrops::OpenPanel() {}
