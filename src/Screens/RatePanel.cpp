/*
 * Builds one dialog that serves both as a rating prompt and as a quit confirmation, and switches
 * between the two at run time. BuildTemplate creates the content of both forms without hiding any
 * of it, so SetIsExit has to run after an opening to hide what does not belong, size the card and
 * start the motion. A star tap goes through StarTouch, which stores the rating and leaves by
 * CloseClick. The star wave and the "Not now" delay are tweens held by the panel, and StopMotion
 * kills them on a form change, on a star tap and on hiding.
 */
#include "Screens/RatePanel.h"

#include <string>

#include "Art/UIIcons.h"
#include "BrindleTools/PlatformTool.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Sequence.h"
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
#include "Promotion/AppIcon.h"
#include "Promotion/PromoManager.h"
#include "Records/GameConfig.h"
#include "Screens/PreviewBackdrop.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Text;
using Engine::TextAnchor;
using Engine::Vector2;
using Pal = UIStyle::Palette;
using Space = UIStyle::Space;

namespace {

constexpr float kCardWidth = 600;
constexpr float kBodyWidth = kCardWidth - 2 * Space::xl;
constexpr float kStarSize = 80;
constexpr float kStarGap = 22;
// The card's height in each form, around what that form shows.
constexpr float kRateHeight = 560;
constexpr float kExitHeight = 470;
constexpr float kExitRatedHeight = 545;

// The star wave: each star swells and lights in turn, then all go dark together.
constexpr float kWaveStart = 0.5f;
// Delay between the start of one star and the next. The hold of each star is shortened by the same
// step, so changing it keeps the common end of the wave.
constexpr float kWaveStep = 0.1f;
constexpr float kWaveScale = 1.2f;
constexpr float kWaveUp = 0.1f;
// Hold of the last star. Earlier stars wait longer, up to 0.3 + 4 * 0.1 = 0.7 s for the first.
constexpr float kWaveHold = 0.3f;
constexpr float kWaveDown = 0.08f;

void Tap() {
    AudioManager::Instance()->PlaySound(MusicName::btn);
}

// Gives null for an empty reference as well as for an object without an Image, so callers need
// only one test.
Engine::Image* ImageOf(const Engine::Ref<SceneObject>& o) {
    return o ? o->GetComponent<Engine::Image>() : nullptr;
}

// Five star buttons "Button1".."Button5" in a row, each calling StarTouch with its number.
RectTransform* StarRow(RatePanel* panel, Engine::Transform* parent) {
    // Five stars and the four gaps between them: 5 * 80 + 4 * 22 = 488.
    const float width = 5 * kStarSize + 4 * kStarGap;
    auto* row = UIKit::Node("stars", parent, {0.5f, 0.5f}, {}, {width, kStarSize});
    for (int i = 0; i < 5; ++i) {
        // Positions count from the row's left edge to each star's centre: 40, 142, 244, 346 and
        // 448. SetIsExit finds the stars by these names, so the two places must change together.
        auto* star = UIKit::Node("Button" + std::to_string(i + 1), row, {0, 0.5f},
                                 {kStarSize / 2 + i * (kStarSize + kStarGap), 0}, {kStarSize, kStarSize});
        auto* image = star->gameObject()->AddComponent<Engine::Image>();
        image->setSprite(panel->starsSp[0]);
        image->setPreserveAspect(true);
        auto* button = star->gameObject()->AddComponent<MyButton>();
        button->setTargetGraphic(image);
        button->colors.highlightedColor = Engine::Color::white();
        // The number handed on runs from 1 to 5, while starsBtn and SetStar count from 0.
        button->onClick.AddListener([panel, n = i + 1] {
            Tap();
            panel->StarTouch(n);
        });
    }
    return row;
}

Text* Line(Engine::Transform* parent, const std::string& name, const std::string& text, TextStyle style,
           Engine::Color colour, float height) {
    auto* t = UIKit::Label(parent, name, text, style, colour, TextAnchor::MiddleCenter, {kBodyWidth, height});
    if (style == TextStyle::Body) t->setFont(UIStyle::BoldFont());
    return t;
}

}  // namespace

// Label and button are switched as a pair, because each has its own active flag and one left off
// would show half a button or nothing.
void RatePanel::ShowNotNow(bool show) {
    if (notText) notText->gameObject()->SetActive(show);
    if (notNowButton_) notNowButton_->SetActive(show);
}

