#include "demos/Panels/PanelsDemo.h"

#include <functional>
#include <memory>
#include <string>

#include "Art/PanelArt.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIBase.h"

using Engine::Color;
using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Vector2;

namespace {

constexpr Color kInk = Color::FromBytes(38, 34, 62);
constexpr Color kMuted = Color::FromBytes(112, 106, 140);
constexpr Color kCard = Color::FromBytes(250, 248, 255);
constexpr Color kPink = Color::FromBytes(240, 80, 122);
constexpr Color kTeal = Color::FromBytes(34, 170, 158);
constexpr Color kGrey = Color::FromBytes(222, 219, 232);

RectTransform* Rect(const std::string& name, Engine::Transform* parent, Vector2 anchor, Vector2 pos,
                    Vector2 size) {
    auto* rt = static_cast<RectTransform*>(SceneObject::CreateWith<RectTransform>(name, parent)->transform());
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(pos);
    return rt;
}

RectTransform* Stretch(const std::string& name, Engine::Transform* parent) {
    auto* rt = Rect(name, parent, {0, 0}, {0, 0}, {0, 0});
    rt->setAnchorMax({1, 1});
    return rt;
}

Engine::Image* Rounded(RectTransform* rt, Color c, int radius) {
    auto* img = rt->gameObject()->AddComponent<Engine::Image>();
    img->setSprite(PanelArt::RoundedRect(radius));
    img->setType(Engine::Image::Type::Sliced);
    img->setColor(c);
    return img;
}

Engine::Text* Label(RectTransform* rt, const std::string& s, int size, Color c,
                    Engine::TextAnchor align = Engine::TextAnchor::MiddleCenter) {
    auto* t = rt->gameObject()->AddComponent<Engine::Text>();
    t->setText(s);
    t->setFontSize(size);
    t->setColor(c);
    t->setAlignment(align);
    t->raycastTarget = false;
    return t;
}

void Button(Engine::Transform* parent, const std::string& caption, Vector2 pos, Color fill, Color ink,
            std::function<void()> onClick) {
    auto* rt = Rect(caption, parent, {0.5f, 0.5f}, pos, {420, 92});
    Rounded(rt, fill, 46);
    auto* b = rt->gameObject()->AddComponent<MyButton>();
    b->onClick.AddListener(std::move(onClick));
    Label(Stretch("Text", rt), caption, 32, ink);
}

// Full-screen root with a dimmer that keeps touches off what lies below, and a card.
UIBase* PanelFrame(const std::string& name, Engine::Transform* parent, Vector2 cardPos, Vector2 cardSize,
                   float dim, RectTransform*& card) {
    auto* root = Stretch(name, parent);
    auto* panel = root->gameObject()->AddComponent<UIBase>();
    panel->canvasGroup = root->gameObject()->AddComponent<Engine::CanvasGroup>();
    root->gameObject()->AddComponent<Engine::Image>()->setColor({0.02f, 0.02f, 0.08f, dim});
    // The card: a soft shadow, then the face, then whatever the panel puts on it.
    card = Rect("bg", root, {0.5f, 0.5f}, cardPos, cardSize);
    auto* shadow = Stretch("shadow", card);
    shadow->setOffsetMin({-30, -44});
    shadow->setOffsetMax({30, 16});
    auto* shadowImg = shadow->gameObject()->AddComponent<Engine::Image>();
    shadowImg->setSprite(PanelArt::SoftRect(40, 28));
    shadowImg->setType(Engine::Image::Type::Sliced);
    shadowImg->setColor({0, 0, 0.05f, 0.5f});
    shadowImg->raycastTarget = false;
    Rounded(Stretch("face", card), kCard, 40);
    panel->bgform = card;
    return panel;
}

SceneObject* BuildMenu(Engine::Transform* parent) {
    RectTransform* card = nullptr;
    UIBase* panel = PanelFrame(PanelsDemo::kMenuName, parent, {0, 130}, {580, 640}, 0.35f, card);
    auto* badge = Rect("badge", card, {0.5f, 1}, {0, -78}, {96, 96});
    Rounded(badge, kPink, 48);
    Label(Stretch("note", badge), "\xe2\x99\xaa", 54, Color::white());
    Label(Rect("title", card, {0.5f, 1}, {0, -176}, {520, 60}), "Panel manager", 44, kInk);
    Label(Rect("subtitle", card, {0.5f, 1}, {0, -232}, {520, 40}), "stacked panels, back key and toasts", 26,
          kMuted);
    Button(card, "Open a dialog", {0, -10}, kPink, Color::white(),
           [] { UIManager::Instance()->ShowPanel(PanelsDemo::kDialogType, true); });
    Button(card, "Show a toast", {0, -120}, kTeal, Color::white(),
           [] { UIManager::Instance()->ShowTip("Got 100 coins.", 1.5f); });
    Button(card, "Close", {0, -230}, kGrey, kInk,
           [] { UIManager::Instance()->HidePanel(PanelsDemo::kMenuType, true); });
    return panel->gameObject();
}

SceneObject* BuildDialog(Engine::Transform* parent) {
    RectTransform* card = nullptr;
    UIBase* panel = PanelFrame(PanelsDemo::kDialogName, parent, {0, -40}, {500, 380}, 0.3f, card);
    Label(Rect("title", card, {0.5f, 1}, {0, -74}, {440, 56}), "Stacked on top", 40, kInk);
    auto* body = Label(Rect("body", card, {0.5f, 1}, {0, -160}, {420, 90}),
                       "The back key closes the top panel first, then the one below.", 26, kMuted);
    body->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    Button(card, "OK", {0, -110}, kPink, Color::white(),
           [] { UIManager::Instance()->HidePanel(PanelsDemo::kDialogType, true); });
    return panel->gameObject();
}

// A vertical gradient, top colour first.
std::shared_ptr<Engine::Sprite> Gradient(Color top, Color bottom) {
    auto tex = std::make_shared<Engine::Texture>(2, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, Color::Lerp(bottom, top, y / 127.0f));
    tex->Apply();
    return Engine::Sprite::Create(tex, "DemoGradient");
}

void BuildBackdrop() {
    auto* go = SceneObject::CreateWith<RectTransform>("Backdrop");
    auto* canvas = go->AddComponent<Engine::Canvas>();
    canvas->sortingOrder = -10;
    auto* scaler = go->AddComponent<Engine::CanvasScaler>();
    scaler->referenceResolution = {UIManager::kReferenceWidth, UIManager::kReferenceHeight};
    scaler->matchWidthOrHeight = 0.5f;
    auto* bg = Stretch("gradient", go->transform());
    bg->gameObject()->AddComponent<Engine::Image>()->setSprite(
        Gradient(Color::FromBytes(58, 40, 120), Color::FromBytes(16, 70, 104)));
    // Three faint lanes, the track's columns.
    for (int i = -1; i <= 1; ++i) {
        auto* lane = Rect("lane", bg, {0.5f, 0}, {i * 170.0f, 330}, {130, 660});
        lane->gameObject()->AddComponent<Engine::Image>()->setColor({1, 1, 1, 0.05f});
    }
    Label(Rect("title", bg, {0.5f, 1}, {0, -110}, {700, 90}), "RHYTHMORA", 72, {1, 1, 1, 0.9f});
}

}  // namespace

