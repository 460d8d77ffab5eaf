#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Screens/OffsetCalibration.h"

namespace {

// One bar of four clicks, half a second apart, looping every two seconds.
OffsetCalibration Bar() {
    OffsetCalibration c;
    c.SetClicks({0.0, 0.5, 1.0, 1.5}, 2.0);
    c.SetFirstCountedTime(1.75);
    return c;
}

TEST(OffsetCalibrationTest, TapsWithAKnownOffsetAndJitterGiveTheOffsetBackWithinTwoMilliseconds) {
    struct Case {
        double offsetMs, jitterMs;
        int taps;
        unsigned seed;
    };
    for (const Case& c : {Case{37, 12, 24, 1}, Case{-25, 15, 32, 2}, Case{0, 8, 16, 3}, Case{120, 20, 32, 4},
                          Case{-180, 10, 20, 5}}) {
        SCOPED_TRACE(c.offsetMs);
        OffsetCalibration cal = Bar();
        std::mt19937 rng(c.seed);
        std::normal_distribution<double> jitter(0, c.jitterMs / 1000.0);
        // Every click from the second bar on, the player late (or early) by the offset, unevenly.
        for (int i = 0; i < c.taps; ++i) {
            const double click = 2.0 + 0.5 * i;
            ASSERT_TRUE(cal.AddTap(click + c.offsetMs / 1000.0 + jitter(rng))) << i;
        }
        EXPECT_TRUE(cal.ready());
        EXPECT_NEAR(cal.MedianMs(), c.offsetMs, 2.0);
        EXPECT_NEAR(cal.OfferedOffsetMs(-300, 300), c.offsetMs, 2.0);
        // The spread reads as the taps' own scatter.
        EXPECT_NEAR(cal.SpreadMs(), c.jitterMs, c.jitterMs * 0.5);
    }
}

TEST(OffsetCalibrationTest, StrayTapsDoNotMoveTheMedianAndFarOnesAreNotCounted) {
    OffsetCalibration cal = Bar();
    std::mt19937 rng(9);
    std::normal_distribution<double> jitter(0, 0.010);
    int counted = 0;
    for (int i = 0; i < 20; ++i) counted += cal.AddTap(2.0 + 0.5 * i + 0.050 + jitter(rng));
    // Two double taps 150 ms after their taps: counted, but the median hardly moves (a mean
    // would go up by 14 ms).
    counted += cal.AddTap(4.0 + 0.2);
    counted += cal.AddTap(6.0 + 0.2);
    EXPECT_EQ(counted, 22);
    EXPECT_NEAR(cal.MedianMs(), 50, 4.0);
    // Halfway between two clicks belongs to neither; the count-in is for listening.
    EXPECT_FALSE(cal.AddTap(5.25));
    EXPECT_FALSE(cal.AddTap(1.0));
    EXPECT_EQ(cal.taps(), 22);
}

TEST(OffsetCalibrationTest, ARoundOffersFromSixteenTapsEndsAtThirtyTwoAndStaysInRange) {
    OffsetCalibration cal = Bar();
    for (int i = 0; i < OffsetCalibration::kMinTaps - 1; ++i) cal.AddTap(2.0 + 0.5 * i + 0.2);
    EXPECT_FALSE(cal.ready());
    cal.AddTap(2.0 + 0.5 * 15 + 0.2);
    EXPECT_TRUE(cal.ready());
    EXPECT_EQ(cal.OfferedOffsetMs(-300, 300), 200);
    EXPECT_EQ(cal.OfferedOffsetMs(-100, 100), 100);
    for (int i = 16; i < 40; ++i) cal.AddTap(2.0 + 0.5 * i + 0.2);
    EXPECT_TRUE(cal.full());
    EXPECT_EQ(cal.taps(), OffsetCalibration::kMaxTaps);
    EXPECT_TRUE(cal.steady());

    // Uneven taps read as uneven.
    OffsetCalibration sloppy = Bar();
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> wild(-0.12, 0.12);
    for (int i = 0; i < 20; ++i) sloppy.AddTap(2.0 + 0.5 * i + wild(rng));
    EXPECT_FALSE(sloppy.steady());

    cal.Reset();
    EXPECT_EQ(cal.taps(), 0);
    EXPECT_EQ(cal.MedianMs(), 0);
    OffsetCalibration none;
    EXPECT_FALSE(none.AddTap(3.0));
}

}  // namespace
