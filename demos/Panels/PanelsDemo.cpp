/*
 * Shows the panel manager at work: a menu panel, a dialog stacked on it and a toast, in front of a
 * painted backdrop. Launch() registers the two panel builders as templates, creates the camera and
 * backdrop, then a UI root whose UIManager learns the panels' names. The component added last
 * plays a timed script that opens the panels through UIManager, and the buttons inside them call
 * the same manager to open and close panels.
 */
#include "demos/Panels/PanelsDemo.h"

#include <string>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Render/Camera.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIBase.h"
#include "Panel/UIButtons.h"
#include "Panel/UIKit.h"
#include "Panel/UIStyle.h"

using Engine::Color;
using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

// Places a button made by UIButtons on its card, `y` from the card's centre.
UIButtons::Parts At(UIButtons::Parts b, float y) {
    // Handing the parts back lets the caller go straight on to .button->onClick.
    b.root->setAnchoredPosition({0, y});
    return b;
}

// A template builder: it creates the whole panel under the given parent and returns its root
// object. The root needs the UIBase that is wired to the dialog, as that is the component the
// manager's panels are made with.
SceneObject* BuildMenu(Engine::Transform* parent) {
    auto dialog = UIKit::Dialog(parent, PanelsDemo::kMenuName, {580, 660}, "Panel manager", false);
    dialog.dimmer->setColor(Pal::dimmer.WithAlpha(0.35f));
    dialog.card->setAnchoredPosition({0, 120});
    auto* panel = dialog.root->gameObject()->AddComponent<UIBase>();
    dialog.Wire(panel);
    // The title moves down under a round badge with the music note.
    dialog.title->rectTransform()->setAnchoredPosition({0, -176});
    // From the card's top edge downwards: the badge covers 32 to 136, the title sits at 176 and
    // the subtitle at 226. Moving one means checking the others.
    auto* badge = UIKit::Node("badge", dialog.card, {0.5f, 1}, {0, -84}, {104, 104});
    UIKit::Shadow(badge, UIStyle::kButtonShadow, 52);
    // A radius of 52 is half the badge's 104, which makes the face a circle. It is decoration, so
    // it is kept out of pointer hits.
    UIKit::Rounded(UIKit::Stretch("face", badge), Pal::primary, 52)->raycastTarget = false;
    UIKit::Icon(badge, "note", UIIcons::kMusic, 60);
    auto* subtitle = UIKit::Label(dialog.card, "subtitle", "stacked panels, back key and toasts",
                                  TextStyle::Caption, Pal::textSecondary);
    subtitle->rectTransform()->setAnchorMin({0.5f, 1});
    subtitle->rectTransform()->setAnchorMax({0.5f, 1});
    subtitle->rectTransform()->setAnchoredPosition({0, -226});
    At(UIButtons::Primary(dialog.card, "Open a dialog"), -10).button->onClick.AddListener([] {
        UIManager::Instance()->ShowPanel(PanelsDemo::kDialogType, true);
    });
    At(UIButtons::Video(dialog.card, "Show a toast"), -128).button->onClick.AddListener([] {
        UIManager::Instance()->ShowTip("Got 100 coins.", 1.5f);
    });
    // Hides the panel by its type, so the button works only while kMenuType is mapped to this
    // panel in Launch().
    At(UIButtons::Ghost(dialog.card, "Close", {UIStyle::kButtonWidth, UIStyle::kButtonSmallHeight}), -240)
        .button->onClick.AddListener([] { UIManager::Instance()->HidePanel(PanelsDemo::kMenuType, true); });
    return dialog.root->gameObject();
}

SceneObject* BuildDialog(Engine::Transform* parent) {
    auto dialog = UIKit::Dialog(parent, PanelsDemo::kDialogName, {520, 400}, "Stacked on top", true);
    dialog.dimmer->setColor(Pal::dimmer.WithAlpha(0.3f));
    dialog.card->setAnchoredPosition({0, -40});
    auto* panel = dialog.root->gameObject()->AddComponent<UIBase>();
    dialog.Wire(panel);
    auto* body =
        UIKit::Label(dialog.body, "body", "The back key closes the top panel first, then the one below.",
                     TextStyle::Body, Pal::textSecondary, Engine::TextAnchor::UpperCenter, {456, 90});
    body->rectTransform()->setAnchorMin({0.5f, 1});
    body->rectTransform()->setAnchorMax({0.5f, 1});
    body->rectTransform()->setAnchoredPosition({0, -45});
    // One handler for both ways out, the OK button and the corner button. It captures nothing and
    // so depends on no object built here.
    auto close = [] { UIManager::Instance()->HidePanel(PanelsDemo::kDialogType, true); };
    auto ok = UIButtons::Primary(dialog.body, "OK", {360, UIStyle::kButtonHeight});
    ok.root->setAnchorMin({0.5f, 0});
    ok.root->setAnchorMax({0.5f, 0});
    // Measured from the bottom edge of the body; the lip under the button is added so that it does
    // not eat into the margin.
    ok.root->setAnchoredPosition({0, 48 + UIStyle::kButtonLip});
    ok.button->onClick.AddListener(close);
    dialog.close->onClick.AddListener(close);
    return dialog.root->gameObject();
}

