/*
 * Checks AudioSource through the running engine, without a sound card. The fixture installs a null
 * backend whose tap appends each mixed block to `out`, and Step advances the engine's virtual
 * clock, which at 60 fps mixes 735 stereo frames per step. A typical test notes the length of
 * `out`, steps, then compares the new frames with RampValue and the source's position with the
 * expected frame count. Parameterized suites repeat this for frame times, pitches and seek
 * targets.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AudioFixtures.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/NullAudioBackend.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Support/TestSupport.h"

using namespace Engine;
using namespace AudioTest;

namespace {

// Headless App with the null backend (44.1 kHz) and a tap on everything it mixes.
class SourceTest : public Test::EngineTest {
protected:
    // The base fixture is set up first. The tap and the raw pointer are taken before the backend
    // is moved away, since the local pointer is empty afterwards. The tap's count is in frames, so
    // it copies 2 × n floats, and it captures `this`, so it must not run once the fixture is gone.
    void SetUp() override {
        EngineTest::SetUp();
        auto backend = std::make_unique<NullAudioBackend>(44100);
        backend->tap = [this](const float* s, int n) { out.insert(out.end(), s, s + 2 * n); };
        null = backend.get();
        AudioSystem::Get().SetBackend(std::move(backend));
    }
    // Each source gets an object of its own, so a test can destroy one without touching another.
    AudioSource* NewSource(std::shared_ptr<AudioClip> clip) {
        auto* s = SceneObject::Create("src")->AddComponent<AudioSource>();
        s->setClip(std::move(clip));
        return s;
    }
    std::vector<float> out;  // interleaved stereo output since SetUp
    // Not owned: ownership of the backend was handed to AudioSystem.
    NullAudioBackend* null = nullptr;
};

// The default rate equals the backend's, so at pitch 1 no resampling is needed and output can be
// compared for exact equality.
std::shared_ptr<AudioClip> RampClip(int channels, int64_t frames, int rate = 44100) {
    return AudioClip::Create("ramp", Ramp(channels, frames), channels, rate);
}

TEST_F(SourceTest, PlaysTheClipsSamplesUnchangedOnBothChannels) {
    auto* s = NewSource(RampClip(1, 5000));
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    // `out` holds two floats per frame and already contains whatever was mixed since SetUp, so
    // positions are counted from here.
    const size_t before = out.size() / 2;
    Step(3);  // 3 × 735 frames
    ASSERT_EQ(out.size() / 2 - before, 3u * 735);
    for (int64_t i = 0; i < 3 * 735; ++i) {
        // Exact comparison on purpose: at full volume the mixer must pass a sample through bit for
        // bit, and a mono clip must reach both sides equally.
        ASSERT_EQ(out[(before + i) * 2], RampValue(i, 0)) << i;
        ASSERT_EQ(out[(before + i) * 2 + 1], RampValue(i, 0)) << i;
    }
    EXPECT_EQ(s->timeSamples(), 3 * 735);
}

// The channels differ by 0.003 at the same frame, -1.0 against -0.997 at frame 0, so swapping or
// blending them fails the exact comparison.
TEST_F(SourceTest, StereoClipKeepsItsChannelsApart) {
    auto* s = NewSource(RampClip(2, 5000));
    s->Play();
    const size_t before = out.size() / 2;
    Step();
    for (int64_t i = 0; i < 735; ++i) {
        ASSERT_EQ(out[(before + i) * 2], RampValue(i, 0));
        ASSERT_EQ(out[(before + i) * 2 + 1], RampValue(i, 1));
    }
}

struct AdvanceCase {
    const char* label;
    std::vector<double> deltas;  // repeated
};

class HeadlessAdvanceTest : public SourceTest, public ::testing::WithParamInterface<AdvanceCase> {};

// Every frame pulls exactly the frame's time: after any sequence of frames the source stands at
// round(virtual seconds × rate), never a sample off, however the deltas fall.
TEST_P(HeadlessAdvanceTest, SourceTimeIsTheVirtualClockExactly) {
    // The clip must outlast the 600 frames, because a source that ends goes back to position 0. At
    // 30 fps they take 20 s, well within its 80 s.
    auto* s = NewSource(AudioClip::Create("silence", std::vector<float>(44100 * 80, 0.0f), 1, 44100));
    Step(2);
    double accumulated = 0.0;
    // Seeds the sum with the two frames already stepped. Each delta goes through float first,
    // because the engine's delta is a float, and the sum must carry the same rounding error to
    // match.
    for (int i = 0; i < 2; ++i) accumulated += static_cast<double>(static_cast<float>(1.0 / 60.0));
    s->Play();
    // The source starts at a rounded point of the global clock, here frame 1470, not at a clock of
    // its own.
    const auto start = static_cast<int64_t>(std::llround(accumulated * 44100));
    for (int i = 0; i < 600; ++i) {
        double d = GetParam().deltas[i % GetParam().deltas.size()];
        platform().setNextDelta(d);
        Step();
        // Read after the step, so it is the delta the engine really used, which may differ from
        // the one requested.
        accumulated += static_cast<double>(Time::unscaledDeltaTime);
        // Rounds the running total, not each delta. At 13 ms a frame is 573.3 samples; rounding
        // each to 573 would fall about 180 samples behind over 600 frames.
        ASSERT_EQ(s->timeSamples(), std::llround(accumulated * 44100) - start) << "frame " << i;
    }
    EXPECT_NEAR(s->time(), Time::unscaledTime - 2 * static_cast<double>(static_cast<float>(1.0 / 60.0)),
                1.0 / 44100);
}

INSTANTIATE_TEST_SUITE_P(Deltas, HeadlessAdvanceTest,
                         ::testing::Values(AdvanceCase{"fps60", {1.0 / 60}},
                                           AdvanceCase{"fps120", {1.0 / 120}},
                                           AdvanceCase{"fps30", {1.0 / 30}}, AdvanceCase{"odd_13ms", {0.013}},
                                           AdvanceCase{"uneven", {0.016, 0.021, 0.0005, 0.033, 0.0101}},
                                           AdvanceCase{"hitch_capped", {1.0 / 60, 1.0 / 60, 0.9}}),
                         [](const auto& info) { return std::string(info.param.label); });

struct PitchCase {
    float pitch;
    // Equals 60 / pitch, so pitch 1.25 ends after 48 frames. A new case needs a pitch that makes
    // this a whole number.
    int framesToEnd;  // at 60 fps, 1 s clip
};

class PitchTest : public SourceTest, public ::testing::WithParamInterface<PitchCase> {};

// Tests both sides of the end: still playing one frame before it, stopped one frame later.
TEST_P(PitchTest, PitchScalesTheWallTimeToTheEnd) {
    auto* s = NewSource(AudioClip::Create("tone", Tone(440, 0.5, 44100, 1, 44100), 1, 44100));
    s->setPitch(GetParam().pitch);
    s->Play();
    Step(GetParam().framesToEnd - 1);
    EXPECT_TRUE(s->isPlaying());
    // The tolerance is finer than one sample, so the fraction of the position must be kept. At
    // pitch 1.25 each step covers 918.75 source frames, and 47 steps reach 43181.25; dropping the
    // .25 would miss by about 6e-6 s.
    EXPECT_NEAR(s->time(), (GetParam().framesToEnd - 1) / 60.0 * GetParam().pitch, 1e-6);
    Step();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0);  // back to the start once it has ended
}

INSTANTIATE_TEST_SUITE_P(Pitches, PitchTest,
                         ::testing::Values(PitchCase{1.0f, 60}, PitchCase{2.0f, 30}, PitchCase{0.5f, 120},
                                           PitchCase{1.25f, 48}),
                         [](const auto& info) {
                             // GoogleTest names may not contain a dot, so 1.25 becomes pitch_125.
                             return "pitch_" + std::to_string(int(info.param.pitch * 100));
                         });

// Zero is a valid pitch that holds the position while the source goes on stepping. A negative
// value is logged and leaves the previous pitch, here 0, in place, whereas one that is too high is
// reduced to the maximum.
TEST_F(SourceTest, PitchZeroHoldsAndNegativePitchIsRefused) {
    auto* s = NewSource(RampClip(1, 44100));
    s->Play();
    Step(5);
    s->setPitch(0.0f);
    double t = s->time();
    Step(10);
    EXPECT_EQ(s->time(), t);
    ::Test::LogCapture log;
    s->setPitch(-1.0f);
    EXPECT_EQ(s->pitch(), 0.0f);
    EXPECT_TRUE(log.Contains("pitch"));
    s->setPitch(100.0f);
    EXPECT_EQ(s->pitch(), AudioSource::kMaxPitch);
}

struct SeekCase {
    const char* label;
    AudioClipLoadType type;
    // Chooses between seeking a source that has already played 7 × 735 = 5145 frames and setting
    // the start of one not yet played. With target 3 the former has to go backwards.
    bool whilePlaying;
    int64_t target;
};

class SeekTest : public SourceTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekTest, PlayResumesAtTheSoughtSample) {
    const SeekCase& c = GetParam();
    // F32 keeps the ramp values exact through the file; 16-bit samples would round them and break
    // the equality checks below.
    auto clip = AudioClip::FromBytes(MakeWav(Ramp(2, 44100 * 3), 2, 44100, WavKind::F32), "ramp", c.type);
    auto* s = NewSource(clip);
    if (c.whilePlaying) {
        s->Play();
        Step(7);
    }
    s->setTimeSamples(c.target);
    // The new position must be readable at once, before another block is mixed.
    EXPECT_EQ(s->timeSamples(), c.target);
    EXPECT_DOUBLE_EQ(s->time(), c.target / 44100.0);
    if (!c.whilePlaying) s->Play();
    const size_t before = out.size() / 2;
    Step();
    for (int64_t i = 0; i < 735; ++i) {
        // The very first frame after the seek must already be the target, with no leftover from
        // the old position and no fade.
        ASSERT_EQ(out[(before + i) * 2], RampValue(c.target + i, 0)) << i;
        ASSERT_EQ(out[(before + i) * 2 + 1], RampValue(c.target + i, 1)) << i;
    }
    EXPECT_EQ(s->timeSamples(), c.target + 735);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeekTest,
    ::testing::Values(SeekCase{"decoded_stopped", AudioClipLoadType::DecompressOnLoad, false, 12345},
                      SeekCase{"decoded_playing", AudioClipLoadType::DecompressOnLoad, true, 100000},
                      SeekCase{"streamed_stopped", AudioClipLoadType::Streaming, false, 12345},
                      SeekCase{"streamed_playing", AudioClipLoadType::Streaming, true, 100000},
                      SeekCase{"streamed_backwards", AudioClipLoadType::Streaming, true, 3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SourceTest, SetTimeClampsIntoTheClip) {
    auto* s = NewSource(RampClip(1, 44100));
    ::Test::LogCapture log;
    s->setTime(-3.0);
    EXPECT_EQ(s->time(), 0.0);
    s->setTime(5.0);
    // The upper limit lies inside the clip, below its length of 1.0 s: the last frame stands at
    // 44099 / 44100, about 0.99998.
    EXPECT_LT(s->time(), 1.0);
    EXPECT_GT(s->time(), 0.9999);
    // NaN compares false with everything, so a plain range check would let it through; it has to
    // end up at the start.
    s->setTime(NAN);
    EXPECT_EQ(s->time(), 0.0);
    EXPECT_TRUE(log.Contains("clamped"));
}

TEST_F(SourceTest, PauseFreezesTimeAndPlayOrUnPauseContinue) {
    auto* s = NewSource(RampClip(1, 44100 * 5));
    s->Play();
    Step(10);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    const int64_t held = s->timeSamples();
    EXPECT_EQ(held, 7350);
    const size_t before = out.size() / 2;
    Step(30);
    EXPECT_EQ(s->timeSamples(), held);
    // Pausing must silence the output as well as hold the position.
    for (size_t i = before; i < out.size() / 2; ++i) ASSERT_EQ(out[i * 2], 0.0f);
    s->UnPause();
    Step(2);
    EXPECT_EQ(s->timeSamples(), held + 2 * 735);
    s->Pause();
    s->Play();  // Play on a paused source goes on from where it stood
    Step();
    EXPECT_EQ(s->timeSamples(), held + 3 * 735);
    s->UnPause();  // not paused: nothing happens
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(SourceTest, StopRewindsAndPlayOnAPlayingSourceRestarts) {
    auto* s = NewSource(RampClip(1, 44100 * 5));
    s->Play();
    Step(10);
    // Unlike on a paused source, Play on one that is playing goes back to frame 0 at once, before
    // the next step.
    s->Play();
    EXPECT_EQ(s->timeSamples(), 0);
    Step(2);
    EXPECT_EQ(s->timeSamples(), 2 * 735);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0);
    // Time set while stopped is where the next Play starts (a revive seeks, then plays).
    s->setTime(2.0);
    Step(5);
    // The clock moved on by five frames, but a stopped source keeps the position it was given.
    EXPECT_DOUBLE_EQ(s->time(), 2.0);
    s->Play();
    Step();
    EXPECT_EQ(s->timeSamples(), 88200 + 735);
}

// The loop length is not a multiple of 735, so the seam falls inside a block: the first comes in
// the 14th step. A frame dropped or doubled there would shift the samples after it and fail the
// comparison.
TEST_F(SourceTest, LoopWrapsExactly) {
    for (auto type : {AudioClipLoadType::DecompressOnLoad, AudioClipLoadType::Streaming}) {
        auto clip = AudioClip::FromBytes(MakeWav(Ramp(1, 10000), 1, 44100, WavKind::F32), "loop", type);
        auto* s = NewSource(clip);
        s->setLoop(true);
        s->Play();
        const size_t before = out.size() / 2;
        Step(60);  // 44100 frames: 4 whole loops and 4100 frames
        EXPECT_TRUE(s->isPlaying());
        EXPECT_EQ(s->timeSamples(), 44100 % 10000);
        for (int64_t i = 0; i < 44100; ++i) ASSERT_EQ(out[(before + i) * 2], RampValue(i % 10000, 0)) << i;
        // Switching looping off lets it run to the end of the current pass.
        s->setLoop(false);
        // From frame 4100, eight steps would reach 9980 and still be playing; the ninth crosses
        // 10000.
        Step(9);  // 6615 more frames: past 10000
        EXPECT_FALSE(s->isPlaying());
        // Clears the finished source before the next load type is tried; the step lets the
        // destruction take effect.
        Destroy(s->gameObject());
        Step();
    }
}

// The clip is 132300 frames, exactly 180 steps. Still playing at 179 and stopped at 180 means the
// encoder's delay and padding were trimmed, since a single extra frame would keep it playing.
TEST_F(SourceTest, StreamedMp3PlaysToItsEndInVirtualTime) {
    auto mp3 = MakeMp3(Tone(440, 0.5, 44100, 2, 44100 * 3), 2, 44100);
    auto clip = AudioClip::FromBytes(mp3, "music", AudioClipLoadType::Streaming);
    auto* s = NewSource(clip);
    s->Play();
    Step(179);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 179 / 60.0, 1e-9);
    Step();
    EXPECT_FALSE(s->isPlaying());
    // What played is the decoded tone, not silence from a stream that fell behind.
    std::vector<float> mid(out.end() - 2 * 44100, out.end() - 2 * 22050);
    std::vector<float> left;
    // Keeps the left channel alone, because the right carries 880 Hz and would spoil the fit at
    // 440 Hz.
    for (size_t i = 0; i < mid.size(); i += 2) left.push_back(mid[i]);
    EXPECT_NEAR(FitSine(left, 440, 44100).amplitude, 0.5, 0.02);
    EXPECT_EQ(s->underruns(), 0);
}

TEST_F(SourceTest, VolumeScalesAndIsClamped) {
    auto* s = NewSource(RampClip(1, 44100));
    s->setVolume(0.5f);
    s->Play();
    Step(2);  // the first block ramps from the old volume
    // Measuring starts with the third block, once the volume has settled, so the expected ramp
    // begins at clip frame 2 × 735 = 1470.
    const size_t before = out.size() / 2;
    Step();
    for (int64_t i = 0; i < 735; ++i)
        ASSERT_FLOAT_EQ(out[(before + i) * 2], 0.5f * RampValue(2 * 735 + i, 0));
    // Volume is limited to 0..1: 7 reads back as 1 and -1 as 0.
    s->setVolume(7.0f);
    EXPECT_EQ(s->volume(), 1.0f);
    s->setVolume(-1.0f);
    EXPECT_EQ(s->volume(), 0.0f);
}

TEST_F(SourceTest, SourcesAddUp) {
    auto* a = NewSource(AudioClip::Create("a", std::vector<float>(44100, 0.25f), 1, 44100));
    auto* b = NewSource(AudioClip::Create("b", std::vector<float>(44100, 0.125f), 1, 44100));
    a->Play();
    b->Play();
    const size_t before = out.size() / 2;
    Step();
    // 0.25 + 0.125 stays below full scale, so the plain sum is expected, with no scaling by the
    // number of sources.
    for (size_t i = before; i < out.size() / 2; ++i) ASSERT_FLOAT_EQ(out[i * 2], 0.375f);
    EXPECT_EQ(AudioSystem::Get().mixer().voiceCount(), 2u);
    Destroy(b->gameObject());
    // The voice count is checked after a step, which gives the destroyed object time to leave the
    // mixer.
    Step();
    EXPECT_EQ(AudioSystem::Get().mixer().voiceCount(), 1u);
}

// Play without a clip has no effect, and with no length to seek in, any time set falls back to 0.
TEST_F(SourceTest, WithoutAClipNothingPlays) {
    auto* s = NewSource(nullptr);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    s->setTime(3.0);
    EXPECT_EQ(s->time(), 0.0);
    Step();
    EXPECT_EQ(s->timeSamples(), 0);
}

TEST_F(SourceTest, PlayOnAwakeStartsOnEnableAndDisablingStops) {
    auto* o = SceneObject::Create("o");
    // The object stays inactive while it is built, so clips and flags are in place before
    // activation triggers the automatic start. Play is not called here: `s` starts by default, and
    // `quiet` has opted out.
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->setClip(RampClip(1, 44100));
    auto* quiet = o->AddComponent<AudioSource>();
    quiet->setClip(RampClip(1, 44100));
    quiet->setPlayOnAwake(false);
    o->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FALSE(quiet->isPlaying());
    Step(3);
    o->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    // Disabling acts as a stop, not a pause, so the position is back at 0.
    EXPECT_EQ(s->time(), 0.0);
}

TEST_F(SourceTest, ChangingTheClipStops) {
    auto* s = NewSource(RampClip(1, 44100));
    s->Play();
    Step(3);
    // The old position, frame 2205, lies beyond the new 1000-frame clip, so it cannot be carried
    // over; the source must stop and rewind.
    s->setClip(RampClip(2, 1000));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0);
}

}  // namespace
