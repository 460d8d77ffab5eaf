/*
 * Shows the notice for a lost connection, with one button that gives way to a spinner.
 * BuildTemplate lays the button and the waiting row on the same spot and stores both in the panel;
 * RefreshUI and ClickOk then switch between them, so one is visible at a time. Pressing the button
 * does not close the panel. The preview drives the real network watch into failure where one
 * exists, and opens the panel directly where none does.
 */
#include "Screens/CheckNetPanel.h"

#include "Ads/AdController.h"
#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {
constexpr Vector2 kCardSize{600, 580};
constexpr float kBadge = 148;

// Puts both anchors on one point, so the element keeps its size when the parent changes. The pivot
// decides which part of it pos places: {0.5, 1} means the middle of its top edge.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pivot, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setPivot(pivot);
    rt->setAnchoredPosition(pos);
}
}  // namespace

// Undoes ClickOk, so a panel acknowledged earlier opens with its button again.
void CheckNetPanel::RefreshUI() {
    if (btnOk) btnOk->SetActive(true);
    if (loadingIcon) loadingIcon->SetActive(false);
}

void CheckNetPanel::ClickOk() {
    if (btnOk) btnOk->SetActive(false);
    if (loadingIcon) loadingIcon->SetActive(true);
}

void CheckNetPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

void CheckNetPanel::RegisterPreview() {
    ScreenPreviews::Register("CHECKNET", [](Engine::App&) {
        // Registers only when nothing is there, so a template already in place is not replaced.
        if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
        AdController* watch = AdController::Instance();
        if (!watch) {
            UIManager::Instance()->ShowPanel(UIManager::UIType::CHECKNET, false);
            return;
        }
        // A lost network: three checks have failed, and every further one fails, so the watch
        // itself puts the notice up at its next check and keeps it there.
        AdController::SetConnectivityCheck([](std::function<void(bool)> done) -> Engine::Routine {
            // Reports failure at once, without waiting for anything. The co_return below is what
            // makes this lambda a routine.
            if (done) done(false);
            co_return;
        });
        watch->networkFailedTimes = AdController::kFailuresBeforeNotice;
        watch->passTime = watch->deltaNetworkCheckTime;
    });
}

Engine::SceneObject* CheckNetPanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "CheckNetPanel", kCardSize, "No connection", false);
    auto* panel = d.root->gameObject()->AddComponent<CheckNetPanel>();
    d.Wire(panel);

    // The sign: the crossed-out signal in a round well.
    auto* badge = UIKit::Node("sign", d.body, {0.5f, 1}, {}, {kBadge, kBadge});
    Pin(badge, {0.5f, 1}, {0.5f, 1}, {0, -UIStyle::Space::xs});
    // A radius of half the side, 74 of 148, turns the square into a circle.
    UIKit::Rounded(badge, Pal::well, static_cast<int>(kBadge / 2))->raycastTarget = false;
    UIKit::Icon(badge, "icon", UIIcons::kNoWifi, 88, Pal::warn);

    auto* message = UIKit::Label(
        d.body, "message", "Videos, rewards and new songs need the internet. Please check your connection.",
        TextStyle::Body, Pal::textSecondary, Engine::TextAnchor::UpperCenter, {500, 120});
    // The message is longer than one line of the 500 wide box.
    message->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    Pin(message->rectTransform(), {0.5f, 1}, {0.5f, 1}, {0, -kBadge - UIStyle::Space::l});

    // The button, and in its place once pressed, the spinner with what the game waits for.
    auto ok = UIButtons::Primary(d.body, "OK", {UIStyle::kButtonWidth, UIStyle::kButtonHeight});
    ok.root->gameObject()->setName("btnOk");
    Pin(ok.root, {0.5f, 0}, {0.5f, 0}, {0, UIStyle::Space::m + UIStyle::kButtonLip});
    // The sound is optional: without an AudioManager the press still switches to the spinner.
    ok.button->onClick.AddListener([panel] {
        if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
        panel->ClickOk();
    });
    panel->btnOk = ok.root->gameObject();

    auto* waiting =
        UIKit::Node("loadingIcon", d.body, {0.5f, 0}, {}, {UIStyle::kButtonWidth, UIStyle::kButtonHeight});
    // Pinned exactly like the button, so the row appears in its place. Move the two together.
    Pin(waiting, {0.5f, 0}, {0.5f, 0}, {0, UIStyle::Space::m + UIStyle::kButtonLip});
    auto* spinner = UIControls::Spinner(waiting, 56, Pal::accent, "spinner");
    // Centred at 60 and 56 wide, the spinner ends at 88, which leaves 16 before the label at 104.
    Pin(spinner->rectTransform(), {0, 0.5f}, {0.5f, 0.5f}, {60, 0});
    auto* label = UIKit::Label(waiting, "Text", "Waiting for the network...", TextStyle::Caption,
                               Pal::textSecondary, Engine::TextAnchor::MiddleLeft, {320, 40});
    Pin(label->rectTransform(), {0, 0.5f}, {0, 0.5f}, {104, 0});
    panel->loadingIcon = waiting->gameObject();
    // Off from the start, as it would otherwise lie over the button.
    waiting->gameObject()->SetActive(false);
    return d.root->gameObject();
}
