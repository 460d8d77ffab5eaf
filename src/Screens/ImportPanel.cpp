/*
 * Drives a dialog that follows a long-running song import and ends on its outcome. Open shows the
 * panel, stores the poller and play callback and applies a first poll at once; Update then feeds
 * later polls to Follow. Follow eases the bar while work goes on, or latches settled_ and has
 * ShowView switch to the outcome. RefreshUI is the one place that clears the latch again, so it
 * has to run on a new showing before polling can resume. BuildTemplate lays out three views
 * stacked in one dialog body, and ShowView activates one of them at a time.
 */
#include "Screens/ImportPanel.h"

#include <algorithm>
#include <cmath>

#include "Art/UIIcons.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/TweenManager.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIMotion.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UIStyle.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;
using State = OwnSongProgress::State;

namespace {

constexpr const char* kLog = "ImportPanel";
constexpr Vector2 kCardSize{600, 560};
// Side of the round sign in units. The text lines of the views are placed from it downwards, so a
// change here moves them too.
constexpr float kBadge = 128;
constexpr float kBarWidth = 480;
constexpr float kViewFadeSeconds = 0.25f;

// Both anchors go to the same point, so the node keeps its own size whatever the parent's size.
// `pos` is then the offset of the pivot from that point.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pivot, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setPivot(pivot);
    rt->setAnchoredPosition(pos);
}

// A line that shrinks to fit its box instead of running out of it.
Engine::Text* FittedLine(Engine::Transform* parent, const std::string& name, TextStyle style, int minSize,
                         Engine::Color colour, Vector2 size) {
    auto* t = UIKit::Label(parent, name, "", style, colour, Engine::TextAnchor::MiddleCenter, size);
    t->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    // Best fit picks a size between minSize and the style's own size. A text too long even at
    // minSize still runs past the box, because overflow is allowed.
    t->setResizeTextForBestFit(true);
    t->setResizeTextMinSize(minSize);
    t->setResizeTextMaxSize(UIStyle::FontSize(style));
    return t;
}

// Each view: a group covering the body (so it can fade in) and the round sign at its top.
struct ViewParts {
    RectTransform* root;
    RectTransform* badge;
};
// The CanvasGroup added here is what ShowView looks up to fade the view, so a view built without
// it would have nothing to fade. The sign is a square whose corner radius is half its side (64 of
// 128), which makes it a circle, and it takes no raycasts.
ViewParts MakeView(Engine::Transform* body, const std::string& name) {
    auto* root = UIKit::Stretch(name, body);
    root->gameObject()->AddComponent<Engine::CanvasGroup>();
    auto* badge = UIKit::Node("badge", root, {0.5f, 1}, {}, {kBadge, kBadge});
    Pin(badge, {0.5f, 1}, {0.5f, 1}, {0, 0});
    UIKit::Rounded(badge, Pal::well, static_cast<int>(kBadge / 2))->raycastTarget = false;
    return {root, badge};
}

// Where a line of `height` sits whose top is `top` units below the view's top.
Vector2 Below(float top, float height) {
    return {0, -top - height / 2};
}

