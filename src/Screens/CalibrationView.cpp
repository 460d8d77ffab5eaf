/*
 * Measures how early or late a player taps against a looping click track and turns that into an
 * audio offset. Begin finds the clicks in the clip's samples, hands them to the calibration object
 * and starts the source, then Update reads the clock each frame and moves the ball. A press goes
 * from OnPointerDown to Tap, which places it on the track's clock with HeardAt and, if it counts,
 * draws it through MarkTap and ShowResult. The running_ flag gates both presses and frames, so
 * nothing moves before Begin, and Stop leaves the results readable. Build only lays out the page
 * and wires its buttons.
 */
#include "Screens/CalibrationView.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Art/SkinPictures.h"
#include "Art/UIIcons.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/MusicClock.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/PointerEventData.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIProgressBar.h"
#include "Profile/PlayerLocalData.h"
#include "Screens/SettingPanel.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "Calibration";
// PlaceBall and Build both derive tile positions from these values, so the ball lands on the tiles
// only while they share them.
constexpr float kTileGap = 120;  // between two tiles' centres
constexpr float kTileY = -60;    // the tiles' tops, from the stage's centre
constexpr float kBallSize = 64;
constexpr float kMarkHeight = 34;
constexpr const char* kListenText = "Listen to the clicks...";
constexpr const char* kTapText = "Tap anywhere on each click";
constexpr const char* kDoneText = "Done! Use it, or go again";

// An empty line of text hung from the parent's top centre, so y is negative going down. The box is
// 16 units taller than the font size of its style.
Engine::Text* Line(RectTransform* parent, const std::string& name, float y, TextStyle style, Engine::Color c,
                   float width = 560) {
    auto* t = UIKit::Label(parent, name, "", style, c, Engine::TextAnchor::MiddleCenter,
                           {width, static_cast<float>(UIStyle::FontSize(style)) + 16});
    auto* rt = t->rectTransform();
    rt->setAnchorMin({0.5f, 1});
    rt->setAnchorMax({0.5f, 1});
    rt->setAnchoredPosition({0, y});
    return t;
}

}  // namespace

// Works in frames, taking the loudest channel of each, so a click present on one side only is
// still found. Returns an empty list for a clip with no samples, no sample rate or nothing but
// zeros, which Begin treats as a missing track.
std::vector<double> CalibrationView::FindClicks(const Engine::AudioClip& clip) {
    std::vector<double> clicks;
    const std::vector<float>& pcm = clip.pcm();
    // At least 1, because the frame count below divides by it.
    const int channels = std::max(1, clip.channels());
    if (pcm.empty() || clip.frequency() <= 0) return clicks;
    float peak = 0;
    for (float s : pcm) peak = std::max(peak, std::fabs(s));
    // For an all-zero clip both thresholds would be 0, and frame 0 would pass as a click since 0
    // >= 0.
    if (!(peak > 0)) return clicks;
    // A click starts where the sound first rises past a fifth of the loudest sample after at
    // least a tenth of a second under a fiftieth of it.
    const float onset = peak * 0.2f, quiet = peak * 0.02f;
    // At 44100 Hz this is 4410 frames. With a peak of 0.8 the onset is 0.16 and quiet is below
    // 0.016.
    const auto quietFrames = static_cast<int64_t>(clip.frequency() / 10);
    int64_t silent = quietFrames;  // the clip's start counts as after silence
    const int64_t frames = static_cast<int64_t>(pcm.size()) / channels;
    for (int64_t f = 0; f < frames; ++f) {
        float level = 0;
        for (int c = 0; c < channels; ++c) level = std::max(level, std::fabs(pcm[f * channels + c]));
        if (level >= onset && silent >= quietFrames) {
            // Frame index over sample rate, whatever the channel count: frame 22050 at 44100 Hz is
            // 0.5 s.
            clicks.push_back(static_cast<double>(f) / clip.frequency());
            silent = 0;
        } else if (level < quiet) {
            // Levels between quiet and onset neither add to the count nor clear it, so a click's
            // fading tail does not restart the wait. Only a frame at onset level or above sets it
            // back to 0.
            ++silent;
        } else if (level >= onset) {
            silent = 0;
        }
    }
    return clicks;
}

