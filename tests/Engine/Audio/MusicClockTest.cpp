#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "AudioFixtures.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/MusicClock.h"
#include "Engine/Core/SceneObject.h"
#include "Support/TestSupport.h"

using namespace Engine;
using namespace AudioTest;

namespace {

constexpr int kClipRate = 44100;
constexpr int kDeviceRate = 48000;

// A source on a scripted device whose clock the test moves by hand. No frames are stepped: the
// device renders blocks when the test says, the clock is read when the test says.
class ClockTest : public Test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto d = std::make_unique<FakeDevice>(kDeviceRate, 256, 0.0123);
        device = d.get();
        AudioSystem::Get().SetBackend(std::move(d));
        source = SceneObject::Create("music")->AddComponent<AudioSource>();
        // Silence is enough: the clock only cares about positions.
        source->setClip(AudioClip::Create("song", std::vector<float>(kClipRate * 40, 0.0f), 1, kClipRate));
        clock.SetSource(source);
    }
    // Renders the blocks due up to `t`, each at its exact time, `period` apart (rounded to whole
    // frames without drift), then moves the clock to `t`.
    void RunTo(double t) {
        while (nextBlock <= t) {
            device->now = nextBlock;
            const auto a = std::llround(blockIndex * period * kDeviceRate);
            const auto b = std::llround((blockIndex + 1) * period * kDeviceRate);
            device->Render(static_cast<int>(b - a));
            ++blockIndex;
            nextBlock = firstBlock + blockIndex * period;
        }
        device->now = t;
    }
    void StartBlocks(double first, double p) {
        firstBlock = nextBlock = first;
        period = p;
        blockIndex = 0;
    }

    FakeDevice* device = nullptr;
    AudioSource* source = nullptr;
    MusicClock clock;
    double period = 0.01, firstBlock = 0, nextBlock = 0;
    int64_t blockIndex = 0;
};

struct ClockCase {
    double periodMs;
    int fps;
    float pitch;
};

class MusicClockTableTest : public ClockTest, public ::testing::WithParamInterface<ClockCase> {};

// Against the truth of a steady device: the position moves at pitch × real time from the first
// block rendered after a play or seek, and holds still before it.
TEST_P(MusicClockTableTest, SteadyExactAndMonotonic) {
    const ClockCase& c = GetParam();
    const double tol = MusicClock::kTolerance * c.pitch;
    source->setPitch(c.pitch);
    StartBlocks(0.0031, c.periodMs / 1000.0);
    RunTo(0.001);
    source->Play();
    EXPECT_EQ(clock.time(), 0.0);

    double anchorPos = 0.0, anchorTime = -1.0;  // the truth: anchorPos + pitch × (t − anchorTime)
    auto truth = [&](double t) {
        return anchorTime < 0 || t < anchorTime ? anchorPos : anchorPos + c.pitch * (t - anchorTime);
    };
    double last = 0.0;
    const int frames = c.fps * 3;
    for (int f = 1; f <= frames; ++f) {
        const double t = 0.001 + static_cast<double>(f) / c.fps;
        const bool firstBlockDue = anchorTime < 0 && nextBlock <= t;
        const double due = nextBlock;
        RunTo(t);
        if (firstBlockDue) anchorTime = due;
        const double now = clock.time();
        ASSERT_GE(now, last) << "backwards at frame " << f;
        ASSERT_NEAR(now, truth(t), tol) << "frame " << f;
        last = now;

        if (f == frames / 2) {
            // Seek back (a revive): exact at once, then steady from the next block.
            source->setTime(7.25);
            EXPECT_DOUBLE_EQ(clock.time(), 7.25);
            EXPECT_DOUBLE_EQ(clock.time(), source->time());
            anchorPos = 7.25;
            anchorTime = -1.0;
            last = 7.25;
        }
    }
    EXPECT_EQ(clock.snaps(), 0);
    EXPECT_DOUBLE_EQ(clock.outputLatency(), 0.0123);

    source->Pause();
    EXPECT_DOUBLE_EQ(clock.time(), source->time());
    RunTo(device->now + 0.1);
    EXPECT_DOUBLE_EQ(clock.time(), source->time());
    source->Stop();
    EXPECT_EQ(clock.time(), 0.0);
    EXPECT_DOUBLE_EQ(clock.time(), source->time());
    RunTo(device->now + 0.1);
    EXPECT_EQ(clock.time(), 0.0);
}

