#include <gtest/gtest.h>

#include <cmath>

#include "AudioFixtures.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/NullAudioBackend.h"
#include "Engine/Audio/PeakLimiter.h"
#include "Engine/Audio/Resampler.h"
#include "Engine/Core/SceneObject.h"
#include "Support/TestSupport.h"

using namespace Engine;
using namespace AudioTest;

namespace {

class MixerTest : public Test::EngineTest {
protected:
    void UseOutput(int rate) {
        auto backend = std::make_unique<NullAudioBackend>(rate);
        backend->tap = [this](const float* s, int n) { out.insert(out.end(), s, s + 2 * n); };
        AudioSystem::Get().SetBackend(std::move(backend));
        out.clear();
    }
    AudioSource* Play(std::shared_ptr<AudioClip> clip, float pitch = 1.0f, float volume = 1.0f) {
        auto* s = SceneObject::Create("src")->AddComponent<AudioSource>();
        s->setClip(std::move(clip));
        s->setPitch(pitch);
        s->setVolume(volume);
        s->Play();
        return s;
    }
    std::vector<float> Left(size_t from, size_t to) const {
        std::vector<float> l;
        for (size_t i = from; i < to; ++i) l.push_back(out[2 * i]);
        return l;
    }
    std::vector<float> out;
};

TEST(PeakLimiterTest, TransparentBelowFullScale) {
    PeakLimiter lim;
    std::vector<float> x = Tone(1000, 0.999, 48000, 2, 4800), y = x;
    lim.Process(y.data(), 4800, 48000);
    EXPECT_EQ(x, y);
    EXPECT_EQ(lim.gain(), 1.0);
}

TEST(PeakLimiterTest, CatchesPeaksAtOnceAndRecovers) {
    PeakLimiter lim;
    std::vector<float> x(2 * 4800, 0.0f);
    x[2 * 100] = 4.0f;
    x[2 * 100 + 1] = -3.0f;
    x[2 * 200] = NAN;
    x[2 * 201 + 1] = INFINITY;
    lim.Process(x.data(), 4800, 48000);
    for (float v : x) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_LE(std::fabs(v), 1.0f);
    }
    EXPECT_FLOAT_EQ(x[2 * 100], 1.0f);
    EXPECT_FLOAT_EQ(x[2 * 100 + 1], -0.75f);
    // Release: most of the way back after about twice its time constant.
    std::vector<float> silence(2 * 48000, 0.0f);
    lim.Process(silence.data(), 48000, 48000);
    EXPECT_GT(lim.gain(), 0.99);
}

// Sixteen loud sources in phase sum to 16 × full scale: the output stays inside ±1 and keeps
// the tone's shape (scaled down, not flattened into a square wave).
TEST_F(MixerTest, ManyLoudSourcesNeverClip) {
    UseOutput(44100);
    auto tone = AudioClip::Create("t", Tone(441, 1.0, 44100, 1, 44100 * 2), 1, 44100);
    for (int i = 0; i < 16; ++i) Play(tone);
    Step(60);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.9f);
    auto settled = Left(22050, 44100);
    SineFit fit = FitSine(settled, 441, 44100);
    EXPECT_GT(fit.amplitude, 0.9);
    EXPECT_LT(fit.residualRms / fit.amplitude, 0.01);
    EXPECT_NEAR(AudioSystem::Get().mixer().limiterGain(), 1.0 / 16, 0.01);
}

TEST_F(MixerTest, MasterVolumeAndPause) {
    UseOutput(44100);
    auto* s = Play(AudioClip::Create("c", std::vector<float>(44100 * 2, 0.5f), 1, 44100));
    AudioSystem::Get().setVolume(0.5f);
    Step(2);
    EXPECT_FLOAT_EQ(out.back(), 0.25f);
    AudioSystem::Get().setPause(true);
    int64_t held = s->timeSamples();
    Step(10);
    EXPECT_EQ(s->timeSamples(), held);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_TRUE(s->isPlaying());  // paused output, not a paused source
    AudioSystem::Get().setPause(false);
    Step();
    EXPECT_EQ(s->timeSamples(), held + 735);
}

