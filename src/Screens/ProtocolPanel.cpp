/*
 * Asks for consent to the terms and remembers the answer. Awake switches the panel off when
 * acceptance is already stored; otherwise HoldDecline keeps the decline button hidden until a
 * tween has run out. Accepting stores the answer, hides the panel and notifies the main scene,
 * while declining quits the application. The two document buttons only open web pages and leave
 * the panel as it was.
 */
#include "Screens/ProtocolPanel.h"

#include "Art/UIIcons.h"
#include "BrindleTools/PlatformTool.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIButtons.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStack.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Records/MainSceneEvent.h"
#include "Screens/PreviewBackdrop.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::SceneObject;
using Engine::TextAnchor;
using Pal = UIStyle::Palette;
using Space = UIStyle::Space;

namespace {

constexpr float kCardWidth = 620;
constexpr float kCardHeight = 800;
constexpr float kBodyWidth = kCardWidth - 2 * Space::xl;

// The button handlers play this sound, not the panel's methods, so calling those methods from code
// is silent.
void Tap() {
    AudioManager::Instance()->PlaySound(MusicName::btn);
}

}  // namespace

void ProtocolPanel::Awake() {
    if (PlayerLocalData::IsAcceptProctol()) {
        gameObject()->SetActive(false);
        return;
    }
    HoldDecline();
}

void ProtocolPanel::HoldDecline() {
    if (!closeBtn) return;
    // The button's own scale tween is the timer: it shows once the tween is done.
    closeBtn->SetActive(false);
    // The callback holds a checked reference to the button and not the panel itself, because the
    // button may be gone by the time the tween completes.
    Engine::Ref<SceneObject> button = closeBtn;
    declineTimer_ = Engine::Tween::DOScale(closeBtn->transform(), 1.0f, kDeclineDelay)
                        ->SetUpdate(true)
                        ->OnComplete([button] {
                            if (button) button->SetActive(true);
                        });
}

void ProtocolPanel::AcceptTouch() {
    // Acceptance is stored before the notice goes out, so whoever reacts to it already finds the
    // answer on record and the panel hidden.
    PlayerLocalData::SetAcceptProctol(1);
    gameObject()->SetActive(false);
    MainSceneBus::PostNotification(MainSceneEvent::Protocol, this);
}

void ProtocolPanel::CloseClick() {
    // Nothing is stored on this path, so declining does not count as an answer and Awake has no
    // acceptance to find at the next start.
    Engine::Application::Quit();
}

void ProtocolPanel::TermsTouch() {
    BrindleTools::PlatformTool::OpenWebPage(GameConfig::TermsUrl());
}

void ProtocolPanel::PolicyTouch() {
    BrindleTools::PlatformTool::OpenWebPage(GameConfig::PrivacyPolicyUrl());
}

void ProtocolPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplate, &ProtocolPanel::BuildTemplate);
}

void ProtocolPanel::RegisterPreview() {
    ScreenPreviews::Register("PROTOCOL", [](Engine::App&) {
        PreviewBackdrop::Show();
        SceneObject* root = Engine::Resources::Instantiate(kTemplate, UIManager::Instance()->transform());
        auto* panel = root ? root->GetComponent<ProtocolPanel>() : nullptr;
        // An inactive root means Awake found a stored acceptance and returned before HoldDecline.
        // The preview shows the panel all the same, so it has to start the delay itself; in the
        // other case Awake has already done so, and a second call would start another tween.
        if (panel && !root->activeSelf()) {
            root->SetActive(true);
            panel->HoldDecline();
        }
    });
}

SceneObject* ProtocolPanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "ProtocolPanel", {kCardWidth, kCardHeight}, "Before you play", false);
    auto* panel = d.root->gameObject()->AddComponent<ProtocolPanel>();
    d.Wire(panel);

    UIStack stack(d.body, Space::xs, Space::l);
    auto* badge = UIKit::Node("badge", d.body, {0.5f, 0.5f}, {}, {120, 120});
    UIKit::Rounded(badge, Pal::surfaceRaised, UIStyle::PillRadius(120))->raycastTarget = false;
    UIKit::Icon(badge, "icon", UIIcons::kLock, 60, Pal::accent);
    stack.Place(badge);

    auto* text =
        UIKit::Label(d.body, "text",
                     "Welcome to Rhythmora! We keep your progress and settings on this device, and we "
                     "count how the game is played to make it better. Please read how we do it.",
                     TextStyle::Caption, Pal::textSecondary, TextAnchor::UpperCenter, {kBodyWidth, 150});
    text->setLineSpacing(1.15f);
    stack.Place(text->rectTransform());

    // The two documents, side by side.
    auto* links = UIKit::Node("links", d.body, {0.5f, 0.5f}, {}, {kBodyWidth, UIStyle::kPillHeight});
    // Each button takes half of what the gap leaves, and their centres lie half a button plus half
    // a gap from the middle. A body of 540 with a gap of 20 would give buttons 260 wide, centred
    // at -140 and 140.
    const float linkWidth = (kBodyWidth - Space::m) / 2;
    auto terms = UIButtons::Secondary(links, "Terms of Service", {linkWidth, UIStyle::kPillHeight});
    terms.root->setAnchoredPosition({-(linkWidth + Space::m) / 2, 0});
    terms.button->onClick.AddListener([panel] {
        Tap();
        panel->TermsTouch();
    });
    auto privacy = UIButtons::Secondary(links, "Privacy Policy", {linkWidth, UIStyle::kPillHeight});
    privacy.root->setAnchoredPosition({(linkWidth + Space::m) / 2, 0});
    privacy.button->onClick.AddListener([panel] {
        Tap();
        panel->PolicyTouch();
    });
    for (auto* label : {terms.label, privacy.label})
        if (label) label->setFontSize(24);
    stack.Place(links);

    auto* note = UIKit::Label(d.body, "note", "By tapping Accept you agree to both.", TextStyle::Caption,
                              Pal::textDisabled, TextAnchor::MiddleCenter, {kBodyWidth, 32});
    note->setFontSize(20);
    stack.Place(note->rectTransform());

    // The strip is exactly as high as the two buttons and the gap between them. Accept hangs from
    // its top edge and Decline stands on its bottom edge, 36 being half of Decline's height of 72,
    // so a change to either height has to be made here too.
    auto* actions = UIKit::BottomStrip("actions", d.body, UIStyle::kButtonHeight + Space::m + 72);
    auto accept = UIButtons::Primary(actions, "Accept", {420, UIStyle::kButtonHeight}, UIIcons::kCheck);
    auto* art = accept.root;
    art->setAnchorMin({0.5f, 1});
    art->setAnchorMax({0.5f, 1});
    art->setAnchoredPosition({0, -UIStyle::kButtonHeight / 2});
    accept.button->onClick.AddListener([panel] {
        Tap();
        panel->AcceptTouch();
    });
    auto decline = UIButtons::Ghost(actions, "Decline and quit", {420, 72});
    auto* drt = decline.root;
    drt->setAnchorMin({0.5f, 0});
    drt->setAnchorMax({0.5f, 0});
    drt->setAnchoredPosition({0, 36});
    decline.button->onClick.AddListener([panel] {
        Tap();
        panel->CloseClick();
    });
    // HoldDecline acts on this object. It is the root of the decline button, so the label is
    // hidden and shown along with it.
    panel->closeBtn = decline.root->gameObject();
    return d.root->gameObject();
}
