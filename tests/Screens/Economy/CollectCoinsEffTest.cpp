/*
 * Checks the burst of coins that flies to an icon by reading the coins' transforms as time is
 * stepped. Each test starts a burst under a parent, usually collects the new coins at once with
 * Coins(), and then steps to moments on the animation's timeline. The coins are held as
 * Engine::Ref handles, which test false once their object is destroyed, and that is how an arrival
 * is noticed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Art/GameArt.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/CollectCoinsEff.h"
#include "Panel/UIStyle.h"
#include "Support/TestSupport.h"

using Engine::Vector3;

namespace {

// A canvas with a parent for the coins and an icon they fly into, stepped in short frames so
// arrival times can be read to a few milliseconds.
class CollectCoinsEffTest : public rhtest::EngineTest {
protected:
    // A frame lasts 4 ms, so the 40 ms between two arrivals span ten frames and neighbouring coins
    // can be told apart.
    static constexpr double kFrame = 1.0 / 250.0;

    void SetUp() override {
        EngineTest::SetUp();
        platform().setScreenSize(720, 1280);
        // The arrival test adds kFrame to its own clock at each step, which is only right while
        // the platform advances by the same amount.
        platform().setFixedDelta(kFrame);
        GameArt::Register();
        auto* canvas = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        UIStyle::MakeCanvas(canvas);
        parent = canvas->transform();
        // The icon shares the coins' parent, so its local position can be passed directly as their
        // end point. It is created before them and so stays out of the newest children that
        // Coins() reads.
        icon = Engine::SceneObject::CreateWith<Engine::RectTransform>("icon", parent)->transform();
        icon->setLocalPosition({200, 500, 0});
        Step(2);
    }

    // The coins the last call made: the parent's newest children.
    std::vector<Engine::Ref<Engine::Transform>> Coins() {
        // Call this right after a burst, before anything else joins the parent. With eleven
        // children, for example, it reads indexes 1 to 10; with fewer than ten the first index
        // would be negative.
        std::vector<Engine::Ref<Engine::Transform>> out;
        const int n = parent->childCount();
        for (int i = n - CollectCoinsEff::kCoinCount; i < n; ++i) out.emplace_back(parent->GetChild(i));
        return out;
    }

    Engine::Transform* parent = nullptr;
    Engine::Transform* icon = nullptr;
};

TEST_F(CollectCoinsEffTest, TenCoinsStartWithinTheSpreadAndArriveOneAfterAnotherPulsingTheIcon) {
    const Vector3 start{-40, -300, 0};
    int ends = 0;
    CollectCoinsEff::CollectCoin(parent, start, icon->localPosition(), icon, [&] { ++ends; });
    auto coins = Coins();
    ASSERT_EQ(coins.size(), 10u);
    for (auto& c : coins) {
        // Searching backwards from position 0 can only match at the start, so this tests for the
        // prefix "coin" and allows a suffix.
        ASSERT_EQ(c->gameObject()->name().rfind("coin", 0), 0u) << c->gameObject()->name();
        const Vector3 p = c->localPosition();
        const float dx = p.x - start.x, dy = p.y - start.y;
        // The offsets are whole numbers from -100 to 99 across and from -40 to 39 up, each range
        // stopping one short of its positive limit.
        EXPECT_GE(dx, -100);
        EXPECT_LE(dx, 99);
        EXPECT_GE(dy, -40);
        EXPECT_LE(dy, 39);
        EXPECT_EQ(dx, std::round(dx));
        EXPECT_EQ(dy, std::round(dy));
        EXPECT_FLOAT_EQ(p.z, start.z);
        EXPECT_FLOAT_EQ(c->localScale().x, 0.0f);
    }

    // -1 marks a coin that has not arrived yet, so each arrival time is written once.
    std::vector<double> arrived(coins.size(), -1);
    double t = 0;
    while (t < 1.5) {
        Step();
        t += kFrame;
        for (size_t i = 0; i < coins.size(); ++i) {
            if (arrived[i] >= 0 || coins[i]) continue;
            arrived[i] = t;
            // Each arrival restarts the icon's pulse from 0.8.
            EXPECT_NEAR(icon->localScale().x, CollectCoinsEff::kPulseScale, 0.03) << "coin " << i;
        }
    }
    for (size_t i = 0; i < coins.size(); ++i) {
        // Coin 0 is due at 0.8 s and coin 9 at 0.8 + 9 * 0.04 = 1.16 s, which is also the whole
        // duration checked below.
        const double due = 0.8 + 0.04 * static_cast<double>(i);
        EXPECT_NEAR(CollectCoinsEff::ArrivalSeconds(static_cast<int>(i)), due, 1e-6);
        // Destroyed at the end of the frame whose tween step reached its arrival.
        EXPECT_GE(arrived[i], due - 1e-6) << "coin " << i;
        EXPECT_LE(arrived[i], due + 2 * kFrame) << "coin " << i;
    }
    EXPECT_NEAR(CollectCoinsEff::DurationSeconds(), 1.16, 1e-6);
    EXPECT_EQ(ends, 1);
    // The loop ran until 1.5 s, about a third of a second after the last arrival, which gives the
    // final pulse time to return to full size.
    EXPECT_NEAR(icon->localScale().x, 1.0f, 1e-3);
}

TEST_F(CollectCoinsEffTest, CoinsPopHopAndFlyThroughAllThreeAxes) {
    const Vector3 start{0, 0, 0};
    const Vector3 end{150, 400, 60};
    // Neither an icon to pulse nor an end action is required; the coins fly all the same.
    CollectCoinsEff::CollectCoin(parent, start, end, nullptr, nullptr);
    auto coins = Coins();
    const Vector3 p0 = coins[0]->localPosition();
    StepSeconds(0.2);
    // Popped to full size, then the hop up by 10.
    EXPECT_NEAR(coins[0]->localScale().x, 1.0f, 0.02f);
    StepSeconds(0.2);
    EXPECT_NEAR(coins[0]->localPosition().y, p0.y + 10, 0.5f);
    EXPECT_NEAR(coins[0]->localPosition().x, p0.x, 0.5f);
    // In flight it travels toward the camera's depth of the end point too.
    float deepest = 0;
    // The flight is sampled from 0.4 s to about 0.78 s, just short of the first coin's arrival at
    // 0.8 s. The handle is tested again after each step because the coin may be destroyed in it.
    for (double t = 0; t < 0.38 && coins[0]; t += kFrame) {
        Step();
        if (coins[0]) deepest = std::max(deepest, coins[0]->localPosition().z);
    }
    EXPECT_GT(deepest, 10.0f);
    StepSeconds(0.8);
    for (auto& c : coins) EXPECT_FALSE(c);
}

TEST_F(CollectCoinsEffTest, StartsAreDrawnAtRandomAndNothingHappensWithoutAParent) {
    std::set<int> xs, ys;
    // No frame is stepped between the calls, so earlier coins are still there and Coins() must
    // pick out the newest ten. The thirty draws give enough distinct values to tell random starts
    // from fixed ones.
    for (int call = 0; call < 3; ++call) {
        CollectCoinsEff::CollectCoin(parent, {0, 0, 0}, {0, 300, 0});
        for (auto& c : Coins()) {
            xs.insert(static_cast<int>(c->localPosition().x));
            ys.insert(static_cast<int>(c->localPosition().y));
        }
    }
    EXPECT_GT(xs.size(), 10u);
    EXPECT_GT(ys.size(), 5u);
    const int children = parent->childCount();
    CollectCoinsEff::CollectCoin(nullptr, {}, {}, icon);
    EXPECT_EQ(parent->childCount(), children);
}

TEST_F(CollectCoinsEffTest, CoinsGoWithTheirParentAndTheEndActionThenNeverRuns) {
    // The coins get a parent of their own, so it can be destroyed while the icon stays alive on
    // the canvas.
    auto* holder = Engine::SceneObject::CreateWith<Engine::RectTransform>("holder", parent)->transform();
    int ends = 0;
    CollectCoinsEff::CollectCoin(holder, {}, {0, 300, 0}, icon, [&] { ++ends; });
    // At 0.5 s no coin has arrived, so the icon has not pulsed and must still be at full scale at
    // the end.
    StepSeconds(0.5);
    Engine::Destroy(holder->gameObject());
    // This passes 1.16 s, when the end action would have run had the coins survived.
    StepSeconds(1.0);
    EXPECT_EQ(ends, 0);
    EXPECT_NEAR(icon->localScale().x, 1.0f, 1e-6);
}

}  // namespace
