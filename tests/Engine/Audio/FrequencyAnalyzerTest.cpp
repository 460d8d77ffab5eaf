/*
 * Checks spectra at two levels: FrequencyAnalyzer fed directly with computed sines, and
 * GetSpectrumData on a source playing through the null backend. In both, a spectrum of N bins
 * comes from 2N samples, so a tone of f Hz belongs near bin f × 2N / rate, and that is what the
 * peaks are compared with. The source tests start a stereo tone, step enough frames to fill the
 * analysed stretch with the sound in question, and only then read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioFixtures.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/FrequencyAnalyzer.h"
#include "Engine/Audio/NullAudioBackend.h"
#include "Engine/Core/SceneObject.h"
#include "Support/TestSupport.h"

using namespace Engine;
using namespace AudioTest;

namespace {

// The first of equal maxima wins, so an all-zero spectrum gives 0.
int ArgMax(const std::vector<float>& v) {
    return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
}

struct WindowCase {
    FFTWindow window;
    const char* label;
};

class WindowTest : public ::testing::TestWithParam<WindowCase> {};

// Scaled by the window's sum: a sine of amplitude A on a bin's centre reads A / 2 in any window.
TEST_P(WindowTest, SineOnABinCentreReadsHalfItsAmplitude) {
    const int bins = 512, n = 2 * bins;
    std::vector<float> x(n);
    // Exactly 40 cycles fit into the 1024 samples, which puts the tone on the centre of bin 40.
    // Amplitude 0.8 should therefore read 0.4.
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(0.8 * std::sin(2 * M_PI * 40 * i / n));
    std::vector<float> out(bins);
    ASSERT_TRUE(FrequencyAnalyzer::Compute(x, out, GetParam().window));
    EXPECT_EQ(ArgMax(out), 40);
    EXPECT_NEAR(out[40], 0.4, 0.01);
    EXPECT_LT(out[200], 0.01);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowTest,
                         ::testing::Values(WindowCase{FFTWindow::Rectangular, "rectangular"},
                                           WindowCase{FFTWindow::Triangle, "triangle"},
                                           WindowCase{FFTWindow::Hamming, "hamming"},
                                           WindowCase{FFTWindow::Hanning, "hanning"},
                                           WindowCase{FFTWindow::Blackman, "blackman"},
                                           WindowCase{FFTWindow::BlackmanHarris, "blackman_harris"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FrequencyAnalyzerTest, OneAnalyserServesEverySizeAndWindowInTurn) {
    // An analyser keeps buffers and tables from its last call: changing size or window between
    // calls must give what a fresh analyser gives, and the tables are the window's own values.
    FrequencyAnalyzer fa;
    // The sizes grow, shrink and return to 512, and Blackman comes back after Hanning, so buffers
    // or tables left over from another size or window would show up as a difference.
    for (int bins : {512, 64, 8192, 512})
        for (FFTWindow w : {FFTWindow::Blackman, FFTWindow::Hanning, FFTWindow::Blackman}) {
            std::vector<float> x(2 * bins);
            // bins / 8 whole cycles fill the input, so the peak is exactly on that bin: with 512
            // bins, 64 cycles in 1024 samples peak at bin 64.
            for (size_t i = 0; i < x.size(); ++i)
                x[i] =
                    static_cast<float>(0.5 * std::sin(2 * M_PI * (bins / 8) * double(i) / double(x.size())));
            std::vector<float> a(bins), b(bins);
            ASSERT_TRUE(fa.Analyze(x, a, w));
            FrequencyAnalyzer fresh;
            ASSERT_TRUE(fresh.Analyze(x, b, w));
            EXPECT_EQ(a, b) << bins << " bins";
            EXPECT_EQ(ArgMax(a), bins / 8);
            const auto& t = FrequencyAnalyzer::Table(w, 2 * bins);
            // Compares addresses, not contents: the second request must return the very same
            // table.
            EXPECT_EQ(&t, &FrequencyAnalyzer::Table(w, 2 * bins)) << "made once";
            double sum = 0;
            for (int i = 0; i < 2 * bins; ++i) sum += FrequencyAnalyzer::Window(w, i, 2 * bins);
            // The tolerance is relative because the sum grows with the window's length, from 128
            // to 16384 samples here.
            EXPECT_NEAR(t.sum, sum, 1e-9 * sum);
            EXPECT_FLOAT_EQ(t.w[bins / 3],
                            static_cast<float>(FrequencyAnalyzer::Window(w, bins / 3, 2 * bins)));
        }
}

TEST(FrequencyAnalyzerTest, BlackmanKeepsLeakageFarBelowRectangular) {
    // Between bins the rectangular window leaks widely; Blackman keeps far bins near zero.
    const int n = 1024;
    std::vector<float> x(n);
    // 40.5 cycles end halfway between two bins, where leakage is at its worst. With a whole number
    // of cycles the rectangular window would show almost none, and there would be nothing to
    // compare.
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(2 * M_PI * 40.5 * i / n));
    std::vector<float> rect(512), black(512);
    FrequencyAnalyzer::Compute(x, rect, FFTWindow::Rectangular);
    FrequencyAnalyzer::Compute(x, black, FFTWindow::Blackman);
    EXPECT_GT(rect[100], 1e-3);
    EXPECT_LT(black[100], 1e-5);
}

class SourceSpectrumTest : public Test::EngineTest {
protected:
    // The backend runs at the clip's own rate, so the expected bins depend on that one rate. The
    // clip lasts 3 s, longer than any test here steps, so the tone does not end by itself.
    AudioSource* PlayTone(int rate, double leftHz, double amp) {
        AudioSystem::Get().SetBackend(std::make_unique<NullAudioBackend>(rate));
        // Left at leftHz, right at twice that.
        auto* s = SceneObject::Create("music")->AddComponent<AudioSource>();
        s->setClip(AudioClip::Create("tone", Tone(leftHz, amp, rate, 2, rate * 3), 2, rate));
        s->Play();
        return s;
    }
};

// Worked for 44100 Hz and 512 bins: the left tone gives 1000 × 1024 / 44100 = 23.2, bin 23, and
// the right one at 2000 Hz gives 46.4, bin 46.
struct PeakCase {
    int rate;
    int bins;
    int leftBin, rightBin;  // round(f × 2 × bins / rate)
};

// Takes only the parameter interface, because the fixture already brings in GoogleTest's Test
// class and TestWithParam would add it a second time.
class SpectrumPeakTest : public SourceSpectrumTest, public ::testing::WithParamInterface<PeakCase> {};

TEST_P(SpectrumPeakTest, OneKilohertzPeaksAtItsBin) {
    const PeakCase& c = GetParam();
    auto* s = PlayTone(c.rate, 1000.0, 0.5);
    // 20 frames are 14700 samples at 44.1 kHz, well over the 2048 that the largest case analyses.
    Step(20);
    std::vector<float> left(c.bins), right(c.bins);
    s->GetSpectrumData(left, 0, FFTWindow::Blackman);
    s->GetSpectrumData(right, 1, FFTWindow::Blackman);
    EXPECT_EQ(ArgMax(left), c.leftBin);
    EXPECT_EQ(ArgMax(right), c.rightBin);
    // Amplitude 0.5 would read 0.25 on a bin's centre. These tones fall between centres and read
    // less, hence the lower bound of 0.1.
    EXPECT_GT(left[c.leftBin], 0.1);
    EXPECT_LT(left[c.leftBin + 10], left[c.leftBin] * 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Rates, SpectrumPeakTest,
                         ::testing::Values(PeakCase{44100, 512, 23, 46}, PeakCase{48000, 512, 21, 43},
                                           PeakCase{44100, 1024, 46, 93}, PeakCase{44100, 64, 3, 6}),
                         [](const auto& info) {
                             // GoogleTest needs a unique name for each case, so a new case must
                             // differ from the others in rate or in bins.
                             return std::to_string(info.param.rate) + "_" + std::to_string(info.param.bins);
                         });

TEST_F(SourceSpectrumTest, FollowsVolumeAndFallsSilentAfterStop) {
    auto* s = PlayTone(44100, 1000.0, 0.5);
    Step(10);
    std::vector<float> full(512), half(512);
    s->GetSpectrumData(full, 0, FFTWindow::Blackman);
    s->setVolume(0.5f);
    // 7350 more samples push everything played at full volume out of the 1024 analysed, so the
    // spectrum holds only the halved tone.
    Step(10);
    s->GetSpectrumData(half, 0, FFTWindow::Blackman);
    EXPECT_NEAR(half[23], full[23] * 0.5, full[23] * 0.01);
    s->Stop();
    Step(3);  // 2205 frames of silence: more than the 1024 analysed
    s->GetSpectrumData(full, 0, FFTWindow::Blackman);
    // Exactly zero, not merely small. `full` still held the loud spectrum, so this also shows that
    // the call overwrites its output.
    EXPECT_EQ(*std::max_element(full.begin(), full.end()), 0.0f);
}

TEST_F(SourceSpectrumTest, ReadersInOneFrameShareOneSpectrumAndTheNextFrameSeesNewSound) {
    auto* s = PlayTone(44100, 1000.0, 0.5);
    Step(10);
    std::vector<float> a(512), b(512), other(512), c(512);
    s->GetSpectrumData(a, 0, FFTWindow::Blackman);
    s->GetSpectrumData(other, 1, FFTWindow::Blackman);  // another channel between the two readers
    s->GetSpectrumData(b, 0, FFTWindow::Blackman);
    // No frame is stepped between the reads, so the two must match bit for bit, even though the
    // other channel was asked for in between.
    EXPECT_EQ(a, b);
    // The right channel carries twice the frequency, so its peak is near bin 46 and not 23.
    // Handing it the left channel's shared result would fail here.
    EXPECT_NE(ArgMax(other), ArgMax(a));
    s->setVolume(0.0f);
    Step(3);  // more than the 1,024 samples analysed, at volume 0
    s->GetSpectrumData(c, 0, FFTWindow::Blackman);
    EXPECT_LT(*std::max_element(c.begin(), c.end()), a[ArgMax(a)] * 1e-3) << "a new frame, a new spectrum";
}

TEST_F(SourceSpectrumTest, RefusesBadSizesAndChannels) {
    auto* s = PlayTone(44100, 1000.0, 0.5);
    Step(10);
    ::Test::LogCapture log;
    // 100 is not a power of two. 32 and 16384 are, but lie outside the 64 to 8192 bins used by the
    // other tests, and are refused as well.
    for (size_t n : {size_t{0}, size_t{32}, size_t{100}, size_t{16384}}) {
        // Filled with 9 so that a refused call has to write zeros; leaving the buffer untouched
        // would fail. For size 0 there is nothing to compare, and the call only has to return.
        std::vector<float> v(n, 9.0f);
        s->GetSpectrumData(v, 0, FFTWindow::Blackman);
        for (float x : v) EXPECT_EQ(x, 0.0f);
    }
    EXPECT_TRUE(log.Contains("power of two"));
    std::vector<float> v(512, 9.0f);
    // The clip is stereo, so 2 is the first channel number past the end.
    s->GetSpectrumData(v, 2, FFTWindow::Blackman);
    for (float x : v) EXPECT_EQ(x, 0.0f);
    EXPECT_TRUE(log.Contains("channel 2"));
}

TEST_F(SourceSpectrumTest, LargestSizeSeesOlderSamplesAfterItAsks) {
    auto* s = PlayTone(44100, 1000.0, 0.5);
    // Two frames are only 1470 samples, far fewer than the 16384 that 8192 bins need, so the first
    // spectrum below is asked for but not checked.
    Step(2);
    std::vector<float> big(8192);
    s->GetSpectrumData(big, 0, FFTWindow::Blackman);  // grows the record; older samples were not kept
    Step(30);                                         // 22050 frames: more than 16384
    s->GetSpectrumData(big, 0, FFTWindow::Blackman);
    // 1000 × 16384 / 44100 = 371.52, which rounds to bin 372.
    EXPECT_EQ(ArgMax(big), static_cast<int>(std::lround(1000.0 * 16384 / 44100)));
}

}  // namespace
