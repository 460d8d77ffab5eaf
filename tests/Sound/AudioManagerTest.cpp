/*
 * Checks the sound manager through its instance: which audio sources it makes on its own scene
 * object, and how replay, looping, volumes and the on/off switches act on them. The fixture writes
 * real WAV files under the test's data folder, points the resource root there and stores known
 * volumes. Each test then calls the manager, in places runs engine frames so that playback
 * positions move, and reads the result back through audioDict for named sounds and BGM for the
 * music.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Profile/PlayerLocalData.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"
#include "Support/TestSupport.h"

using Engine::AudioSource;

namespace {

// A mono 16-bit WAV tone of the given length.
std::string Wav(double seconds, int rate = 22050) {
    // Cut to whole frames: 0.5 s at 22050 Hz gives 11025 frames, so 22050 bytes of samples.
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        // A peak of 8000 lies well inside the 16-bit range, so the cast cannot overflow.
        auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        data.push_back(static_cast<char>(s & 0xff));
        data.push_back(static_cast<char>((s >> 8) & 0xff));
    }
    // WAV numbers are little-endian: each char() keeps the low 8 bits of the shifted value, so 36
    // becomes the bytes 24 00 00 00 in hex.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The RIFF size counts what follows it apart from the samples as 36 bytes: 4 for "WAVE", 24
    // for the fmt chunk, 8 for the data chunk's header. Wav(0.5) therefore stores 36 + 22050 =
    // 22086. The byte rate is rate * 2 because a mono frame takes two bytes.
    return "RIFF" + u32(36 + static_cast<uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(data.size())) +
           data;
}

// Sounds live in a Resources folder of the test's own: "tap" and "popIn" are short, "long" and
// the music are long enough to still play after a few frames.
class AudioManagerTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The resource root is shared by the whole process, so the old one is kept for TearDown to
        // put back.
        previousRoot_ = Engine::Resources::Root();
        root_ = dataDir() + "/Resources";
        std::filesystem::create_directories(root_ + "/Sounds");
        Write("Sounds/tap.wav", Wav(0.5));
        Write("Sounds/popIn.wav", Wav(0.5));
        Write("Sounds/long.wav", Wav(3.0));
        Write("Sounds/mainBGM.wav", Wav(4.0));
        Engine::Resources::SetRoot(root_);
        // The two volumes differ so that a test can tell which of them a new source took.
        PlayerLocalData::SetSoundsVolume(0.5f);
        PlayerLocalData::SetBgmVolume(0.4f);
    }
    void TearDown() override {
        // Clips are unloaded by resource path, without ".wav", while the root still points at this
        // test's folder.
        for (const char* p : {"Sounds/tap", "Sounds/popIn", "Sounds/long", "Sounds/mainBGM"})
            Engine::Resources::Unload(p);
        Engine::Resources::SetRoot(previousRoot_);
        EngineTest::TearDown();
    }
    void Write(const std::string& rel, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a test loads it.
        std::ofstream(root_ + "/" + rel, std::ios::binary) << bytes;
    }
    static size_t SourceCount(AudioManager* m) {
        // Counts the music source too, and shows a duplicate source that the size of audioDict
        // alone would not.
        return m->gameObject()->GetComponents<AudioSource>().size();
    }

    std::string root_, previousRoot_;
};

TEST_F(AudioManagerTest, InstanceIsMadeOnFirstUseAndKeptAcrossScenes) {
    AudioManager* m = AudioManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject()->name(), "AudioManager");
    EXPECT_TRUE(m->gameObject()->scene()->persistent());
    EXPECT_EQ(AudioManager::Instance(), m) << "one manager, not one per call";
    EXPECT_TRUE(m->turnBGM);
    EXPECT_TRUE(m->turnSound);
    EXPECT_TRUE(m->audioDict.empty());
    EXPECT_FALSE(m->BGM);
}

TEST_F(AudioManagerTest, ASecondManagerReplacesTheInstanceAndBothSurviveSceneSwitches) {
    AudioManager* first = AudioManager::Instance();
    auto* placed = Engine::SceneObject::Create("SceneAudio")->AddComponent<AudioManager>();
    // No frame runs between adding the component and these checks, so taking over the instance and
    // moving to the persistent scene must both happen while it is being added.
    EXPECT_EQ(AudioManager::Instance(), placed);
    EXPECT_TRUE(placed->gameObject()->scene()->persistent());

    Engine::SceneManager::RegisterScene("AudioManagerTest.Next", [](Engine::Scene&) {});
    ASSERT_TRUE(Engine::SceneManager::LoadScene("AudioManagerTest.Next"));
    // The active scene is checked only after two frames, so the test does not depend on the switch
    // happening inside LoadScene.
    Step(2);
    ASSERT_EQ(Engine::SceneManager::GetActiveScene().name(), "AudioManagerTest.Next");
    Engine::Ref<AudioManager> a(first), b(placed);
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(AudioManager::Instance(), placed);
}

TEST_F(AudioManagerTest, TapTwiceInOneFrameRestartsTheOneSource) {
    AudioManager* m = AudioManager::Instance();
    // The arguments after the name are replay and loop. The btn name leads to the "tap" clip,
    // which is also its key in audioDict.
    m->PlaySound(MusicName::btn, true, false);
    // Playback must first move on, or the zero position checked after the restart would prove
    // nothing.
    Step(6);
    AudioSource* tap = m->audioDict.at("tap").get();
    ASSERT_NE(tap, nullptr);
    ASSERT_TRUE(tap->isPlaying());
    ASSERT_GT(tap->time(), 0.05);

    m->PlaySound(MusicName::btn, true, false);
    m->PlaySound(MusicName::btn, true, false);
    EXPECT_EQ(m->audioDict.size(), 1u);
    EXPECT_EQ(SourceCount(m), 1u);
    EXPECT_EQ(m->audioDict.at("tap").get(), tap);
    EXPECT_TRUE(tap->isPlaying());
    EXPECT_EQ(tap->timeSamples(), 0) << "restarted from its beginning";
    EXPECT_FLOAT_EQ(tap->volume(), 0.5f) << "a new source takes the stored sound volume";
    EXPECT_FALSE(tap->loop());
}

TEST_F(AudioManagerTest, ReplayFalseLetsAPlayingSoundRunButStillSetsItsLooping) {
    AudioManager* m = AudioManager::Instance();
    m->PlaySound("long", false, false);
    Step(10);
    AudioSource* s = m->audioDict.at("long").get();
    // Samples are whole numbers, so the position can be compared exactly. No frame runs before the
    // comparisons, so a change could come only from PlaySound.
    const int64_t before = s->timeSamples();
    ASSERT_GT(before, 0);

    m->PlaySound("long", false, true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->timeSamples(), before) << "not restarted";
    EXPECT_TRUE(s->loop());
    m->PlaySound("long", false, false);
    EXPECT_FALSE(s->loop());
    EXPECT_EQ(s->timeSamples(), before);

    // Once it is not playing, replay false plays it again from the start.
    m->StopSound("long");
    EXPECT_FALSE(s->isPlaying());
    m->PlaySound("long", false, false);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->timeSamples(), 0);
}

TEST_F(AudioManagerTest, ASoundThatFinishedPlaysAgainFromTheStart) {
    AudioManager* m = AudioManager::Instance();
    m->PlaySound(MusicName::btn, false, false);
    // The clip lasts 0.5 s, which leaves 0.3 s to spare for it to have ended.
    StepSeconds(0.8);
    AudioSource* tap = m->audioDict.at("tap").get();
    ASSERT_FALSE(tap->isPlaying());
    // The finished source is still in audioDict and is used again, so the same pointer must report
    // that it plays.
    m->PlaySound(MusicName::btn, false, false);
    EXPECT_TRUE(tap->isPlaying());
    EXPECT_EQ(tap->timeSamples(), 0);
}

TEST_F(AudioManagerTest, AMissingSoundGetsASilentSourceThatIsKept) {
    AudioManager* m = AudioManager::Instance();
    // Capturing starts before the first play so that a message about the failed load would be
    // seen.
    rhtest::LogCapture log;
    m->PlaySound("no_such_sound", true, false);
    ASSERT_EQ(m->audioDict.count("no_such_sound"), 1u);
    AudioSource* s = m->audioDict.at("no_such_sound").get();
    EXPECT_EQ(s->clip(), nullptr);
    EXPECT_FALSE(s->isPlaying());
    m->PlaySound("no_such_sound", true, true);
    EXPECT_EQ(SourceCount(m), 1u) << "later plays reuse the silent source";
    EXPECT_TRUE(s->loop());
    // Leaving out the first letter matches both "Error" and "error".
    for (auto& line : log.lines) EXPECT_EQ(line.find("rror"), std::string::npos) << line;
}

TEST_F(AudioManagerTest, BgmVolumeBeforeTheFirstPlayChangesNothing) {
    AudioManager* m = AudioManager::Instance();
    // With no music source yet, the 0.9 is not remembered: the first PlayBGM below starts at the
    // stored 0.4.
    m->SetBgmVolume(0.9f);
    EXPECT_FALSE(m->BGM);
    EXPECT_EQ(SourceCount(m), 0u);
    m->PlayBGM();
    ASSERT_TRUE(m->BGM);
    EXPECT_FLOAT_EQ(m->BGM->volume(), 0.4f) << "the first PlayBGM takes the stored music volume";
    EXPECT_TRUE(m->BGM->loop());
    EXPECT_FALSE(m->BGM->playOnAwake());
    EXPECT_TRUE(m->BGM->isPlaying());
    EXPECT_NE(m->BGM->clip(), nullptr);

    m->SetBgmVolume(0.7f);
    EXPECT_FLOAT_EQ(m->BGM->volume(), 0.7f);
    EXPECT_FLOAT_EQ(PlayerLocalData::BgmVolume(), 0.4f) << "the manager never stores a volume";
}

TEST_F(AudioManagerTest, PlayBgmDoesNotRestartPlayingMusicAndPauseAndStopHoldIt) {
    AudioManager* m = AudioManager::Instance();
    m->PlayBGM();
    Step(10);
    const int64_t t = m->BGM->timeSamples();
    ASSERT_GT(t, 0);
    m->PlayBGM();
    // No frame has run since t was read, so a restart would show as 0 here.
    EXPECT_EQ(m->BGM->timeSamples(), t);
    EXPECT_EQ(SourceCount(m), 1u);

    m->PauseBGM();
    EXPECT_FALSE(m->BGM->isPlaying());
    Step(5);
    // Pausing keeps the position while frames pass; stopping, further down, takes it back to 0.
    EXPECT_EQ(m->BGM->timeSamples(), t);
    m->PlayBGM();
    EXPECT_TRUE(m->BGM->isPlaying());
    m->StopBGM();
    EXPECT_FALSE(m->BGM->isPlaying());
    EXPECT_EQ(m->BGM->timeSamples(), 0);
}

TEST_F(AudioManagerTest, SoundVolumeReachesOnlyTheSourcesMadeSoFar) {
    AudioManager* m = AudioManager::Instance();
    m->PlayBGM();
    m->PlaySound(MusicName::btn, true, false);
    m->PlaySound("long", true, false);
    m->SetSoundVolume(0.2f);
    EXPECT_FLOAT_EQ(m->audioDict.at("tap")->volume(), 0.2f);
    EXPECT_FLOAT_EQ(m->audioDict.at("long")->volume(), 0.2f);
    EXPECT_FLOAT_EQ(m->BGM->volume(), 0.4f) << "the music source is not a sound";
    EXPECT_FLOAT_EQ(PlayerLocalData::SoundsVolume(), 0.5f) << "the manager never stores a volume";

    // The settings screen stores the new value itself; a sound played for the first time takes it.
    PlayerLocalData::SetSoundsVolume(0.8f);
    m->PlaySound(MusicName::popIn, true, false);
    EXPECT_FLOAT_EQ(m->audioDict.at("popIn")->volume(), 0.8f);
    // Existing sources do not read the stored volume again: "tap" stays at 0.2 although 0.8 is now
    // stored.
    EXPECT_FLOAT_EQ(m->audioDict.at("tap")->volume(), 0.2f);

    // A source destroyed behind the manager's back is skipped, not touched.
    Engine::DestroyImmediate(m->audioDict.at("long").get());
    m->SetSoundVolume(0.3f);
    EXPECT_FLOAT_EQ(m->audioDict.at("tap")->volume(), 0.3f);
    EXPECT_FALSE(m->audioDict.at("long"));
}

TEST_F(AudioManagerTest, SwitchesSilenceSoundsAndMusic) {
    AudioManager* m = AudioManager::Instance();
    m->turnSound = false;
    m->PlaySound(MusicName::btn, true, false);
    // With sounds switched off, the call ends before a source or an entry is made.
    EXPECT_TRUE(m->audioDict.empty());
    // This source belongs to the test and is not in audioDict, yet PlayAudio obeys the same switch
    // for it.
    auto* own = Engine::SceneObject::Create("own")->AddComponent<AudioSource>();
    own->setClip(Engine::AudioClip::Load("Sounds/long"));
    m->PlayAudio(own);
    EXPECT_FALSE(own->isPlaying());
    m->turnSound = true;
    m->PlayAudio(own);
    EXPECT_TRUE(own->isPlaying());
    // Sounds are on again here, so the switch is not what makes the null argument harmless.
    m->PlayAudio(nullptr);

    m->turnBGM = false;
    m->PlayBGM();
    EXPECT_FALSE(m->BGM);
}

TEST_F(AudioManagerTest, StopAndVolumeCallsOnUnknownNamesDoNothing) {
    AudioManager* m = AudioManager::Instance();
    m->StopSound("never_played");
    m->StopBGM();
    m->PauseBGM();
    EXPECT_TRUE(m->audioDict.empty());
    EXPECT_FALSE(m->BGM);
    m->PlaySound("long", true, false);
    m->StopSound("long");
    // at() throws on a missing key, so this also shows that stopping a sound keeps its entry.
    EXPECT_FALSE(m->audioDict.at("long")->isPlaying());
}

}  // namespace