// Drops the handles after killing the tweens, so a second call with nothing running has no effect.
void RatePanel::StopMotion() {
    for (auto& t : wave_)
        if (t) t->Kill();
    wave_.clear();
    if (notNowTimer_) notNowTimer_->Kill();
    notNowTimer_.reset();
}

void RatePanel::SetStar(int i, bool filled) {
    if (auto* image = ImageOf(starsBtn[static_cast<size_t>(i)])) image->setSprite(starsSp[filled ? 1 : 0]);
}

// Reads isExit and the stored rating, so it must run after SetIsExit has set the flag. The rate
// form gets 560, the exit form 545 with the game banner and 470 with the star row; the width stays
// as built.
void RatePanel::FitCard() {
    if (!card_) return;
    float height = kRateHeight;
    if (isExit) height = PlayerLocalData::IsRate() ? kExitRatedHeight : kExitHeight;
    card_->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
}

void RatePanel::SetIsExit(bool value) {
    isExit = value;
    // A wave or delay left from the previous form would otherwise light stars or reveal "Not now"
    // in the new one.
    StopMotion();
    if (isExit) {
        if (exitText) exitText->gameObject()->SetActive(true);
        ShowNotNow(false);
        if (titleText) titleText->setText("Exit");
        if (closeBtn) closeBtn->SetActive(true);
    } else {
        // Without the close button, the dialog's own ways out of the rate form are a star and,
        // once it has appeared, "Not now".
        if (closeBtn) closeBtn->SetActive(false);
        if (exitText) exitText->gameObject()->SetActive(false);
        ShowNotNow(false);
        // The label fades in unseen and shows once the fade is done: a 3 s wait before the
        // player may decline.
        if (notText) {
            notText->setColor(notText->color().WithAlpha(0));
            // The callback keeps a Ref and tests it, so a fade that ends after the panel is gone
            // does nothing.
            Engine::Ref<RatePanel> self(this);
            notNowTimer_ =
                Engine::Tween::DOFade(notText.get(), 1, kNotNowDelay)->SetUpdate(true)->OnComplete([self] {
                    if (self) self->ShowNotNow(true);
                });
        }
        if (titleText) titleText->setText("Rate");
    }
    if (exitActions_) exitActions_->SetActive(isExit);

    const bool rated = PlayerLocalData::IsRate();
    Engine::Ref<SceneObject> content;
    if (isExit) {
        if (rateNode) rateNode->SetActive(false);
        if (adNode) adNode->SetActive(rated);
        if (adExitNode) adExitNode->SetActive(!rated);
        content = rated ? adNode : adExitNode;
    } else {
        if (rateNode) rateNode->SetActive(true);
        if (adNode) adNode->SetActive(false);
        if (adExitNode) adExitNode->SetActive(false);
        content = rateNode;
    }
    FitCard();
    if (isExit && rated) {
        // One of our other games instead of the stars, when the catalogue has any.
        auto* promo = PromoManager::GetInstance();
        // A missing manager counts as an empty catalogue: the banner is hidden and the thanks line
        // takes its place.
        const bool any = promo && !promo->appList.empty();
        if (banner_) banner_->SetActive(any);
        if (noBanner_) noBanner_->SetActive(!any);
        if (any && bannerIcon_) bannerIcon_->RereshData();
    }
    // The wave is for players who have not rated. For the others starsBtn keeps what it held,
    // possibly empty slots, which StarTouch skips.
    if (rated || !content) return;

    for (int i = 0; i < 5; ++i) {
        // Both star rows use the same names, so the search starts at the node of the visible form
        // and points starsBtn at that row. A star that is not found leaves an empty slot.
        Engine::Transform* found = content->transform()->FindDeep("Button" + std::to_string(i + 1));
        starsBtn[static_cast<size_t>(i)] = found ? found->gameObject() : nullptr;
        if (!found) continue;
        // A wave killed halfway can leave a star enlarged or lit, so each one is put back to its
        // resting state first.
        found->setLocalScale({1, 1, 1});
        SetStar(i, false);
        Engine::Ref<RatePanel> self(this);
        auto seq = Engine::Tween::NewSequence();
        // The first star swells from 0.5 to 0.6 s, the fifth from 0.9 to 1.0 s.
        seq->AppendInterval(kWaveStart + kWaveStep * i);
        seq->Append(Engine::Tween::DOScale(found, kWaveScale, kWaveUp)->SetEase(Engine::Ease::OutBack));
        seq->AppendCallback([self, i] {
            if (self) self->SetStar(i, true);
        });
        // The hold makes up for the later start: star 0 waits 0.7 s from 0.6 s and star 4 waits
        // 0.3 s from 1.0 s, so all begin to shrink at 1.3 s and go dark at 1.38 s.
        seq->AppendInterval(kWaveHold + kWaveStep * (4 - i));
        seq->Append(Engine::Tween::DOScale(found, 1.0f, kWaveDown));
        seq->AppendCallback([self, i] {
            if (self) self->SetStar(i, false);
        });
        seq->SetUpdate(true);
        seq->SetTarget(found);
        wave_.push_back(seq);
    }
}

