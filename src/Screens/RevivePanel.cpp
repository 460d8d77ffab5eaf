/*
 * Runs the offer to continue a failed run: a countdown, payment by video or coins, a restart and a
 * way to decline. RefreshUI opens each offer under a new number, and Update counts it down until
 * the cancel choice appears. The answers lead to GameRevive, GameOver or GameAgain, which first
 * mark the offer as answered, then hide panels and post the outcome to the run on the event buses.
 * The number and the open flag together keep a late video result from reviving anything after the
 * offer it was asked for.
 */
#include "Screens/RevivePanel.h"

#include <cmath>
#include <string>

#include "Ads/RewardedVideo.h"
#include "Art/UIIcons.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskData.h"
#include "Profile/TaskManager.h"
#include "Records/EventManager.h"
#include "Records/GameConfig.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Records/TextFormat.h"
#include "Run/GameManager.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;
using UIType = UIManager::UIType;

namespace {

constexpr const char* kLog = "RevivePanel";
// The balance's row above the countdown.
constexpr float kBalanceRow = UIStyle::kPillHeight + UIStyle::Space::m;
// The balance row is added to the height, so the content below keeps its 760.
constexpr Vector2 kCardSize{600, 760 + kBalanceRow};
constexpr float kRing = 240;

// Both anchors sit on one point, so the size stays as built and pos is an offset from that point;
// a negative y goes down from the top.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setAnchoredPosition(pos);
}

void Play(const char* sound) {
    if (auto* audio = AudioManager::Instance()) audio->PlaySound(sound);
}

// `--show REVIVE`: a run of the catalogue's first song, started and stopped by a death on its
// lead-in, so the run controller opens the offer over the run as it does in play. With no song
// to play the offer opens by itself.
class RevivePreview : public Engine::Component {
public:
    static constexpr float kDeathAfterSeconds = 1.0f;

    void Start() override { StartRoutine(Run()); }

private:
    // Creating the manager, posting the song and posting the start each get a frame of their own,
    // and the death follows kDeathAfterSeconds later.
    Engine::Routine Run() {
        const auto& songs = DataManager::Instance()->GetAllSongList("normal");
        if (songs.empty()) {
            UIManager::Instance()->ShowPanel(UIType::REVIVE, true);
            co_return;
        }
        SongData* song = songs.front();
        Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
        co_await Engine::NextFrame();
        GamePlayBus::PostNotification(MainSceneEvent::GamePlay, this, song, LevelFiles::LoadMusic(*song), 0,
                                      std::string("endless"));
        co_await Engine::NextFrame();
        GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, this, false);
        co_await Engine::WaitForSeconds(kDeathAfterSeconds);
        GameSceneBus::PostNotification(GameSceneEvent::Death, this);
    }
};

}  // namespace

// 4.5 gives "5" and 0.4 gives "0", so the zero is already on screen for up to the last half second
// before time is really up.
std::string RevivePanel::SecondsText(float seconds) {
    return std::to_string(std::lround(seconds));
}

void RevivePanel::Start() {
    // Replaces the label text set in BuildTemplate with the configured price, which is the amount
    // CoinBtnClick takes.
    if (revivecoinText) revivecoinText->setText("-" + std::to_string(GameConfig::reviveCoin));
    MainSceneBus::AddListener(MainSceneEvent::RefreshCoinLife, Engine::Ref<Engine::Component>(this),
                              [this](Engine::Component*) { RefreshCoin(); });
}

void RevivePanel::RefreshUI() {
    if (cancelText) cancelText->SetActive(false);
    reviveTime = GameConfig::reviveTime;
    isTimeEnd = false;
    if (timeText) timeText->setText(SecondsText(reviveTime));
    SetFill(1.0f);
    // A new number for each opening makes video requests from earlier offers fail Answerable, even
    // while this offer is open.
    ++offer_;
    open_ = true;
    RefreshCoin();
}