std::vector<ClockCase> AllClockCases() {
    std::vector<ClockCase> v;
    for (double p : {5.0, 10.0, 21.3})
        for (int fps : {60, 120})
            for (float pitch : {0.5f, 1.0f, 1.75f}) v.push_back({p, fps, pitch});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Periods, MusicClockTableTest, ::testing::ValuesIn(AllClockCases()),
                         [](const auto& info) {
                             const ClockCase& c = info.param;
                             return "period" + std::to_string(static_cast<int>(c.periodMs * 10)) + "_fps" +
                                    std::to_string(c.fps) + "_pitch" +
                                    std::to_string(static_cast<int>(c.pitch * 100));
                         });

// A real device: its crystal runs 3 % fast, and the callbacks that render its blocks come up to
// 1.5 ms early or late. The clock follows the device's true consumption, never steps back, and
// from frame to frame moves as steadily as the crystal, not as raggedly as the callbacks.
TEST_F(ClockTest, JitteryDriftingDeviceStaysSmooth) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> jitter(-0.0015, 0.0015);
    source->Play();
    const double blockTime = 256.0 / kDeviceRate / 1.03;  // crystal time per block of 256 frames
    const double start = 0.002;
    int64_t blocks = 0;
    double nextCall = start + jitter(rng) + 0.0015;
    double last = 0.0, worstStep = 0.0, worstError = 0.0, prevClock = 0.0;
    for (int64_t f = 1; f <= 600; ++f) {
        const double t = f / 60.0;
        while (nextCall <= t) {
            device->now = nextCall;
            device->Render(256);
            ++blocks;
            nextCall = start + blocks * blockTime + jitter(rng);
        }
        device->now = t;
        const double c = clock.time();
        ASSERT_GE(c, last) << "backwards at frame " << f;
        const double truth = (t - start) * 1.03;  // clip seconds the device has consumed
        if (f > 30) worstError = std::max(worstError, std::fabs(c - truth));
        if (f > 30) worstStep = std::max(worstStep, std::fabs((c - prevClock) - 1.03 / 60.0));
        last = prevClock = c;
    }
    EXPECT_LT(worstError, MusicClock::kTolerance);
    RecordProperty("worst_error_ms", std::to_string(worstError * 1000));
    RecordProperty("worst_step_ms", std::to_string(worstStep * 1000));
    EXPECT_LT(worstStep, 0.0008);
}

// The device stops calling for a while (a hiccup, a suspended server): the clock stops at the end
// of what was rendered and, when blocks come again, goes on without stepping back.
TEST_F(ClockTest, StalledDeviceHoldsThenGoesOn) {
    StartBlocks(0.002, 0.01);
    source->Play();
    double last = 0.0;
    for (int f = 1; f <= 60; ++f) {
        RunTo(f / 60.0);
        last = clock.time();
    }
    const PositionReport r = source->positionReport();
    const double end = (r.position + r.span * r.rate) / kClipRate;
    device->now += 0.2;  // 200 ms without a block
    EXPECT_LE(clock.time(), end + MusicClock::kTolerance + 1e-9);
    EXPECT_GE(clock.time(), last);
    last = clock.time();
    StartBlocks(device->now, 0.01);
    for (int f = 1; f <= 60; ++f) {
        RunTo(device->now + 1.0 / 60);
        double c = clock.time();
        ASSERT_GE(c, last);
        last = c;
    }
}

