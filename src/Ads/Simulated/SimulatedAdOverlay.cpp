/*
 * Builds the full-screen ad card and runs its countdown. Open creates the object, builds the
 * widgets and registers the overlay as current_; from then on Update drives it. Each Update adds
 * unscaled time, makes the ad closable once its length is reached, reports the reward if it is a
 * rewarded one, and redraws the texts, ring and bar from that state. Close, reached from the
 * button or from a scripted answer, ends the show and reports it once.
 */
#include "Ads/Simulated/SimulatedAdOverlay.h"

#include <algorithm>
#include <cmath>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UIStyle.h"

using Engine::Color;
using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr float kCardWidth = 624;
constexpr float kCardHeight = 760;
constexpr float kRingDiameter = 300;
constexpr float kTopRowY = -64;  // centre of the top row, from the column's top

bool Rewarded(const SimulatedAdOverlay::Options& o) {
    return o.format == IFullScreenAd::Format::Rewarded;
}

// Anchors an element to a point of its parent, `pos` from there, with the pivot given.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pivot, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setPivot(pivot);
    rt->setAnchoredPosition(pos);
}

// A centred, wrapping label on the card. `y` counts upwards from the card's centre: kCardHeight /
// 2 - 56 = 324 puts a label's centre 56 below the top edge.
Engine::Text* CardText(Engine::Transform* card, const char* name, const std::string& text, TextStyle style,
                       Color colour, float y, Vector2 size) {
    auto* t = UIKit::Label(card, name, text, style, colour, Engine::TextAnchor::MiddleCenter, size);
    t->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    Pin(t->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, y});
    return t;
}

}  // namespace

SimulatedAdOverlay* SimulatedAdOverlay::Open(const Options& options, std::function<void()> onRewardEarned,
                                             std::function<void()> onClosed) {
    auto* go = Engine::SceneObject::CreateWith<RectTransform>("SimulatedAdOverlay");
    UIStyle::MakeCanvas(go, kSortingOrder);
    // The show must outlast a scene change: if the object went with its scene, Close would not run
    // and onClosed would not be called.
    Engine::DontDestroyOnLoad(go);
    auto* overlay = go->AddComponent<SimulatedAdOverlay>();
    overlay->options_ = options;
    // A negative length counts as zero, which makes the ad closable on its first Update.
    overlay->options_.seconds = std::max(0.0, options.seconds);
    overlay->onRewardEarned_ = std::move(onRewardEarned);
    overlay->onClosed_ = std::move(onClosed);
    overlay->Build();
    // Fills in the texts and bars that Build leaves empty, so the overlay shows its full countdown
    // before the first Update. It needs the widgets, hence the order.
    overlay->Redraw();
    current_ = overlay;
    if (UIManager* ui = UIManager::Current()) ui->HoldBackKey(Engine::Ref<Engine::Component>(overlay));
    return overlay;
}

SimulatedAdOverlay* SimulatedAdOverlay::Current() {
    return current_.get();
}

