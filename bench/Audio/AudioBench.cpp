// Audio costs: MP3 decoding speed, mixing cost per source, and the memory a streamed song holds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "AudioFixtures.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/NullAudioBackend.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"

using namespace Engine;

namespace {

// Something an encoder has to work at: a drifting chord, a bass line and noise hits on the beat.
std::vector<float> MusicLike(double seconds, int rate) {
    const auto frames = static_cast<int64_t>(seconds * rate);
    std::vector<float> v(static_cast<size_t>(frames) * 2);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double beat = std::fmod(t, 0.5);
        const double hit = std::exp(-beat * 30.0) * noise(rng) * 0.3;
        const double bass = 0.25 * std::sin(2 * M_PI * (55.0 * (1 + std::floor(std::fmod(t, 4.0)) / 8)) * t);
        double chord = 0;
        for (double f : {261.63, 329.63, 392.0})
            chord += 0.08 * std::sin(2 * M_PI * f * t * (1 + 0.002 * std::sin(t)));
        v[2 * i] = static_cast<float>(bass + chord + hit);
        v[2 * i + 1] = static_cast<float>(bass + chord * 0.8 + hit * 0.7);
    }
    return v;
}

const std::string& Mp3Seconds(int seconds) {
    static std::map<int, std::string> cache;
    auto& s = cache[seconds];
    if (s.empty()) s = AudioTest::MakeMp3(MusicLike(seconds, 44100), 2, 44100, 192);
    return s;
}

void BM_Mp3DecodeWhole(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    const std::string& mp3 = Mp3Seconds(30);
    double audio = 0;
    for (auto _ : state) {
        auto clip = AudioClip::FromBytes(mp3, "song", AudioClipLoadType::DecompressOnLoad);
        benchmark::DoNotOptimize(clip->pcm().data());
        audio += clip->length();
    }
    // Seconds of music decoded per second of CPU: how many times faster than it plays.
    state.counters["x_realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mp3DecodeWhole)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Mixing one second of output with N playing sources. Mode 0: clip and output both 44.1 kHz at
// pitch 1 (straight copy); mode 1: 44.1 kHz clip to a 48 kHz device (resampled); mode 2: 48 kHz
// device at pitch 1.75 (an endless loop's music).
void BM_MixOneSecond(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    const int n = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    App app(std::make_unique<HeadlessPlatform>());
    auto backend = std::make_unique<NullAudioBackend>(mode == 0 ? 44100 : 48000);
    NullAudioBackend* out = backend.get();
    AudioSystem::Get().SetBackend(std::move(backend));
    auto clip = AudioClip::Create("loop", AudioTest::Tone(440, 0.05, 44100, 2, 44100 * 2), 2, 44100);
    for (int i = 0; i < n; ++i) {
        auto* s = SceneObject::Create("s")->AddComponent<AudioSource>();
        s->setClip(clip);
        s->setLoop(true);
        s->setPitch(mode == 2 ? 1.75f : 1.0f);
        s->Play();
    }
    for (auto _ : state) out->Pull(1.0);
    state.counters["sources"] = n;
    // CPU seconds per source per second of audio (shown with an SI prefix: u = microseconds).
    state.counters["cpu_per_source_second"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixOneSecond)
    ->ArgsProduct({{1, 8, 32}, {0, 1, 2}})
    ->ArgNames({"sources", "mode"})
    ->Unit(benchmark::kMillisecond);

size_t ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    size_t pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A 5-minute song streamed from its file through the whole path at 60 frames per second:
// the PCM the mixer and stream hold at most, and how much the process grew while it played.
void BM_StreamFiveMinuteSong(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    const std::string path = "/tmp/rhythmora-bench-5min-" + std::to_string(getpid()) + ".mp3";
    AudioTest::WriteFile(path, Mp3Seconds(300));
    for (auto _ : state) {
        App app(std::make_unique<HeadlessPlatform>(1.0 / 60.0));
        AudioSystem::Get();
        const size_t rssBefore = ResidentBytes();  // before the clip: its stream and decoder count
        auto clip = AudioClip::FromFile(path);
        auto* s = SceneObject::Create("music")->AddComponent<AudioSource>();
        s->setClip(clip);
        s->Play();
        size_t peakPcm = 0, peakRss = 0;
        int64_t frames = 0;
        while (s->isPlaying()) {
            app.Frame();
            if (++frames % 60 == 0) {
                peakPcm = std::max(peakPcm, AudioSystem::Get().mixer().bufferBytes());
                peakRss = std::max(peakRss, ResidentBytes());
            }
        }
        state.counters["song_seconds"] = clip->length();
        state.counters["pcm_buffers_MB"] = peakPcm / 1e6;
        state.counters["rss_growth_MB"] = (peakRss > rssBefore ? peakRss - rssBefore : 0) / 1e6;
        state.counters["whole_decode_MB"] = clip->samples() * clip->channels() * sizeof(float) / 1e6;
        state.counters["underruns"] = static_cast<double>(s->underruns());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_StreamFiveMinuteSong)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
