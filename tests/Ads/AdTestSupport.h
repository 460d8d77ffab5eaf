/*
 * Fakes and a base fixture for testing the ad managers without a real SDK. A test hands a fake
 * network to a service, the service creates ads through it, and the test fetches the newest ad and
 * raises its events to play out a load or a viewing. The in-house panel works the same way,
 * holding its callback until the test closes it. Analytics are checked by reading back the file
 * the game writes, and the fixture resets the process-wide hooks after each test.
 */
#pragma once
#include <atomic>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "Ads/AdController.h"
#include "Ads/AdNetworks.h"
#include "Ads/AdScript.h"
#include "Ads/AdmobManager.h"
#include "Ads/IAdNetwork.h"
#include "Ads/IAdsPanel.h"
#include "Ads/OurAdsManager.h"
#include "Ads/Simulated/SimulatedAdSettings.h"
#include "Ads/VideoAdManager.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/SceneObject.h"
#include "Support/TestSupport.h"

namespace adtest {

// An SDK ad the test drives by hand: it records what the wrapper asks of it, and the test raises
// the SDK's events (from the main thread or any other).
class FakeAd : public IFullScreenAd {
public:
    FakeAd(Format f, std::string unit) : format_(f), unit_(std::move(unit)) {}
    Format format() const override { return format_; }
    const std::string& adUnitId() const override { return unit_; }
    void LoadAd(const AdRequest& r) override {
        ++loads;
        lastRequest = r;
    }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        // A shown ad is used up: it counts as unloaded from here on, even before it is closed.
        ++shows;
        loaded = false;
    }
    void Destroy() override { destroyed = true; }

    // The SDK's answers.
    void Fill() {
        // Set before the event, so a listener that asks IsLoaded from inside it already gets true.
        loaded = true;
        OnAdLoaded.Invoke();
    }
    void NoFill() { OnAdFailedToLoad.Invoke("Code 3: No fill."); }
    void Watch(bool toTheEnd) {
        OnAdOpening.Invoke();
        // The reward comes between opening and closing; with `toTheEnd` false the ad closes
        // without it.
        if (toTheEnd) OnUserEarnedReward.Invoke({"Reward", 1});
        OnAdClosed.Invoke();
    }

    // Atomic because the test may raise events on one thread while the wrapper asks from another.
    std::atomic<bool> loaded{false};
    int loads = 0;
    int shows = 0;
    bool destroyed = false;
    AdRequest lastRequest;

private:
    Format format_;
    std::string unit_;
};

// Keeps a shared reference to every ad it makes, so a test can still inspect one after the manager
// has let go of it or moved on to the next.
class FakeAdNetwork : public IAdNetwork {
public:
    const std::string& name() const override { return name_; }
    void Initialize(const std::string& appId, InitCallback cb) override {
        ++inits;
        this->appId = appId;
        // Answers inside the call, so initialization needs no frame to complete.
        if (cb) cb({{"FakeAdapter", true, ""}});
    }
    std::shared_ptr<IFullScreenAd> CreateAd(IFullScreenAd::Format f, const std::string& unit) override {
        auto ad = std::make_shared<FakeAd>(f, unit);
        ads.push_back(ad);
        return ad;
    }
    // The newest ad of a format; a test that asks for one that was never made is wrong.
    std::shared_ptr<FakeAd> Last(IFullScreenAd::Format f) const {
        for (auto it = ads.rbegin(); it != ads.rend(); ++it)
            if ((*it)->format() == f && *it) return *it;
        throw std::logic_error("no ad of that format was made");
    }
    int Made(IFullScreenAd::Format f) const {
        int n = 0;
        for (auto& a : ads) n += a->format() == f;
        return n;
    }
    int inits = 0;
    std::string appId;
    std::vector<std::shared_ptr<FakeAd>> ads;

private:
    std::string name_ = "fake";
};

constexpr auto kRewarded = IFullScreenAd::Format::Rewarded;
constexpr auto kInter = IFullScreenAd::Format::Interstitial;