void PanelsDemo::RegisterTemplates() {
    Engine::Resources::RegisterTemplate(std::string(UIManager::uiPath) + kMenuName, &BuildMenu);
    Engine::Resources::RegisterTemplate(std::string(UIManager::uiPath) + kDialogName, &BuildDialog);
}

void PanelsDemo::Launch() {
    RegisterTemplates();
    auto* cam = SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::FromBytes(16, 14, 30);
    BuildBackdrop();

    auto* ui = SceneObject::CreateWith<RectTransform>("UIRoot");
    ui->AddComponent<Engine::Canvas>()->sortingOrder = 10;
    auto* scaler = ui->AddComponent<Engine::CanvasScaler>();
    scaler->referenceResolution = {UIManager::kReferenceWidth, UIManager::kReferenceHeight};
    scaler->matchWidthOrHeight = 0.5f;
    auto* manager = ui->AddComponent<UIManager>();
    manager->UInames[static_cast<int>(kMenuType)] = kMenuName;
    manager->UInames[static_cast<int>(kDialogType)] = kDialogName;
    ui->AddComponent<PanelsDemo>();
}

void PanelsDemo::Start() {
    StartRoutine(Script());
}

Engine::Routine PanelsDemo::Script() {
    co_await Engine::WaitForSecondsRealtime(0.4f);
    UIManager::Instance()->ShowPanel(kMenuType, true);
    co_await Engine::WaitForSecondsRealtime(0.6f);
    UIManager::Instance()->ShowPanel(kDialogType, true);
    co_await Engine::WaitForSecondsRealtime(0.6f);
    UIManager::Instance()->ShowTip("Got 100 coins.", 2.5f);
}
