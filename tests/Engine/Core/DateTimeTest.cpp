/*
 * Pins down how local date-time text is parsed and how a game clock set to a chosen moment runs
 * on. Parsing is checked from a table in which nullopt means rejected, and the clock test steps
 * the headless app's frames instead of waiting for real time.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Engine/Core/DateTime.h"
#include "Support/TestSupport.h"

using Engine::DateTime;

TEST(DateTimeTest, LocalTimesParseStrictly) {
    struct Case {
        const char* text;
        std::optional<DateTime> want;
    } cases[] = {
        {"2024-12-31 23:59", DateTime::Local(2024, 12, 31, 23, 59, 0)},
        {"2025-01-01 00:00:07", DateTime::Local(2025, 1, 1, 0, 0, 7)},
        {"2024-02-29 12:00", DateTime::Local(2024, 2, 29, 12, 0, 0)},
        {"2023-02-29 12:00", std::nullopt},  // not a leap year
        {"2024-13-01 12:00", std::nullopt},
        {"2024-12-31 24:00", std::nullopt},
        {"2024-12-31T23:59", std::nullopt},
        {"2024-12-31 23:59 ", std::nullopt},
        {"2024-1-31 23:59", std::nullopt},
        {"+024-12-31 23:59", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DateTime::ParseLocal(c.text), c.want) << c.text;
}

class GameClockTest : public rhtest::EngineTest {
protected:
    // The clock is static state that would outlast this test, so it is put back before the base
    // teardown.
    void TearDown() override {
        DateTime::SetClock(nullptr);
        EngineTest::TearDown();
    }
};

TEST_F(GameClockTest, TheClockStartsWhereItIsSetAndRunsWithTheAppsClock) {
    StepSeconds(3);  // started some time into the run
    DateTime::StartClockAt(DateTime::Local(2024, 12, 31, 23, 59, 30));
    EXPECT_EQ(DateTime::Now(), DateTime::Local(2024, 12, 31, 23, 59, 30));
    // The headless clock is virtual: 45 s of frames are 45 s of the game's day.
    StepSeconds(45);
    // 30 s reach midnight and the other 15 s land in the new day, month and year.
    EXPECT_EQ(DateTime::Now(), DateTime::Local(2025, 1, 1, 0, 0, 15));
}