// Gives 0 when no App exists, so the page's times then rest on the track's clock alone.
double CalibrationView::OutputLatency() {
    return Engine::App::Exists() ? Engine::AudioSystem::Get().outputLatency() : 0.0;
}

// Below zero for the first moments of a round: with the clock at 0.05 s and a latency of 0.12 s
// the result is -0.07, as nothing has reached the player yet. ShowResult uses that sign to tell
// the player to listen. Before the first Begin there is no clock and the result is 0.
double CalibrationView::HeardTime() {
    if (!clock_) return 0;
    return clock_->continuousTime() - OutputLatency();
}

void CalibrationView::Begin() {
    // Ends any round in progress first, including a preview routine, so that nothing taps into the
    // calibration while it is reset.
    Stop();
    calibration.Reset();
    // The marks are scene objects under the strip, so clearing the list alone would leave the old
    // round's taps on screen.
    for (auto& m : marks_)
        if (m) Engine::Destroy(m->gameObject());
    marks_.clear();
    if (medianMark_) medianMark_->gameObject()->SetActive(false);
    auto clip = Engine::Resources::Load<Engine::AudioClip>(kClickTrack);
    std::vector<double> clicks = clip ? FindClicks(*clip) : std::vector<double>{};
    // Without a source or any click the round does not start: running_ stays false from Stop, so
    // presses and Update do nothing and the message stays up. ShowResult still runs, to clear the
    // last round's numbers.
    if (!track || clicks.empty()) {
        Engine::Log::Error(kLog, "no click track at ", kClickTrack);
        if (instructionText) instructionText->setText(kMissingTrackText);
        ShowResult();
        return;
    }
    // With clicks at 0, 0.5, 1 and 1.5 in a 2 s clip, counting opens at 2 - 0.25 = 1.75 s. Half an
    // interval early lets a slightly early tap on the second bar's first click count. A clip with
    // a single click has no interval, so counting opens exactly at its length.
    calibration.SetClicks(clicks, clip->length());
    // The first bar is for listening.
    calibration.SetFirstCountedTime(clip->length() - 0.5 * (clicks.size() > 1 ? clicks[1] - clicks[0] : 0.0));
    track->setClip(clip);
    track->setLoop(true);
    // Has a floor of 0.35 because the clicks must be heard even when the player has turned the
    // sounds down or off.
    track->setVolume(std::max(0.35f, PlayerLocalData::SoundsVolume()));
    // Made once for this source and kept for later rounds.
    if (!clock_) clock_ = std::make_unique<Engine::MusicClock>(track.get());
    track->Play();
    // Set before ShowResult, which shows the listening text only while a round is running.
    running_ = true;
    if (latencyText) {
        // Rounded to whole milliseconds for display only: 0.0427 s shows as 43, while HeardTime
        // subtracts the exact value.
        const long ms = std::lround(OutputLatency() * 1000.0);
        latencyText->setText("Output latency " + std::to_string(ms) + " ms, allowed for");
    }
    ShowResult();
}

// May be called again when nothing is running, as Begin, the buttons, a full round and both
// component callbacks do. The calibration and the marks are left alone, so the offset can still be
// used afterwards.
void CalibrationView::Stop() {
    running_ = false;
    // Drops the last frame's reading, otherwise the next round's first tap could be measured from
    // the old round's clock.
    sampled_ = false;
    if (track) track->Stop();
    // Ends the preview's tapping together with the round it taps along to.
    if (autoTap_.running())
        if (auto s = autoTap_.lock()) s->stopped = true;
}

void CalibrationView::OnDisable() {
    Stop();
}

void CalibrationView::OnDestroy() {
    Stop();
}

void CalibrationView::OnPointerDown(Engine::PointerEventData& e) {
    if (!running_) return;
    double ago = 0;
    // A negative eventTime is taken as no time stamp, and the press then counts as made now. With
    // a stamp of 12.518 and the platform at 12.530 it was made 0.012 s ago. The floor of 0 keeps a
    // stamp ahead of the clock from placing a tap in the future.
    if (e.eventTime >= 0 && Engine::App::Exists())
        ago = std::max(0.0, Engine::App::Current().platform().Now() - e.eventTime);
    Tap(ago);
}

