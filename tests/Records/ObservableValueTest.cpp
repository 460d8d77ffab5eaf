// A value that tells its readers of changes, each reader tied to an owner component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Records/ObservableValue.h"
#include "Support/TestSupport.h"

namespace {

// Adds no behaviour: the tests need only a component whose lifetime a subscription can follow.
class Owner : public Engine::Component {};

class ObservableValueTest : public rhtest::EngineTest {
protected:
    // Puts each owner on a scene object of its own, so destroying one owner's object leaves the
    // other owner alive.
    Engine::Ref<Engine::Component> NewOwner() {
        return Engine::Ref<Engine::Component>(Engine::SceneObject::Create("owner")->AddComponent<Owner>());
    }
};

TEST_F(ObservableValueTest, ReadersHearEachChangeInOrderAndABindingStartsWithTheValue) {
    ObservableValue<int> coins(10);
    std::vector<std::string> heard;
    auto a = NewOwner(), b = NewOwner();
    // Without the last argument Subscribe calls the reader at once with the current value, hence
    // "a10". Passing false, as for b, holds it back until the next change.
    coins.Subscribe(a, [&](const int& v) { heard.push_back("a" + std::to_string(v)); });
    coins.Subscribe(
        b, [&](const int& v) { heard.push_back("b" + std::to_string(v)); }, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"a10"}));
    heard.clear();

    EXPECT_TRUE(coins.Set(25));
    EXPECT_EQ(coins.Get(), 25);
    EXPECT_FALSE(coins.Set(25)) << "the same value is no change";
    EXPECT_TRUE(coins.Set(0));
    EXPECT_EQ(heard, (std::vector<std::string>{"a25", "b25", "a0", "b0"}));
}

TEST_F(ObservableValueTest, GoneOrUnsubscribedOwnersHearNothing) {
    ObservableValue<float> volume(0.5f);
    int aHeard = 0, bHeard = 0;
    auto a = NewOwner(), b = NewOwner();
    volume.Subscribe(
        a, [&](const float&) { ++aHeard; }, false);
    volume.Subscribe(
        b, [&](const float&) { ++bHeard; }, false);
    EXPECT_EQ(volume.ReaderCount(), 2u);

    Engine::Destroy(a->gameObject());
    Step();  // destroys take effect at the end of the frame
    volume.Set(0.7f);
    EXPECT_EQ(aHeard, 0);
    EXPECT_EQ(bHeard, 1);
    // a went with its scene object and b is removed here by its component pointer, so the count
    // ends at 0.
    volume.Unsubscribe(b.get());
    volume.Set(0.9f);
    EXPECT_EQ(bHeard, 1);
    EXPECT_EQ(volume.ReaderCount(), 0u);
}

TEST_F(ObservableValueTest, AReaderMaySetTheValueOrBindOthersWhileItIsTold) {
    ObservableValue<int> stars(0);
    auto owner = NewOwner();
    std::vector<int> first, late;
    stars.Subscribe(
        owner,
        [&](const int& v) {
            first.push_back(v);
            if (v == 1) {
                // Caps the value and binds a second reader: neither disturbs the walk under way.
                stars.Subscribe(
                    owner, [&](const int& w) { late.push_back(w); }, false);
                stars.Set(2);
            }
        },
        false);
    // Set(1) tells the first reader 1. That reader binds the late one and calls Set(2), which
    // tells both of them 2 before the outer walk resumes. The outer walk must then not reach the
    // late reader, or it would hear a second call. The v == 1 test keeps the nested call from
    // binding and setting again.
    stars.Set(1);
    EXPECT_EQ(stars.Get(), 2);
    EXPECT_EQ(first, (std::vector<int>{1, 2}));
    EXPECT_EQ(late, (std::vector<int>{2})) << "bound during the first change, told from the next";
}

}  // namespace
