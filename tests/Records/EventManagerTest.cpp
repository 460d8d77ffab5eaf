/*
 * Exercises the EventManager buses, whose static listener tables are separate for each pairing of
 * event enumeration and payload types. Probes own the listeners, callbacks append tags to the
 * calls vector, and the tests compare that order with the table contents. Much of it concerns
 * changes in the middle of a post: listeners added, removed, destroyed or throwing. Dead owners
 * are skipped when an event is posted and leave the table at a purge, which EventBusRegistry ties
 * to scene unloads of the current App.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Records/DataEvent.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Support/TestSupport.h"

namespace {

// An empty component that serves as a listener's owner, so a test can end the owner's life when it
// wants.
class Probe : public Engine::Component {};

using GameBus = GameSceneBus;
using GameBoolBus = GameSceneFlagBus;
using MainBus = MainSceneBus;
using MainPlayBus = EventManager<MainSceneEvent, int, std::string>;

class EventManagerTest : public Test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Buses live for the process: start every test from empty tables.
        GameBus::SetListeners({});
        // A bus used by a new test has to be emptied here too, or listeners of an earlier test
        // would still be in its table.
        GameBoolBus::SetListeners({});
        MainBus::SetListeners({});
        MainPlayBus::SetListeners({});
        Engine::SceneManager::RegisterScene("BusTestNext", [](Engine::Scene&) {});
    }

    // The object lands in the current scene and dies when that scene is unloaded, unless it is
    // marked with DontDestroyOnLoad.
    Probe* MakeProbe(const std::string& name) {
        return Engine::SceneObject::Create(name)->AddComponent<Probe>();
    }
    // Replaces the scene with an empty one. The load is followed by a frame so that the old
    // scene's objects and the purge are done before the test looks.
    void UnloadScene() {
        ASSERT_TRUE(Engine::SceneManager::LoadScene("BusTestNext"));
        Step();
    }
    // Records the order of calls.
    std::vector<std::string> calls;
    // Copies the tag but refers to the fixture through this, so such a callback must not be posted
    // to after its test has ended.
    GameBus::Callback Record(const std::string& tag) {
        return [this, tag](Engine::Component*) { calls.push_back(tag); };
    }
};

TEST_F(EventManagerTest, PostReachesOnlyTheSameEnumerationAndPayload) {
    Probe* a = MakeProbe("a");
    int plain = 0, withBool = 0;
    bool payload = false;
    // The same event on two buses of one enumeration: only the payload type tells them apart.
    GameBus::AddListener(GameSceneEvent::Resurrect, a, [&](Engine::Component*) { ++plain; });
    GameBoolBus::AddListener(GameSceneEvent::Resurrect, a, [&](Engine::Component*, const bool& b) {
        ++withBool;
        payload = b;
    });
    // Same numeric value on another enumeration's bus.
    MainBus::AddListener(static_cast<MainSceneEvent>(static_cast<int>(GameSceneEvent::Resurrect)), a,
                         [&](Engine::Component*) { ++plain; });

    // The post with a bool must leave the plain counter alone, although the event value is the
    // same.
    GameBoolBus::PostNotification(GameSceneEvent::Resurrect, nullptr, true);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(withBool, 1);
    EXPECT_TRUE(payload);

    GameBus::PostNotification(GameSceneEvent::Resurrect, nullptr);
    // The counter is shared with the MainBus listener, so exactly 1 also shows that the other
    // enumeration's bus stayed silent.
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(withBool, 1);
}

TEST_F(EventManagerTest, PayloadOfSeveralValuesAndSenderArePassed) {
    Probe* a = MakeProbe("a");
    Probe* sender = MakeProbe("sender");
    Engine::Component* seen = nullptr;
    // Starts at a value that is not posted, so a callback that did not run cannot pass the check.
    int scene = -1;
    std::string kind;
    MainPlayBus::AddListener(MainSceneEvent::GamePlay, a,
                             [&](Engine::Component* s, const int& i, const std::string& k) {
                                 seen = s;
                                 scene = i;
                                 kind = k;
                             });
    MainPlayBus::PostNotification(MainSceneEvent::GamePlay, sender, 3, std::string("endless"));
    EXPECT_EQ(seen, sender);
    EXPECT_EQ(scene, 3);
    EXPECT_EQ(kind, "endless");
}

TEST_F(EventManagerTest, PostingAnEventNobodyRegisteredCreatesNoEntry) {
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    // Looking an event up must not insert it. An indexing operator on a map would leave an empty
    // entry here.
    EXPECT_TRUE(GameBus::Listeners().empty());
}

TEST_F(EventManagerTest, DuplicateRegistrationIsCalledTwiceInRegistrationOrder) {
    Probe* x = MakeProbe("x");
    Probe* a = MakeProbe("a");
    auto cb = Record("x");
    // The table does not filter duplicates: the same owner and callback added again get a second
    // place at the end of the list.
    GameBus::AddListener(GameSceneEvent::Restart, x, cb);
    GameBus::AddListener(GameSceneEvent::Restart, a, Record("a"));
    GameBus::AddListener(GameSceneEvent::Restart, x, cb);
    GameBus::PostNotification(GameSceneEvent::Restart, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"x", "a", "x"}));
}

TEST_F(EventManagerTest, DestroyedOwnerIsSkippedThenPurgedOnSceneUnload) {
    Probe* keep = MakeProbe("keep");
    // Lets this owner live through the scene unload, so the purge has one listener to keep.
    Engine::DontDestroyOnLoad(keep->gameObject());
    Probe* gone = MakeProbe("gone");
    Probe* lonely = MakeProbe("lonely");
    GameBus::AddListener(GameSceneEvent::Death, gone, Record("gone"));
    GameBus::AddListener(GameSceneEvent::Death, keep, Record("keep"));
    GameBus::AddListener(GameSceneEvent::OverGame, lonely, Record("lonely"));

    // Destroys at once, not at the end of the frame, so the following post already meets a dead
    // owner.
    Engine::DestroyImmediate(gone->gameObject());
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"keep"}));
    // Skipped, not removed: the record stays until the next scene unload.
    EXPECT_EQ(GameBus::Listeners().at(GameSceneEvent::Death).size(), 2u);

    UnloadScene();  // also destroys "lonely" with its scene
    // Works on a table read after the unload. Death loses one of its two listeners, while OverGame
    // loses its only one and with it the entry.
    auto table = GameBus::Listeners();
    ASSERT_EQ(table.count(GameSceneEvent::Death), 1u);
    ASSERT_EQ(table.at(GameSceneEvent::Death).size(), 1u);
    EXPECT_EQ(table.at(GameSceneEvent::Death)[0].owner.get(), keep);
    EXPECT_EQ(table.count(GameSceneEvent::OverGame), 0u) << "an emptied event loses its entry";
}

TEST_F(EventManagerTest, RemoveListenerClearsOneOwnerOnOneBusOnly) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    int boolCalls = 0;
    GameBus::AddListener(GameSceneEvent::Death, a, Record("a-death"));
    GameBus::AddListener(GameSceneEvent::Restart, a, Record("a-restart"));
    GameBus::AddListener(GameSceneEvent::Restart, b, Record("b-restart"));
    GameBoolBus::AddListener(GameSceneEvent::GameStart, a,
                             [&](Engine::Component*, const bool&) { ++boolCalls; });

    // Clears the owner from both events it listens to on this bus. Owner b on the same event and
    // owner a on the bool bus are untouched.
    GameBus::RemoveListener(a);
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    GameBus::PostNotification(GameSceneEvent::Restart, nullptr);
    GameBoolBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"b-restart"}));
    EXPECT_EQ(boolCalls, 1) << "registrations on other buses stay";
    auto table = GameBus::Listeners();
    ASSERT_EQ(table.count(GameSceneEvent::Death), 1u) << "the entry stays, empty, until the purge";
    // Removal empties the list but leaves the key in place, so an entry in the table does not
    // prove that somebody listens.
    EXPECT_TRUE(table.at(GameSceneEvent::Death).empty());
}

TEST_F(EventManagerTest, RemoveCallbackClearsOneEventAndRejectsUnknownEvents) {
    Probe* a = MakeProbe("a");
    GameBus::AddListener(GameSceneEvent::Death, a, Record("death"));
    GameBus::AddListener(GameSceneEvent::Restart, a, Record("restart"));

    // An event without an entry is answered with false, and asking must not create the entry
    // either.
    EXPECT_FALSE(GameBus::RemoveCallback(GameSceneEvent::GetCoin, a));
    EXPECT_EQ(GameBus::Listeners().count(GameSceneEvent::GetCoin), 0u);

    EXPECT_TRUE(GameBus::RemoveCallback(GameSceneEvent::Death, a));
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    GameBus::PostNotification(GameSceneEvent::Restart, nullptr);
    // The same owner's listener for the other event is still called, unlike after RemoveListener.
    EXPECT_EQ(calls, (std::vector<std::string>{"restart"}));
}

TEST_F(EventManagerTest, ErrorInACallbackEndsThePostAndReachesThePoster) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    Probe* c = MakeProbe("c");
    GameBus::AddListener(GameSceneEvent::Death, a, Record("a"));
    // Stands between two recording listeners, so the result shows both the calls made before the
    // error and those it cut off.
    GameBus::AddListener(GameSceneEvent::Death, b, [&](Engine::Component*) {
        calls.push_back("b");
        throw std::runtime_error("boom");
    });
    GameBus::AddListener(GameSceneEvent::Death, c, Record("c"));
    EXPECT_THROW(GameBus::PostNotification(GameSceneEvent::Death, nullptr), std::runtime_error);
    // The exception leaves PostNotification directly, so c, registered after the throwing
    // listener, gets no call.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventManagerTest, NestedPostRunsToCompletionFirst) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    // Posts are plain nested calls, not a queue. Both inner events finish, on either bus, before
    // this callback returns and the outer post moves on to b.
    GameBus::AddListener(GameSceneEvent::Death, a, [&](Engine::Component*) {
        calls.push_back("outer-a");
        GameBoolBus::PostNotification(GameSceneEvent::Resurrect, nullptr, true);
        GameBus::PostNotification(GameSceneEvent::OverGame, nullptr);
    });
    GameBus::AddListener(GameSceneEvent::Death, b, Record("outer-b"));
    GameBoolBus::AddListener(GameSceneEvent::Resurrect, b,
                             [&](Engine::Component*, const bool&) { calls.push_back("inner-bool"); });
    GameBus::AddListener(GameSceneEvent::OverGame, a, Record("inner-1"));
    GameBus::AddListener(GameSceneEvent::OverGame, b, Record("inner-2"));
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer-a", "inner-bool", "inner-1", "inner-2", "outer-b"}));
}

// A post walks the listeners present when it began but checks that each is still registered before
// calling it. The list starts as a, b; the first callback adds c and removes b, so this post calls
// a alone and the next one calls a and c.
TEST_F(EventManagerTest, ChangesDuringAPostFollowTheSnapshotRules) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    Probe* c = MakeProbe("c");
    bool first = true;
    GameBus::AddListener(GameSceneEvent::Death, a, [&](Engine::Component*) {
        calls.push_back("a");
        // Without this guard the second post would register c once more and remove b again.
        if (!first) return;
        first = false;
        GameBus::AddListener(GameSceneEvent::Death, c, Record("c"));  // from the next post on
        GameBus::RemoveListener(b);                                   // not called any more
    });
    GameBus::AddListener(GameSceneEvent::Death, b, Record("b"));
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    calls.clear();
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

TEST_F(EventManagerTest, OwnerDestroyedByAnEarlierCallbackIsSkippedInTheSamePost) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    GameBus::AddListener(GameSceneEvent::Death, a, [&](Engine::Component*) {
        calls.push_back("a");
        // The owner dies after the post has begun, so a check made once at the start would be too
        // early. It has to happen just before the call.
        Engine::DestroyImmediate(b->gameObject());
    });
    GameBus::AddListener(GameSceneEvent::Death, b, Record("b"));
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST_F(EventManagerTest, PurgeKeepsOrderAndCanBeCalledDirectly) {
    // Five owners with two dead ones that are not neighbours, so a purge that loses its place
    // after a removal would show up.
    std::vector<Probe*> p;
    for (int i = 0; i < 5; ++i) p.push_back(MakeProbe("p" + std::to_string(i)));
    for (int i = 0; i < 5; ++i)
        GameBus::AddListener(GameSceneEvent::GetCoin, p[i], Record(std::to_string(i)));
    Engine::DestroyImmediate(p[1]->gameObject());
    Engine::DestroyImmediate(p[3]->gameObject());
    // Called without a scene change: the purge looks only at whether owners are alive.
    GameBus::RemoveRedundancies();
    // Of 0 to 4 the owners 1 and 3 are gone, so 0, 2 and 4 move up to the places 0, 1 and 2 in
    // their old order.
    auto list = GameBus::Listeners().at(GameSceneEvent::GetCoin);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].owner.get(), p[0]);
    EXPECT_EQ(list[1].owner.get(), p[2]);
    EXPECT_EQ(list[2].owner.get(), p[4]);
    GameBus::PostNotification(GameSceneEvent::GetCoin, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"0", "2", "4"}));
}

TEST_F(EventManagerTest, PurgeFollowsANewAppAfterTheOldOneIsGone) {
    GameBus::AddListener(GameSceneEvent::Death, MakeProbe("first-app"), Record("old"));
    // The first registration on a bus has connected the registry to the current App.
    ASSERT_TRUE(EventBusRegistry::subscribed());

    // A second App, as a restarted engine (or the next test) makes.
    app_.reset();
    EXPECT_FALSE(EventBusRegistry::subscribed()) << "the old App's notification went with it";
    auto p = std::make_unique<Engine::HeadlessPlatform>(1.0 / 60.0);
    // The raw pointer must be taken before the move, which leaves p empty.
    platform_ = p.get();
    app_ = std::make_unique<Engine::App>(std::move(p));

    Probe* gone = MakeProbe("second-app");
    GameBus::AddListener(GameSceneEvent::Restart, gone, Record("new"));
    // The registry has attached itself to the second App. Without that, unloading a scene there
    // would purge nothing.
    EXPECT_TRUE(EventBusRegistry::subscribed());
    UnloadScene();
    auto table = GameBus::Listeners();
    // The first App's listener stayed in the static table after its App was gone and leaves only
    // with this purge.
    EXPECT_EQ(table.count(GameSceneEvent::Death), 0u) << "owners of the first App were purged";
    EXPECT_EQ(table.count(GameSceneEvent::Restart), 0u) << "owners of the unloaded scene were purged";
}

TEST_F(EventManagerTest, AbsentOwnerIsStoredButNeverCalled) {
    GameBus::AddListener(GameSceneEvent::Death, nullptr, Record("nobody"));
    // Registration accepts a null owner without complaint, but the listener cannot be reached by a
    // post.
    EXPECT_EQ(GameBus::Listeners().at(GameSceneEvent::Death).size(), 1u);
    GameBus::PostNotification(GameSceneEvent::Death, nullptr);
    EXPECT_TRUE(calls.empty());
    GameBus::RemoveRedundancies();
    // The purge treats a null owner like a destroyed one, and the emptied event loses its entry as
    // well.
    EXPECT_EQ(GameBus::Listeners().count(GameSceneEvent::Death), 0u);
}

}  // namespace