void BuildBackdrop() {
    auto* go = SceneObject::CreateWith<RectTransform>("Backdrop");
    // Sorted at -10, behind the UI root's canvas at 10.
    UIStyle::MakeCanvas(go, -10);
    auto* bg = UIKit::Stretch("gradient", go->transform());
    bg->gameObject()->AddComponent<Engine::Image>()->setSprite(
        PanelArt::VerticalGradient(Pal::backgroundTop, Pal::backgroundBottom));
    // Three faint lanes, the track's columns, in the track's colours.
    const Color lanes[3] = {Pal::trackBlue, Pal::trackRed, Pal::trackYellow};
    // i is both position and index: -1, 0, 1 give x = -170, 0, 170 and lanes[0] to lanes[2]. At
    // 130 wide the lanes leave gaps of 40, and a centre at 330 with a height of 660 rests them on
    // the bottom edge.
    for (int i = -1; i <= 1; ++i) {
        auto* lane = UIKit::Node("lane", bg, {0.5f, 0}, {i * 170.0f, 330}, {130, 660});
        lane->gameObject()->AddComponent<Engine::Image>()->setColor(lanes[i + 1].WithAlpha(0.07f));
    }
    auto* title = UIKit::Label(bg, "title", "RHYTHMORA", TextStyle::Title, Color{1, 1, 1, 0.9f});
    title->setFontSize(72);
    title->rectTransform()->setAnchorMin({0.5f, 1});
    title->rectTransform()->setAnchorMax({0.5f, 1});
    title->rectTransform()->setSizeDelta({700, 96});
    title->rectTransform()->setAnchoredPosition({0, -110});
}

}  // namespace

void PanelsDemo::RegisterTemplates() {
    // The key is the manager's path prefix plus the panel's name. The same names go into UInames
    // in Launch(); if the two differ, the panel type no longer leads to its builder.
    Engine::Resources::RegisterTemplate(std::string(UIManager::uiPath) + kMenuName, &BuildMenu);
    Engine::Resources::RegisterTemplate(std::string(UIManager::uiPath) + kDialogName, &BuildDialog);
}

void PanelsDemo::Launch() {
    // Has to happen before the script first asks for a panel.
    RegisterTemplates();
    auto* cam = SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Pal::background;
    BuildBackdrop();

    auto* ui = SceneObject::CreateWith<RectTransform>("UIRoot");
    UIStyle::MakeCanvas(ui, 10);
    auto* manager = ui->AddComponent<UIManager>();
    // UInames is indexed by panel type, so these entries tie the demo's two types to the templates
    // registered above.
    manager->UInames[static_cast<int>(kMenuType)] = kMenuName;
    manager->UInames[static_cast<int>(kDialogType)] = kDialogName;
    // Added once the manager exists and knows its names, since the script reaches it through
    // UIManager::Instance().
    ui->AddComponent<PanelsDemo>();
}

void PanelsDemo::Start() {
    StartRoutine(Script());
}

Engine::Routine PanelsDemo::Script() {
    // The waits add up: the menu opens at about 0.4 s, the dialog at 1.0 s and the toast at 1.6 s.
    // A capture meant to show all three has to fall after that and within the toast's 2.5 s.
    co_await Engine::WaitForSecondsRealtime(0.4f);
    UIManager::Instance()->ShowPanel(kMenuType, true);
    co_await Engine::WaitForSecondsRealtime(0.6f);
    UIManager::Instance()->ShowPanel(kDialogType, true);
    co_await Engine::WaitForSecondsRealtime(0.6f);
    UIManager::Instance()->ShowTip("Got 100 coins.", 2.5f);
}
