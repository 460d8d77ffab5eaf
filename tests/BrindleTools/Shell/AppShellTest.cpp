/*
 * Exercises the tool layer around the game: work queued from other threads, vibration, package
 * lookups, store links, analytics lines, an object pool and the shell that starts and stops
 * services. Except for the pool test, it runs inside an engine whose frames pass when a test calls
 * Step or StepSeconds. Queued actions and hooks write into locals captured by reference, so they
 * have to run, or be removed, before the test returns. The URL opener, package override and
 * service list are static, so the tests that set them put them back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "BrindleTools/AndroidTool.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "BrindleTools/PlatformTool.h"
#include "BrindleTools/StackObjectPool.h"
#include "BrindleTools/Vibration.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Time.h"
#include "Records/GameConfig.h"
#include "Support/TestSupport.h"

using namespace BrindleTools;

namespace {

class AppShellTest : public rhtest::EngineTest {};

TEST_F(AppShellTest, DispatcherRunsQueuedWorkInOrderOnTheNextFrame) {
    MainThreadDispatcher::Initialize();
    Step();
    std::vector<int> order;
    // A default-constructed thread id names no thread, so ranOn can equal mainId only if the first
    // action really ran, and ran on the thread that steps the frames.
    std::thread::id mainId = std::this_thread::get_id(), ranOn;
    std::thread worker([&] {
        MainThreadDispatcher::QueueOnMainThread([&] {
            order.push_back(1);
            ranOn = std::this_thread::get_id();
        });
        MainThreadDispatcher::QueueOnMainThread([&] { order.push_back(2); });
    });
    // Joining first makes sure both actions are queued, so the empty check below shows that
    // queueing alone runs nothing, not that the worker was slow.
    worker.join();
    EXPECT_TRUE(order.empty());
    Step();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, mainId);
}

TEST_F(AppShellTest, DispatcherTakesWorkFromManyThreadsWhileFramesRun) {
    // Ad callbacks arrive on their own threads at any moment, also in the middle of a frame.
    MainThreadDispatcher::Initialize();
    Step();
    constexpr int kThreads = 4, kEach = 300;
    const std::thread::id mainId = std::this_thread::get_id();
    // One list per producer, because order is promised only within a thread; how the four threads
    // interleave is left open. Plain vectors and a plain int are enough, since the actions run on
    // the stepping thread and not on the workers.
    std::vector<std::vector<int>> ran(kThreads);
    int delayedRan = 0;
    bool offMain = false;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // worker runs. The rest is captured by reference and stays alive until the joins below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                MainThreadDispatcher::QueueOnMainThread([&, t, i] {
                    offMain |= std::this_thread::get_id() != mainId;
                    ran[t].push_back(i);
                });
                // Every tenth action gets a delayed companion: i = 0, 10, ... 290 gives 30 per
                // thread, so 120 in all, which is 4 * 300 / 10 in the last check.
                if (i % 10 == 0) MainThreadDispatcher::QueueOnMainThread([&] { ++delayedRan; }, 0.05f);
                if (i % 50 == 0) std::this_thread::yield();
            }
            // Counted up after the last queue call, so once the stepping loop sees all four,
            // nothing more will be queued.
            ++finished;
        });
    }
    while (finished < kThreads) Step();
    for (auto& w : workers) w.join();
    // Drains what was queued after the last frame of the loop, and gives the 0.05 s delays time to
    // run out.
    StepSeconds(0.1);
    EXPECT_FALSE(offMain);
    std::vector<int> inOrder(kEach);
    for (int i = 0; i < kEach; ++i) inOrder[i] = i;
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(ran[t], inOrder) << "thread " << t;
    EXPECT_EQ(delayedRan, kThreads * kEach / 10);
}

TEST_F(AppShellTest, DispatcherDelayCountsGameTime) {
    MainThreadDispatcher::Initialize();
    Step();
    double queuedAt = Engine::Time::time;
    // Minus one means "not run yet"; a game time recorded by the action is zero or more.
    double ranAt = -1;
    MainThreadDispatcher::QueueOnMainThread([&] { ranAt = Engine::Time::time; }, 0.5f);
    StepSeconds(0.45);
    EXPECT_LT(ranAt, 0);
    StepSeconds(0.1);
    ASSERT_GE(ranAt, 0);
    // The small allowance covers rounding in the summed frame times. The upper bound is a frame
    // and a half at 60 frames a second, 0.025 s, so the action must run on the first frame at or
    // after 0.5 s.
    EXPECT_GE(ranAt - queuedAt, 0.5 - 1e-4);
    EXPECT_LT(ranAt - queuedAt, 0.5 + 1.5 / 60.0);
}

TEST_F(AppShellTest, DispatcherSurvivesAFailingAction) {
    struct NotAnException {};
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"std::exception", [] { throw std::runtime_error("bad reward"); }, "bad reward"},
        {"an int", [] { throw 42; }, "non-standard exception"},
        {"a plain struct", [] { throw NotAnException{}; }, "non-standard exception"},
    };
    MainThreadDispatcher::Initialize();
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case: the last two cases log the same text, so a shared one
        // would let the message of the first stand in for the second.
        rhtest::LogCapture log;
        // The queued actions refer to this vector, so both groups must have run before the loop
        // body ends; the 0.3 s step below outlasts the 0.25 s delay.
        std::vector<int> ran;
        // Now and after a delay, with work queued on both sides of the failing action.
        for (float delay : {0.0f, 0.25f}) {
            MainThreadDispatcher::QueueOnMainThread([&] { ran.push_back(1); }, delay);
            MainThreadDispatcher::QueueOnMainThread(c.fail, delay);
            MainThreadDispatcher::QueueOnMainThread([&] { ran.push_back(2); }, delay);
            MainThreadDispatcher::QueueOnMainThread([&] { ran.push_back(3); }, delay);
        }
        Step();
        // One frame runs just the undelayed group. Both 2 and 3 appear, so the throw cost neither
        // the next action nor the rest of the queue.
        EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
        StepSeconds(0.3);
        EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 1, 2, 3}));
        EXPECT_TRUE(log.Contains(c.logged));
    }
}

TEST_F(AppShellTest, VibrationIgnoresUnderTenMilliseconds) {
    // The counter is a running total that earlier calls may have raised, so the checks compare
    // against its value here.
    int before = Vibration::count();
    Vibration::Vibrate(9);
    EXPECT_EQ(Vibration::count(), before);
    Vibration::Vibrate(10);
    EXPECT_EQ(Vibration::count(), before + 1);
    EXPECT_EQ(Vibration::lastMilliseconds(), 10);
}

TEST_F(AppShellTest, InstalledCheckSkipsSystemApps) {
    AndroidTool::SetInstalledPackages(
        {{"com.maker.puzzle", 0}, {"com.android.chrome", AndroidTool::FLAG_SYSTEM}});
    EXPECT_TRUE(PlatformTool::InstalledApk("com.maker.puzzle"));
    EXPECT_FALSE(PlatformTool::InstalledApk("com.android.chrome"));
    EXPECT_FALSE(PlatformTool::InstalledApk("com.maker.other"));
    // With the override gone, the lookups below are answered from the file in the data folder.
    AndroidTool::ClearInstalledPackagesOverride();

    // From the device list file; a damaged file means nothing is installed.
    std::ofstream(dataDir() + "/installed_packages.json")
        << R"([{"packageName":"com.maker.run","flags":0},{"packageName":"com.sys","flags":129}])";
    // The temporary stream closes at the end of its statement, so the list is on disk before this
    // lookup.
    EXPECT_TRUE(AndroidTool::InstalledApk("com.maker.run"));
    EXPECT_FALSE(AndroidTool::InstalledApk("com.sys"));
    std::ofstream(dataDir() + "/installed_packages.json") << "{oops";
    // The same package was found a moment ago, so the lookup reads the file again and does not
    // keep its earlier answer.
    EXPECT_FALSE(AndroidTool::InstalledApk("com.maker.run"));
}

TEST_F(AppShellTest, StoreLinksOpenOnlyValidatedIds) {
    std::vector<std::string> opened;
    // Stands in for the system browser and records each address. It captures a local vector, which
    // is why the opener is set back to null at the end.
    Engine::Application::SetUrlOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    struct Case {
        std::string id;
        bool valid;
    };
    // An id needs at least two parts split by single dots, and a part may hold a digit but not
    // begin with one: "game2" passes, "9maker" does not. Characters such as "&", ";" or a space
    // are refused, so an id cannot add parameters to the address.
    for (const Case& c : std::vector<Case>{{"com.maker.game", true},
                                           {"com.maker.game2", true},
                                           {"com.maker.game&x=1", false},
                                           {"com.maker.game; rm -rf /", false},
                                           {"nodots", false},
                                           {"com..maker", false},
                                           {"com.9maker", false},
                                           {"", false}}) {
        opened.clear();
        PlatformTool::Application_link(c.id, "com.android.vending");
        EXPECT_EQ(opened.size(), c.valid ? 1u : 0u) << c.id;
        if (c.valid) {
            // The id is the only variable part of the address; the store package given as second
            // argument does not show up in it.
            EXPECT_EQ(opened[0], "https://play.google.com/store/apps/details?id=" + c.id);
        }
    }
    opened.clear();
    PlatformTool::RateForUs(GameConfig::appPackageId);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find(GameConfig::appPackageId), std::string::npos);
    Engine::Application::SetUrlOpener(nullptr);
}

TEST_F(AppShellTest, AnalyticsWritesOneLinePerEventEitherWay) {
    // The sink is a file, so it has to start empty for the count of four lines to hold.
    OurGameAnalysis::Reset();
    OurGameAnalysis::Event("startScene", "3");
    OurGameAnalysis::Init("Rhythmora", false);
    OurGameAnalysis::Event("favorite", "12");
    OurGameAnalysis::Event("AdMobRewardAdShowComplete", "revive", "gameover");
    OurGameAnalysis::Event("moregame");
    std::ifstream in(OurGameAnalysis::SinkPath());
    std::vector<nlohmann::json> lines;
    // Each line is parsed on its own, so an event that spread over two lines or shared one would
    // make the parse throw and fail the test.
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "startScene");
    // An event sent before Init is written as well, only marked as not initialized. Its missing
    // third argument becomes the value "default", while a missing label, as in the last event,
    // leaves the key out.
    EXPECT_EQ(lines[0]["initialized"], false);
    EXPECT_EQ(lines[0]["value"], "default");
    EXPECT_EQ(lines[1]["initialized"], true);
    EXPECT_EQ(lines[2]["label"], "revive");
    EXPECT_EQ(lines[2]["value"], "gameover");
    EXPECT_FALSE(lines[3].contains("label"));
    OurGameAnalysis::Reset();
}

// Counts its hook calls, so a test can tell a new object (one init) from a reused one (still one
// init, but more pops).
struct Pooled : IStackObjectInterface {
    int inits = 0, pops = 0, pushes = 0;
    void OnInit() override { ++inits; }
    void OnPop() override { ++pops; }
    void OnPush() override { ++pushes; }
};

TEST(StackObjectPoolTest, ReusesObjectsAndCallsHooks) {
    auto a = StackObjectPool<Pooled>::GetObject();
    EXPECT_EQ(a->inits, 1);
    EXPECT_EQ(a->pops, 1);
    // Kept because the move empties the owning pointer; comparing addresses later proves that the
    // same object came back.
    Pooled* raw = a.get();
    StackObjectPool<Pooled>::PutObject(std::move(a));
    // Only objects lying in the pool are counted, not those handed out.
    EXPECT_EQ(StackObjectPool<Pooled>::GetCount(), 1u);
    auto b = StackObjectPool<Pooled>::GetObject();
    EXPECT_EQ(b.get(), raw);
    EXPECT_EQ(b->inits, 1);
    EXPECT_EQ(b->pops, 2);
    EXPECT_EQ(b->pushes, 1);
    auto d = StackObjectPoolDicts::GetSODict();
    (*d)["k"] = "v";
    StackObjectPoolDicts::PutSODict(std::move(d));
    // The dictionary went back with an entry in it, yet the next user gets an empty one.
    EXPECT_TRUE(StackObjectPoolDicts::GetSODict()->empty());
}

}  // namespace

#include "BrindleTools/SDKManager.h"
#include "Engine/Core/SceneManager.h"

namespace {
// Global because the services are created by the shell and cannot reach a test's locals.
std::vector<std::string> g_shellLog;

// The number makes each instantiation a separate type with its own singleton, so one template
// supplies four distinguishable services.
template <int N>
struct TestService : BrindleTools::Singleton<TestService<N>> {
    void Init() override { g_shellLog.push_back("init" + std::to_string(N)); }
    void Release() override { g_shellLog.push_back("release" + std::to_string(N)); }
};

TEST_F(AppShellTest, ShellCreatesServicesInOrderReleasesInReverseAndStaysSingle) {
    g_shellLog.clear();
    using namespace BrindleTools;
    // Set before the scene loads, since the shell built by that scene starts the services from
    // this list.
    SDKManager::SetServices({SDKManager::Service<TestService<1>>(), SDKManager::Service<TestService<2>>(),
                             SDKManager::Service<TestService<3>>(), SDKManager::Service<TestService<4>>()});
    Engine::SceneManager::RegisterScene("Loader", [](Engine::Scene&) {
        Engine::SceneObject::Create("SDKManager")->AddComponent<SDKManager>();
    });
    Engine::SceneManager::LoadScene("Loader");
    Step();
    SDKManager* shell = SDKManager::Instance();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(g_shellLog, (std::vector<std::string>{"init1", "init2", "init3", "init4"}));
    EXPECT_EQ(TestService<2>::GetInstance()->gameObject(), SDKManager::rootObj());

    // The first scene loaded again: its shell destroys itself, the running one stays.
    Engine::SceneManager::LoadScene("Loader");
    Step(2);
    EXPECT_EQ(SDKManager::Instance(), shell);
    // Still four entries: the second shell started no service again and, while destroying itself,
    // released none.
    EXPECT_EQ(g_shellLog.size(), 4u);

    // Ends the application inside the test, so the release order can be checked here.
    app_.reset();  // quitting
    EXPECT_EQ(g_shellLog, (std::vector<std::string>{"init1", "init2", "init3", "init4", "release4",
                                                    "release3", "release2", "release1"}));
    // The list is static; emptied so that a shell in a later test does not start these services.
    SDKManager::SetServices({});
}
}  // namespace
