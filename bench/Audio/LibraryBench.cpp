// Our resampler and spectrum transform held against libraries: libsoxr (variable-rate mode, the
// mode a pitch that changes between loops needs) and, for the transform, FFTW and KISS FFT, next to
// the radix-2 transform we had. Quality first (printed as a table), then speed (Google Benchmark).
//
// Resampling: a 44.1 kHz clip played at pitch p on a 48 kHz device, for the endless loops' pitches.
//  - THD+N: a tone through the resampler; everything but the tone, relative to it.
//  - Alias rejection: a tone that lands above the output's Nyquist frequency must vanish; what
//    is left (folded back into the audible band) relative to the input.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kissfft/kiss_fftr.h>
#include <soxr.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "Engine/Audio/FrequencyAnalyzer.h"
#include "Engine/Audio/Resampler.h"

using Engine::Resampler;

namespace {

constexpr double kIn = 44100.0, kOut = 48000.0;

// Interleaved stereo with the same sample in both channels, at the input rate. The default
// amplitude 0.5 is also the reference PrintResamplerQuality hands to RmsDb.
std::vector<float> Tone(double hz, double seconds, double amp = 0.5) {
    const auto n = static_cast<size_t>(seconds * kIn);
    std::vector<float> v(n * 2);
    for (size_t i = 0; i < n; ++i)
        v[2 * i] = v[2 * i + 1] = static_cast<float>(amp * std::sin(2 * M_PI * hz * i / kIn));
    return v;
}

// step is the number of input frames per output frame: at pitch 1.75, 44100 * 1.75 / 48000 =
// 1.6078. Dividing inFrames - 1 by it keeps the last read position inside the clip, so one second
// (44,100 frames) gives 27,427 output frames.
std::vector<float> Ours(const std::vector<float>& in, double pitch) {
    Resampler r;
    const double step = kIn * pitch / kOut;
    r.SetStep(step);
    const int64_t inFrames = static_cast<int64_t>(in.size() / 2);
    const int count = static_cast<int>((inFrames - 1) / step);
    std::vector<float> out(static_cast<size_t>(count) * 2);
    r.Render(in.data(), inFrames, 0.0, out.data(), count);
    return out;
}

// Feeds the clip through soxr in blocks, as a stream would, and gathers what comes out. If soxr
// cannot be created the result is empty.
std::vector<float> Soxr(const std::vector<float>& in, double pitch, unsigned long quality = SOXR_HQ) {
    soxr_error_t err = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t q = soxr_quality_spec(quality, SOXR_VR);
    soxr_t s = soxr_create(8.0, 1.0, 2, &err, &io, &q, nullptr);  // up to 8 input frames per output
    if (err) return {};
    // The same input-over-output ratio as step in Ours. The 8.0 given at creation is only the
    // upper limit; a slew length of 0 applies this ratio at once instead of gliding to it.
    soxr_set_io_ratio(s, kIn * pitch / kOut, 0);
    std::vector<float> out;
    std::vector<float> buf(8192 * 2);
    const size_t frames = in.size() / 2;
    size_t at = 0;
    while (true) {
        const size_t chunk = std::min<size_t>(4096, frames - at);
        size_t used = 0, made = 0;
        // A null input tells soxr that the clip has ended, which makes it release the frames its
        // filter still holds.
        soxr_process(s, at < frames ? in.data() + 2 * at : nullptr, chunk, &used, buf.data(), 8192, &made);
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(2 * made));
        // Advances by what soxr took, which may be less than it was offered; the rest is offered
        // again.
        at += used;
        // Running out of input is not enough to stop: the delayed tail is still to come, so the
        // loop goes on until a call yields nothing.
        if (at >= frames && made == 0) break;
    }
    soxr_delete(s);
    return out;
}

