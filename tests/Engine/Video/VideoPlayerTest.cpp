/*
 * Plays clips of known content through VideoPlayer in a headless app and checks what is shown,
 * heard and reported. A two-second clip is written before each player test, ten pictures a second
 * with a tone. The colour on screen gives the picture number back, and a tap on the null audio
 * device collects the mixed samples. Tests step the app at 60 steps a second, so the due picture
 * can be computed at a given step. The last tests check VideoWriter alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/AudioSystem.h"
#include "Engine/Audio/NullAudioBackend.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Video/VideoPlayer.h"
#include "Engine/Video/VideoWriter.h"
#include "Support/TestSupport.h"
#include "VideoFixtures.h"

using namespace Engine;
using namespace VideoTest;

namespace {

// Headless App (virtual 60 fps clock) with the null audio device and a tap on what it mixes.
class VideoPlayerTest : public Test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto backend = std::make_unique<NullAudioBackend>(44100);
        // n counts stereo pairs, so 2 * n floats are kept, left and right in turn.
        backend->tap = [this](const float* s, int n) { out.insert(out.end(), s, s + 2 * n); };
        AudioSystem::Get().SetBackend(std::move(backend));
        clip = temp_->path() + "/clip.webm";
        ASSERT_TRUE(WriteClip(clip));
    }
    VideoPlayer* NewPlayer() { return SceneObject::Create("video")->AddComponent<VideoPlayer>(); }
    // The picture's number from the colour at the middle of its top half (rows are stored bottom first).
    static int ShownFrame(const Texture& t) {
        // With row 0 at the bottom, three quarters up is the middle of the coloured half: row 48
        // of 64.
        const Color c = t.GetPixel(t.width() / 2, t.height() * 3 / 4);
        int best = -1;
        float bestErr = 1e9f;
        for (int k = 0; k < 20; ++k) {
            const Color e = FrameColour(k);
            const float err = std::abs(c.r - e.r) + std::abs(c.g - e.g) + std::abs(c.b - e.b);
            if (err < bestErr) bestErr = err, best = k;
        }
        // Pictures two apart have the same blue and differ by 24 in red and in green, 48 / 255 or
        // about 0.19 in all. A colour 0.15 or more from all twenty counts as none of them.
        return bestErr < 0.15f ? best : -1;
    }
    std::vector<float> out;
    std::string clip;
};

TEST_F(VideoPlayerTest, OpensAndShowsTheFirstPictureRightSideUp) {
    auto* v = NewPlayer();
    int prepared = 0;
    v->prepareCompleted.AddListener([&](VideoPlayer*) { ++prepared; });
    ASSERT_TRUE(v->Open(clip));
    EXPECT_NEAR(v->length(), 2.0, 0.05);
    EXPECT_EQ(v->width(), 96);
    EXPECT_EQ(v->height(), 64);
    EXPECT_NEAR(v->frameRate(), 10.0, 0.01);
    EXPECT_TRUE(v->hasAudio());
    ASSERT_TRUE(v->texture());
    EXPECT_FALSE(v->isPrepared());
    // Open gives a texture at once, but the player is not prepared until the app has stepped.
    Step();
    EXPECT_TRUE(v->isPrepared());
    EXPECT_EQ(prepared, 1);
    const Texture& t = *v->texture();
    EXPECT_EQ(ShownFrame(t), 0);
    const Color c = t.GetPixel(t.width() / 2, t.height() / 4);  // the lower half is black
    EXPECT_LT(c.r + c.g + c.b, 0.1f);
    // Exact pixel of the known frame, within what lossy coding leaves.
    const Color top = t.GetPixel(10, t.height() - 10), want = FrameColour(0);
    EXPECT_NEAR(top.r, want.r, 6 / 255.0f);
    EXPECT_NEAR(top.g, want.g, 6 / 255.0f);
    EXPECT_NEAR(top.b, want.b, 6 / 255.0f);
    EXPECT_EQ(top.a, 1.0f);
    Step(5);
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(v->isPlaying());
    EXPECT_EQ(v->time(), 0.0);
}

TEST_F(VideoPlayerTest, PicturesFollowTheSoundClockFrameByFrame) {
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(clip));
    v->Play();
    ASSERT_TRUE(v->isPlaying());
    AudioSource* a = v->audioSource();
    ASSERT_NE(a, nullptr);
    for (int i = 1; i <= 100; ++i) {  // 1.67 s at 60 fps
        Step();
        ASSERT_TRUE(a->isPlaying());
        // The sound drives the clock: one frame of sound per frame of the game.
        ASSERT_NEAR(v->time(), a->time(), 1e-6) << i;
        ASSERT_NEAR(v->time(), i / 60.0, 1e-3) << i;
        // The picture shown is the last one due: number floor(time × 10).
        const int due = static_cast<int>(std::floor(v->time() * 10 + 1e-9));
        // After step 100 the clock is at 1.667 s, so picture 16 is due and its own time is 1.6.
        // The 1e-9 above keeps a time such as 0.3, held a hair low, from being counted as picture
        // 2.
        ASSERT_NEAR(v->frameTime(), due / 10.0, 1e-3) << "at " << v->time();
        ASSERT_EQ(ShownFrame(*v->texture()), due) << "at " << v->time();
    }
    EXPECT_EQ(v->framesSkipped(), 0);
}

TEST_F(VideoPlayerTest, ThirtyPicturesASecondEachShowOnTime) {
    // The file stamps pictures in whole milliseconds: 0, 33, 67, 100 ... ms.
    const std::string fast = temp_->path() + "/fast.webm";
    // Sound of 0.7 s outlasts the 20 pictures, which take 0.667 s, so it drives the clock for the
    // whole test.
    ASSERT_TRUE(WriteClip(fast, {.fps = 30, .frames = 20, .audioSeconds = 0.7}));
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(fast));
    v->Play();
    for (int i = 1; i <= 36; ++i) {
        Step();
        const int due = std::min(19, static_cast<int>(std::floor(v->time() * 30 + 1e-6)));
        // At step 4 the clock reads 66.7 ms while picture 2 is stamped 67 ms, yet picture 2 must
        // show: a stamp rounded up must not make it a step late. The 36 steps end at 0.6 s,
        // picture 18, so the cap at 19 is not reached.
        ASSERT_EQ(ShownFrame(*v->texture()), due) << "at " << v->time();
    }
    EXPECT_EQ(v->framesSkipped(), 0);
}

TEST_F(VideoPlayerTest, SoundTrackPlaysThroughTheMixerAndFollowsVolume) {
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(clip));
    v->Play();
    StepSeconds(0.5);
    // A 440 Hz tone at half scale: its level and its zero crossings say so.
    const size_t from = out.size() / 2;
    StepSeconds(0.5);
    double sum = 0;
    int crossings = 0;
    const size_t frames = out.size() / 2 - from;
    for (size_t i = from; i < out.size() / 2; ++i) {
        sum += out[i * 2] * out[i * 2];
        // Left channel only. The tone crosses zero twice a cycle, so half a second gives about 440
        // crossings, and the halving below turns them into 440 Hz.
        if (i > from && (out[i * 2] >= 0) != (out[(i - 1) * 2] >= 0)) ++crossings;
    }
    const double rms = std::sqrt(sum / frames);
    // A sine's level is its peak over the square root of 2: 0.5 gives about 0.354.
    EXPECT_NEAR(rms, kToneLevel / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(crossings / (frames / 44100.0) / 2, kToneHz, 10);

    v->setVolume(0.0f);
    const size_t quietFrom = out.size();
    StepSeconds(0.2);
    float peak = 0;
    // The first 2048 stereo pairs after the change, about 46 ms at 44100 Hz, are left out, so the
    // sound may take that long to fall silent.
    for (size_t i = quietFrom + 2 * 2048; i < out.size(); ++i) peak = std::max(peak, std::abs(out[i]));
    EXPECT_LT(peak, 1e-3f);
}

TEST_F(VideoPlayerTest, EndStopsOnTheLastPictureAndRaisesLoopPointOnce) {
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(clip));
    int ends = 0;
    v->loopPointReached.AddListener([&](VideoPlayer* p) {
        ++ends;
        EXPECT_EQ(p, v);
    });
    v->Play();
    StepSeconds(2.5);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(v->isPlaying());
    EXPECT_DOUBLE_EQ(v->time(), v->length());
    EXPECT_EQ(ShownFrame(*v->texture()), 19);
    EXPECT_FALSE(v->audioSource()->isPlaying());
    // Play again starts over.
    v->Play();
    Step(2);
    EXPECT_TRUE(v->isPlaying());
    EXPECT_LT(v->time(), 0.05);
    EXPECT_EQ(ShownFrame(*v->texture()), 0);
}

TEST_F(VideoPlayerTest, LoopingStartsOverEachTime) {
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(clip));
    v->setLooping(true);
    int ends = 0;
    v->loopPointReached.AddListener([&](VideoPlayer*) { ++ends; });
    v->Play();
    // 4.5 s is two passes of 2 s and half a second of the third, hence two events and a time near
    // 0.5.
    StepSeconds(2.0 * 2 + 0.5);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(v->isPlaying());
    EXPECT_NEAR(v->time(), 0.5, 0.05);
    EXPECT_EQ(ShownFrame(*v->texture()), static_cast<int>(std::floor(v->time() * 10)));
    EXPECT_TRUE(v->audioSource()->isPlaying());
}

TEST_F(VideoPlayerTest, PauseHoldsAndSeekToZeroRewinds) {
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(clip));
    v->Play();
    StepSeconds(1.25);
    v->Pause();
    const double held = v->time();
    StepSeconds(0.5);
    EXPECT_EQ(v->time(), held);
    EXPECT_FALSE(v->audioSource()->isPlaying());
    EXPECT_EQ(ShownFrame(*v->texture()), static_cast<int>(std::floor(held * 10)));
    v->Play();
    Step(3);
    EXPECT_NEAR(v->time(), held + 3 / 60.0, 1e-3);
    EXPECT_NEAR(v->audioSource()->time(), v->time(), 1e-6);

    // One step past 1.45 is 1.467 s, still picture 14, and the sound must be at the same place.
    v->setTime(1.45);  // forward while playing: the sound goes along
    Step();
    EXPECT_NEAR(v->time(), 1.45 + 1 / 60.0, 1e-3);
    EXPECT_NEAR(v->audioSource()->time(), v->time(), 1e-6);
    EXPECT_EQ(ShownFrame(*v->texture()), 14);

    v->setTime(0);  // what an ad does before showing
    Step();
    EXPECT_EQ(ShownFrame(*v->texture()), 0);
    EXPECT_TRUE(v->isPlaying());
    StepSeconds(0.5);
    EXPECT_NEAR(v->time(), 0.5, 0.03);
    EXPECT_EQ(ShownFrame(*v->texture()), static_cast<int>(std::floor(v->time() * 10)));

    v->Stop();
    // Stop rewinds as well as halting, and the first picture is back after one step.
    Step();
    EXPECT_FALSE(v->isPlaying());
    EXPECT_EQ(v->time(), 0.0);
    EXPECT_EQ(ShownFrame(*v->texture()), 0);
}

TEST_F(VideoPlayerTest, WithoutSoundTheClockIsUnscaledTime) {
    const std::string silent = temp_->path() + "/silent.webm";
    ASSERT_TRUE(WriteClip(silent, {.audioSeconds = 0}));
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(silent));
    EXPECT_FALSE(v->hasAudio());
    EXPECT_EQ(v->audioSource(), nullptr);
    Time::timeScale = 0.0f;  // a paused game does not hold the video
    v->Play();
    // With no sound track and the time scale at zero, only unscaled time is left to move the
    // clock.
    StepSeconds(1.0);
    Time::timeScale = 1.0f;
    EXPECT_NEAR(v->time(), 1.0, 0.03);
    EXPECT_EQ(ShownFrame(*v->texture()), static_cast<int>(std::floor(v->time() * 10)));
}

TEST_F(VideoPlayerTest, PicturesGoOnAfterAShorterSoundTrackEnds) {
    const std::string shortSound = temp_->path() + "/short.webm";
    ASSERT_TRUE(WriteClip(shortSound, {.audioSeconds = 0.8}));
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(shortSound));
    int ends = 0;
    v->loopPointReached.AddListener([&](VideoPlayer*) { ++ends; });
    v->Play();
    // The sound ends at 0.8 s and can no longer drive the clock, which must still run on to 1.5 s.
    StepSeconds(1.5);
    EXPECT_FALSE(v->audioSource()->isPlaying());
    EXPECT_NEAR(v->time(), 1.5, 0.05);
    EXPECT_EQ(ShownFrame(*v->texture()), static_cast<int>(std::floor(v->time() * 10)));
    // Now 2.5 s in, past the last picture; the end is raised once, not again for the sound.
    StepSeconds(1.0);
    EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTest, LoadsByResourcePath) {
    std::filesystem::create_directories(temp_->path() + "/res/Video");
    std::filesystem::copy_file(clip, temp_->path() + "/res/Video/promo.webm");
    Resources::SetRoot(temp_->path() + "/res");
    auto* v = NewPlayer();
    EXPECT_TRUE(v->Load("Video/promo"));
    EXPECT_NEAR(v->length(), 2.0, 0.05);
    rhtest::LogCapture log;
    // A failed load also closes the clip that was open before.
    EXPECT_FALSE(v->Load("Video/none"));
    EXPECT_TRUE(log.Contains("Video/none"));
    EXPECT_FALSE(v->isOpen());
}

TEST_F(VideoPlayerTest, FilesThatDoNotDecodeLeaveAnEmptyPlayer) {
    const std::string good = ReadAll(clip);
    ASSERT_GT(good.size(), 1000u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string garbage(4096, '\0');
    // A fixed pattern, so a failure can be repeated: byte 1 is 7919 / 8 = 989, cut to its low byte
    // 221.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919u) >> 3);
    std::string wav =
        "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00"
        "\x02\x00\x10\x00data\x00\x00\x00\x00";
    wav.resize(44 + 8820, '\0');
    const Case cases[] = {
        {"empty", ""},
        {"garbage", garbage},
        {"header only", good.substr(0, 40)},
        {"sound only", wav},
        // A script that names another file: not a format we read, so it cannot pull the clip in.
        {"concat script", "ffconcat version 1.0\nfile '" + clip + "'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_->path() + "/bad-" + std::to_string(&c - cases) + ".webm";
        WriteAll(path, c.bytes);
        rhtest::LogCapture log;
        auto* v = NewPlayer();
        EXPECT_FALSE(v->Open(path));
        EXPECT_TRUE(log.Contains("cannot play '" + path + "'"));
        EXPECT_FALSE(v->isOpen());
        EXPECT_EQ(v->length(), 0.0);
        EXPECT_EQ(v->texture(), nullptr);
        EXPECT_EQ(v->audioSource(), nullptr);
        // Play on a player that failed to open must leave it stopped at zero.
        v->Play();
        Step(3);
        EXPECT_FALSE(v->isPlaying());
        EXPECT_EQ(v->time(), 0.0);
    }
    auto* v = NewPlayer();
    EXPECT_FALSE(v->Open(temp_->path() + "/missing.webm"));
    EXPECT_EQ(v->texture(), nullptr);
}

TEST_F(VideoPlayerTest, AFileCutShortPlaysWhatItHasToTheEnd) {
    const std::string good = ReadAll(clip);
    const std::string cut = temp_->path() + "/cut.webm";
    WriteAll(cut, good.substr(0, good.size() / 2));
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(cut));
    int ends = 0;
    v->loopPointReached.AddListener([&](VideoPlayer*) { ++ends; });
    v->Play();
    // 3 s is longer than the uncut clip, so the end is reached wherever the cut fell.
    StepSeconds(3.0);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(v->isPlaying());
    EXPECT_GE(v->frameTime(), 0.0);
    EXPECT_LT(v->frameTime(), 1.9);  // the tail's pictures are gone; the last whole one holds
}

TEST_F(VideoPlayerTest, OpeningAnotherFileOrDestroyingStopsCleanly) {
    auto* v = NewPlayer();
    ASSERT_TRUE(v->Open(clip));
    v->Play();
    StepSeconds(0.3);
    // Opening while playing has to stop both the pictures and the sound of the earlier clip.
    ASSERT_TRUE(v->Open(clip));  // again: starts empty-handed, not playing
    EXPECT_FALSE(v->isPlaying());
    EXPECT_FALSE(v->audioSource()->isPlaying());
    v->Play();
    Step(2);
    // Destroyed in mid-play, sound included. The steps after it check only that nothing crashes.
    Destroy(v->gameObject());
    Step(2);
}

// Nothing that varies from run to run, such as the time of writing, may get into the file, or the
// two would differ.
TEST(VideoWriterTest, SameInputSameBytes) {
    rhtest::TempDir dir;
    ASSERT_TRUE(WriteClip(dir.file("a.webm"), {.frames = 6, .audioSeconds = 0.6}));
    ASSERT_TRUE(WriteClip(dir.file("b.webm"), {.frames = 6, .audioSeconds = 0.6}));
    EXPECT_EQ(ReadAll(dir.file("a.webm")), ReadAll(dir.file("b.webm")));
}

TEST(VideoWriterTest, RefusesSizesItCannotWrite) {
    rhtest::TempDir dir;
    std::string error;
    // 97 is odd; the height keeps its default.
    EXPECT_FALSE(VideoWriter::Create(dir.file("x.webm"), {.width = 97}, &error));
    EXPECT_NE(error.find("even"), std::string::npos);
    // The writer does not create missing folders; it fails instead.
    EXPECT_FALSE(VideoWriter::Create(dir.path() + "/no/such/folder/x.webm", {}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