// The length of the UTF-8 sequence that starts with byte `c` (1 for a stray continuation byte).
size_t SequenceLength(unsigned char c) {
    // Tested from the highest lead byte down, since each check only sets a lower bound: 0xE3 fails
    // the first test, passes the second and gives 3.
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

// ---- what it shows ------------------------------------------------------------------------------

std::string ImportPanel::PercentText(float fraction) {
    // Replaced before the clamp because clamping lets NaN through, and converting NaN to int is
    // undefined.
    if (!std::isfinite(fraction)) fraction = 0;
    // The small allowance keeps 0.29 from showing as 28 %.
    const int pct = static_cast<int>(std::floor(std::clamp(fraction, 0.0f, 1.0f) * 100.0f + 1e-3f));
    return std::to_string(pct) + "%";
}

// Cuts by character count. With the default limit of 44, 3 go to the dots and 41 are kept: 12 at
// the end and 29 at the start.
std::string ImportPanel::ShortFileName(const std::string& name, size_t maxChars) {
    // Split into characters, not bytes, so a cut never lands inside one.
    std::vector<std::string> chars;
    for (size_t i = 0; i < name.size();) {
        // A name that breaks off inside a sequence yields a shorter last piece instead of reading
        // past the end. The length is at least 1, so the loop always advances.
        const size_t n = std::min(SequenceLength(static_cast<unsigned char>(name[i])), name.size() - i);
        chars.push_back(name.substr(i, n));
        i += n;
    }
    const std::string dots = "...";
    // With a limit of 5 or less, hardly anything would be left beside the dots, so the name comes
    // back whole even if it is longer than the limit.
    if (chars.size() <= maxChars || maxChars <= dots.size() + 2) return name;
    // The end keeps the extension and a little of the name before it.
    const size_t keep = maxChars - dots.size();
    // A third of what is kept, capped at 12, goes to the end. A limit of 20 keeps 17 characters: 5
    // at the end and 12 at the start.
    const size_t tail = std::min<size_t>(keep / 3, 12);
    std::string out;
    for (size_t i = 0; i < keep - tail; ++i) out += chars[i];
    out += dots;
    for (size_t i = chars.size() - tail; i < chars.size(); ++i) out += chars[i];
    return out;
}

// ---- panel --------------------------------------------------------------------------------------

ImportPanel* ImportPanel::Open(Poll poll, PlayAction onPlay) {
    if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
    auto* panel =
        dynamic_cast<ImportPanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::IMPORT, true));
    if (!panel) return nullptr;
    // A poller that reports Failed puts the panel on a view whose OK button closes it. Left on the
    // working view, it would ignore both OK and the back key.
    if (!poll) {
        Engine::Log::Error(kLog, "opened without an import to follow");
        poll = [] {
            OwnSongProgress p;
            p.state = State::Failed;
            return p;
        };
    }
    panel->poll_ = std::move(poll);
    panel->onPlay_ = std::move(onPlay);
    // The first look is already the import's, without a view change on top of the opening.
    panel->Follow(panel->poll_(), 0, false);
    return panel;
}

// Resets what the previous import left behind. The highest fraction has to go back to 0 here
// because Follow never lowers it.
void ImportPanel::RefreshUI() {
    settled_ = false;
    target_ = shown_ = 0;
    song_.clear();
    if (fileText) fileText->setText("");
    if (stageText) stageText->setText("");
    if (percentText) percentText->setText(PercentText(0));
    if (progressBar) progressBar->setValue(0);
    ShowView(View::Working, false);
}

void ImportPanel::Update() {
    // poll_ is empty after Close and until Open assigns a new one, so a frame in between leaves
    // the view as it is.
    if (settled_ || !poll_) return;
    // Unscaled time keeps the bar moving at its usual pace when the game's time scale is changed
    // or zero.
    Follow(poll_(), Engine::Time::unscaledDeltaTime, true);
}

// Idle counts as working. That branch never calls ShowView; it relies on RefreshUI having put the
// working view up. Each outcome sets settled_ first, so Update does not call the poller again.
void ImportPanel::Follow(const OwnSongProgress& p, float dt, bool animate) {
    const std::string file = ShortFileName(p.file);
    switch (p.state) {
        case State::Idle:
        case State::Working: {
            if (fileText) fileText->setText(file);
            if (stageText) stageText->setText(p.stage.empty() ? "Starting" : p.stage);
            // A fraction that wobbles back, or is not a number, never takes the bar back.
            if (std::isfinite(p.fraction))
                target_ = std::max(target_, std::clamp(static_cast<float>(p.fraction), 0.0f, 1.0f));
            const float gap = target_ - shown_;
            // A zero step, as in Open's first call, puts the bar straight on the target instead of
            // climbing from 0.
            if (dt <= 0) {
                shown_ = target_;
            } else if (gap > 0) {
                // The share of the gap gives a quick start and the minimum keeps the end from
                // crawling. At dt 0.02 a gap of 0.4 moves by 0.4 * 0.12 = 0.048; a gap of 0.02
                // would move only 0.0024, so the minimum of 0.005 applies. The min with 1 matters
                // for frames longer than a sixth of a second, where the share would exceed the
                // whole gap.
                const float step =
                    std::max(gap * std::min(1.0f, kCatchUpPerSecond * dt), kMinClimbPerSecond * dt);
                shown_ = std::min(target_, shown_ + step);
            }
            if (percentText) percentText->setText(PercentText(shown_));
            if (progressBar) progressBar->setValue(shown_);
            return;
        }
        case State::Done:
            settled_ = true;
            song_ = p.songName;
            if (songText) songText->setText(song_);
            // Nothing to start without a name to start it by.
            if (playBtn) playBtn->gameObject()->SetActive(!song_.empty());
            ShowView(View::Done, animate);
            return;
        case State::Failed:
            settled_ = true;
            if (failedFileText) failedFileText->setText(file);
            if (errorText) errorText->setText(p.error.empty() ? kNoReason : p.error);
            ShowView(View::Failed, animate);
            return;
    }
}