// Least-squares fit of a tone at `hz` (output rate) over the middle of the signal: the residual's
// power over the tone's, in dB.
double ThdN(const std::vector<float>& out, double hz) {
    // Only the middle three fifths count, so that the filter's start and end do not read as
    // distortion: of 48,000 frames, 9,600 to 38,399. Only the left channel is read, as Tone makes
    // both alike.
    const size_t n = out.size() / 2, a = n / 5, b = n - n / 5;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = a; i < b; ++i) {
        const double w = 2 * M_PI * hz * i / kOut, s = std::sin(w), c = std::cos(w), y = out[2 * i];
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y * s;
        yc += y * c;
    }
    // Solves the 2 by 2 normal equations for A * sin + B * cos. Fitting both terms matches a tone
    // of any phase and level, so a resampler's delay or gain is not taken for noise.
    const double det = ss * cc - sc * sc;
    const double A = (ys * cc - yc * sc) / det, B = (yc * ss - ys * sc) / det;
    double res = 0, sig = 0;
    for (size_t i = a; i < b; ++i) {
        const double w = 2 * M_PI * hz * i / kOut, fit = A * std::sin(w) + B * std::cos(w);
        res += (out[2 * i] - fit) * (out[2 * i] - fit);
        sig += fit * fit;
    }
    // A ratio of powers, hence 10 and not 20: a residual with a millionth of the tone's power is
    // -60 dB.
    return 10 * std::log10(res / sig);
}

// Level of whatever is left, relative to a sine of amplitude `reference`, whose mean square is
// reference squared over 2. A tone that came through untouched at 0.5 would read 0 dB. The ends
// are cut as in ThdN.
double RmsDb(const std::vector<float>& out, double reference) {
    const size_t n = out.size() / 2, a = n / 5, b = n - n / 5;
    double e = 0;
    for (size_t i = a; i < b; ++i) e += out[2 * i] * out[2 * i];
    return 10 * std::log10(e / static_cast<double>(b - a) / (reference * reference / 2));
}

void PrintResamplerQuality() {
    std::printf("Resampler quality, 44.1 kHz clip on a 48 kHz device (dB; lower is better)\n");
    std::printf("%-6s | %-22s | %-22s | %-22s\n", "pitch", "THD+N 1 kHz ours/soxr", "THD+N 18 kHz out",
                "alias left ours/soxr");
    for (double p : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}) {
        auto t1 = Tone(1000.0, 1.0);
        // Playing at pitch p multiplies frequencies by p, so at 2.5 the source tone is 7,200 Hz.
        // For the same reason the 1 kHz tone is fitted at 1000 * p below.
        const double hi = 18000.0 / p;  // lands at 18 kHz
        auto t2 = Tone(hi, 1.0);
        char alias[64] = "none (upsampling)";
        // The clip reaches up to 22,050 Hz, so the output's 24 kHz limit is passed only at higher
        // pitches: 1.0 stays at 22,050 and keeps the "none" text, 1.25 reaches 27,562 and is
        // measured.
        if (22050.0 * p > 24500.0) {
            // The cap keeps the tone below the clip's own limit. At pitch 1.25 it is 21,500 Hz and
            // lands at 26,875; at 2.0 it is 15,000 and lands at 30,000.
            const double f = std::min(21500.0, 30000.0 / p);  // lands above 24 kHz
            auto t3 = Tone(f, 1.0);
            std::snprintf(alias, sizeof alias, "%.1f / %.1f", RmsDb(Ours(t3, p), 0.5),
                          RmsDb(Soxr(t3, p), 0.5));
        }
        std::printf("%-6.2f | %9.1f / %-10.1f | %9.1f / %-10.1f | %s\n", p, ThdN(Ours(t1, p), 1000.0 * p),
                    ThdN(Soxr(t1, p), 1000.0 * p), ThdN(Ours(t2, p), 18000.0), ThdN(Soxr(t2, p), 18000.0),
                    alias);
    }
    // A separate instance for the delay query at the end, since Soxr deletes its own before
    // returning.
    soxr_error_t err = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, SOXR_VR);
    soxr_t s = soxr_create(8.0, 1.0, 2, &err, &io, &q, nullptr);
    soxr_set_io_ratio(s, kIn * 1.75 / kOut, 0);
    for (double p : {1.0, 1.75}) {
        auto t1 = Tone(1000.0, 1.0);
        auto t2 = Tone(18000.0 / p, 1.0);
        std::printf("soxr medium quality at pitch %.2f: THD+N 1 kHz %.1f, 18 kHz out %.1f\n", p,
                    ThdN(Soxr(t1, p, SOXR_MQ), 1000.0 * p), ThdN(Soxr(t2, p, SOXR_MQ), 18000.0));
    }
    std::printf(
        "soxr variable-rate delay at pitch 1.75: %.1f output frames (ours: none; positions are exact)\n\n",
        soxr_delay(s));
    soxr_delete(s);
}

