// Music clock jitter on a real device thread: SDL's dummy driver (no sound card needed; set
// SDL_AUDIODRIVER yourself to measure another) consumes audio in real time while a 60 Hz frame
// loop reads the clock. RHYTHMORA_BENCH_CLOCK_SECONDS changes the 60 s run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/MusicClock.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Platform/Sdl/SdlAudioDevice.h"

using namespace Engine;

namespace {

// The SDL device with a record of when each callback ran (the statements' times).
class TimedDevice : public AudioBackend {
public:
    TimedDevice() { calls.reserve(1 << 20); }
    const char* name() const override { return inner.name(); }
    bool Start(RenderFn render) override {
        return inner.Start([this, render](float* out, int frames, int rate, double t) {
            if (calls.size() < calls.capacity()) calls.push_back(t);
            render(out, frames, rate, t);
        });
    }
    void Stop() override { inner.Stop(); }
    int sampleRate() const override { return inner.sampleRate(); }
    int bufferFrames() const override { return inner.bufferFrames(); }
    double outputLatency() const override { return inner.outputLatency(); }
    double Now() const override { return inner.Now(); }
    bool lost() const override { return inner.lost(); }
    SdlAudioDevice inner;
    std::vector<double> calls;
};

struct Stats {
    double rms = 0, max = 0;
    void Add(double e) {
        rms += e * e;
        max = std::max(max, std::fabs(e));
        ++n;
    }
    double Rms() const { return n ? std::sqrt(rms / n) : 0.0; }
    int64_t n = 0;
};

// Residual of y[i] from the least-squares line through its neighbours within ±half readings:
// how unevenly y moves against x around i, whatever the long-run rate does.
Stats LocalResiduals(const std::vector<double>& x, const std::vector<double>& y, int half) {
    Stats s;
    for (size_t i = half; i + half < x.size(); ++i) {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t j = i - half; j <= i + half; ++j) {
            double xx = x[j] - x[i], yy = y[j] - y[i];
            n += 1;
            sx += xx;
            sy += yy;
            sxx += xx * xx;
            sxy += xx * yy;
        }
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double intercept = (sy - slope * sx) / n;
        s.Add(intercept);  // the line at x[i], relative to y[i]
    }
    return s;
}

void BM_MusicClockJitter(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Warning);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* env = std::getenv("RHYTHMORA_BENCH_CLOCK_SECONDS");
    const double seconds = env ? std::atof(env) : 60.0;
    const float pitch = static_cast<float>(state.range(0)) / 100.0f;
    for (auto _ : state) {
        App app(std::make_unique<HeadlessPlatform>(1.0 / 60.0));
        auto device = std::make_unique<TimedDevice>();
        TimedDevice* dev = device.get();
        AudioSystem::Get().SetBackend(std::move(device));
        if (std::string(AudioSystem::Get().backend().name()) != "sdl") {
            state.SkipWithError("no SDL audio device");
            return;
        }
        const int clipSeconds = static_cast<int>(seconds * pitch) + 5;
        auto* s = SceneObject::Create("music")->AddComponent<AudioSource>();
        s->setClip(AudioClip::Create("song", std::vector<float>(44100 * clipSeconds, 0.0f), 1, 44100));
        s->setPitch(pitch);
        MusicClock clock(s);
        s->Play();
        std::vector<double> wall, clk, raw;
        Stats offStatement;
        int backwards = 0;
        double last = -1;
        auto next = std::chrono::steady_clock::now();
        const auto frames = static_cast<int64_t>(seconds * 60);
        for (int64_t f = 0; f < frames; ++f) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            app.Frame();
            const double now = dev->Now();
            const double c = clock.time();
            const PositionReport r = s->positionReport();
            if (c < last) ++backwards;
            last = c;
            if (f < 60) continue;  // from 1 s in: past the start-up
            wall.push_back(now);
            clk.push_back(c);
            raw.push_back(s->time());
            // The mixer's latest statement carried forward to now, in wall seconds.
            const double stated = (r.position + std::max(0.0, now - r.time) * r.rate) / r.frequency;
            offStatement.Add((c - stated) / pitch);
        }
        // Unevenness against the device's own local rate (±0.5 s of readings), in wall ms.
        Stats clockJitter = LocalResiduals(wall, clk, 30), rawJitter = LocalResiduals(wall, raw, 30);
        // The device itself: callback intervals.
        Stats interval;
        double mean = (dev->calls.back() - dev->calls.front()) / (dev->calls.size() - 1);
        for (size_t i = 1; i < dev->calls.size(); ++i) interval.Add(dev->calls[i] - dev->calls[i - 1] - mean);
        const double longRun = (clk.back() - clk.front()) / (wall.back() - wall.front()) / pitch;
        // Frame to frame: how much each reading's advance differs from the wall's (× the rate).
        Stats clockStep, rawStep;
        for (size_t i = 1; i < wall.size(); ++i) {
            const double expect = longRun * pitch * (wall[i] - wall[i - 1]);
            clockStep.Add((clk[i] - clk[i - 1] - expect) / pitch);
            rawStep.Add((raw[i] - raw[i - 1] - expect) / pitch);
        }

        state.counters["seconds"] = seconds;
        state.counters["clock_jitter_rms_ms"] = 1000 * clockJitter.Rms() / pitch;
        state.counters["clock_jitter_max_ms"] = 1000 * clockJitter.max / pitch;
        state.counters["raw_time_jitter_rms_ms"] = 1000 * rawJitter.Rms() / pitch;
        state.counters["raw_time_jitter_max_ms"] = 1000 * rawJitter.max / pitch;
        state.counters["clock_step_rms_ms"] = 1000 * clockStep.Rms();
        state.counters["clock_step_max_ms"] = 1000 * clockStep.max;
        state.counters["raw_time_step_rms_ms"] = 1000 * rawStep.Rms();
        state.counters["raw_time_step_max_ms"] = 1000 * rawStep.max;
        state.counters["off_statement_rms_ms"] = 1000 * offStatement.Rms();
        state.counters["off_statement_max_ms"] = 1000 * offStatement.max;
        state.counters["callback_interval_ms"] = 1000 * mean;
        state.counters["callback_dev_rms_ms"] = 1000 * interval.Rms();
        state.counters["callback_dev_max_ms"] = 1000 * interval.max;
        state.counters["device_rate"] = longRun;
        state.counters["backwards"] = backwards;
        state.counters["snaps"] = static_cast<double>(clock.snaps());
        state.counters["block_frames"] = dev->bufferFrames();
        state.counters["rate_hz"] = dev->sampleRate();
        state.counters["latency_ms"] = 1000 * dev->outputLatency();
        state.SetLabel(dev->inner.driver());
    }
}
BENCHMARK(BM_MusicClockJitter)
    ->Arg(100)
    ->Arg(175)
    ->ArgName("pitch_x100")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