TEST_F(MixerTest, LosingFocusHoldsAudioUnlessRunningInBackground) {
    UseOutput(44100);
    auto* s = Play(AudioClip::Create("c", std::vector<float>(44100 * 2, 0.5f), 1, 44100));
    Step();
    platform().InjectFocus(false);
    Step();  // the focus event arrives at the start of this frame, before the pull
    int64_t held = s->timeSamples();
    Step(5);
    EXPECT_EQ(s->timeSamples(), held);
    platform().InjectFocus(true);
    Step();
    EXPECT_EQ(s->timeSamples(), held + 735);
}

struct ResampleCase {
    const char* label;
    int clipRate, outRate;
    float pitch;
    double freq;  // of the tone in the clip
};

class ResampleTest : public MixerTest, public ::testing::WithParamInterface<ResampleCase> {};

// The output is the same tone moved by the pitch, with everything else (images, interpolation
// error, aliasing) at least 60 dB down.
TEST_P(ResampleTest, ToneComesOutCleanAtTheNewSpeed) {
    const ResampleCase& c = GetParam();
    UseOutput(c.outRate);
    const double amp = 0.5;
    Play(AudioClip::Create("t", Tone(c.freq, amp, c.clipRate, 1, c.clipRate * 4), 1, c.clipRate), c.pitch);
    Step(60);
    auto settled = Left(c.outRate / 4, c.outRate * 3 / 4);
    SineFit fit = FitSine(settled, c.freq * c.pitch, c.outRate);
    EXPECT_NEAR(fit.amplitude, amp, amp * 0.01);
    EXPECT_LT(20 * std::log10(fit.residualRms / (amp / std::sqrt(2.0))), -60.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResampleTest,
                         ::testing::Values(ResampleCase{"r44_to_48_1k", 44100, 48000, 1.0f, 1000},
                                           ResampleCase{"r44_to_48_12k", 44100, 48000, 1.0f, 12000},
                                           ResampleCase{"pitch_1_3_8k", 44100, 44100, 1.3f, 8000},
                                           ResampleCase{"pitch_0_5_5k_to_48", 44100, 48000, 0.5f, 5000},
                                           ResampleCase{"pitch_1_75_3k_48_to_44", 48000, 44100, 1.75f, 3000},
                                           ResampleCase{"pitch_4_75_2k", 44100, 48000, 4.75f, 2000}),
                         [](const auto& info) { return std::string(info.param.label); });

// At twice the speed a 15 kHz tone would land at 30 kHz, above what 44.1 kHz can carry; it must be
// filtered out, not folded back to 14.1 kHz.
TEST_F(MixerTest, FastPlaybackDoesNotAlias) {
    UseOutput(44100);
    Play(AudioClip::Create("t", Tone(15000, 0.5, 44100, 1, 44100 * 4), 1, 44100), 2.0f);
    Step(30);
    auto settled = Left(4410, 22050);
    double rms = 0;
    for (float v : settled) rms += double(v) * v;
    rms = std::sqrt(rms / settled.size());
    EXPECT_LT(20 * std::log10(rms / (0.5 / std::sqrt(2.0))), -60.0);
}

TEST(ResamplerTest, KernelWidensWithTheStepUpToItsLimit) {
    EXPECT_EQ(Resampler::HalfTaps(0.5), Resampler::HalfTaps(1.0));
    EXPECT_GT(Resampler::HalfTaps(2.0), Resampler::HalfTaps(1.0));
    EXPECT_EQ(Resampler::HalfTaps(100.0), Resampler::HalfTaps(Resampler::kMaxDecimation));
    // A constant stays exactly constant in the middle of the buffer.
    // A constant stays constant at every phase, in the middle of the buffer and at its edges.
    std::vector<float> in(2 * 400, 0.25f), o(2 * 50);
    Resampler r;
    r.SetStep(1.37);
    r.Render(in.data(), 400, 150.37, o.data(), 50);
    for (float v : o) EXPECT_NEAR(v, 0.25f, 1e-6);
    // Past the end the input is silence: the output fades rather than reading beyond it.
    r.Render(in.data(), 400, 399.5, o.data(), 1);
    EXPECT_NEAR(o[0], 0.125f, 0.02f);
}

TEST_F(MixerTest, ResampledPlaybackEndsOnTime) {
    UseOutput(48000);
    // 1 s at 44.1 kHz played 1.75 × fast: 0.5714 s, i.e. frame 35 of 60 fps is the last.
    auto* s = Play(AudioClip::Create("t", Tone(440, 0.5, 44100, 2, 44100), 2, 44100), 1.75f);
    Step(34);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 34 / 60.0 * 1.75, 1e-4);
    Step();
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
