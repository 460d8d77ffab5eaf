/*
 * Answers deaths with a small state machine. A Death notice adds a record, picks its answer and
 * enters WaitOffer; Update then moves through the phases by tapping buttons, one tap at a time.
 * The Resurrect notice, not the tap itself, closes the record in OnAnswered and returns to Idle.
 * Phases that wait too long for a video go back and ask again. The last entry of records is the
 * death being answered.
 */
#include "Run/AutoReviver.h"

#include "Ads/OurAdsManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Script/ScreenQuery.h"
#include "Engine/Script/ScriptInput.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/GameConfig.h"
#include "Records/GameSceneEvent.h"
#include "Run/GameManager.h"

namespace {

constexpr const char* kLog = "AutoReviver";
using UIType = UIManager::UIType;

// The run controller opens the offer 1 s after the death; a bare run gets its answer just after.
constexpr double kOfferDelaySeconds = 1.05;
// A video that never answers (a network video that failed to show) is asked for again.
constexpr double kVideoPatienceSeconds = 90.0;
// Between taps that hurry the countdown.
constexpr double kHurrySeconds = 0.3;

bool HasReviveScreen() {
    UIManager* ui = UIManager::Current();
    const std::string name = ui ? ui->UInames[static_cast<int>(UIType::REVIVE)] : "RevivePanel";
    return Engine::Resources::HasTemplate(std::string(UIManager::uiPath) + name);
}

bool IsOpen(UIType type) {
    UIManager* ui = UIManager::Current();
    return ui && ui->IsActive(type);
}

bool InHouseAdShowing() {
    OurAdsManager* ours = OurAdsManager::Instance();
    return ours && ours->IsAdShowing();
}

}  // namespace

AutoReviver::Answer AutoReviver::Choose(int death, bool answerRevives) {
    if (!answerRevives) return Answer::Decline;
    return death % 2 == 1 ? Answer::Video : Answer::Coins;
}

const char* AutoReviver::Name(Answer a) {
    switch (a) {
        case Answer::Video:
            return "video";
        case Answer::Coins:
            return "coins";
        case Answer::Decline:
            return "declined";
    }
    return "video";
}

void AutoReviver::Start() {
    const Engine::Ref<Engine::Component> self(this);
    GameSceneBus::AddListener(GameSceneEvent::Death, self, [this](Engine::Component*) { OnDeath(); });
    GameSceneFlagBus::AddListener(GameSceneEvent::Resurrect, self,
                                  [this](Engine::Component*, const bool& revived) { OnAnswered(revived); });
}

void AutoReviver::OnDeath() {
    Record r;
    r.death = static_cast<int>(records.size()) + 1;
    r.answer = Choose(r.death, answerRevives);
    records.push_back(r);
    deathAt_ = Engine::Time::unscaledTime;
    // Minus one means the offer has not been seen open; the first sighting sets it and retries
    // keep it, so offerSeconds covers them too.
    offerAt_ = -1;
    Begin(Phase::WaitOffer);
}

void AutoReviver::OnAnswered(bool revived) {
    // Ignores a Resurrect notice when no death is waiting for an answer.
    if (phase_ == Phase::Idle || records.empty()) return;
    Record& r = records.back();
    r.revived = revived;
    r.offerSeconds = offerAt_ >= 0 ? Engine::Time::unscaledTime - offerAt_ : 0;
    Engine::Log::Info(kLog, "death ", r.death, ": ", revived ? "revived by " : "",
                      revived ? Name(r.answer) : "declined", r.throughShop ? " (coins from the shop)" : "");
    // Set before the callback, so busy() is already false inside it.
    phase_ = Phase::Idle;
    if (onAnswered) onAnswered(r);
}

void AutoReviver::Begin(Phase p) {
    phase_ = p;
    phaseAt_ = Engine::Time::unscaledTime;
}