// Works on whichever nodes are wired and skips null ones. The working view has no sign to pop, so
// its badge stays null.
void ImportPanel::ShowView(View v, bool animate) {
    view_ = v;
    if (titleText)
        titleText->setText(v == View::Working ? kWorkingTitle : v == View::Done ? kDoneTitle : kFailedTitle);
    const std::pair<Engine::SceneObject*, View> views[] = {
        {workNode.get(), View::Working}, {doneNode.get(), View::Done}, {failNode.get(), View::Failed}};
    // The nodes are switched before any fade starts, so the animation runs on a view that is
    // already active.
    for (const auto& [node, which] : views)
        if (node) node->SetActive(which == v);
    Engine::SceneObject* node = v == View::Working ? workNode.get()
                                : v == View::Done  ? doneNode.get()
                                                   : failNode.get();
    Engine::SceneObject* badge = v == View::Done     ? doneBadge.get()
                                 : v == View::Failed ? failBadge.get()
                                                     : nullptr;
    auto* group = node ? node->GetComponent<Engine::CanvasGroup>() : nullptr;
    if (animate) {
        // The outcome fades in where the progress was, its sign popping up.
        UIMotion::FadeIn(group, kViewFadeSeconds);
        if (badge) UIMotion::PopIn(badge->transform(), 0.05f);
        return;
    }
    // An earlier fade or pop may still be running or have been cut short. It is stopped first,
    // since a live tween would overwrite the full alpha and scale set here.
    if (group) {
        Engine::TweenManager::Kill(group);
        group->setAlpha(1);
    }
    if (badge) {
        Engine::TweenManager::Kill(badge->transform());
        badge->transform()->setLocalScale({1, 1, 1});
    }
}

void ImportPanel::Close() {
    // The poller and the play action may hold the importer: they go with the panel.
    poll_ = nullptr;
    onPlay_ = nullptr;
    // Without a poller there is nothing to follow, and the latch keeps Update idle until RefreshUI
    // clears it.
    settled_ = true;
    if (UIManager* ui = UIManager::Current()) ui->HidePanel(UIManager::UIType::IMPORT, true);
}

void ImportPanel::PlayClick() {
    // Checked here as well as by hiding the button, so a direct call cannot start a nameless song
    // or act before the import is done.
    if (view_ != View::Done || song_.empty()) return;
    if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
    // Copies are taken because Close empties onPlay_, and reopening the panel from the action
    // would clear song_. After Close only these locals are used.
    PlayAction play = onPlay_;
    const std::string song = song_;
    // Closed first, so what the action opens is not covered by this panel's close.
    Close();
    if (play) play(song);
}

// Shared by the OK buttons of both outcomes and, through BackKey, by the back key, so all of them
// play the click sound and close the same way.
void ImportPanel::OkClick() {
    if (view_ == View::Working) return;
    if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
    Close();
}

void ImportPanel::BackKey() {
    // While the level is being made there is nothing to go back to; the import goes on.
    if (view_ == View::Working) return;
    OkClick();
}

// ---- template -----------------------------------------------------------------------------------