void RatePanel::StarTouch(int num) {
    // Has to come first, since a wave callback still pending would repaint the stars set below.
    StopMotion();
    starNum = num;
    for (int i = 0; i < 5; ++i) {
        if (!starsBtn[static_cast<size_t>(i)]) continue;
        starsBtn[static_cast<size_t>(i)]->transform()->setLocalScale({1, 1, 1});
        // A tap on the third star gives starNum 3 and fills indexes 0, 1 and 2.
        SetStar(i, i < starNum);
    }
    if (starNum < 5)
        UIManager::Instance()->ShowTip(kThanks, kThanksSeconds);
    else
        BrindleTools::PlatformTool::RateForUs(GameConfig::appPackageId);
    // Stored whatever the number of stars, so the next exit form shows a game or the thanks line
    // in place of the stars.
    PlayerLocalData::SetRate(1);
    CloseClick();
}

void RatePanel::CloseClick() {
    // Closing the exit form leaves the time of the last prompt alone. A star tapped in the rate
    // form also passes through here, so it stamps the time too.
    if (!isExit) PlayerLocalData::SetShowRateTime(Engine::DateTime::Now());
    UIManager::Instance()->HidePanel(UIManager::UIType::RATE, true);
}

void RatePanel::NoNowClick() {
    PlayerLocalData::SetShowRateTime(Engine::DateTime::Now());
    UIManager::Instance()->HidePanel(UIManager::UIType::RATE, true);
}

// Opens the store page and nothing more: unlike a fifth star in StarTouch, it stores no rating and
// leaves the dialog up.
void RatePanel::RateUs() {
    BrindleTools::PlatformTool::RateForUs(GameConfig::appPackageId);
}

void RatePanel::Exit() {
    Engine::Application::Quit();
}

void RatePanel::OnHide(bool animation) {
    StopMotion();
    UIBase::OnHide(animation);
}

void RatePanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplate, &RatePanel::BuildTemplate);
}

void RatePanel::RegisterPreview() {
    ScreenPreviews::Register("RATE", [](Engine::App&) {
        PreviewBackdrop::Show();
        if (auto* rate =
                dynamic_cast<RatePanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::RATE, true)))
            rate->SetIsExit(false);
    });
}