void SimulatedAdOverlay::Build() {
    const bool rewarded = Rewarded(options_);
    auto screen = UIKit::Screen(transform(), "ad");
    // A deeper sky than the game's own screens: this is the network's page, not ours.
    screen.backdrop->setSprite(PanelArt::VerticalGradient(Pal::surfaceRaised, Pal::backgroundBottom));
    Engine::Transform* column = screen.column;

    // Top row: what this is on the left, the countdown and (later) the close button on the right.
    auto* badge = UIBadges::Badge(column, "SPONSORED", Pal::warn, Pal::textOnLight, "sponsored");
    Pin(badge->rectTransform(), {0, 1}, {0, 0.5f}, {UIStyle::kScreenPadding, kTopRowY});

    auto* pill = UIKit::Node("countdown", column, {1, 1}, {}, {260, UIStyle::kPillHeight});
    // The pill's right edge stops one gap short of the close button's place, so the button can
    // appear later without covering the countdown.
    Pin(pill, {1, 1}, {1, 0.5f},
        {-UIStyle::kScreenPadding - UIStyle::kCloseButtonSize - UIStyle::Space::m, kTopRowY});
    UIKit::Rounded(pill, Pal::well, UIStyle::PillRadius(UIStyle::kPillHeight))->raycastTarget = false;
    countdown_ = UIKit::Label(pill, "Text", "", TextStyle::Caption, Pal::textPrimary,
                              Engine::TextAnchor::MiddleCenter, {240, UIStyle::kPillHeight});

    MyButton* close = UIButtons::Close(column);
    closeButton_ = static_cast<RectTransform*>(close->transform());
    Pin(closeButton_.get(), {1, 1}, {0.5f, 0.5f},
        {-UIStyle::kScreenPadding - UIStyle::kCloseButtonSize / 2, kTopRowY});
    close->onClick.AddListener([this] {
        if (canClose_) Close();
    });
    closeButton_->gameObject()->SetActive(false);

    // The creative: who shows it, the countdown ring, what the viewer gets.
    auto card = UIKit::Card(column, "creative", {kCardWidth, kCardHeight}, {0, 20});
    CardText(card.root, "network", "Test ad  \xC2\xB7  " + options_.networkName, TextStyle::Caption,
             Pal::textSecondary, kCardHeight / 2 - 56, {kCardWidth - 64, 36});
    UIKit::Divider(card.root, kCardWidth - 96, kCardHeight / 2 - 92);

    auto* ringHolder =
        UIKit::Node("ringHolder", card.root, {0.5f, 0.5f}, {0, 96}, {kRingDiameter, kRingDiameter});
    // Rounding by 300 / 2 - 26 = 124 makes a circle of the disc, which is inset by 26 in its
    // holder.
    UIKit::Rounded(UIKit::Stretch("disc", ringHolder, 26), Pal::well,
                   static_cast<int>(kRingDiameter / 2 - 26))
        ->raycastTarget = false;
    ring_ = UIControls::CountdownRing(ringHolder, kRingDiameter, 18, rewarded ? Pal::success : Pal::accent);
    ringNumber_ = UIKit::Label(ringHolder, "seconds", "", TextStyle::Title, Pal::textPrimary,
                               Engine::TextAnchor::MiddleCenter, {200, 90});
    ringNumber_->setFontSize(84);
    // Shares the ring's centre with the number. Redraw shows one or the other: the number while
    // time runs, the check once the reward is earned.
    check_ = UIKit::Icon(ringHolder, "earned", UIIcons::kCheck, 132, Pal::success);
    check_->gameObject()->SetActive(false);

    headline_ = CardText(card.root, "headline", rewarded ? "Watch to the end" : "From our sponsor",
                         TextStyle::Heading, Pal::textPrimary, -118, {kCardWidth - 64, 60});
    hint_ = CardText(card.root, "hint", "", TextStyle::Body, Pal::textSecondary, -190, {kCardWidth - 96, 84});

    progress_ = UIControls::ProgressBar(card.root, kCardWidth - 160, UIStyle::kProgressHeight,
                                        rewarded ? Pal::success : Pal::accent, "watched");
    Pin(static_cast<RectTransform*>(progress_->transform()), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -296});

    auto* footer = UIKit::Label(column, "footer", "Simulated ad network: desktop builds show no real ads",
                                TextStyle::Caption, Pal::textSecondary.WithAlpha(0.7f));
    Pin(footer->rectTransform(), {0.5f, 0}, {0.5f, 0.5f}, {0, 56});
}

double SimulatedAdOverlay::remaining() const {
    return std::max(0.0, options_.seconds - elapsed_);
}

