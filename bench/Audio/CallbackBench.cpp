// Worst audio callback time on a real device thread while the game's main thread is busy. SDL's
// dummy driver (no sound card needed) pulls 256-frame blocks at 48 kHz from its own thread; the
// main thread runs 60 Hz frames that each spend most of their 16.7 ms on CPU work of their own and
// talk to the audio the way a run does: the music's time and position every frame, its spectrum
// for both rows of sound bars, volume and pitch changes, sound effects started and stopped, a
// seek now and then. Every callback's render is timed. RHYTHMORA_BENCH_CALLBACK_SECONDS changes
// the 20 s run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "AudioFixtures.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/NullAudioBackend.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Platform/Sdl/SdlAudioDevice.h"

using namespace Engine;
using Clock = std::chrono::steady_clock;

namespace {

// The SDL device with each callback's render timed.
class TimedDevice : public AudioBackend {
public:
    TimedDevice() : inner(48000, 256) {
        spent.reserve(1 << 20);
        cpu.reserve(1 << 20);
    }
    const char* name() const override { return inner.name(); }
    bool Start(RenderFn render) override {
        return inner.Start([this, render](float* out, int frames, int rate, double t) {
            const auto a = Clock::now();
            const double c = ThreadCpu();
            render(out, frames, rate, t);
            if (spent.size() < spent.capacity()) {
                spent.push_back(std::chrono::duration<double>(Clock::now() - a).count());
                cpu.push_back(ThreadCpu() - c);
            }
        });
    }
    void Stop() override { inner.Stop(); }
    int sampleRate() const override { return inner.sampleRate(); }
    int bufferFrames() const override { return inner.bufferFrames(); }
    double outputLatency() const override { return inner.outputLatency(); }
    double Now() const override { return inner.Now(); }
    bool lost() const override { return inner.lost(); }
    static double ThreadCpu() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
    SdlAudioDevice inner;
    std::vector<double> spent;  // wall time of each callback's render
    std::vector<double> cpu;    // the device thread's CPU time in it
};

std::vector<float> Tone(double hz, double seconds, int rate) {
    std::vector<float> v(static_cast<size_t>(seconds * rate) * 2);
    for (size_t i = 0; i < v.size() / 2; ++i) {
        const float s = static_cast<float>(0.2 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        v[2 * i] = v[2 * i + 1] = s;
    }
    return v;
}

void Burn(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    volatile double x = 1.0;
    while (Clock::now() < end)
        for (int i = 0; i < 200; ++i) x = x * 1.0000001 + 1e-9;
}

void BM_CallbackUnderLoad(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Warning);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* env = std::getenv("RHYTHMORA_BENCH_CALLBACK_SECONDS");
    const double seconds = env ? std::max(1.0, std::atof(env)) : 20.0;
    const std::string mp3 = AudioTest::MakeMp3(Tone(330.0, 30.0, 44100), 2, 44100, 192);
    for (auto _ : state) {
        App app(std::make_unique<HeadlessPlatform>(1.0 / 60.0));
        auto device = std::make_unique<TimedDevice>();
        TimedDevice* dev = device.get();
        AudioSystem::Get().SetBackend(std::move(device));
        if (AudioSystem::Get().backend().name() != std::string("sdl")) {
            state.SkipWithError("no SDL audio device (dummy driver)");
            return;
        }
        // The run's music, streamed and resampled at an endless loop's speed, and eight effects.
        auto* music = SceneObject::Create("music")->AddComponent<AudioSource>();
        music->setClip(AudioClip::FromBytes(mp3, "music", AudioClipLoadType::Streaming));
        music->setLoop(true);
        music->setPitch(1.75f);
        music->Play();
        std::vector<AudioSource*> effects;
        auto blip = AudioClip::Create("blip", Tone(880.0, 0.3, 44100), 2, 44100);
        const int effectCount = std::getenv("RHYTHMORA_BENCH_CALLBACK_FX")
                                    ? std::atoi(std::getenv("RHYTHMORA_BENCH_CALLBACK_FX"))
                                    : 8;
        for (int i = 0; i < effectCount; ++i) {
            auto* s = SceneObject::Create("fx")->AddComponent<AudioSource>();
            s->setClip(blip);
            effects.push_back(s);
        }
        std::vector<float> left(512), right(512);
        const int frames = static_cast<int>(seconds * 60.0);
        const auto t0 = Clock::now();
        double busy = 0.0;
        for (int f = 0; f < frames; ++f) {
            const auto frameStart = Clock::now();
            app.Frame();
            benchmark::DoNotOptimize(music->time());
            benchmark::DoNotOptimize(music->positionReport());
            music->GetSpectrumData(left, 0, FFTWindow::Blackman);
            music->GetSpectrumData(right, 1, FFTWindow::Blackman);
            music->setVolume(0.8f + 0.2f * static_cast<float>(f % 60) / 60.0f);
            music->setPitch(f % 600 < 300 ? 1.75f : 1.5f);
            if (!effects.empty()) {
                effects[static_cast<size_t>(f) % effects.size()]->Play();
                if (f % 3 == 0) effects[static_cast<size_t>(f + 4) % effects.size()]->Stop();
            }
            if (f % 240 == 0) music->setTime(1.0 + (f / 240 % 10));
            // Polls as some screens do, many times a frame.
            for (int i = 0; i < 2000; ++i) benchmark::DoNotOptimize(music->isPlaying());
            // The rest of a busy frame's 16.7 ms is the game's own work.
            const double used = std::chrono::duration<double>(Clock::now() - frameStart).count();
            const double target = std::getenv("RHYTHMORA_BENCH_CALLBACK_IDLE") ? 0.0 : 0.0150;
            if (used < target) Burn(target - used);
            busy += std::chrono::duration<double>(Clock::now() - frameStart).count();
            const auto next = t0 + std::chrono::duration<double>((f + 1) / 60.0);
            while (Clock::now() < next) {
            }
        }
        AudioSystem::Get().SetBackend(std::make_unique<NullAudioBackend>());
        std::vector<double> spent = dev->spent, cpu = dev->cpu;
        if (std::getenv("RHYTHMORA_BENCH_CALLBACK_WORST")) {
            std::vector<size_t> idx(spent.size());
            for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
            std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return spent[a] > spent[b]; });
            for (size_t i = 0; i < std::min<size_t>(8, idx.size()); ++i)
                std::fprintf(stderr, "callback %zu: %.0f us wall, %.0f us cpu\n", idx[i], spent[idx[i]] * 1e6,
                             cpu[idx[i]] * 1e6);
        }
        std::sort(cpu.begin(), cpu.end());
        if (spent.empty()) {
            state.SkipWithError("the device never called back");
            return;
        }
        std::sort(spent.begin(), spent.end());
        double sum = 0.0;
        for (double s : spent) sum += s;
        const double period = 256.0 / 48000.0;
        state.counters["callbacks"] = static_cast<double>(spent.size());
        state.counters["mean_us"] = sum / static_cast<double>(spent.size()) * 1e6;
        state.counters["p99_us"] = spent[spent.size() * 99 / 100] * 1e6;
        state.counters["p999_us"] = spent[spent.size() * 999 / 1000] * 1e6;
        state.counters["worst_us"] = spent.back() * 1e6;
        state.counters["worst_cpu_us"] = cpu.back() * 1e6;
        state.counters["p999_cpu_us"] = cpu[cpu.size() * 999 / 1000] * 1e6;
        state.counters["worst_share_of_period_pct"] = spent.back() / period * 100.0;
        state.counters["main_thread_busy_pct"] = busy / (frames / 60.0) * 100.0;
    }
}
BENCHMARK(BM_CallbackUnderLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
