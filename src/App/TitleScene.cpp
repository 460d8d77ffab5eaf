/*
 * Builds the title screen with the privacy dialog on one canvas, and starts the profile's sync
 * whenever that scene has loaded. The preview goes through the same registration, so it shows the
 * same scene and triggers the same sync.
 */
#include "App/TitleScene.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIStyle.h"
#include "Profile/SaveManager.h"
#include "Screens/LoginPanel.h"
#include "Screens/ProtocolPanel.h"

namespace {
constexpr int kCanvasOrder = -100;
}  // namespace

void TitleScene::Register() {
    LoginPanel::RegisterTemplate();
    // The promotion screens register this template too; the check keeps whichever registration
    // came first.
    if (!Engine::Resources::HasTemplate(ProtocolPanel::kTemplate)) ProtocolPanel::RegisterTemplate();
    Engine::SceneManager::RegisterScene(kName, [](Engine::Scene&) {
        auto* canvas = Engine::SceneObject::CreateWith<Engine::RectTransform>("TitleCanvas");
        UIStyle::MakeCanvas(canvas, kCanvasOrder);
        if (!Engine::Resources::Instantiate(LoginPanel::kTemplatePath, canvas->transform()))
            Engine::Log::Error("TitleScene", "the title screen's template is missing");
        // Drawn over the title; it deactivates itself when the terms were accepted before.
        if (!Engine::Resources::Instantiate(ProtocolPanel::kTemplate, canvas->transform()))
            Engine::Log::Error("TitleScene", "the privacy dialog's template is missing");
    });
    // The listener hears of every scene loaded, hence the name check. Each call of Register adds
    // another listener, so a second call would sync twice per load.
    Engine::SceneManager::AddSceneLoadedListener([](const std::string& scene) {
        if (scene == kName) SaveManager::Instance()->SyncWithAccount();
    });
}

void TitleScene::RegisterPreview() {
    ScreenPreviews::Register("TITLE", [](Engine::App&) {
        // Registers only when the scene is unknown, which keeps the sync listener single.
        if (!Engine::SceneManager::HasScene(kName)) Register();
        Engine::SceneManager::LoadScene(kName);
    });
}