// A device that oversleeps once and stays behind from then on (the dummy driver does this): its
// statements drop 8 ms below the line. The clock holds rather than step back, is back within its
// tolerance of the statements soon after, and carries on from the new line.
TEST_F(ClockTest, DeviceThatFallsBehindIsFollowedWithoutSteppingBack) {
    source->Play();
    const double block = 256.0 / kDeviceRate;
    double nextCall = 0.002, last = 0.0;
    int64_t blocks = 0;
    int framesOff = 0;
    for (int f = 1; f <= 120; ++f) {
        const double t = f / 120.0;
        while (nextCall <= t) {
            device->now = nextCall;
            device->Render(256);
            ++blocks;
            nextCall += block + (blocks == 60 ? 0.008 : 0.0);
        }
        device->now = t;
        const double c = clock.time();
        ASSERT_GE(c, last) << "backwards at frame " << f;
        last = c;
        const PositionReport r = source->positionReport();
        const double stated = (r.position + std::clamp(t - r.time, 0.0, r.span) * r.rate) / kClipRate;
        if (std::fabs(c - stated) > MusicClock::kTolerance + 1e-9) ++framesOff;
    }
    EXPECT_GE(clock.snaps(), 1);
    EXPECT_LE(framesOff, 2);  // the hold lasts about as long as the 8 ms it has to wait out
}

TEST_F(ClockTest, PitchChangeKeepsGoingForward) {
    StartBlocks(0.002, 0.005);
    source->Play();
    double last = 0.0;
    for (int f = 1; f <= 240; ++f) {
        if (f == 120) source->setPitch(1.75f);
        RunTo(f / 120.0);
        double c = clock.time();
        ASSERT_GE(c, last) << f;
        last = c;
    }
    EXPECT_NEAR(last, 1.0 + 1.0 * 1.75, 0.01);
}

TEST_F(ClockTest, LoopsRoundWithTheClipAndContinuousTimeKeepsCounting) {
    source->setClip(AudioClip::Create("loop", std::vector<float>(kClipRate / 2, 0.0f), 1, kClipRate));
    source->setLoop(true);
    StartBlocks(0.0, 0.005);
    source->Play();
    double lastContinuous = 0.0;
    bool wrapped = false;
    double prev = 0.0;
    for (int f = 1; f <= 120; ++f) {
        RunTo(f / 60.0);
        double c = clock.continuousTime();
        double t = clock.time();
        ASSERT_GE(c, lastContinuous);
        ASSERT_LT(t, 0.5);
        if (t < prev) wrapped = true;
        EXPECT_NEAR(t, std::fmod(c, 0.5), 1e-9);
        lastContinuous = c;
        prev = t;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_NEAR(lastContinuous, 2.0, 0.006);
}

// Headless, the clock is the source's time, frame by frame.
TEST(MusicClockHeadlessTest, EqualsSourceTimeEveryFrame) {
    ::Test::TempDir dir;
    App app(std::make_unique<HeadlessPlatform>(1.0 / 60.0));
    auto* s = SceneObject::Create("music")->AddComponent<AudioSource>();
    s->setClip(AudioClip::Create("song", std::vector<float>(kClipRate * 5, 0.0f), 1, kClipRate));
    s->setPitch(1.25f);
    MusicClock clock(s);
    s->Play();
    for (int f = 0; f < 200; ++f) {
        app.Frame();
        ASSERT_NEAR(clock.time(), s->time(), 1e-9) << f;
    }
    EXPECT_NEAR(s->time(), 200 / 60.0 * 1.25, 1e-4);
    EXPECT_EQ(clock.outputLatency(), 0.0);
}

TEST_F(ClockTest, SourceGoneReadsZero) {
    StartBlocks(0.0, 0.01);
    source->Play();
    RunTo(0.5);
    EXPECT_GT(clock.time(), 0.0);
    Destroy(source->gameObject());
    Step();
    EXPECT_EQ(clock.source(), nullptr);
    EXPECT_EQ(clock.time(), 0.0);
}

}  // namespace