// The in-house player as the manager sees it: it records each showing and the test answers.
class FakeAdsPanel : public IAdsPanel {
public:
    void RefreshPanel(AdType type, std::function<void(bool)> cb) override {
        ++showings;
        lastType = type;
        callback = std::move(cb);
    }
    void Close(bool watched) {
        // Moved out first, so that a callback which opens the panel again keeps its new callback.
        // The watch is counted and the panel hidden before the caller hears the result.
        auto cb = std::move(callback);
        callback = nullptr;
        if (watched) OurAdsManager::Instance()->UpdateDailyWatchOurAdsCount();
        gameObject()->SetActive(false);
        if (cb) cb(watched);
    }
    int showings = 0;
    AdType lastType = AdType::INTER;
    std::function<void(bool)> callback;
};

// One logged event; label and value stay empty and `hasLabel` false when the line carries no
// label.
struct AnalyticsEvent {
    std::string name, label, value;
    bool hasLabel = false;
};

// A headless App with the dispatcher, a clean script and clock, fresh networks each test.
class AdTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AdScript::Clear();
        BrindleTools::MainThreadDispatcher::Initialize();
        savedAdmob_ = SimulatedAdSettings::Admob();
        savedVideo_ = SimulatedAdSettings::VideoAd();
    }
    void TearDown() override {
        // These hooks and settings outlive a test, so they are reset here, before the base fixture
        // shuts the engine down.
        AdScript::Clear();
        AdNetworks::SetFactory(nullptr);
        AdController::SetConnectivityCheck(nullptr);
        Engine::DateTime::SetClock(nullptr);
        SimulatedAdSettings::Admob() = savedAdmob_;
        SimulatedAdSettings::VideoAd() = savedVideo_;
        EngineTest::TearDown();
    }

    // Sets the local clock the pacing reads.
    void SetNow(int y, int mo, int d, int h, int mi) {
        auto t = Engine::DateTime::Local(y, mo, d, h, mi);
        // The time is captured by value, so this clock stands still while frames are stepped and
        // moves only with another SetNow.
        Engine::DateTime::SetClock([t] { return t; });
    }

    // The shell's object with the services a test asks for, as the app shell adds them.
    template <class T>
    T* AddService(std::shared_ptr<IAdNetwork> network = nullptr) {
        // Services added in one test share this object, created on first need.
        if (!shell_) shell_ = Engine::SceneObject::Create("Shell");
        T* t = shell_->AddComponent<T>();
        T::SetInstance(t);
        // Compiles the call only for services that have SetNetwork, so the controller can be added
        // the same way. The network is set before Init, so loads started there already go to the
        // fake.
        if constexpr (requires { t->SetNetwork(network); })
            if (network) t->SetNetwork(network);
        t->Init();
        return t;
    }

    // The in-house ad manager with a fake player.
    FakeAdsPanel* InHouse() {
        auto* go = Engine::SceneObject::Create("OurAdsManager");
        auto* manager = go->AddComponent<OurAdsManager>();
        auto* panelObject = Engine::SceneObject::Create("AdsPanel", go->transform());
        auto* panel = panelObject->AddComponent<FakeAdsPanel>();
        // Starts hidden, as FakeAdsPanel::Close leaves it.
        panelObject->SetActive(false);
        manager->adsPanel = panel;
        return panel;
    }

    std::vector<AnalyticsEvent> Analytics() const {
        std::vector<AnalyticsEvent> out;
        // Reads the file from the beginning on each call, so earlier events of the test are
        // included; callers compare from a remembered position or look at the last entry.
        std::ifstream in(BrindleTools::OurGameAnalysis::SinkPath());
        std::string line;
        while (std::getline(in, line)) {
            auto j = nlohmann::json::parse(line);
            AnalyticsEvent e;
            e.name = j["event"];
            if (j.contains("label")) {
                e.hasLabel = true;
                e.label = j["label"];
                e.value = j["value"];
            }
            out.push_back(e);
        }
        return out;
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (auto& e : Analytics()) names.push_back(e.name);
        return names;
    }

    Engine::SceneObject* shell_ = nullptr;

private:
    SimulatedAdSettings savedAdmob_, savedVideo_;
};

}  // namespace adtest
