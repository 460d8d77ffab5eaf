/*
 * Shows a skin on a separate stage seen through the menu screen's preview area. The stage is made
 * once when the screen awakes, is switched on and off with the screen, and is dressed by
 * ChangeBall. Each LateUpdate turns the preview area's screen corners into the stage camera's
 * viewport, so the picture follows the layout. While the screen is enabled the waiting run's
 * canvas is off and remembered in hiddenRunCanvas_, and OnDisable gives it back. Build lays out
 * the preview area and the scrolling list, and the registered panel template wraps them in a
 * header with a coin counter and the way back.
 */
#include "Screens/SkinUiMain.h"

#include <algorithm>
#include <cmath>

#include "Art/PanelArt.h"
#include "Art/SkinStage.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Mathf.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/ScrollRect.h"
#include "Panel/MyButton.h"
#include "Panel/UIBadges.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Run/GameManager.h"
#include "Run/GameResources.h"
#include "Screens/BallThemeItem.h"
#include "Screens/MainView.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "SkinUiMain";
// Each stage stands at a place of its own, far under any run's track.
constexpr float kStageDepth = -2000;
constexpr float kStageSpacing = 100;
int stagesMade = 0;

bool IsCharacter(int id) {
    const auto& men = GameConfig::SkinManIds;
    return std::find(men.begin(), men.end(), id) != men.end();
}

// Gives null for a missing object as well as for one without a renderer, so it can be chained onto
// Part and tested once.
Engine::Material* MaterialOf(Engine::SceneObject* o) {
    if (!o) return nullptr;
    auto* r = o->GetComponent<Engine::Renderer>();
    return r ? r->material().get() : nullptr;
}

Engine::SceneObject* Part(Engine::SceneObject* root, const char* name) {
    if (!root) return nullptr;
    Engine::Transform* t = root->transform()->FindDeep(name);
    return t ? t->gameObject() : nullptr;
}

}  // namespace

void SkinUiMain::Awake() {
    type = UiType::Main;
    MakeStage();
}

// A second call does nothing. When the template cannot be made, stage, ball and kid stay null; the
// other methods test for that, so the list goes on working under an empty preview.
void SkinUiMain::MakeStage() {
    if (stage) return;
    Engine::SceneObject* o = Engine::Resources::Instantiate(SkinStage::kTemplatePath, nullptr);
    if (!o) {
        Engine::Log::Error(kLog, "no skin stage template: the preview stays empty");
        return;
    }
    // The stage belongs to the screen, which lives for the app's life.
    Engine::DontDestroyOnLoad(o);
    // The counter is read before it grows: the first stage stands at x = 0, the second at 100, the
    // third at 200, all at y = -2000. It is never lowered, so two stages do not share a place.
    o->transform()->setPosition({stagesMade++ * kStageSpacing, kStageDepth, 0});
    stage = o;
    ball = Part(o, "ball");
    kid = Part(o, "kid");
    if (Engine::SceneObject* backdrop = Part(o, "backdrop"))
        if (Engine::Material* m = MaterialOf(backdrop)) {
            const auto gradient = PanelArt::VerticalGradient(Pal::backgroundTop, Pal::backgroundBottom);
            if (gradient) m->SetTexture(kBaseMap, gradient->texture);
        }
    // The stage takes the screen's present state: one made for a screen that is still off must not
    // be drawn until OnEnable turns it on.
    o->SetActive(isActiveAndEnabled());
}

void SkinUiMain::OnEnable() {
    if (stage) stage->SetActive(true);
    HideRunInterface();
}

// Acts only on a canvas that is enabled, which makes the call from every LateUpdate cheap. A
// canvas that was already off is not remembered, so OnDisable does not turn on something this
// screen did not turn off.
void SkinUiMain::HideRunInterface() {
    // The preview is a window onto the stage; the run waiting under the menu keeps its interface
    // out of it while the window is open (also a run's made after the window opened).
    GameManager* run = GameManager::Instance();
    if (run && run->hud.gameCanvas && run->hud.gameCanvas->enabled()) {
        // Only one canvas can be remembered, so when another run has taken over, the earlier
        // canvas is given back before the new one replaces it.
        if (hiddenRunCanvas_ && hiddenRunCanvas_ != run->hud.gameCanvas) hiddenRunCanvas_->setEnabled(true);
        hiddenRunCanvas_ = run->hud.gameCanvas;
        hiddenRunCanvas_->setEnabled(false);
    }
}