SceneObject* RatePanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "RatePanel", {kCardWidth, kRateHeight}, "Rate", true);
    auto* panel = d.root->gameObject()->AddComponent<RatePanel>();
    d.Wire(panel);
    panel->card_ = d.card;
    panel->titleText = d.title;
    panel->closeBtn = d.close->gameObject();
    d.close->onClick.AddListener([panel] {
        Tap();
        panel->CloseClick();
    });
    // Must be loaded before the rows are built, because StarRow gives each star starsSp[0]
    // straight away.
    panel->starsSp = {Engine::Resources::Load<Engine::Sprite>(UIIcons::kRateStarEmpty),
                      Engine::Resources::Load<Engine::Sprite>(UIIcons::kRateStar)};

    // The rate form: a question, the stars, the store and "Not now".
    auto* rate = UIKit::Stretch("rateNode", d.body);
    panel->rateNode = rate->gameObject();
    {
        UIStack stack(rate, 0, Space::m);
        stack.Place(Line(rate, "question", "Enjoying Rhythmora?", TextStyle::Body, Pal::textPrimary, 44)
                        ->rectTransform());
        stack.Place(StarRow(panel, rate), kStarSize);
        stack.Place(
            Line(rate, "hint", "Tap a star to rate the game.", TextStyle::Caption, Pal::textSecondary, 32)
                ->rectTransform());
        stack.Skip(Space::xs);
        auto store = UIButtons::Primary(rate, "Rate us", {400, UIStyle::kButtonHeight}, UIIcons::kRateStar);
        store.button->onClick.AddListener([panel] {
            Tap();
            panel->RateUs();
        });
        stack.Place(store.root);
        auto later = UIButtons::Ghost(rate, "Not now", {400, UIStyle::kButtonSmallHeight});
        later.button->onClick.AddListener([panel] {
            Tap();
            panel->NoNowClick();
        });
        stack.Place(later.root);
        panel->notText = later.label;
        panel->notNowButton_ = later.root->gameObject();
    }

    // The exit form: its question on top, then stars or a game, and the two ways out below.
    auto* question = Line(d.body, "exitText", "Leaving already?", TextStyle::Body, Pal::textPrimary, 44);
    auto* qrt = question->rectTransform();
    qrt->setAnchorMin({0.5f, 1});
    qrt->setAnchorMax({0.5f, 1});
    // Half the label's height of 44, which brings its top edge level with the top of the body.
    qrt->setAnchoredPosition({0, -22});
    panel->exitText = question;

    auto* unrated = UIKit::Stretch("adExitNode", d.body);
    panel->adExitNode = unrated->gameObject();
    {
        // The stack starts below the question, which takes 44 plus a gap of Space::m; the adNode
        // stack does the same.
        UIStack stack(unrated, 44 + Space::m, Space::s);
        stack.Place(
            Line(unrated, "hint", "Rate us before you go!", TextStyle::Caption, Pal::textSecondary, 32)
                ->rectTransform());
        stack.Place(StarRow(panel, unrated), kStarSize);
    }

    auto* rated = UIKit::Stretch("adNode", d.body);
    panel->adNode = rated->gameObject();
    {
        UIStack stack(rated, 44 + Space::m, Space::s);
        stack.Place(
            Line(rated, "hint", "Try another of our games:", TextStyle::Caption, Pal::textSecondary, 32)
                ->rectTransform());
        AppIcon* banner = AppIcon::BuildBanner(rated, {kBodyWidth, kBodyWidth / 3}, Pal::card, "gameBanner");
        // The icon returned sits two levels below the banner's root. Placing and hiding need that
        // root, so this walk has to follow the nesting that BuildBanner makes.
        auto* bannerRoot = static_cast<RectTransform*>(banner->transform()->parent()->parent());
        stack.Place(bannerRoot, kBodyWidth / 3);
        panel->banner_ = bannerRoot->gameObject();
        panel->bannerIcon_ = banner;
        // The icon waits for the dialog to ask: each exit shows the rotation's next game.
        banner->isInitData = false;
        banner->isDefault = true;
        auto* thanks = Line(rated, "thanks", "Thanks for playing!", TextStyle::Body, Pal::textSecondary, 44);
        auto* trt = thanks->rectTransform();
        trt->setAnchorMin({0.5f, 1});
        trt->setAnchorMax({0.5f, 1});
        // The centre of the banner's slot: past the question, the hint of 32 and both gaps, then
        // half of the banner's height of kBodyWidth / 3.
        trt->setAnchoredPosition({0, -(44 + Space::m + 32 + Space::s + kBodyWidth / 6)});
        panel->noBanner_ = thanks->gameObject();
    }

    auto* actions = UIKit::BottomStrip("exitActions", d.body, UIStyle::kButtonHeight);
    panel->exitActions_ = actions->gameObject();
    {
        // "Quit" takes what "Keep playing" and the gap leave of the body. Each offset below is
        // half the width the button does not use, which sets one flush left and the other flush
        // right.
        const float gap = Space::m, stay = 296, quit = kBodyWidth - stay - gap;
        auto keep = UIButtons::Primary(actions, "Keep playing", {stay, 88});
        keep.root->setAnchoredPosition({-(kBodyWidth - stay) / 2, 0});
        keep.button->onClick.AddListener([panel] {
            Tap();
            panel->CloseClick();
        });
        auto leave = UIButtons::Ghost(actions, "Quit", {quit, 88});
        leave.root->setAnchoredPosition({(kBodyWidth - quit) / 2, 0});
        leave.button->onClick.AddListener([panel] {
            Tap();
            panel->Exit();
        });
    }
    return d.root->gameObject();
}
