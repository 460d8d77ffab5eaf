/*
 * Runs the audio system against different output backends: the null one pulled by frames, a
 * scripted device that gets lost or will not start, SDL's dummy driver, and a thread that renders
 * without pause. Each test hands its backend to SetBackend, which takes ownership, and keeps a raw
 * pointer only to drive or inspect it until the next switch. Source positions then move with Step
 * on the null backend, with Render on the scripted device, and by themselves on a threaded one.
 * The threaded tests finish by switching back to a null backend, which ends the render thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "AudioFixtures.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/NullAudioBackend.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Sdl/SdlAudioDevice.h"
#include "Support/TestSupport.h"

using namespace Engine;
using namespace AudioTest;

namespace {

class AudioSystemTest : public Test::EngineTest {
protected:
    // The clip is 60 s of a constant 0.1 in mono, far longer than these tests play, so a position
    // that stops moving is never just the end of the clip.
    AudioSource* PlayLong() {
        auto* s = SceneObject::Create("music")->AddComponent<AudioSource>();
        s->setClip(AudioClip::Create("song", std::vector<float>(44100 * 60, 0.1f), 1, 44100));
        s->Play();
        return s;
    }
};

TEST_F(AudioSystemTest, HeadlessUsesTheFramePulledNullBackend) {
    AudioSystem& audio = AudioSystem::Get();
    EXPECT_EQ(&audio, &app().GetSystem<AudioSystem>());
    EXPECT_STREQ(audio.backend().name(), "null");
    EXPECT_TRUE(audio.backend().framePulled());
    EXPECT_FALSE(audio.deviceMissing());  // nobody asked for a device
    EXPECT_EQ(audio.sampleRate(), NullAudioBackend::kDefaultRate);
    EXPECT_EQ(audio.outputLatency(), 0.0);
}

// The device goes away mid-song: the null backend takes over, the game keeps running and the
// music keeps time with the frames, silently.
TEST_F(AudioSystemTest, LostDeviceFallsBackToSilentPlayback) {
    auto d = std::make_unique<FakeDevice>(48000, 256);
    FakeDevice* device = d.get();
    AudioSystem::Get().SetBackend(std::move(d));
    auto* s = PlayLong();
    // 4800 frames at 48 kHz are 0.1 s. The clip runs at 44.1 kHz, so this also checks that time()
    // is in seconds of the clip and not in device frames.
    device->Render(4800);
    EXPECT_NEAR(s->time(), 0.1, 1e-9);
    ::Test::LogCapture log;
    device->isLost = true;
    // The switch to the null backend happens within this frame, so `device` is not used after it.
    Step();
    EXPECT_TRUE(log.Contains("audio device lost"));
    EXPECT_STREQ(AudioSystem::Get().backend().name(), "null");
    EXPECT_TRUE(AudioSystem::Get().deviceMissing());
    // Read after the switch, so that only the 60 frames below are measured: 60 × 1/60 s = 1 s.
    const double before = s->time();
    Step(60);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time() - before, 1.0, 1e-3);
}

TEST_F(AudioSystemTest, BackendThatWillNotStartLeavesTheGameSilentButRunning) {
    auto d = std::make_unique<FakeDevice>();
    d->failStart = true;
    ::Test::LogCapture log;
    // The log capture is opened before this call because the failure is reported while the backend
    // is being set.
    AudioSystem::Get().SetBackend(std::move(d));
    EXPECT_TRUE(log.Contains("failed to start"));
    EXPECT_STREQ(AudioSystem::Get().backend().name(), "null");
    auto* s = PlayLong();
    Step(30);
    EXPECT_NEAR(s->time(), 0.5, 1e-3);
}

// The dummy driver consumes audio in real time without a sound card: the whole device path
// (open, callback thread, mixing, close) runs for real.
TEST_F(AudioSystemTest, SdlDummyDeviceRendersSources) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer that getenv returned. Later `old` is only
    // compared with null, which tells an unset variable from an empty one.
    std::string saved = old ? old : "";
    // Has to come before the device is made and started, since SDL reads the variable when it
    // picks its audio driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        auto d = std::make_unique<SdlAudioDevice>();
        SdlAudioDevice* device = d.get();
        AudioSystem::Get().SetBackend(std::move(d));
        ASSERT_STREQ(AudioSystem::Get().backend().name(), "sdl");
        EXPECT_STREQ(device->driver(), "dummy");
        EXPECT_GT(device->sampleRate(), 0);
        EXPECT_GT(device->bufferFrames(), 0);
        // The latency is two buffers long: 512 frames at 48000 Hz, for example, would give 1024 /
        // 48000, about 21.3 ms.
        EXPECT_NEAR(device->outputLatency(), 2.0 * device->bufferFrames() / device->sampleRate(), 1e-12);
        EXPECT_FALSE(device->lost());
        auto* s = PlayLong();
        // Wait (bounded) for the device thread to render a few blocks.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // 2048 clip samples are about 46 ms at 44.1 kHz. The deadline only keeps a stuck device
        // from hanging the test; the check below then fails.
        while (s->timeSamples() < 2048 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GE(s->timeSamples(), 2048);
        EXPECT_GT(device->callbacks(), 0);
        AudioSystem::Get().SetBackend(std::make_unique<NullAudioBackend>());
        const int64_t held = s->timeSamples();
        // A thread still rendering in real time would move the position by about 880 samples in
        // these 20 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(s->timeSamples(), held);  // closed: the device thread is gone
    }
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// A device whose thread renders block after block as fast as it can, so every call of the game
// meets a render in progress.
class SpinningDevice : public AudioBackend {
public:
    // The thread's lambda uses this object's members, so it must be joined before they are
    // destroyed. Destroying a std::thread that is still joinable would also terminate the program.
    ~SpinningDevice() override { Stop(); }
    const char* name() const override { return "spinning"; }
    bool Start(RenderFn render) override {
        render_ = std::move(render);
        // Both render_ and run_ are set before the thread starts: the loop reads them at once, and
        // would end immediately if it still saw run_ as false.
        run_ = true;
        thread_ = std::thread([this] {
            std::vector<float> block(256 * 2);
            double t = 0;
            while (run_) {
                render_(block.data(), 256, 48000, t);
                // The time passed on grows by one block, 256 / 48000 s or about 5.33 ms, however
                // quickly the blocks are really rendered.
                t += 256.0 / 48000.0;
                blocks_.fetch_add(1);
            }
        });
        return true;
    }
    void Stop() override {
        // Cleared before the join, which would otherwise wait for ever. The joinable check lets
        // Stop run twice, as when the destructor follows an explicit Stop.
        run_ = false;
        if (thread_.joinable()) thread_.join();
    }
    int sampleRate() const override { return 48000; }
    int bufferFrames() const override { return 256; }
    double outputLatency() const override { return 0.0; }
    double Now() const override { return 0.0; }
    // Counted after each render returns, so a value of n means n finished blocks. It is atomic
    // because the test reads it while the thread writes it.
    int64_t blocks() const { return blocks_.load(); }

private:
    RenderFn render_;
    std::atomic<bool> run_{false};
    std::atomic<int64_t> blocks_{0};
    std::thread thread_;
};

TEST_F(AudioSystemTest, TheGameSeesItsOwnChangesAtOnceWhileADeviceThreadRenders) {
    auto d = std::make_unique<SpinningDevice>();
    SpinningDevice* device = d.get();
    AudioSystem::Get().SetBackend(std::move(d));
    auto clip = AudioClip::Create("song", std::vector<float>(44100 * 20, 0.1f), 1, 44100);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 4; ++i) {
        sources.push_back(SceneObject::Create("s")->AddComponent<AudioSource>());
        sources.back()->setClip(clip);
    }
    std::vector<float> spectrum(512);
    for (int round = 0; round < 300; ++round) {
        for (AudioSource* s : sources) {
            s->Play();
            EXPECT_TRUE(s->isPlaying());
            s->Pause();
            EXPECT_FALSE(s->isPlaying());
            s->setTime(5.0);
            EXPECT_NEAR(s->time(), 5.0, 1e-9) << "a seek while paused is seen at once and holds";
            // Odd rounds use pitch 1.5 and read channel 1, even rounds pitch 1 and channel 0, so
            // both settings keep changing under the render thread.
            s->setPitch(round % 2 ? 1.5f : 1.0f);
            s->GetSpectrumData(spectrum, round % 2, FFTWindow::Blackman);
            s->UnPause();
            EXPECT_TRUE(s->isPlaying());
            // Every third round leaves the source stopped, so the next Play starts it afresh;
            // after the other rounds Play meets a source that is already playing.
            if (round % 3 == 0) {
                s->Stop();
                EXPECT_FALSE(s->isPlaying());
                EXPECT_EQ(s->time(), 0.0);
            }
        }
        if (round % 50 == 0) {
            // A source made and dropped while the device plays: freed on this thread.
            auto* extra = SceneObject::Create("extra")->AddComponent<AudioSource>();
            extra->setClip(clip);
            extra->Play();
            Destroy(extra->gameObject());
        }
        Step(1);
    }
    // Playing sources move on by themselves; a stopped one stays at the start.
    sources[0]->Stop();
    sources[1]->Play();
    const int64_t before = device->blocks();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits for 50 blocks, 12800 frames or about 0.27 s of sound, so the restarted source has
    // surely been rendered and the stopped one has had every chance to move wrongly.
    while (device->blocks() < before + 50 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(sources[1]->time(), 0.0);
    EXPECT_EQ(sources[0]->time(), 0.0);
    EXPECT_FALSE(sources[0]->isPlaying());
    // The six extra sources, made in rounds 0, 50 and so on up to 250, have left no voice behind,
    // while the stopped source still counts as one of the four.
    EXPECT_EQ(AudioSystem::Get().mixer().voiceCount(), 4u);
    AudioSystem::Get().SetBackend(std::make_unique<NullAudioBackend>());
}

TEST_F(AudioSystemTest, SourcesMadeBeforeABackendSwitchKeepPlaying) {
    auto* s = PlayLong();
    Step(10);
    auto d = std::make_unique<FakeDevice>(48000, 256);
    FakeDevice* device = d.get();
    AudioSystem::Get().SetBackend(std::move(d));
    // Read after the switch, so the ten frames played on the first backend do not count. 48000
    // frames at 48 kHz must then add exactly one second.
    const double t = s->time();
    device->Render(48000);
    EXPECT_NEAR(s->time() - t, 1.0, 1e-9);
}

}  // namespace
