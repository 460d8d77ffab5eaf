#include "Screens/LoadScene.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "BrindleTools/AnalyticsDependencies.h"
#include "BrindleTools/DownloadMgr.h"
#include "BrindleTools/FileTool.h"
#include "BrindleTools/MD5Utils.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "BrindleTools/NetworkTool.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "BrindleTools/Vibration.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Engine/UI/Text.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"

using Engine::Log;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "LoadScene";
// Drawn under the panel manager's canvas, so the network tip shows over the screen.
constexpr int kCanvasOrder = -100;

// The lists and their names on the download manager.
constexpr const char* kSongList = "SongList_v2";
constexpr const char* kDailyList = "DailySongList";

// What a download may be checked against: 32 hex digits, written as the download manager
// compares them. Anything else checks nothing (a list that could never pass would be fetched
// again and again for the rest of the app's life).
std::string CheckableMd5(const std::string& md5) {
    if (md5.size() != 32) return "";
    std::string lower(md5);
    for (char& c : lower) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void LoadScene::InitializeApp() {
    if (PlayerLocalData::IsAcceptProctol() && !BrindleTools::OurGameAnalysis::initialized()) {
        BrindleTools::OurGameAnalysis::Init(GameConfig::analyticsAppName, false);
        Log::Info(kLog, "analytics started");
    }
    BrindleTools::MainThreadDispatcher::Initialize();
    BrindleTools::Vibration::Init();
    Log::Info(kLog, "dispatcher and vibration started");
    PlayerLocalData::InitData();
    std::string detail;
    if (BrindleTools::AnalyticsDependencies::CheckAndFixDependencies(detail) ==
        BrindleTools::AnalyticsDependencies::Status::Available)
        Log::Info(kLog, "analytics dependencies in place: ", detail);
    else
        Log::Warning(kLog, "analytics dependencies not available: ", detail);
}

std::string LoadScene::StoredVersionPath() {
    return Engine::Application::persistentDataPath() + kStoredVersionFile;
}

void LoadScene::Awake() {
    InitializeApp();
}

void LoadScene::Start() {
    Engine::Application::targetFrameRate = kTargetFrameRate;
    if (nextScene.empty()) return;
    asyScene = Engine::SceneManager::LoadSceneAsync(nextScene);
    if (!asyScene) {
        Log::Error(kLog, "no scene named '", nextScene, "'");
        return;
    }
    asyScene->allowSceneActivation = false;
    Log::Info(kLog, "loading ", nextScene, " behind the loading screen");
    asyScene->OnCompleted([name = nextScene] { Log::Info(kLog, name, " loaded"); });
    if (!BrindleTools::NetworkTool::IsNetworkReachability())
        UIManager::Instance()->ShowTip(kNetworkTip, kNetworkTipSeconds);
    const std::string stored = StoredVersionPath();
    std::error_code ec;
    std::filesystem::remove(stored, ec);
    if (ec) Log::Warning(kLog, "could not delete ", stored, ": ", ec.message());
    StartRoutine(RequestVersion());
}

Engine::Routine LoadScene::RequestVersion() {
    // No time limit of its own: the 5 s rule of Update bounds the wait, and an answer that comes
    // later still counts while this screen is up.
    auto request = Engine::WebRequest::Get(LevelFiles::ListUrl("version_v2"));
    co_await request;
    if (request->result() != Engine::WebRequest::Result::Success) {
        Log::Warning(kLog, "the version file could not be fetched (", request->error(),
                     "); it is tried again at the next launch");
        BrindleTools::OurGameAnalysis::Event("down_version_fail");
        isDownFinish = true;
        CheckUpdate();
        co_return;
    }
    const std::string text = request->text();
    Log::Info(kLog, "version file: ", text);
    std::string missing;
    switch (VersionData::Read(text, versionData, &missing)) {
        case VersionData::ReadResult::MissingKey:
            // Nothing is decided on half an answer: no list is fetched at this launch, and the
            // 5 s rule lets the game start.
            Log::Error(kLog, "the version file has no \"", missing, "\"; no list is checked at this launch");
            co_return;
        case VersionData::ReadResult::NotAnObject:
            Log::Warning(kLog, "the version file is no JSON object; only missing lists are fetched");
            break;
        case VersionData::ReadResult::Filled:
            break;
    }
    Log::Info(kLog, "version ", versionData.version, ", md5 ", versionData.md5);
    isDownFinish = true;
    CheckUpdate();
    const std::string stored = StoredVersionPath();
    BrindleTools::FileTool::CreatFilePath(stored);
    std::ofstream out(stored, std::ios::binary | std::ios::trunc);
    out << request->bytes();
    if (!out) Log::Warning(kLog, "could not write ", stored);
}

void LoadScene::CheckUpdate() {
    if (versionData.isNeedUpdate && versionData.version != Engine::Application::version)
        UIManager::Instance()->ShowTip(kUpdateTip, kUpdateTipSeconds);
    CheckList(kSongList, "songlist", versionData.md5);
    CheckList(kDailyList, "dailySonglist", versionData.dailysongmd5);
}

void LoadScene::CheckList(const std::string& list, const std::string& unitName, const std::string& md5) {
    const std::string local = LevelFiles::DownloadedList(list);
    const bool present = FileExists(local);
    // An exact comparison: the server writes its digests in lower case, as ours are.
    if (present && (md5.empty() || md5 == BrindleTools::MD5Utils::GetMD5HashFromFile(local))) return;
    if (present) {
        std::string why;
        if (!BrindleTools::DownloadMgr::DeleteDownloadedFile(local, &why))
            Log::Warning(kLog, "could not delete the stale ", local, ": ", why);
    }
    auto unit = BrindleTools::DownloadUnit::Make(unitName, LevelFiles::ListUrl(list), local);
    // The answer's digest, so that a list cut short (or swapped on the way) never takes the
    // place of the packaged one.
    unit->md5 = CheckableMd5(md5);
    Log::Info(kLog, present ? "stale " : "missing ", list, ": fetching ", unit->downUrl);
    BrindleTools::DownloadMgr::Instance().DownloadAsync(unit);
}

void LoadScene::Update() {
    BrindleTools::DownloadMgr::Instance().Update();
    waitTime += Engine::Time::deltaTime;
    if (waitTime > kVersionWaitSeconds) isDownFinish = true;
    if (CanEnterGame()) asyScene->allowSceneActivation = true;
    ShowProgress();
}

bool LoadScene::CanEnterGame() {
    if (!asyScene || asyScene->progress() < 0.9f || !isDownFinish || waitTime <= kMinWaitSeconds)
        return false;
    BrindleTools::OurGameAnalysis::Event("startScene", std::to_string(static_cast<int>(waitTime)));
    return true;
}

void LoadScene::ShowProgress() {
    // Most of the bar is the time the screen stays; the rest is the version check.
    const float shown = 0.8f * std::min(1.0f, waitTime / kMinWaitSeconds) + (isDownFinish ? 0.2f : 0.0f);
    if (progressBar && progressBar->value() < shown) progressBar->setValue(shown);
    if (statusText) {
        const char* status = isDownFinish ? "Loading" : "Checking for new songs";
        // Dots that count the seconds, so a long wait still moves.
        const int dots = static_cast<int>(waitTime * 2.0f) % 4;
        statusText->setText(std::string(status) + std::string(static_cast<size_t>(dots), '.'));
    }
}

void LoadScene::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

void LoadScene::RegisterPreview() {
    ScreenPreviews::Register("LOADING", [](Engine::App&) {
        if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
        auto* canvas = Engine::SceneObject::CreateWith<Engine::RectTransform>("LoadingCanvas");
        UIStyle::MakeCanvas(canvas, kCanvasOrder);
        Engine::Resources::Instantiate(kTemplatePath, canvas->transform());
    });
}

Engine::SceneObject* LoadScene::BuildTemplate(Engine::Transform* parent) {
    auto screen = UIKit::Screen(parent, "LoadScene");
    auto* loader = screen.root->gameObject()->AddComponent<LoadScene>();

    // The ball hopping on its tile while the game gets ready.
    auto* figure = UIKit::Node("figure", screen.column, {0.5f, 0.5f}, {0, 170}, {420, 420});
    auto* skeleton = figure->gameObject()->AddComponent<Engine::SkeletonGraphic>();
    skeleton->Initialize("title");
    skeleton->startingAnimation = "animation";
    skeleton->startingLoop = true;
    skeleton->unscaledTime = true;
    skeleton->raycastTarget = false;

    auto* name = UIKit::Label(screen.column, "title", "Rhythmora", TextStyle::Title);
    name->rectTransform()->setAnchoredPosition({0, -90});

    auto* bottom = UIKit::BottomStrip("bottom", screen.column, 260);
    auto* bar = UIControls::ProgressBar(bottom, 440);
    static_cast<Engine::RectTransform*>(bar->transform())->setAnchoredPosition({0, 20});
    loader->progressBar = Engine::Ref<UIProgressBar>(bar);
    auto* status = UIKit::Label(bottom, "status", "Checking for new songs", TextStyle::Caption,
                                Pal::textSecondary, Engine::TextAnchor::MiddleCenter, {440, 40});
    status->rectTransform()->setAnchoredPosition({0, 76});
    loader->statusText = Engine::Ref<Engine::Text>(status);
    auto* version = UIKit::Label(bottom, "version", "v" + Engine::Application::version, TextStyle::Caption,
                                 Pal::textDisabled, Engine::TextAnchor::MiddleCenter, {440, 32});
    version->setFontSize(20);
    version->rectTransform()->setAnchoredPosition({0, -90});
    return screen.root->gameObject();
}
