#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "Ads/IAdNetwork.h"
#include "Ads/Simulated/SimulatedAdSettings.h"

// The desktop's ad network: it behaves like a device SDK without one. Loads take
// settings().loadSeconds and fill at settings().fillRate; a shown ad opens a full-screen overlay
// of its own (SimulatedAdOverlay) with a countdown, grants the reward only when watched to the
// end and can be closed once the reward is earned (a full-screen ad: once its time is up). Its
// events are raised on the network's own thread, as a device SDK raises them on its own.
//
// Time is the game's unscaled clock, brought to the network once a frame by Tick: a headless run
// therefore loads on its virtual clock. There, a frame also waits until the events due by then
// have been raised (waitsForEvents), so what a test sees depends only on the clock; with a window
// the frame never waits.
//
// Headless runs, tests and scripts decide how shows end through AdScript.
class SimulatedAdNetwork : public IAdNetwork, public std::enable_shared_from_this<SimulatedAdNetwork> {
public:
    static std::shared_ptr<SimulatedAdNetwork> Create(SimulatedAdSettings settings);
    explicit SimulatedAdNetwork(SimulatedAdSettings settings);
    ~SimulatedAdNetwork() override;
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    const std::string& name() const override { return settings_.name; }
    void Initialize(const std::string& appId, InitCallback onComplete) override;
    std::shared_ptr<IFullScreenAd> CreateAd(IFullScreenAd::Format format,
                                            const std::string& adUnitId) override;
    void Tick() override;

    const SimulatedAdSettings& settings() const { return settings_; }
    bool initialized() const;
    bool waitsForEvents() const { return waitsForEvents_; }
    void setWaitsForEvents(bool wait) { waitsForEvents_ = wait; }
    // The thread the network raises its events on.
    std::thread::id eventThread() const { return thread_.get_id(); }
    // Seconds on the network's clock: the game's unscaled time at the last Tick or call.
    double clock() const;

    // Runs `job` on the network's thread once its clock has advanced by `delaySeconds`. Jobs due
    // at the same time run in the order posted. Any thread.
    void Post(double delaySeconds, std::function<void()> job);
    // Whether a load fills: a draw against the fill rate. The network's thread.
    bool DrawFill();
    // Brings the clock up to the game's unscaled time. Main thread.
    void SyncClock();

private:
    using Key = std::pair<double, uint64_t>;  // due time, order posted
    void Run();
    bool HasDueLocked() const;

    SimulatedAdSettings settings_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::map<Key, std::function<void()>> jobs_;
    uint64_t posted_ = 0;
    double clock_ = 0;
    bool running_ = false;  // a job is running on the network's thread
    bool stop_ = false;
    bool initialized_ = false;
    bool waitsForEvents_ = false;
    std::mt19937 rng_;
    std::thread thread_;
};