double CalibrationView::HeardAt(double platformTime) {
    // The track's clock moves on in the frame's update, which may come after the touches are
    // read: go from the last reading along the device's clock, so a touch is not a frame early.
    if (sampled_) return sampleHeard_ + (platformTime - sampleNow_);
    const double now = Engine::App::Exists() ? Engine::App::Current().platform().Now() : platformTime;
    // Before the round's first Update there is no reading to go from, so this works back from the
    // clock as it stands now. Without an App the two times are equal and HeardTime is returned as
    // it is.
    return HeardTime() - (now - platformTime);
}

void CalibrationView::Tap(double secondsAgo) {
    if (!running_) return;
    const double now = Engine::App::Exists() ? Engine::App::Current().platform().Now() : 0.0;
    const double heard = HeardAt(now - secondsAgo);
    // A refused tap leaves no mark and changes no text.
    if (!calibration.AddTap(heard)) return;
    MarkTap(calibration.deltasMs().back());
    // Stops before ShowResult. Since full() is tested first there, the closing text is shown, and
    // Update, now returning at once, does not replace it.
    if (calibration.full()) Stop();
    ShowResult();
}

void CalibrationView::MarkTap(double deltaMs) {
    if (!timeline) return;
    const float half = timeline->rect().width / 2;
    // Zero is the strip's centre. On a strip 520 wide a tap 40 ms late sits at 40 / 150 * 260,
    // about 69 units to the right, and one 300 ms late is held at the edge, 260.
    const float x = static_cast<float>(std::clamp(deltaMs / kTimelineMs, -1.0, 1.0)) * half;
    auto* mark = UIKit::Node("tap", timeline.get(), {0.5f, 0.5f}, {x, 0}, {6, kMarkHeight});
    UIKit::Rounded(mark, Engine::Color{1, 1, 1, 0.55f}, 3)->raycastTarget = false;
    marks_.emplace_back(mark);
}

// Redraws the whole result from the calibration object and keeps nothing itself, so it can be
// called after any change. Each widget is tested on its own, so a page lacking some of them still
// works.
void CalibrationView::ShowResult() {
    const int taps = calibration.taps();
    const bool ready = calibration.ready();
    if (countText)
        countText->setText(ready ? std::to_string(taps) + " taps"
                                 : std::to_string(taps) + " / " +
                                       std::to_string(OffsetCalibration::kMinTaps) + " taps");
    // Fills towards the minimum, not the end of the round: 4 taps of 16 give 0.25, and it stays
    // full from 16 on.
    if (tapBar)
        tapBar->setValue(
            std::min(1.0f, static_cast<float>(taps) / static_cast<float>(OffsetCalibration::kMinTaps)));
    // UseOffset makes the same call with the same limits, so the number on the button is the
    // number saved. Change both together.
    const int offered =
        calibration.OfferedOffsetMs(PlayerLocalData::kMinAudioOffset, PlayerLocalData::kMaxAudioOffset);
    if (resultText)
        resultText->setText(ready ? "Your offset: " + SettingPanel::OffsetText(offered) : "Your offset: ...");
    if (spreadText) {
        if (ready) {
            const long spread = std::lround(calibration.SpreadMs());
            spreadText->setText("Spread \u00b1" + std::to_string(spread) +
                                " ms: " + (calibration.steady() ? "steady" : "uneven, try again"));
            spreadText->setColor(calibration.steady() ? Pal::success : Pal::warn);
        } else {
            spreadText->setText("");
        }
    }
    if (useButton) {
        useButton->setInteractable(ready);
        UIButtons::SetCaption(useButton.get(), ready ? "Use " + SettingPanel::OffsetText(offered) : "Use it");
    }
    // Shown from the first tap, well before the result is ready. With no taps there is no median
    // to place, and Begin has already hidden the mark.
    if (medianMark_ && timeline && taps > 0) {
        const float half = timeline->rect().width / 2;
        const float x =
            static_cast<float>(std::clamp(calibration.MedianMs() / kTimelineMs, -1.0, 1.0)) * half;
        medianMark_->setAnchoredPosition({x, 0});
        medianMark_->gameObject()->SetActive(true);
    }
    // With no clip loaded, the message Begin set must stay.
    if (instructionText && (track && track->clip())) {
        if (calibration.full())
            instructionText->setText(kDoneText);
        else if (running_ && HeardTime() < 0)
            instructionText->setText(kListenText);
    }
}

