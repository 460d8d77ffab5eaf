/*
 * Plays the part of an SDK's ad as a small state machine: loading leads to loaded or back to idle,
 * a showing ends in used, and destroyed is final. Events are not raised inside the call that
 * causes them but posted to the network with a delay, so callers get their answers later and on
 * another thread, as with a real SDK. The state is therefore changed with atomic exchanges where
 * two threads could meet. Showing itself is left to an overlay, which reports the reward and the
 * close back here.
 */
#include "Ads/Simulated/SimulatedAd.h"

#include "Ads/AdScript.h"
#include "Ads/Simulated/SimulatedAdNetwork.h"
#include "Ads/Simulated/SimulatedAdOverlay.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

namespace {
constexpr const char* kLog = "SimulatedAds";
// A bad unit id is refused at once, as the SDK's request check does.
constexpr double kRefuseSeconds = 0.05;
}  // namespace

SimulatedAd::SimulatedAd(std::weak_ptr<SimulatedAdNetwork> network, Format format, std::string adUnitId)
    : network_(std::move(network)), format_(format), adUnitId_(std::move(adUnitId)) {}

// Posts an event for later. It holds the ad weakly and checks the state on arrival, so an ad
// released or destroyed during the delay raises nothing.
void SimulatedAd::Raise(std::function<void(SimulatedAd&)> event, double delay) {
    auto network = network_.lock();
    if (!network) return;
    network->Post(delay, [weak = weak_from_this(), event = std::move(event)] {
        if (auto self = weak.lock())
            if (self->state_ != State::Destroyed) event(*self);
    });
}

bool SimulatedAd::WithdrawIfNoFill() const {
    if (!AdScript::NoFill()) return false;
    State loaded = State::Loaded;
    // Swaps Loaded for Idle and leaves any other state alone, so an ad that is loading or on
    // screen is not disturbed. True means that a loaded ad was withdrawn.
    return state_.compare_exchange_strong(loaded, State::Idle);
}

void SimulatedAd::LoadAd(const AdRequest& request) {
    auto network = network_.lock();
    if (!network || state_ == State::Destroyed) return;
    network->SyncClock();
    lastRequest_ = request;
    if (state_ == State::Showing) {
        Engine::Log::Warning(kLog, network->name(), ": load asked of an ad that is showing; ignored");
        return;
    }
    // Numbers the loads so that only the latest is answered: if a second load starts while the
    // first is pending, the first answer carries 1, finds 2 and is dropped.
    const uint64_t generation = ++loadGeneration_;
    state_ = State::Loading;
    if (adUnitId_.empty()) {
        Raise(
            [generation](SimulatedAd& ad) {
                if (ad.loadGeneration_ != generation) return;
                ad.state_ = State::Idle;
                ad.OnAdFailedToLoad.Invoke("Code 1: Invalid request: the ad unit id is empty.");
            },
            kRefuseSeconds);
        return;
    }
    SimulatedAdNetwork* net = network.get();  // the event runs on this network's own thread
    Raise(
        [generation, net](SimulatedAd& ad) {
            if (ad.loadGeneration_ != generation || ad.state_ != State::Loading) return;
            // A scripted no-fill is tested first, so it does not use up a draw.
            if (AdScript::NoFill() || !net->DrawFill()) {
                ad.state_ = State::Idle;
                ad.OnAdFailedToLoad.Invoke("Code 3: No fill.");
                return;
            }
            ad.state_ = State::Loaded;
            ad.OnAdLoaded.Invoke();
        },
        network->settings().loadSeconds);
}

// Not a pure query: under a scripted no-fill, asking turns a loaded ad back to idle.
bool SimulatedAd::IsLoaded() const {
    WithdrawIfNoFill();
    return state_ == State::Loaded;
}

void SimulatedAd::Show() {
    auto network = network_.lock();
    if (!network || state_ == State::Destroyed) return;
    network->SyncClock();
    if (!IsLoaded()) {
        Raise(
            [](SimulatedAd& ad) { ad.OnAdFailedToShow.Invoke("Code 1: The ad is not ready to be shown."); });
        return;
    }
    // One overlay at a time for all ads. The refused ad stays loaded and can be shown later.
    if (SimulatedAdOverlay::Current()) {
        Raise([](SimulatedAd& ad) { ad.OnAdFailedToShow.Invoke("Code 3: An ad is already showing."); });
        return;
    }
    // Asked for only after both refusals above, so a call that cannot show does not take a
    // scripted outcome.
    std::optional<AdScript::Outcome> answer = AdScript::TakeShowOutcome();
    // Nobody watches a headless run: its ads play to the end by themselves.
    if (!answer && Engine::Application::isHeadless()) answer = AdScript::Outcome::Complete;
    if (answer == AdScript::Outcome::FailToShow) {
        // A failed showing spends the ad too; it has to be loaded again.
        state_ = State::Used;
        Raise([](SimulatedAd& ad) {
            ad.OnAdFailedToShow.Invoke("Code 0: Internal error: the ad failed to show.");
        });
        return;
    }
    // Set before the overlay opens, so that a close finds the state it expects.
    state_ = State::Showing;
    const auto& s = network->settings();
    SimulatedAdOverlay::Options options;
    options.format = format_;
    options.seconds = format_ == Format::Rewarded ? s.rewardedSeconds : s.interstitialSeconds;
    options.networkName = s.name;
    options.answer = answer;
    std::weak_ptr<SimulatedAd> weak = weak_from_this();
    SimulatedAdOverlay::Open(
        options,
        [weak] {
            if (auto ad = weak.lock())
                ad->Raise([](SimulatedAd& a) { a.OnUserEarnedReward.Invoke({kRewardType, kRewardAmount}); });
        },
        [weak] {
            if (auto ad = weak.lock()) {
                State showing = State::Showing;
                // Only a showing ad becomes used. A plain assignment could overwrite the destroyed
                // state and let later events through.
                ad->state_.compare_exchange_strong(showing, State::Used);
                ad->Raise([](SimulatedAd& a) { a.OnAdClosed.Invoke(); });
            }
        });
    Engine::Log::Info(kLog, s.name, ": showing ",
                      format_ == Format::Rewarded ? "a rewarded video" : "a full-screen ad",
                      answer ? std::string(" (scripted: ") + AdScript::Name(*answer) + ")" : std::string());
    Raise([](SimulatedAd& ad) { ad.OnAdOpening.Invoke(); });
    Raise([](SimulatedAd& ad) { ad.OnAdDidRecordImpression.Invoke(); });
    Raise([](SimulatedAd& ad) { ad.OnAdPaid.Invoke({kImpressionMicros, "USD"}); });
}

void SimulatedAd::Destroy() {
    // Set before the handlers are cleared, so events still waiting in the network are stopped by
    // the check in Raise.
    state_ = State::Destroyed;
    OnAdLoaded.Clear();
    OnAdFailedToLoad.Clear();
    OnAdOpening.Clear();
    OnAdFailedToShow.Clear();
    OnUserEarnedReward.Clear();
    OnAdClosed.Clear();
    OnAdDidRecordImpression.Clear();
    OnAdPaid.Clear();
}
