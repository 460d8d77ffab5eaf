/*
 * Builds the loading screen on a canvas of its own and tells its loader which scene comes next.
 * Registering only stores the builder; the canvas and screen are made when the scene loads.
 */
#include "App/LoadingScene.h"

#include "App/TitleScene.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/UIStyle.h"
#include "Screens/LoadScene.h"

namespace {
// Under the panel manager's canvas: tips show over the screen.
constexpr int kCanvasOrder = -100;
}  // namespace

void LoadingScene::Register() {
    LoadScene::RegisterTemplate();
    Engine::SceneManager::RegisterScene(kName, [](Engine::Scene&) {
        auto* canvas = Engine::SceneObject::CreateWith<Engine::RectTransform>("LoadingCanvas");
        UIStyle::MakeCanvas(canvas, kCanvasOrder);
        Engine::SceneObject* root =
            Engine::Resources::Instantiate(LoadScene::kTemplatePath, canvas->transform());
        auto* loader = root ? root->GetComponent<LoadScene>() : nullptr;
        // A template that gives no root and a root without a LoadScene both end here, before
        // nextScene is touched.
        if (!loader) {
            Engine::Log::Error("LoadingScene", "the loading screen's template is missing");
            return;
        }
        // Set on the new instance, so the template itself names no following scene.
        loader->nextScene = TitleScene::kName;
    });
}