// Does nothing when the calibration has no clicks around this moment, which leaves the ball where
// it was.
void CalibrationView::PlaceBall(double heard) {
    if (!ball || tiles.empty()) return;
    const std::optional<OffsetCalibration::Around> around = calibration.ClicksAround(heard);
    if (!around) return;
    // The hop from the click just heard to the next one; click n lands on tile n modulo the
    // tiles, so the ball walks along them and starts again at the bar's first click.
    const double span = around->next - around->previous;
    // The share of the hop done, 0 at the click just heard and 1 at the next. A zero span would
    // divide by zero, so it counts as 0.
    const double p = span > 0 ? std::clamp((heard - around->previous) / span, 0.0, 1.0) : 0.0;
    const long n = static_cast<long>(tiles.size());
    // C++ keeps the sign in a remainder, and the index can be below zero before the first click.
    // Index -1 with 4 tiles gives (-1 + 4) % 4 = 3.
    const int a = static_cast<int>(((around->index % n) + n) % n);
    const int b = (a + 1) % static_cast<int>(n);
    // Centres the row on the stage: -180, -60, 60 and 180 for four tiles, the same sum Build uses.
    auto tileX = [](int i) { return (static_cast<float>(i) - (kTiles - 1) / 2.0f) * kTileGap; };
    const float x = tileX(a) + (tileX(b) - tileX(a)) * static_cast<float>(p);
    // A parabola that is 0 at both clicks. The factor 4 makes its top exactly kHopHeight at p =
    // 0.5; at p = 0.2 the ball is 120 * 4 * 0.16 = 76.8 above its rest height.
    const float y = kTileY + kBallSize / 2 + kHopHeight * 4 * static_cast<float>(p * (1 - p));
    ball->setAnchoredPosition({x, y});
    // The tile just landed on lights up and fades within the beat.
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i]) continue;
        // Falls from 1 at the click to 0 at p = 0.4, being 0.5 at p = 0.2. The other tiles are set
        // back to their base colour on the same pass.
        const float glow = static_cast<int>(i) == a ? static_cast<float>(std::max(0.0, 1.0 - p * 2.5)) : 0.0f;
        const Engine::Color base = i == 0 ? Pal::primary : Pal::secondary;
        tiles[i]->setColor(Engine::Color::Lerp(base, Engine::Color::white(), glow * 0.7f));
    }
}

void CalibrationView::Update() {
    if (!running_ || !track || !track->clip()) return;
    const double heard = HeardTime();
    if (Engine::App::Exists()) {
        // These two form one reading and must be taken together, since HeardAt measures taps from
        // the pair.
        sampleNow_ = Engine::App::Current().platform().Now();
        sampleHeard_ = heard;
        sampled_ = true;
    }
    PlaceBall(heard);
    // Changes to the tapping text once the first pass of the clip has been heard, or earlier if a
    // tap has already counted, which can happen in the half interval before the loop.
    if (instructionText && !calibration.full())
        instructionText->setText(calibration.taps() == 0 && heard < track->clip()->length() ? kListenText
                                                                                            : kTapText);
}

void CalibrationView::UseOffset() {
    AudioManager::Instance()->PlaySound(MusicName::btn, true, false);
    // The button is disabled until then, but this method is public and checks for itself.
    if (!calibration.ready()) return;
    const int offered =
        calibration.OfferedOffsetMs(PlayerLocalData::kMinAudioOffset, PlayerLocalData::kMaxAudioOffset);
    Stop();
    // The settings panel, when there is one, takes the offset and closes the page; otherwise the
    // value goes straight to the profile. Nothing of the page is touched after CloseCalibration.
    if (owner) {
        owner->SetAudioOffset(offered);
        owner->CloseCalibration();
    } else {
        PlayerLocalData::SetAudioOffset(offered);
    }
}

void CalibrationView::Again() {
    AudioManager::Instance()->PlaySound(MusicName::btn, true, false);
    Begin();
}

// Leaves without passing on any offset, even if one is ready.
void CalibrationView::Back() {
    AudioManager::Instance()->PlaySound(MusicName::btn, true, false);
    Stop();
    if (owner) owner->CloseCalibration();
}