bool AutoReviver::TapButton(const std::string& name) {
    Engine::ScreenQuery::PressableButton button;
    std::string why;
    if (!Engine::ScreenQuery::FindButton(name, button, why)) return false;
    // Tap returns a step to be run repeatedly. It runs once here and Update continues it, so true
    // means the tap has begun, not that it has ended.
    tap_ = Engine::ScriptInput::Tap(button.tapPoint);
    tap_();
    return true;
}

void AutoReviver::Update() {
    if (tap_) {
        // No phase advances and no second tap starts while one is running.
        if (tap_().state == Engine::ScriptStatus::State::Running) return;
        tap_ = nullptr;
    }
    if (phase_ == Phase::Idle || records.empty()) return;
    const double now = Engine::Time::unscaledTime;
    Record& r = records.back();
    GameManager* gm = GameManager::Instance();
    // The run ended without an offer (no revives left) or was left: nothing to answer.
    if (gm && gm->track.normalBlocks.empty() && !IsOpen(UIType::REVIVE)) {
        phase_ = Phase::Idle;
        return;
    }

    switch (phase_) {
        case Phase::Idle:
            return;
        case Phase::WaitOffer:
            if (!HasReviveScreen()) {
                // Without a screen there is nothing to tap, so the notice is posted directly; our
                // own listener for it then ends the wait.
                if (now - deathAt_ >= kOfferDelaySeconds)
                    GameSceneFlagBus::PostNotification(GameSceneEvent::Resurrect, this,
                                                       r.answer != Answer::Decline);
                return;
            }
            if (!IsOpen(UIType::REVIVE)) return;
            if (offerAt_ < 0) offerAt_ = now;
            if (r.answer == Answer::Decline) {
                Begin(Phase::Hurry);
            } else if (r.answer == Answer::Video) {
                if (TapButton(kVideoButton)) Begin(Phase::Tapped);
            } else if (TapButton(kCoinButton)) {
                // Short of the price, that tap opened the shop.
                if (PlayerLocalData::Coin() >= GameConfig::reviveCoin) {
                    Begin(Phase::Tapped);
                } else {
                    r.throughShop = true;
                    Begin(Phase::WaitShop);
                }
            }
            return;
        case Phase::Tapped:
            if (InHouseAdShowing()) TapButton(kCloseButton);
            // This also catches a coin or cancel tap that brought no answer.
            if (now - phaseAt_ > kVideoPatienceSeconds) Begin(Phase::WaitOffer);
            return;
        case Phase::WaitShop:
            if (!IsOpen(UIType::COINSHOP)) return;
            // Remembered before the tap, so a higher balance later shows that the video has paid.
            shopCoinsBefore_ = PlayerLocalData::Coin();
            if (TapButton(kShopVideoButton)) Begin(Phase::ShopVideo);
            return;
        case Phase::ShopVideo:
            if (InHouseAdShowing()) TapButton(kCloseButton);
            if (PlayerLocalData::Coin() > shopCoinsBefore_) {
                // With a price of 100, going from 30 to 60 asks for another video, and going on to
                // 110 closes the shop.
                Begin(PlayerLocalData::Coin() >= GameConfig::reviveCoin ? Phase::CloseShop : Phase::WaitShop);
            } else if (now - phaseAt_ > kVideoPatienceSeconds) {
                Begin(Phase::WaitShop);
            }
            return;
        case Phase::CloseShop:
            if (!IsOpen(UIType::COINSHOP)) {
                // With the price now in hand, the next coin tap on the offer leads to Tapped.
                Begin(Phase::WaitOffer);
            } else if (phaseAt_ >= 0 && TapButton(kCloseButton)) {
                // The test above refuses negative times, so this blocks a second tap until Begin
                // sets a new time.
                phaseAt_ = -1;  // tapped once; wait for the shop to go
            }
            return;
        case Phase::Hurry:
            // Cancel is tried on each pass before hurrying. Entered at 10.0 s, the first hurry tap
            // comes no earlier than 10.3 s and the next no earlier than 10.6 s.
            if (TapButton(kCancelButton)) {
                Begin(Phase::Tapped);
            } else if (now - phaseAt_ >= kHurrySeconds && TapButton(kTouchArea)) {
                phaseAt_ = now;
            }
            return;
    }
}