void RevivePanel::RefreshCoin() {
    if (coinText) coinText->setText(TextFormat::FormatN0(PlayerLocalData::Coin()));
}

void RevivePanel::SetFill(float fill) {
    if (!fillImage) return;
    if (auto* image = fillImage->GetComponent<Engine::Image>()) image->setFillAmount(fill);
}

// The test for zero comes before the subtraction, so the cancel choice appears on the frame after
// the one that used up the time. isTimeEnd then stops further work until RefreshUI starts a new
// countdown.
void RevivePanel::Update() {
    if (isTimeEnd) return;
    if (reviveTime <= 0) {
        if (cancelText) cancelText->SetActive(true);
        isTimeEnd = true;
        reviveTime = 0;
        if (timeText) timeText->setText("0");
        SetFill(0);
        return;
    }
    reviveTime -= Engine::Time::deltaTime;
    if (timeText) timeText->setText(SecondsText(reviveTime));
    SetFill(reviveTime / GameConfig::reviveTime);
}

// Only shortens the time and leaves the ending to Update: a tap at 0.4 s gives -0.6, and the next
// Update sets it to 0 and shows the cancel choice. Once time is up, further taps just hold it at
// 0.
void RevivePanel::TouchClick() {
    Play(MusicName::btn);
    if (reviveTime <= 0) {
        reviveTime = 0;
        SetFill(0);
    } else {
        reviveTime -= 1.0f;
    }
}

void RevivePanel::VideoBtnClic() {
    Play(MusicName::btn);
    // Copied now and compared when the video answers. If offer 3 is declined while its video is
    // pending and a later death opens offer 4, the answer still carries 3 and is dropped.
    const int offer = offer_;
    RewardedVideo::Request(kPlacement, "", this, [this, offer](bool success, AdType) {
        // Not watched: the offer and its countdown go on as they were.
        if (!success) return;
        if (!Answerable(offer)) {
            Engine::Log::Info(kLog, "a revive video answered after its offer was over; nothing revived");
            return;
        }
        GameRevive();
    });
}

void RevivePanel::CoinBtnClick() {
    // GameRevive closes the offer, so a second tap on the button stops here and is not charged
    // again.
    if (!open_) return;
    // A balance equal to the price is enough and ends at 0. When short, nothing is taken and the
    // offer stays open under the shop.
    if (PlayerLocalData::Coin() < GameConfig::reviveCoin) {
        UIManager::Instance()->ShowPanel(UIType::COINSHOP, true);
        return;
    }
    BrindleTools::OurGameAnalysis::Event("coin_revive");
    Play(MusicName::pay);
    PlayerLocalData::SetCoin(PlayerLocalData::Coin() - GameConfig::reviveCoin);
    RefreshCoin();
    GameRevive();
}

void RevivePanel::CancelClick() {
    Play(MusicName::btn);
    GameOver();
}

void RevivePanel::GameAgain() {
    Play(MusicName::btn);
    // Closes the offer before anything is posted, so a video answer arriving from here on is
    // ignored.
    Answered();
    GameSceneBus::PostNotification(GameSceneEvent::Restart, this);
    UIManager::Instance()->HideAllPanel(false);
}

// Shared by the video and the coin path, with any payment already settled by the caller. All
// panels are hidden, which includes a coin shop opened over the offer, before the run is told to
// go on.
void RevivePanel::GameRevive() {
    Answered();
    TaskManager::AddCompValueByType(TaskData::TaskType::REVIVE, 1);
    UIManager::Instance()->HideAllPanel(false);
    GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, this, true);
}

void RevivePanel::GameOver() {
    Engine::Log::Info(kLog, "revive declined: the run ends");
    Answered();
    UIManager::Instance()->HidePanel(UIType::REVIVE, false);
    // The same event as in GameRevive; the flag alone tells the run whether it continues or ends.
    GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, this, false);
}

void RevivePanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