// Needs a round already started by Begin, as the routine's loop ends at once when running_ is
// false. The handle is kept so that Stop can end it.
void CalibrationView::AutoTapForPreview() {
    autoTap_ = StartRoutine(AutoTap());
}

Engine::Routine CalibrationView::AutoTap() {
    // A player about 40 ms late, give or take 10.
    std::mt19937 rng(7);
    std::normal_distribution<double> late(0.040, 0.010);
    Engine::Platform& platform = Engine::App::Current().platform();
    // At 22 the round is past the 16 taps needed for a result but short of the 32 that would end
    // it.
    int taps = 0;
    while (running_ && taps < 22) {
        const double heard = HeardTime();
        const std::optional<OffsetCalibration::Around> around = calibration.ClicksAround(heard);
        if (!around) co_return;
        // Aims at the click just heard if its late moment is still to come, else at the next. With
        // clicks at 2.0 and 2.5 and 2.3 heard, 2.04 has passed, so the target is 2.54.
        double target = around->previous + late(rng);
        if (target <= heard) target = around->next + late(rng);
        // Taps in the first bar would mostly be refused, so early targets move to just after the
        // loop point.
        if (target < track->clip()->length()) target = track->clip()->length() + late(rng);
        co_await Engine::WaitUntil(
            [this, target, &platform] { return !running_ || HeardAt(platform.Now()) >= target; });
        // The wait also ends when the round is stopped, and no tap may follow then.
        if (!running_) co_return;
        // Over the tap strip, where the page is laid out by now.
        Vector2 at{platform.screenWidth() * 0.5f, platform.screenHeight() * 0.42f};
        if (timeline) {
            Engine::Vector3 corners[4];
            timeline->GetWorldCorners(corners);
            // Opposite corners averaged give the strip's centre.
            const Engine::Vector3 mid = (corners[0] + corners[2]) * 0.5f;
            at = Engine::RectTransformUtility::WorldToScreenPoint(
                static_cast<const Engine::RenderView*>(nullptr), mid);
            at.y += 120;
        }
        Engine::InputEvent down;
        down.type = Engine::InputEvent::Type::PointerDown;
        down.position = at;
        // When it happened, as a device would stamp it.
        down.time = platform.Now() - std::max(0.0, HeardAt(platform.Now()) - target);
        platform.Inject(down);
        // Press and release go in on separate frames, as a finger's would.
        co_await Engine::NextFrame();
        Engine::InputEvent up = down;
        up.type = Engine::InputEvent::Type::PointerUp;
        up.time = platform.Now();
        platform.Inject(up);
        ++taps;
        co_await Engine::NextFrame();
    }
}