// Benchmark arguments are integers, so pitch is passed times 100: 175 means 1.75. Setting up the
// resampler and allocating the output are inside the timed loop, as they are for soxr.
void BM_ResampleOurs(benchmark::State& state) {
    const double p = static_cast<double>(state.range(0)) / 100.0;
    auto in = Tone(1000.0, 1.0);
    size_t frames = 0;
    for (auto _ : state) {
        auto out = Ours(in, p);
        frames += out.size() / 2;
        benchmark::DoNotOptimize(out.data());
    }
    // Rate and invert together give seconds per output frame, which the console prints with an SI
    // prefix such as n.
    state.counters["ns_per_output_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_ResampleSoxr(benchmark::State& state) {
    const double p = static_cast<double>(state.range(0)) / 100.0;
    const unsigned long quality = state.range(1) == 0 ? SOXR_HQ : SOXR_MQ;
    state.SetLabel(state.range(1) == 0 ? "HQ" : "MQ");
    auto in = Tone(1000.0, 1.0);
    size_t frames = 0;
    for (auto _ : state) {
        auto out = Soxr(in, p, quality);
        frames += out.size() / 2;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_output_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResampleOurs)->Arg(100)->Arg(175)->Unit(benchmark::kMillisecond);
// Pairs of pitch times 100 and quality, where 0 selects HQ and 1 MQ.
BENCHMARK(BM_ResampleSoxr)
    ->Args({100, 0})
    ->Args({175, 0})
    ->Args({100, 1})
    ->Args({175, 1})
    ->Unit(benchmark::kMillisecond);

// ---- Spectrum: 1,024 samples, Blackman window, 512 magnitudes.

constexpr int kN = 1024;

// The one input shared by the speed runs and the error check. The sines fall between bins, near
// 16.3, 223.3 and 472.6, and the weakest is 34 dB below the strongest, so errors show across the
// range.
std::vector<float> Block() {
    std::vector<float> x(kN);
    for (int i = 0; i < kN; ++i)
        x[i] =
            static_cast<float>(0.5 * std::sin(0.1 * i) + 0.2 * std::sin(1.37 * i) + 0.01 * std::sin(2.9 * i));
    return x;
}

// The transform the game had: windowed in double, complex radix-2, twiddles by repeated products.
void Radix2(const std::vector<float>& x, std::vector<float>& out) {
    // A fresh work array on each call, because the transform overwrites it in place.
    std::vector<std::complex<double>> a(kN);
    double wsum = 0;
    for (int i = 0; i < kN; ++i) {
        const double w = Engine::FrequencyAnalyzer::Window(Engine::FFTWindow::Blackman, i, kN);
        wsum += w;
        a[i] = x[i] * w;
    }
    // Puts the samples in bit-reversed order, which the in-place passes below need. j counts with
    // the carry running from the top bit down: 512, 256, 768 for i = 1, 2, 3. The i < j test swaps
    // each pair once; without it a second swap would undo the first.
    for (int i = 1, j = 0; i < kN; ++i) {
        int bit = kN >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Ten passes for 1,024 samples, each joining pairs of half-length transforms. w is advanced by
    // multiplication, so its rounding error grows along k.
    for (int len = 2; len <= kN; len <<= 1) {
        const double ang = -2.0 * M_PI / len;
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (int i = 0; i < kN; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (int k = 0; k < len / 2; ++k) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    // A real input's upper half mirrors the lower, so 512 magnitudes are enough. Dividing by the
    // window's sum makes the level independent of the window's own gain.
    for (int k = 0; k < kN / 2; ++k) out[k] = static_cast<float>(std::abs(a[k]) / wsum);
}

// Owns cfg and frees it in the destructor, so an instance must not be copied. It holds the plan
// and the buffers, which lets repeated Run calls work without allocating them again.
struct Kiss {
    kiss_fftr_cfg cfg = kiss_fftr_alloc(kN, 0, nullptr, nullptr);
    std::vector<float> in = std::vector<float>(kN);
    // A real transform of 1,024 samples yields 513 bins, both ends included; Run uses the first
    // 512.
    std::vector<kiss_fft_cpx> bins = std::vector<kiss_fft_cpx>(kN / 2 + 1);
    ~Kiss() { kiss_fftr_free(cfg); }
    void Run(const std::vector<float>& x, std::vector<float>& out) {
        const auto& t = Engine::FrequencyAnalyzer::Table(Engine::FFTWindow::Blackman, kN);
        for (int i = 0; i < kN; ++i) in[i] = x[i] * t.w[i];
        kiss_fftr(cfg, in.data(), bins.data());
        // The same scaling by the window's sum as in Radix2, so that the outputs can be compared
        // bin by bin.
        const float g = static_cast<float>(1.0 / t.sum);
        for (int k = 0; k < kN / 2; ++k)
            out[k] = std::sqrt(bins[k].r * bins[k].r + bins[k].i * bins[k].i) * g;
    }
};

// got must be the spectrum of Block(), because the reference is computed from that signal. It is a
// direct sum of 512 * 1,024 terms, slow but without the accumulated twiddle error of a fast
// transform.
double WorstErrorDb(const std::vector<float>& got) {
    // Reference: the windowed DFT in long double.
    auto x = Block();
    double wsum = 0, peak = 0, worst = 0;
    std::vector<long double> w(kN);
    for (int i = 0; i < kN; ++i)
        wsum += (w[i] = Engine::FrequencyAnalyzer::Window(Engine::FFTWindow::Blackman, i, kN));
    std::vector<double> ref(kN / 2);
    for (int k = 0; k < kN / 2; ++k) {
        long double re = 0, im = 0;
        for (int i = 0; i < kN; ++i) {
            const long double a = -2.0L * M_PI * k * i / kN;
            re += x[i] * w[i] * std::cos(a);
            im += x[i] * w[i] * std::sin(a);
        }
        ref[k] = static_cast<double>(std::sqrt(re * re + im * im) / wsum);
        peak = std::max(peak, ref[k]);
    }
    for (int k = 0; k < kN / 2; ++k) worst = std::max(worst, std::fabs(got[k] - ref[k]));
    // The largest error in a bin is set against the highest peak, not against that bin's own
    // level: an error of 0.00001 of the peak is -100 dB.
    return 20 * std::log10(worst / peak);
}

void PrintSpectrumQuality() {
    auto x = Block();
    std::vector<float> a(kN / 2), b(kN / 2), c(kN / 2);
    Radix2(x, a);
    Kiss k;
    k.Run(x, b);
    Engine::FrequencyAnalyzer::Compute(x, c, Engine::FFTWindow::Blackman);
    std::printf("Spectrum of 1,024 samples, worst error against a long-double DFT, dB below the peak:\n");
    std::printf("  radix-2 (before) %.1f, KISS FFT %.1f, FFTW (shipped) %.1f\n\n", WorstErrorDb(a),
                WorstErrorDb(b), WorstErrorDb(c));
}

void BM_SpectrumRadix2(benchmark::State& state) {
    auto x = Block();
    std::vector<float> out(kN / 2);
    for (auto _ : state) {
        Radix2(x, out);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_SpectrumKiss(benchmark::State& state) {
    auto x = Block();
    std::vector<float> out(kN / 2);
    // Made outside the loop, so building the plan is not part of the time.
    Kiss k;
    for (auto _ : state) {
        k.Run(x, out);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_SpectrumFftw(benchmark::State& state) {
    auto x = Block();
    std::vector<float> out(kN / 2);
    // One analyzer serves the whole run, so constructing it is not timed either.
    Engine::FrequencyAnalyzer fa;
    for (auto _ : state) {
        fa.Analyze(x, out, Engine::FFTWindow::Blackman);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SpectrumRadix2);
BENCHMARK(BM_SpectrumKiss);
BENCHMARK(BM_SpectrumFftw);

}  // namespace

// A main of its own, because the quality tables are to come before the timings. They are printed
// before the benchmark flags are parsed, so a filter does not suppress them.
int main(int argc, char** argv) {
    PrintResamplerQuality();
    PrintSpectrumQuality();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
