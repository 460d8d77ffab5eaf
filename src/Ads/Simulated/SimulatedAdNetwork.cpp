/*
 * Runs delayed jobs one at a time, in order of due time, on a thread of its own. Post files a job
 * under the clock plus its delay; Tick and SyncClock move the clock forward, and Run sleeps until
 * the first job is due. mutex_ guards the queue, the clock and stop_, and is released while a job
 * runs, so a job may itself post others.
 */
#include "Ads/Simulated/SimulatedAdNetwork.h"

#include <algorithm>

#include "Ads/Simulated/SimulatedAd.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"

namespace {
constexpr const char* kLog = "SimulatedAds";
// Start-up takes a moment on a device too; its answer comes on the network's thread.
constexpr double kInitSeconds = 0.1;
}  // namespace

std::shared_ptr<SimulatedAdNetwork> SimulatedAdNetwork::Create(SimulatedAdSettings settings) {
    return std::make_shared<SimulatedAdNetwork>(std::move(settings));
}

SimulatedAdNetwork::SimulatedAdNetwork(SimulatedAdSettings settings)
    : settings_(std::move(settings)),
      clock_(Engine::Time::unscaledTime),
      waitsForEvents_(Engine::Application::isHeadless()),
      rng_(settings_.seed) {
    settings_.fillRate = std::clamp(settings_.fillRate, 0.0, 1.0);
    settings_.loadSeconds = std::max(0.0, settings_.loadSeconds);
    // Started last, so that Run finds the settings clamped and the other members built.
    thread_ = std::thread([this] { Run(); });
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that Run cannot miss it between its check and its sleep. Jobs
        // still queued are dropped without running.
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    if (!thread_.joinable()) return;
    // The last owner may let go from inside one of the network's own events.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void SimulatedAdNetwork::Initialize(const std::string& appId, InitCallback onComplete) {
    SyncClock();
    const bool ok = !appId.empty();
    if (!ok) Engine::Log::Error(kLog, settings_.name, ": no application id; its adapters stay not ready");
    auto adapters = settings_.adapters;
    Post(kInitSeconds, [this, ok, adapters, cb = std::move(onComplete)] {
        std::vector<AdapterStatus> status;
        for (const auto& a : adapters) status.push_back({a, ok, ok ? "" : "missing application id"});
        {
            std::lock_guard lock(mutex_);
            initialized_ = ok;
        }
        // Called with mutex_ free, so the callback may itself call initialized or Post.
        if (cb) cb(status);
    });
}

bool SimulatedAdNetwork::initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

std::shared_ptr<IFullScreenAd> SimulatedAdNetwork::CreateAd(IFullScreenAd::Format format,
                                                            const std::string& adUnitId) {
    SyncClock();
    // weak_from_this is empty unless a shared_ptr owns the network, as Create arranges.
    return std::make_shared<SimulatedAd>(weak_from_this(), format, adUnitId);
}

double SimulatedAdNetwork::clock() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

void SimulatedAdNetwork::SyncClock() {
    std::lock_guard lock(mutex_);
    clock_ = std::max(clock_, Engine::Time::unscaledTime);
}

void SimulatedAdNetwork::Post(double delaySeconds, std::function<void()> job) {
    if (!job) return;
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        // At clock 10 a delay of 2 gives the key {12, n}. posted_ makes each key unique, so
        // emplace never refuses a job as a duplicate.
        jobs_.emplace(Key{clock_ + std::max(0.0, delaySeconds), posted_++}, std::move(job));
    }
    wake_.notify_all();
}

bool SimulatedAdNetwork::DrawFill() {
    // At 1 or 0 the answer is fixed and rng_ does not advance. At 0.9 a draw of 0.35 fills and one
    // of 0.95 does not.
    if (settings_.fillRate >= 1.0) return true;
    if (settings_.fillRate <= 0.0) return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < settings_.fillRate;
}

void SimulatedAdNetwork::Tick() {
    std::unique_lock lock(mutex_);
    clock_ = std::max(clock_, Engine::Time::unscaledTime);
    lock.unlock();
    wake_.notify_all();
    if (!waitsForEvents_) return;
    lock.lock();
    // A running job has already left jobs_, so running_ must be checked too. An event that waited
    // for this thread would block both here.
    idle_.wait(lock, [this] { return stop_ || (!running_ && !HasDueLocked()); });
}

bool SimulatedAdNetwork::HasDueLocked() const {
    return !jobs_.empty() && jobs_.begin()->first.first <= clock_;
}

void SimulatedAdNetwork::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || HasDueLocked(); });
        if (stop_) return;
        auto job = std::move(jobs_.begin()->second);
        jobs_.erase(jobs_.begin());
        running_ = true;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            Engine::Log::Error(kLog, settings_.name, ": event failed: ", e.what());
        } catch (...) {
            Engine::Log::Error(kLog, settings_.name, ": event failed");
        }
        // Frees the job's captures while unlocked: a destructor there that called into the network
        // would otherwise lock mutex_ twice.
        job = nullptr;
        lock.lock();
        running_ = false;
        if (!HasDueLocked()) idle_.notify_all();
    }
}