void RevivePanel::RegisterPreview() {
    ScreenPreviews::Register("REVIVE", [](Engine::App&) {
        // The template may have been registered already, so it is added only when absent.
        if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
        Engine::SceneObject::Create("RevivePreview")->AddComponent<RevivePreview>();
    });
}

Engine::SceneObject* RevivePanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "RevivePanel", kCardSize, "Continue?", false);
    auto* panel = d.root->gameObject()->AddComponent<RevivePanel>();
    d.Wire(panel);

    // Every touch beside the card hurries the countdown.
    d.dimmer->gameObject()->AddComponent<MyButton>()->onClick.AddListener([panel] { panel->TouchClick(); });

    // The balance under the title, as the coin shop shows it (the run's own figures stay
    // visible, dimmed, at the top of the screen).
    UICoinCounter* counter = UIBadges::CoinCounter(d.body, false);
    Pin(static_cast<RectTransform*>(counter->transform()), {0.5f, 1}, {0, -UIStyle::kPillHeight / 2});
    panel->coinText = counter->amount;

    // Start over: a round button in the card's top-left corner, where a close button would be.
    auto again = UIButtons::Icon(d.card, UIIcons::kRestart, UIStyle::kCloseButtonSize, Pal::surfaceRaised,
                                 "restartBtn");
    Pin(again.root, {0, 1},
        {UIStyle::Space::m + UIStyle::kCloseButtonSize / 2,
         -UIStyle::Space::m - UIStyle::kCloseButtonSize / 2});
    again.button->onClick.AddListener([panel] { panel->GameAgain(); });

    // The countdown: the ring with the seconds in it; a tap on it hurries it too.
    auto* timer = UIKit::Node("touchArea", d.body, {0.5f, 1},
                              {0, -kBalanceRow - kRing / 2 - UIStyle::Space::xs}, {kRing, kRing});
    Engine::Image* well = UIKit::Rounded(timer, Pal::well, static_cast<int>(kRing / 2));
    well->setColor(Pal::well);
    timer->gameObject()->AddComponent<MyButton>()->onClick.AddListener([panel] { panel->TouchClick(); });
    Engine::Image* ring = UIControls::CountdownRing(timer, kRing, 16, Pal::accent, "fillImage");
    // The ring lies over the round button, so it is no touch target itself and taps reach the
    // button beneath.
    ring->raycastTarget = false;
    panel->fillImage = ring->gameObject();
    panel->timeText = UIKit::Label(timer, "timeText", "5", TextStyle::Title);

    // The two ways to go on, and the way out once time has run out.
    float y = -kBalanceRow - kRing - UIStyle::Space::xs - UIStyle::Space::xl - UIStyle::kButtonHeight / 2;
    auto video = UIButtons::Video(d.body, "Revive");
    video.root->gameObject()->setName("videoBtn");
    Pin(video.root, {0.5f, 1}, {0, y});
    video.button->onClick.AddListener([panel] { panel->VideoBtnClic(); });

    y -= UIStyle::kButtonHeight + UIStyle::Space::m;
    auto coins = UIButtons::Make(d.body, UIButtons::Kind::Secondary, "-120", {}, UIIcons::kCoin, "coinBtn");
    Pin(coins.root, {0.5f, 1}, {0, y});
    coins.button->onClick.AddListener([panel] { panel->CoinBtnClick(); });
    panel->revivecoinText = coins.label;

    auto cancel = UIButtons::Ghost(d.body, "No, thanks", {260, UIStyle::kButtonSmallHeight});
    cancel.root->gameObject()->setName("cancelBtn");
    // Pinned to the bottom edge, apart from the running y, so showing it later moves nothing else.
    Pin(cancel.root, {0.5f, 0}, {0, UIStyle::kButtonSmallHeight / 2 + UIStyle::Space::xs});
    cancel.button->onClick.AddListener([panel] { panel->CancelClick(); });
    panel->cancelText = cancel.root->gameObject();
    cancel.root->gameObject()->SetActive(false);
    return d.root->gameObject();
}