void SkinUiMain::OnDisable() {
    if (stage) stage->SetActive(false);
    if (hiddenRunCanvas_) hiddenRunCanvas_->setEnabled(true);
    // Forgotten once given back, so a later OnDisable cannot enable it a second time.
    hiddenRunCanvas_.reset();
}

void SkinUiMain::OnDestroy() {
    // The stage was instantiated without a parent and kept across scene loads, so it does not go
    // with the screen and has to be destroyed here.
    if (stage) Engine::Destroy(stage.get());
}

void SkinUiMain::LateUpdate() {
    HideRunInterface();
    if (!stage || !Engine::App::Exists()) return;
    Engine::Platform& platform = Engine::App::Current().platform();
    const float w = static_cast<float>(platform.screenWidth()),
                h = static_cast<float>(platform.screenHeight());
    // The divisions below need a screen with an area; a window without one keeps the last
    // viewport.
    if (w < 1 || h < 1) return;
    if (Engine::SceneObject* camObj = Part(stage.get(), "camera"))
        if (auto* cam = camObj->GetComponent<Engine::Camera>(); cam && previewArea) {
            // An overlay canvas lays its elements out in screen pixels.
            Vector3 corners[4];
            previewArea->GetWorldCorners(corners);
            // Corner 0 serves as the lower left and corner 2 as the upper right, both as fractions
            // of the screen. On a 1000 x 2000 screen an area from (100, 1200) to (900, 1800) gives
            // x 0.1, y 0.6, width 0.8 and height 0.3. The clamp cuts off whatever lies outside the
            // screen.
            const float x0 = std::clamp(corners[0].x / w, 0.0f, 1.0f),
                        y0 = std::clamp(corners[0].y / h, 0.0f, 1.0f);
            const float x1 = std::clamp(corners[2].x / w, 0.0f, 1.0f),
                        y1 = std::clamp(corners[2].y / h, 0.0f, 1.0f);
            cam->rect = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
    if (Engine::SceneObject* back = Part(stage.get(), "backdrop")) {
        // Fills the backdrop camera's whole view.
        const float height = 2 * SkinStage::kBackdropDistance * std::tan(15.0f * Engine::Mathf::Deg2Rad);
        back->transform()->setLocalScale({height * w / h * 1.02f, height * 1.02f, 1});
    }
}

// Shows either the figure or the ball and hides the other. A skin without colours returns before
// anything changes, so the previous preview, its texture and its variant stay.
void SkinUiMain::ChangeBall(int id) {
    const std::shared_ptr<GameResources>& assets = GameResources::Shared();
    const BallColor* colors = assets ? assets->BallColorOfSkin(id) : nullptr;
    if (!colors) {
        Engine::Log::Warning(kLog, "skin ", id, " has no colours");
        return;
    }
    // One of the skin's three colour variants, at random.
    shownVariant_ = std::uniform_int_distribution<int>(0, 2)(rng_);
    shownTexture_ = colors->colorsGroup1[shownVariant_];
    if (IsCharacter(id)) {
        if (kid) kid->SetActive(true);
        if (ball) ball->SetActive(false);
        if (kid)
            if (auto* anim = kid->GetComponent<Engine::Animator>()) anim->Play("down");
        if (Engine::Material* m = MaterialOf(Part(kid.get(), "skin_man")))
            m->SetTexture(kBaseMap, shownTexture_);
        const bool gear = id == kGearSkin;
        for (const char* name : {"man_earphone", "man_glasses", "man_bag"}) {
            Engine::SceneObject* part = Part(kid.get(), name);
            if (!part) continue;
            // Set both ways because the figure is shared by all character skins: going from 1009
            // to another one has to take the gear off again.
            part->SetActive(gear);
            if (gear)
                if (Engine::Material* m = MaterialOf(part)) m->SetTexture(kBaseMap, shownTexture_);
        }
        return;
    }
    if (kid) kid->SetActive(false);
    if (ball) ball->SetActive(true);
    if (ball)
        if (auto* anim = ball->GetComponent<Engine::Animator>()) anim->Play("Ball");
    if (Engine::Material* m = MaterialOf(ball.get())) m->SetTexture(kBaseMap, shownTexture_);
}

// The menu is linked only if its panel existed when this one was built; otherwise there are no
// figures to bring up to date.
void SkinUiMain::Refresh() {
    if (main) main->RefreshDataText();
}

SkinUiMain* SkinUiMain::Build(RectTransform* column, float top, float previewHeight, float bottom) {
    auto* rootRt = UIKit::Stretch("SkinUiMain", column);
    auto* view = rootRt->gameObject()->AddComponent<SkinUiMain>();

    // The window onto the stage, with a faint frame so it reads as part of the screen.
    auto* preview = UIKit::TopStrip("previewArea", rootRt, previewHeight, top);
    view->previewArea = preview;

    // The list: a scroll view down to `bottom`.
    const float listTop = top + previewHeight + UIStyle::Space::s;
    auto* area = UIKit::Stretch("skinList", rootRt);
    // The area is stretched over its parent, so the offsets work as insets: a negative y here
    // pulls the top edge down by listTop, and the positive y below lifts the bottom edge.
    area->setOffsetMax({0, -listTop});
    area->setOffsetMin({0, bottom});
    UIKit::Rounded(area, Pal::surface, UIStyle::Radius::large)->raycastTarget = true;
    auto* viewport = UIKit::Stretch("viewport", area, UIStyle::Space::s);
    viewport->gameObject()->AddComponent<Engine::RectMask2D>();
    auto* content =
        UIKit::Node("content", viewport, {0.5f, 1}, {}, {UIStyle::kColumnWidth - 2 * UIStyle::Space::m, 0});
    // Anchor and pivot both sit at the top centre, so the content grows downwards from zero height
    // and its first row stays at the top.
    content->setPivot({0.5f, 1});
    auto* scroll = area->gameObject()->AddComponent<Engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->setViewport(viewport);
    scroll->setContent(content);
    view->BuildItems(content, kColumns, kItemWidth, kItemHeight, UIStyle::Space::s);
    return view;
}

// Registers a builder and builds nothing yet. UIManager has to exist by the time the builder runs,
// since it is asked for the menu panel there.
void SkinUiMain::RegisterPanelTemplate() {
    Engine::Resources::RegisterTemplate(kPanelTemplatePath, [](Engine::Transform* parent) {
        UIKit::ScreenParts s = UIKit::Screen(parent, "ThemePanel", false);
        // The panel itself only opens and closes: the skins are the screen's content.
        auto* panel = s.root->gameObject()->AddComponent<UIBase>();
        s.Wire(panel);
        UIKit::HeaderParts header = UIKit::HeaderBar(s, "Skins");
        UICoinCounter* coins = UIBadges::CoinCounter(header.right, true);
        coins->Bind(PlayerLocalData::CoinValue());
        if (coins->plus)
            coins->plus->onClick.AddListener([] {
                AudioManager::Instance()->PlaySound(MusicName::btn, true, false);
                UIManager::Instance()->ShowPanel(UIManager::UIType::COINSHOP, true);
            });
        // Back to the menu, by the header's button or the back key.
        panel->backAction = [] {
            AudioManager::Instance()->PlaySound(MusicName::btn, true, false);
            UIManager* ui = UIManager::Instance();
            ui->HidePanel(UIManager::UIType::THEME_MAIN, false);
            ui->ShowPanel(UIManager::UIType::MAIN, true);
        };
        if (header.back) header.back->onClick.AddListener(panel->backAction);
        SkinUiMain* view = Build(s.column, UIStyle::kHeaderHeight, 430, UIStyle::Space::l);
        // The menu's figures follow a purchase made here.
        if (auto* menu = dynamic_cast<MainView*>(UIManager::Instance()->GetPanel(UIManager::UIType::MAIN)))
            view->main = menu;
        return s.root->gameObject();
    });
}
