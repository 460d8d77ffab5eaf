/*
 * Offers a trial of another scene in exchange for a rewarded video. BuildTemplate lays out the
 * picture, the message and the two buttons, and RefreshUI starts a fade that holds back the
 * decline button for a while. A watched video stores the trial and closes the panel; declining
 * closes it with nothing stored. RefreshUI relies on the label and button references that the
 * template sets.
 */
#include "Screens/TrialPanel.h"

#include <iterator>
#include <string>

#include "Ads/RewardedVideo.h"
#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIMotion.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Run/TrialTheme.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::Color;
using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr Vector2 kCardSize{600, 740};
// BuildTemplate places the message from this height too, so a taller picture pushes the text down
// with it.
constexpr Vector2 kPicture{520, 300};

// Putting both anchors on one point keeps the rect at its own size instead of stretching it. The
// pivot is left alone, so pos places whatever point the pivot marks.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setAnchoredPosition(pos);
}

void Tap() {
    if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
}

// The theme's picture: its night sky, a ringed planet and a scatter of stars, under its name.
void Picture(RectTransform* parent) {
    // Hung from the top centre and lowered by half its height, 150 of 300, so its upper edge meets
    // the top of the body.
    auto* sky = UIKit::Node("picture", parent, {0.5f, 1}, {0, -kPicture.y / 2}, kPicture);
    UIKit::Shadow(sky, UIStyle::kButtonShadow, UIStyle::Radius::large);
    auto* fill = UIKit::Stretch("sky", sky)->gameObject()->AddComponent<Engine::Image>();
    fill->setSprite(PanelArt::VerticalGradient(Color{0.24f, 0.2f, 0.62f}, Color{0.02f, 0.02f, 0.08f}));
    fill->raycastTarget = false;
    // Rounded corners in the card's colour over the square picture.
    auto* corners = UIKit::Stretch("corners", sky)->gameObject()->AddComponent<Engine::Image>();
    // Made after the sky so that it covers the square corners; its colour has to stay that of the
    // card behind, or the corners would show.
    corners->setSprite(PanelArt::RoundedCorners(UIStyle::Radius::large));
    corners->setType(Engine::Image::Type::Sliced);
    corners->setColor(Pal::card);
    corners->raycastTarget = false;

    auto* planet = UIKit::Node("planet", sky, {0.5f, 0.5f}, {120, 30}, {110, 110});
    // A radius of 55 is half of 110, which turns the square into a disc. The ring below does the
    // same with 17 for its height of 34, giving round ends.
    UIKit::Rounded(planet, Color{0.55f, 0.45f, 0.95f}, 55)->raycastTarget = false;
    auto* band = UIKit::Node("ring", planet, {0.5f, 0.5f}, {}, {180, 34});
    band->setLocalEulerAngles({0, 0, -18});
    auto* bandImage = band->gameObject()->AddComponent<Engine::Image>();
    bandImage->setSprite(PanelArt::RoundedOutline(17, 5));
    bandImage->setType(Engine::Image::Type::Sliced);
    bandImage->setColor(Color{0.9f, 0.75f, 1.0f, 0.9f});
    bandImage->raycastTarget = false;
    const Vector2 stars[] = {{-200, 100}, {-140, 40},  {-60, 110}, {20, 70},  {-215, -10},
                             {200, 110},  {150, -110}, {-20, -40}, {215, -80}};
    for (size_t i = 0; i < std::size(stars); ++i) {
        // The size cycles through 14, 24 and 34 as i % 3 goes 0, 1, 2; star 4 gets 24.
        auto* star = UIKit::Icon(sky, "star" + std::to_string(i), UIIcons::kStar, 14.0f + 10.0f * (i % 3),
                                 Color{1, 1, 1, 0.85f});
        Pin(star->rectTransform(), {0.5f, 0.5f}, stars[i]);
        star->raycastTarget = false;
    }
    auto* name = UIKit::Label(sky, "themeName", TrialTheme::Name(), TextStyle::Heading);
    Pin(name->rectTransform(), {0.5f, 0}, {-80, 44});
    auto* badge = UIBadges::Badge(sky, "TRIAL", Pal::warn, Pal::textOnLight);
    auto* brt = badge->rectTransform();
    // The pivot moves to the badge's own top left corner, so the inset is the same however wide
    // the caption makes it.
    brt->setAnchorMin({0, 1});
    brt->setAnchorMax({0, 1});
    brt->setPivot({0, 1});
    brt->setAnchoredPosition({UIStyle::Space::l, -UIStyle::Space::l});
}

}  // namespace

