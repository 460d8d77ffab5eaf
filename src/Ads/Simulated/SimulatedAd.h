#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "Ads/IFullScreenAd.h"

class SimulatedAdNetwork;

// One ad of the simulated network (see SimulatedAdNetwork). It holds its network weakly: the
// network's events never keep the network alive.
class SimulatedAd : public IFullScreenAd, public std::enable_shared_from_this<SimulatedAd> {
public:
    enum class State { Idle, Loading, Loaded, Showing, Used, Destroyed };
    // What the network's reward is, for every rewarded ad.
    static constexpr const char* kRewardType = "Reward";
    static constexpr double kRewardAmount = 1;
    // What an impression earns, in micros of a dollar.
    static constexpr int64_t kImpressionMicros = 12000;

    SimulatedAd(std::weak_ptr<SimulatedAdNetwork> network, Format format, std::string adUnitId);

    Format format() const override { return format_; }
    const std::string& adUnitId() const override { return adUnitId_; }
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override;
    void Show() override;
    void Destroy() override;

    State state() const { return state_.load(); }
    // The last load's request (keywords and extras as the SDK got them).
    const AdRequest& lastRequest() const { return lastRequest_; }

private:
    // Raises an event on the network's thread, unless the ad is destroyed by then.
    void Raise(std::function<void(SimulatedAd&)> event, double delay = 0);
    // An ad held while the networks have no fill is withdrawn, as an expired one would be.
    bool WithdrawIfNoFill() const;

    std::weak_ptr<SimulatedAdNetwork> network_;
    Format format_;
    std::string adUnitId_;
    AdRequest lastRequest_;
    mutable std::atomic<State> state_{State::Idle};
    std::atomic<uint64_t> loadGeneration_{0};
};