Engine::SceneObject* ImportPanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "ImportPanel", kCardSize, kWorkingTitle, false);
    auto* panel = d.root->gameObject()->AddComponent<ImportPanel>();
    d.Wire(panel);
    panel->titleText = d.title;
    // This and the button listeners hold a plain pointer to the panel built here, so they are only
    // valid while that panel exists.
    panel->backAction = [panel] { panel->BackKey(); };
    const float width = kCardSize.x - 2 * UIStyle::Space::xl;
    const float buttonY = UIStyle::kButtonLip;

    // Working: a spinner in the sign, the file, the stage, the percentage over the bar.
    auto work = MakeView(d.body, "workNode");
    panel->workNode = work.root->gameObject();
    UIControls::Spinner(work.badge, 72, Pal::accent, "spinner");
    // `top` is the running distance from the view's top to the next line. Each line's height
    // appears in its box size, in Below and in the advance, and the three have to be changed
    // together.
    float top = kBadge + UIStyle::Space::m;
    panel->fileText = FittedLine(work.root, "fileText", TextStyle::Body, UIStyle::kBadgeSize,
                                 Pal::textPrimary, {width, 44});
    Pin(panel->fileText->rectTransform(), {0.5f, 1}, {0.5f, 0.5f}, Below(top, 44));
    top += 44 + UIStyle::Space::xs;
    panel->stageText = FittedLine(work.root, "stageText", TextStyle::Caption, UIStyle::kBadgeSize,
                                  Pal::textSecondary, {width, 36});
    Pin(panel->stageText->rectTransform(), {0.5f, 1}, {0.5f, 0.5f}, Below(top, 36));
    auto* bar =
        UIControls::ProgressBar(work.root, kBarWidth, UIStyle::kProgressHeight, Pal::accent, "progressBar");
    // Bar and percentage are placed from the bottom edge. The bar covers xxl to xxl +
    // kProgressHeight, and the number's lower edge sits a gap of s above that.
    Pin(static_cast<RectTransform*>(bar->transform()), {0.5f, 0}, {0.5f, 0.5f},
        {0, UIStyle::Space::xxl + UIStyle::kProgressHeight / 2});
    panel->progressBar = bar;
    auto* pct = UIKit::Label(work.root, "percentText", PercentText(0), TextStyle::Number, Pal::textPrimary,
                             Engine::TextAnchor::MiddleCenter, {200, 52});
    Pin(pct->rectTransform(), {0.5f, 0}, {0.5f, 0},
        {0, UIStyle::Space::xxl + UIStyle::kProgressHeight + UIStyle::Space::s});
    panel->percentText = pct;

    // Done: a tick, the song's name, play it now or later.
    auto done = MakeView(d.body, "doneNode");
    panel->doneNode = done.root->gameObject();
    panel->doneBadge = done.badge->gameObject();
    UIKit::Icon(done.badge, "icon", UIIcons::kCheck, 72, Pal::success);
    panel->songText = FittedLine(done.root, "songText", TextStyle::Heading, UIStyle::kBodySize,
                                 Pal::textPrimary, {width, 60});
    Pin(panel->songText->rectTransform(), {0.5f, 1}, {0.5f, 0.5f}, Below(kBadge + UIStyle::Space::l, 60));
    auto* where = UIKit::Label(done.root, "whereText", kWhereText, TextStyle::Caption, Pal::textSecondary,
                               Engine::TextAnchor::UpperCenter, {width, 64});
    where->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    Pin(where->rectTransform(), {0.5f, 1}, {0.5f, 0.5f},
        Below(kBadge + UIStyle::Space::l + 60 + UIStyle::Space::xs, 64));
    // Two buttons share the width with a gap of l between them. For example, a width of 500 and a
    // gap of 20 give halves of 240 centred at +130 and -130, so the right one spans 10 to 250 and
    // ends flush with the text above.
    const float half = (width - UIStyle::Space::l) / 2;
    auto play = UIButtons::Primary(done.root, "Play", {half, UIStyle::kButtonHeight}, UIIcons::kPlay);
    play.root->gameObject()->setName("playBtn");
    Pin(play.root, {0.5f, 0}, {0.5f, 0}, {(half + UIStyle::Space::l) / 2, buttonY});
    play.button->onClick.AddListener([panel] { panel->PlayClick(); });
    panel->playBtn = play.button;
    auto doneOk = UIButtons::Secondary(done.root, "OK", {half, UIStyle::kButtonHeight});
    doneOk.root->gameObject()->setName("okBtn");
    Pin(doneOk.root, {0.5f, 0}, {0.5f, 0}, {-(half + UIStyle::Space::l) / 2, buttonY});
    doneOk.button->onClick.AddListener([panel] { panel->OkClick(); });
    panel->doneOkBtn = doneOk.button;

    // Failed: a cross, the file, what is wrong in up to three lines, OK.
    auto fail = MakeView(d.body, "failNode");
    panel->failNode = fail.root->gameObject();
    panel->failBadge = fail.badge->gameObject();
    UIKit::Icon(fail.badge, "icon", UIIcons::kClose, 64, Pal::danger);
    top = kBadge + UIStyle::Space::s;
    panel->failedFileText = FittedLine(fail.root, "fileText", TextStyle::Caption, UIStyle::kBadgeSize,
                                       Pal::textSecondary, {width, 36});
    Pin(panel->failedFileText->rectTransform(), {0.5f, 1}, {0.5f, 0.5f}, Below(top, 36));
    top += 36 + UIStyle::Space::xs;
    auto* error = UIKit::Label(fail.root, "errorText", "", TextStyle::Body, Pal::textPrimary,
                               Engine::TextAnchor::MiddleCenter, {width, 116});
    error->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    // A long message shrinks rather than losing its last line.
    error->setResizeTextForBestFit(true);
    error->setResizeTextMinSize(UIStyle::kBadgeSize);
    error->setResizeTextMaxSize(UIStyle::kBodySize);
    Pin(error->rectTransform(), {0.5f, 1}, {0.5f, 0.5f}, Below(top, 116));
    panel->errorText = error;
    auto failOk = UIButtons::Primary(fail.root, "OK", {UIStyle::kButtonWidth, UIStyle::kButtonHeight});
    failOk.root->gameObject()->setName("okBtn");
    Pin(failOk.root, {0.5f, 0}, {0.5f, 0}, {0, buttonY});
    failOk.button->onClick.AddListener([panel] { panel->OkClick(); });
    panel->failedOkBtn = failOk.button;

    // Leaves only the working view active, which matches the initial value of view_.
    panel->doneNode->SetActive(false);
    panel->failNode->SetActive(false);
    return d.root->gameObject();
}

