#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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
    device->Render(4800);
    EXPECT_NEAR(s->time(), 0.1, 1e-9);
    ::Test::LogCapture log;
    device->isLost = true;
    Step();
    EXPECT_TRUE(log.Contains("audio device lost"));
    EXPECT_STREQ(AudioSystem::Get().backend().name(), "null");
    EXPECT_TRUE(AudioSystem::Get().deviceMissing());
    const double before = s->time();
    Step(60);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time() - before, 1.0, 1e-3);
}

TEST_F(AudioSystemTest, BackendThatWillNotStartLeavesTheGameSilentButRunning) {
    auto d = std::make_unique<FakeDevice>();
    d->failStart = true;
    ::Test::LogCapture log;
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
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        auto d = std::make_unique<SdlAudioDevice>();
        SdlAudioDevice* device = d.get();
        AudioSystem::Get().SetBackend(std::move(d));
        ASSERT_STREQ(AudioSystem::Get().backend().name(), "sdl");
        EXPECT_STREQ(device->driver(), "dummy");
        EXPECT_GT(device->sampleRate(), 0);
        EXPECT_GT(device->bufferFrames(), 0);
        EXPECT_NEAR(device->outputLatency(), 2.0 * device->bufferFrames() / device->sampleRate(), 1e-12);
        EXPECT_FALSE(device->lost());
        auto* s = PlayLong();
        // Wait (bounded) for the device thread to render a few blocks.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (s->timeSamples() < 2048 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GE(s->timeSamples(), 2048);
        EXPECT_GT(device->callbacks(), 0);
        AudioSystem::Get().SetBackend(std::make_unique<NullAudioBackend>());
        const int64_t held = s->timeSamples();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(s->timeSamples(), held);  // closed: the device thread is gone
    }
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioSystemTest, SourcesMadeBeforeABackendSwitchKeepPlaying) {
    auto* s = PlayLong();
    Step(10);
    auto d = std::make_unique<FakeDevice>(48000, 256);
    FakeDevice* device = d.get();
    AudioSystem::Get().SetBackend(std::move(d));
    const double t = s->time();
    device->Render(48000);
    EXPECT_NEAR(s->time() - t, 1.0, 1e-9);
}

}  // namespace
