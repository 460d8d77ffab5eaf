/*
 * Checks the values of Easing::Evaluate, a function from a curve and a time to an eased value,
 * with optional overshoot and period arguments. A table pins single points to reference numbers,
 * and the other tests check what whole families share: start and end values, clamping, mirror
 * symmetry, and the effect of the two optional arguments. The tests keep no state between them and
 * can run in any order. Failures in the table and family checks print Easing::Name, since one
 * assertion there serves many curves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Engine/Tween/Easing.h"

using Engine::Ease;
using Engine::Easing;

namespace {

// One row of the table: the curve, the time fed to it, and the value it must give with default
// arguments.
struct Point {
    Ease ease;
    float t;
    float expected;
};

// Reference values of the standard curves at the default overshoot 1.70158 and period.
const std::vector<Point> kPoints{
    {Ease::Linear, 0.3f, 0.3f},
    {Ease::InSine, 0.5f, 0.2928932f},
    {Ease::OutSine, 0.5f, 0.7071068f},
    {Ease::InOutSine, 0.25f, 0.1464466f},
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InOutQuad, 0.75f, 0.875f},
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InOutQuart, 0.75f, 0.96875f},
    {Ease::InQuint, 0.5f, 0.03125f},
    {Ease::OutQuint, 0.5f, 0.96875f},
    {Ease::InExpo, 0.5f, 0.03125f},
    {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::InOutExpo, 0.25f, 0.015625f},
    {Ease::InCirc, 0.5f, 0.1339746f},
    {Ease::OutCirc, 0.5f, 0.8660254f},
    {Ease::InBack, 0.5f, -0.0876975f},
    {Ease::OutBack, 0.5f, 1.0876975f},
    {Ease::InOutBack, 0.25f, -0.0996818f},
    {Ease::InOutBack, 0.5f, 0.5f},
    {Ease::OutBounce, 0.2f, 0.3025f},
    {Ease::OutBounce, 0.5f, 0.765625f},
    {Ease::OutBounce, 0.8f, 0.94f},
    {Ease::InBounce, 0.5f, 0.234375f},
    {Ease::OutElastic, 0.1f, 1.8461398f},
    {Ease::OutElastic, 0.25f, 0.7008444f},
    {Ease::OutElastic, 0.5f, 0.9783663f},
    {Ease::InElastic, 0.5f, -0.0528837f},
    {Ease::InElastic, 0.9f, 0.3461398f},
    // Flash with the defaults: 1.70158 flashes, so it stops 30% of the way back down.
    {Ease::Flash, 0.5f, 0.85079f},
    {Ease::Flash, 0.8f, 0.638736f},
    {Ease::Flash, 1.0f, 0.29842f},
};

TEST(Easing, ValuesAtKnownPoints) {
    for (const auto& p : kPoints)
        EXPECT_NEAR(Easing::Evaluate(p.ease, p.t), p.expected, 2e-5f)
            << Easing::Name(p.ease) << " at " << p.t;
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Walks the enum by number, so the curves from Linear up to Flash must stay contiguous, with
    // the Flash family outside that range. Flash cannot join in, because with default arguments it
    // ends at 0.29842 and not at 1.
    for (int i = static_cast<int>(Ease::Linear); i < static_cast<int>(Ease::Flash); ++i) {
        auto e = static_cast<Ease>(i);
        EXPECT_NEAR(Easing::Evaluate(e, 0.0f), 0.0f, 1e-6f) << Easing::Name(e);
        EXPECT_NEAR(Easing::Evaluate(e, 1.0f), 1.0f, 1e-6f) << Easing::Name(e);
        // Out of range time is clamped.
        EXPECT_EQ(Easing::Evaluate(e, -0.5f), Easing::Evaluate(e, 0.0f)) << Easing::Name(e);
        EXPECT_EQ(Easing::Evaluate(e, 1.5f), Easing::Evaluate(e, 1.0f)) << Easing::Name(e);
    }
    // Only the start is common to the flash curves; where they end depends on the number of
    // flashes.
    for (Ease e : {Ease::Flash, Ease::InFlash, Ease::OutFlash, Ease::InOutFlash})
        EXPECT_NEAR(Easing::Evaluate(e, 0.0f), 0.0f, 1e-6f) << Easing::Name(e);
}

// An out curve is its in curve turned by half a circle: out(t) = 1 - in(1 - t). OutQuad at 0.25 is
// 1 - 0.75^2 = 0.4375. Elastic has no row, as its defaults break the rule: OutElastic is 1.846 at
// 0.1, but InElastic at 0.9 is 0.346, not -0.846.
TEST(Easing, OutCurvesMirrorInCurves) {
    const std::vector<std::pair<Ease, Ease>> pairs{
        {Ease::InSine, Ease::OutSine},   {Ease::InQuad, Ease::OutQuad},   {Ease::InCubic, Ease::OutCubic},
        {Ease::InQuart, Ease::OutQuart}, {Ease::InQuint, Ease::OutQuint}, {Ease::InExpo, Ease::OutExpo},
        {Ease::InCirc, Ease::OutCirc},   {Ease::InBack, Ease::OutBack},   {Ease::InBounce, Ease::OutBounce},
    };
    for (auto [in, out] : pairs)
        for (float t = 0.05f; t < 1.0f; t += 0.1f)
            EXPECT_NEAR(Easing::Evaluate(out, t), 1.0f - Easing::Evaluate(in, 1.0f - t), 1e-5f)
                << Easing::Name(out) << " at " << t;
    for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutBack,
                   Ease::InOutBounce, Ease::InOutCirc, Ease::InOutExpo})
        EXPECT_NEAR(Easing::Evaluate(e, 0.5f), 0.5f, 1e-6f) << Easing::Name(e);
}

TEST(Easing, BackOvershootIsTenPercentByDefault) {
    float peak = 0.0f, dip = 0.0f;
    // The extremes fall between samples, so the step has to be fine enough for the largest sample
    // to lie within 1e-3 of the true peak.
    for (int i = 0; i <= 10000; ++i) {
        float t = static_cast<float>(i) / 10000.0f;
        peak = std::max(peak, Easing::Evaluate(Ease::OutBack, t));
        dip = std::min(dip, Easing::Evaluate(Ease::InBack, t));
    }
    EXPECT_NEAR(peak, 1.1f, 1e-3f);
    EXPECT_NEAR(dip, -0.1f, 1e-3f);
    // A smaller overshoot pulls it in; zero overshoot is a plain cubic.
    EXPECT_LT(Easing::Evaluate(Ease::OutBack, 0.7f, 0.5f), Easing::Evaluate(Ease::OutBack, 0.7f));
    // Both sides come to 1 - 0.5^3 = 0.875.
    EXPECT_NEAR(Easing::Evaluate(Ease::OutBack, 0.5f, 0.0f), Easing::Evaluate(Ease::OutCubic, 0.5f), 1e-6f);
}

TEST(Easing, FlashCountsFlashesAndWeightsThem) {
    // Four whole flashes: up at each odd quarter, down at each even one.
    EXPECT_NEAR(Easing::Evaluate(Ease::Flash, 0.25f, 4.0f), 1.0f, 1e-5f);
    // Time multiplied by the count gives the place in the zigzag: whole odd numbers are peaks and
    // even ones are zeros. 0.625 * 4 = 2.5 is halfway up the third leg, and a count of 3 ends on a
    // peak.
    EXPECT_NEAR(Easing::Evaluate(Ease::Flash, 0.5f, 4.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(Easing::Evaluate(Ease::Flash, 0.625f, 4.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(Easing::Evaluate(Ease::Flash, 1.0f, 4.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(Easing::Evaluate(Ease::Flash, 1.0f, 3.0f), 1.0f, 1e-5f);
    // The in and out variants bend each leg. Here 0.125 * 4 = 0.5 of the first leg gives 0.5^2 =
    // 0.25, or 1 - 0.5^2 = 0.75.
    EXPECT_NEAR(Easing::Evaluate(Ease::InFlash, 0.125f, 4.0f), 0.25f, 1e-5f);
    EXPECT_NEAR(Easing::Evaluate(Ease::OutFlash, 0.125f, 4.0f), 0.75f, 1e-5f);
    // Period 1 shrinks the flashes toward the end; -1 grows them from the start.
    float early = Easing::Evaluate(Ease::Flash, 0.25f, 4.0f, 1.0f);
    // Times 0.25 and 0.75 are both peaks of four flashes and would be equal unweighted, so any
    // difference comes from the period.
    float late = Easing::Evaluate(Ease::Flash, 0.75f, 4.0f, 1.0f);
    EXPECT_GT(early, late);
    EXPECT_LT(Easing::Evaluate(Ease::Flash, 0.25f, 4.0f, -1.0f),
              Easing::Evaluate(Ease::Flash, 0.75f, 4.0f, -1.0f));
}

TEST(Easing, ElasticAmplitudeAndPeriod) {
    // Amplitude below 1 is raised to 1; a longer period means fewer wobbles.
    EXPECT_NEAR(Easing::Evaluate(Ease::OutElastic, 0.3f, 0.5f),
                Easing::Evaluate(Ease::OutElastic, 0.3f, 1.0f), 1e-6f);
    int crossingsShort = 0, crossingsLong = 0;
    float prevS = 0, prevL = 0;
    // Counts how often each curve crosses its end value of 1. The first sample has no real
    // predecessor, only the initial zero, so it is not compared.
    for (int i = 1; i <= 1000; ++i) {
        float t = static_cast<float>(i) / 1000.0f;
        float s = Easing::Evaluate(Ease::OutElastic, t, 1.0f, 0.1f) - 1.0f;
        float l = Easing::Evaluate(Ease::OutElastic, t, 1.0f, 0.5f) - 1.0f;
        if (i > 1 && (s > 0) != (prevS > 0)) ++crossingsShort;
        if (i > 1 && (l > 0) != (prevL > 0)) ++crossingsLong;
        prevS = s;
        prevL = l;
    }
    EXPECT_GT(crossingsShort, crossingsLong);
}

}  // namespace