void TrialPanel::RefreshUI() {
    // A fade left from an earlier refresh is stopped first, or its completion could show the
    // decline button before the new delay is over.
    if (reveal_) reveal_->Kill();
    if (declineButton) declineButton->SetActive(false);
    if (!noText) return;
    Color c = noText->color();
    c.a = 0;
    noText->setColor(c);
    Engine::Ref<Engine::SceneObject> button = declineButton;
    // The fade doubles as the timer: its completion, after kDeclineDelaySeconds, is what activates
    // the decline button.
    reveal_ = Engine::Tween::DOFade(noText.get(), 1.0f, kDeclineDelaySeconds);
    // The lambda keeps its own reference to the button and tests it, so it does not reach through
    // the panel when the fade ends.
    reveal_->SetEase(Engine::Ease::Linear)->SetUpdate(true)->OnComplete([button] {
        if (button) button->SetActive(true);
    });
}

void TrialPanel::VideoBtnClic() {
    Tap();
    // The answer comes through the callback, which captures nothing and works through the profile
    // and the UI manager.
    RewardedVideo::Request(kPlacement, "", this, [](bool success, AdType) {
        // Only a watched video grants the trial; otherwise the offer stays up to be taken or declined.
        if (!success) return;
        // Stored before the panel is hidden, so whatever runs on closing already finds the trial
        // set.
        PlayerLocalData::SetTrialThemeNum(1);
        UIManager::Instance()->HidePanel(UIManager::UIType::TRIAL, true);
    });
}

// Leaves the trial number untouched.
void TrialPanel::CancelClick() {
    Tap();
    UIManager::Instance()->HidePanel(UIManager::UIType::TRIAL, true);
}

void TrialPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

void TrialPanel::RegisterPreview() {
    ScreenPreviews::Register("TRIAL", [](Engine::App&) {
        // The template has to be registered before ShowPanel asks for the panel; the check keeps
        // repeated previews from registering it again.
        if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
        UIManager::Instance()->ShowPanel(UIManager::UIType::TRIAL, true);
    });
}

Engine::SceneObject* TrialPanel::BuildTemplate(Engine::Transform* parent) {
    // Unlike the task panel, this one wires no close button: the ways out are the decline button
    // and a watched video.
    auto d = UIKit::Dialog(parent, "TrialPanel", kCardSize, "Try a new scene", false);
    auto* panel = d.root->gameObject()->AddComponent<TrialPanel>();
    d.Wire(panel);

    Picture(d.body);
    auto* line =
        UIKit::Label(d.body, "message", std::string("Play your next run in ") + TrialTheme::Name() + ".",
                     TextStyle::Body, Pal::textSecondary, Engine::TextAnchor::UpperCenter, {520, 80});
    line->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    // The 40 is half of the label's height of 80, which puts the text's top edge Space::l below
    // the picture.
    Pin(line->rectTransform(), {0.5f, 1}, {0, -kPicture.y - UIStyle::Space::l - 40});

    auto video = UIButtons::Video(d.body, "Try it");
    video.root->gameObject()->setName("videoBtn");
    // Measured up from the bottom: the decline button with its margin, a gap, then half of this
    // button's height and its lip. The place is reserved even while the decline button is hidden,
    // so nothing jumps when it appears.
    Pin(video.root, {0.5f, 0},
        {0, UIStyle::kButtonSmallHeight + UIStyle::Space::m + UIStyle::kButtonHeight / 2 +
                UIStyle::Space::xs + UIStyle::kButtonLip});
    video.button->onClick.AddListener([panel] { panel->VideoBtnClic(); });
    UIMotion::Breathe(video.root);

    auto decline = UIButtons::Ghost(d.body, "No, thanks", {260, UIStyle::kButtonSmallHeight});
    decline.root->gameObject()->setName("noBtn");
    Pin(decline.root, {0.5f, 0}, {0, UIStyle::kButtonSmallHeight / 2 + UIStyle::Space::xs});
    decline.button->onClick.AddListener([panel] { panel->CancelClick(); });
    // These two are what RefreshUI fades and reveals.
    panel->noText = decline.label;
    panel->declineButton = decline.root->gameObject();
    // Starts inactive, so it cannot be pressed before the first fade has finished.
    decline.root->gameObject()->SetActive(false);
    return d.root->gameObject();
}