// Open calls this itself when no template is registered under the path, so registering earlier is
// optional.
void ImportPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

// Each preview opens the real panel with a poller that returns a fixed result, so it goes through
// the same Follow and ShowView code as an import.
void ImportPanel::RegisterPreview() {
    // Being constexpr, it can be read inside the pollers below without capturing it.
    constexpr const char* kFile = "Summer Rain (acoustic version).mp3";
    auto onPlay = [](const std::string& song) { Engine::Log::Info(kLog, "preview: play ", song); };
    // This poller never reaches an outcome, so the panel stays at 40 % and the back key does not
    // close it.
    ScreenPreviews::Register("IMPORT", [onPlay](Engine::App&) {
        Open(
            [] {
                OwnSongProgress p;
                p.state = State::Working;
                p.file = kFile;
                p.stage = "Finding the beat";
                p.fraction = 0.4;
                return p;
            },
            onPlay);
    });
    ScreenPreviews::Register("IMPORT_DONE", [onPlay](Engine::App&) {
        Open(
            [] {
                OwnSongProgress p;
                p.state = State::Done;
                p.file = kFile;
                p.fraction = 1;
                p.songName = "Summer Rain (acoustic version)";
                return p;
            },
            onPlay);
    });
    ScreenPreviews::Register("IMPORT_FAILED", [onPlay](Engine::App&) {
        Open(
            [] {
                OwnSongProgress p;
                p.state = State::Failed;
                p.file = "notes.mp3";
                p.error = "This file is not a song the game can play (not an audio file)";
                return p;
            },
            onPlay);
    });
}