std::string SimulatedAdOverlay::countdownText() const {
    // Rounds up, so 4.2 seconds left reads 5 and 0 appears only at the end. The 1e-6 absorbs the
    // error of summed frame times: 5.0000001 reads 5, not 6.
    const int left = static_cast<int>(std::ceil(remaining() - 1e-6));
    if (Rewarded(options_)) return rewarded_ ? "Reward earned" : "Reward in " + std::to_string(left) + "s";
    return canClose_ ? "Ad" : "Close in " + std::to_string(left) + "s";
}

void SimulatedAdOverlay::Redraw() {
    const bool rewarded = Rewarded(options_);
    const double left = remaining();
    if (countdown_) countdown_->setText(countdownText());
    if (ringNumber_) {
        ringNumber_->setText(std::to_string(static_cast<int>(std::ceil(left - 1e-6))));
        ringNumber_->gameObject()->SetActive(!(rewarded && rewarded_));
    }
    if (check_) check_->gameObject()->SetActive(rewarded && rewarded_);
    // The part still to run: with 6 of 15 seconds left the ring is at 0.4 and the progress bar at
    // 0.6. A zero length gives 0 instead of a division by zero, so the bar is full.
    const float share = options_.seconds > 0 ? static_cast<float>(left / options_.seconds) : 0.0f;
    if (ring_) ring_->setFillAmount(share);
    if (progress_) progress_->setValue(1.0f - share);
    if (hint_) {
        if (rewarded)
            hint_->setText(rewarded_ ? "Reward earned! Close the ad to collect it."
                                     : "Your reward is granted when the video ends.");
        else
            hint_->setText(canClose_ ? "You can close the ad now." : "You can close the ad in a moment.");
    }
    if (headline_ && rewarded && rewarded_) headline_->setText("Thanks for watching");
}

void SimulatedAdOverlay::ShowCloseButton() {
    if (closeButton_) closeButton_->gameObject()->SetActive(true);
}

void SimulatedAdOverlay::Update() {
    if (closed_) return;
    const double dt = Engine::Time::unscaledDeltaTime;
    // Counted before canClose_ can change below, so the frame that ends the countdown adds
    // nothing. One long frame therefore cannot both earn the reward and close the ad.
    if (canClose_) sinceClosable_ += dt;
    elapsed_ += dt;
    // The canClose_ test lets this block run once, which is what keeps the reward from being
    // reported again on later frames.
    if (!canClose_ && elapsed_ >= options_.seconds) {
        canClose_ = true;
        if (Rewarded(options_)) {
            // Set before the callback, so that rewardEarned() is already true for whoever it
            // calls.
            rewarded_ = true;
            if (onRewardEarned_) onRewardEarned_();
        }
        ShowCloseButton();
    }
    Redraw();
    // An empty `answer` equals neither outcome, so without a script both branches fail and the
    // overlay waits for the player.
    if (options_.answer == AdScript::Outcome::Complete && canClose_ && sinceClosable_ >= kAutoCloseSeconds) {
        Close();
    } else if (options_.answer == AdScript::Outcome::CloseEarly && !canClose_ &&
               elapsed_ >= std::min<double>(kEarlyCloseSeconds, options_.seconds * 0.5)) {
        Close();
    }
}

// Ends the show without asking canClose_, because the scripted early close needs that; the button
// does its own check. closed_ makes a second call do nothing.
void SimulatedAdOverlay::Close() {
    if (closed_) return;
    closed_ = true;
    // Moved into a local so that the callback no longer depends on this component. It is called
    // last, when current_ is clear and the back key released, so it finds no overlay showing.
    auto onClosed = std::move(onClosed_);
    onClosed_ = nullptr;
    if (current_ == this) current_.reset();
    if (UIManager* ui = UIManager::Current()) ui->ReleaseBackKey(this);
    Engine::Destroy(gameObject());
    if (onClosed) onClosed();
}

void SimulatedAdOverlay::OnDestroy() {
    // Covers an overlay destroyed by other means than Close. The comparison leaves a newer
    // overlay's registration alone.
    if (current_ == this) current_.reset();
}