// Does not start a round: the caller has to call Begin. The component sits on the card itself, and
// the decorations are not raycast targets, so they do not catch presses meant for the page.
CalibrationView* CalibrationView::Build(Engine::Transform* parent, SettingPanel* owner, Vector2 size) {
    auto card = UIKit::TitledCard(parent, "calibration", size, "Audio offset", false);
    auto* view = card.card->gameObject()->AddComponent<CalibrationView>();
    view->owner = owner;
    view->track = card.card->gameObject()->AddComponent<Engine::AudioSource>();
    // The track may start only from Begin, once the clicks are known.
    view->track->setPlayOnAwake(false);
    RectTransform* body = card.body;

    view->instructionText = Line(body, "instructionText", -24, TextStyle::Body, Pal::textPrimary);
    view->instructionText->setText(kListenText);

    // The stage: four tiles and the ball hopping along them.
    auto* stage = UIKit::Node("stage", body, {0.5f, 1}, {0, -250}, {560, 300});
    // Tiles are 36 high and centred 18 below kTileY, which puts their tops on it. The ball's
    // centre rests half its size above, so it touches them.
    for (int i = 0; i < kTiles; ++i) {
        auto* tile = UIKit::Node("tile" + std::to_string(i), stage, {0.5f, 0.5f},
                                 {(i - (kTiles - 1) / 2.0f) * kTileGap, kTileY - 18}, {96, 36});
        auto* img = UIKit::Rounded(tile, i == 0 ? Pal::primary : Pal::secondary, 10);
        img->raycastTarget = false;
        view->tiles.emplace_back(img);
    }
    auto* ballRt =
        UIKit::Node("ball", stage, {0.5f, 0.5f}, {0, kTileY + kBallSize / 2}, {kBallSize, kBallSize});
    auto* ballImg = ballRt->gameObject()->AddComponent<Engine::Image>();
    ballImg->setSprite(Engine::Resources::Load<Engine::Sprite>(SkinPictures::Path(SkinPictures::kFirstSkin)));
    ballImg->raycastTarget = false;
    view->ball = ballRt;

    // The strip of taps: early on the left, late on the right, the median marked.
    auto* strip = UIKit::Node("timeline", body, {0.5f, 1}, {0, -450}, {520, 44});
    UIKit::Rounded(strip, Pal::well, 22)->raycastTarget = false;
    auto* centre = UIKit::Node("onTheClick", strip, {0.5f, 0.5f}, {}, {3, 44});
    UIKit::Rounded(centre, Pal::textSecondary, 1)->raycastTarget = false;
    view->timeline = strip;
    auto* median = UIKit::Node("median", strip, {0.5f, 0.5f}, {}, {12, 52});
    UIKit::Rounded(median, Pal::accent, 6)->raycastTarget = false;
    // Hidden until ShowResult has a tap to place it by.
    median->gameObject()->SetActive(false);
    view->medianMark_ = median;
    for (auto [x, word] : {std::pair{-230.0f, "early"}, std::pair{230.0f, "late"}})
        UIKit::Label(body, word, word, TextStyle::Caption, Pal::textSecondary,
                     Engine::TextAnchor::MiddleCenter, {80, 30})
            ->rectTransform()
            ->setAnchoredPosition({x, 0});
    // Finds the two labels by the names given above, so the words must match in both loops. Only y
    // and the anchors change here; x is kept.
    for (const char* word : {"early", "late"}) {
        auto* rt = static_cast<RectTransform*>(body->Find(word));
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        rt->setAnchoredPosition({rt->anchoredPosition().x, -498});
    }

    view->countText = Line(body, "countText", -548, TextStyle::Caption, Pal::textSecondary);
    view->tapBar = UIControls::ProgressBar(body, 420, UIStyle::kProgressHeight, Pal::accent, "tapBar");
    auto* bar = static_cast<RectTransform*>(view->tapBar->transform());
    bar->setAnchorMin({0.5f, 1});
    bar->setAnchorMax({0.5f, 1});
    bar->setAnchoredPosition({0, -586});
    view->resultText = Line(body, "resultText", -640, TextStyle::Heading, Pal::textPrimary);
    view->spreadText = Line(body, "spreadText", -690, TextStyle::Caption, Pal::success);
    view->latencyText = Line(body, "latencyText", -726, TextStyle::Caption, Pal::textSecondary);

    auto use = UIButtons::Primary(body, "Use it", {300, UIStyle::kButtonHeight}, UIIcons::kCheck);
    use.root->setAnchorMin({0.5f, 0});
    use.root->setAnchorMax({0.5f, 0});
    use.root->setAnchoredPosition({-140, UIStyle::kButtonHeight / 2 + UIStyle::Space::s});
    use.root->gameObject()->setName("useOffsetBtn");
    view->useButton = use.button;
    // The listeners hold a plain pointer to the view, which lives on the same card as the buttons.
    use.button->onClick.AddListener([view] { view->UseOffset(); });
    auto again = UIButtons::Secondary(body, "Again", {240, UIStyle::kButtonHeight}, UIIcons::kRestart);
    again.root->setAnchorMin({0.5f, 0});
    again.root->setAnchorMax({0.5f, 0});
    again.root->setAnchoredPosition({160, UIStyle::kButtonHeight / 2 + UIStyle::Space::s});
    again.root->gameObject()->setName("againBtn");
    view->againButton = again.button;
    again.button->onClick.AddListener([view] { view->Again(); });
    MyButton* back = UIButtons::Back(card.card);
    auto* brt = static_cast<RectTransform*>(back->transform());
    brt->setAnchorMin({0, 1});
    brt->setAnchorMax({0, 1});
    brt->setAnchoredPosition({UIStyle::Space::m + UIStyle::kIconButtonSize / 2,
                              -UIStyle::Space::m - UIStyle::kIconButtonSize / 2});
    view->backButton = back;
    back->onClick.AddListener([view] { view->Back(); });
    return view;
}
