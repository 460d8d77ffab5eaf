/*
 * Checks how audio clips are decoded, created, streamed and loaded. Most tests synthesise a ramp
 * or a tone, wrap it as WAV or MP3 bytes, turn these into a clip and compare the samples with the
 * source. A clip either holds its whole PCM or decodes through a stream, and both ways must give
 * the same sound. Broken input has to yield a null clip and a log line, though files with partial
 * damage still play.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "AudioFixtures.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioStream.h"
#include "Engine/Resources/Resources.h"
#include "Support/TestSupport.h"

using namespace Engine;
using namespace AudioTest;

namespace {

// One row per sample format. The label becomes part of the test name, so it may hold only letters,
// digits and underscores and must be unique.
struct WavCase {
    const char* label;
    WavKind kind;
    int channels;
    int rate;
    float tolerance;  // quantisation step of the format
};

class WavDecodeTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavDecodeTest, LengthChannelsAndSampleValues) {
    const WavCase& c = GetParam();
    const int64_t frames = 3001;  // odd: exercises the pad byte of 8-bit mono
    auto clip = AudioClip::FromBytes(MakeWav(Ramp(c.channels, frames), c.channels, c.rate, c.kind), "ramp");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.rate);
    EXPECT_EQ(clip->samples(), frames);
    EXPECT_DOUBLE_EQ(clip->length(), static_cast<double>(frames) / c.rate);
    EXPECT_EQ(clip->loadType(), AudioClipLoadType::DecompressOnLoad);
    // Samples are interleaved, so frame i of channel ch sits at i * channels + ch; 3001 stereo
    // frames make 6002 values. The size is asserted first because the loop below indexes without
    // checks.
    ASSERT_EQ(clip->pcm().size(), static_cast<size_t>(frames * c.channels));
    // Keeping just the largest error gives one clear failure instead of thousands.
    float worst = 0;
    for (int64_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < c.channels; ++ch)
            worst = std::max(worst, std::fabs(clip->pcm()[i * c.channels + ch] - RampValue(i, ch)));
    // The bound is one step of the format, 1/128 for 8 bits; the floating point formats have to
    // match exactly.
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavDecodeTest,
                         ::testing::Values(WavCase{"u8_mono_22k", WavKind::U8, 1, 22050, 1.0f / 128},
                                           WavCase{"s16_stereo_44k", WavKind::S16, 2, 44100, 1.0f / 32768},
                                           WavCase{"s24_stereo_48k", WavKind::S24, 2, 48000, 1.0f / 8388608},
                                           WavCase{"s32_mono_96k", WavKind::S32, 1, 96000, 1e-6f},
                                           WavCase{"f32_stereo_44k", WavKind::F32, 2, 44100, 0.0f},
                                           WavCase{"f64_six_channels", WavKind::F64, 6, 48000, 0.0f},
                                           WavCase{"extensible_s16_mono", WavKind::Extensible16, 1, 16000,
                                                   1.0f / 32768}),
                         [](const auto& info) { return std::string(info.param.label); });

struct Mp3Case {
    const char* label;
    int channels;
    int rate;
};

class Mp3DecodeTest : public ::testing::TestWithParam<Mp3Case> {};

// Encodes two seconds of tone and compares the decoded result in two ways: sample by sample, which
// would expose a shift in time, and by fitting a sine, which checks pitch and level.
TEST_P(Mp3DecodeTest, GaplessLengthChannelsAndTone) {
    const Mp3Case& c = GetParam();
    const int64_t frames = c.rate * 2;  // 2 s
    const double freq = 441.0, amp = 0.5;
    auto source = Tone(freq, amp, c.rate, c.channels, frames);
    auto clip = AudioClip::FromBytes(MakeMp3(source, c.channels, c.rate), "tone");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.rate);
    // The LAME tag's delay and padding are removed: exactly the frames that were encoded.
    EXPECT_EQ(clip->samples(), frames);
    ASSERT_EQ(clip->pcm().size(), source.size());
    // Sample for sample the decoded tone lies on the original (lossy, but aligned).
    for (int ch = 0; ch < c.channels; ++ch) {
        double err = 0, peak = 0;
        for (int64_t i = 0; i < frames; ++i) {
            // The difference is squared for a root mean square over all frames, so the many small
            // errors of lossy coding are averaged while a misaligned tone would push it far above
            // 0.02.
            double d = clip->pcm()[i * c.channels + ch] - source[i * c.channels + ch];
            err += d * d;
            peak = std::max(peak, std::fabs(static_cast<double>(clip->pcm()[i * c.channels + ch])));
        }
        EXPECT_LT(std::sqrt(err / frames), 0.02) << "channel " << ch;
        EXPECT_NEAR(peak, amp, 0.05) << "channel " << ch;
        std::vector<float> mid;
        // Just the middle half is fitted, which keeps the start and end of the encoded tone out of
        // the result. For 88200 frames that is 22050 up to 66149.
        for (int64_t i = frames / 4; i < frames * 3 / 4; ++i) mid.push_back(clip->pcm()[i * c.channels + ch]);
        // The expected pitch rises with the channel, 441 Hz in the first and 882 Hz in the second,
        // so swapped or mixed channels would fail the fit.
        SineFit fit = FitSine(mid, freq * (ch + 1), c.rate);
        EXPECT_NEAR(fit.amplitude, amp, 0.03) << "channel " << ch;
        EXPECT_LT(fit.residualRms, 0.01) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Mp3DecodeTest,
                         ::testing::Values(Mp3Case{"stereo_44k", 2, 44100}, Mp3Case{"mono_48k", 1, 48000},
                                           Mp3Case{"mono_22k_mpeg2", 1, 22050}),
                         [](const auto& info) { return std::string(info.param.label); });

std::string SomeWav() {
    return MakeWav(Ramp(1, 500), 1, 44100);
}

// Overwrites as many bytes as it is given, so the length and all later offsets stay as they were.
// The position must lie within the string, since replace throws std::out_of_range beyond its end.
std::string Patched(std::string s, size_t at, const std::string& bytes) {
    s.replace(at, bytes.size(), bytes);
    return s;
}

// The input is a function, so it is built when the test runs and not while the cases are being
// registered.
struct CorruptCase {
    const char* label;
    std::function<std::string()> bytes;
};

class CorruptClipTest : public ::testing::TestWithParam<CorruptCase> {};

// Damage of this degree must end in a null pointer and a message with the clip's name, and not in
// an exception or an empty clip.
TEST_P(CorruptClipTest, YieldsNoClipAndSaysWhy) {
    ::Test::LogCapture log;
    EXPECT_EQ(AudioClip::FromBytes(GetParam().bytes(), "bad"), nullptr);
    EXPECT_TRUE(log.Contains("cannot decode 'bad'") || log.Contains("'bad'")) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CorruptClipTest,
    ::testing::Values(
        CorruptCase{"empty", [] { return std::string(); }},
        CorruptCase{"text", [] { return std::string("<html><body>404 Not Found</body></html>"); }},
        CorruptCase{"random",
                    [] {
                        // A fixed seed yields the same bytes in every run, so a failure can be
                        // repeated.
                        std::mt19937 rng(7);
                        std::string s(64 * 1024, '\0');
                        for (char& ch : s) ch = static_cast<char>(rng());
                        return s;
                    }},
        CorruptCase{"wav_header_cut", [] { return SomeWav().substr(0, 30); }},
        CorruptCase{"wav_without_data",
                    [] {
                        auto w = SomeWav();
                        // Cuts just before the data chunk, leaving a complete format description
                        // with no samples.
                        return w.substr(0, w.find("data"));
                    }},
        CorruptCase{"wav_adpcm",
                    [] {
                        auto w = SomeWav();
                        // The chunk's name and size take eight bytes, so its fields begin at
                        // offset 8 with the format code. The explicit length of 2 is needed
                        // because the bytes contain a zero, which would end a plain C string
                        // early.
                        return Patched(w, w.find("fmt ") + 8, std::string("\x02\x00", 2));
                    }},
        CorruptCase{"wav_zero_channels",
                    [] {
                        auto w = SomeWav();
                        // Two bytes further on is the channel count, here set to zero, which would
                        // otherwise lead to a division by zero when frames are counted.
                        return Patched(w, w.find("fmt ") + 10, std::string("\x00\x00", 2));
                    }},
        CorruptCase{"wav_absurd_rate",
                    [] {
                        auto w = SomeWav();
                        // The sample rate is a four-byte little-endian number at offset 12 and
                        // becomes 1 Hz.
                        return Patched(w, w.find("fmt ") + 12, std::string("\x01\x00\x00\x00", 4));
                    }},
        CorruptCase{"wav_bad_block_align",
                    [] {
                        auto w = SomeWav();
                        // The block size at offset 20 becomes 7, which fits no whole sample size
                        // of a mono file.
                        return Patched(w, w.find("fmt ") + 20, std::string("\x07\x00", 2));
                    }},
        CorruptCase{"mp3_first_bytes_only",
                    [] { return MakeMp3(Tone(440, 0.5, 44100, 1, 44100), 1, 44100).substr(0, 200); }},
        CorruptCase{
            "id3_tag_without_audio",
            [] { return std::string("ID3\x04\x00\x00\x00\x00\x00\x0a", 10) + std::string(10, '\0'); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AudioClipTest, DamagedMiddleOfAnMp3StillPlaysItsFullLength) {
    std::string mp3 = MakeMp3(Tone(440, 0.5, 44100, 2, 44100 * 3), 2, 44100);
    std::mt19937 rng(3);
    // Overwrites 2000 bytes from the middle on. The decoder must find the next intact frame and go
    // on, so the length may differ from three seconds by a tenth at most.
    for (size_t i = mp3.size() / 2; i < mp3.size() / 2 + 2000; ++i) mp3[i] = static_cast<char>(rng());
    auto clip = AudioClip::FromBytes(mp3, "damaged");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 3.0, 0.1);
}

TEST(AudioClipTest, TruncatedWavPlaysWhatIsThere) {
    std::string wav = MakeWav(Ramp(2, 1000), 2, 44100);
    // A stereo frame of 16-bit samples takes four bytes, so 400 bytes are 100 frames. The header
    // still announces 1000, and the clip must count the 900 that are there.
    wav.resize(wav.size() - 400);  // 100 frames lost
    ::Test::LogCapture log;
    auto clip = AudioClip::FromBytes(wav, "cut");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 900);
    // The last remaining frame is number 899, whose first channel sits at index 1798.
    EXPECT_NEAR(clip->pcm()[899 * 2], RampValue(899, 0), 1e-4);
    EXPECT_TRUE(log.Contains("past the end"));
}

// Refused are an empty buffer, three samples for two channels, zero channels and a rate of 10 Hz.
TEST(AudioClipTest, CreateChecksItsShapeAndScrubsNonFiniteSamples) {
    EXPECT_EQ(AudioClip::Create("x", {}, 1, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("x", {0.1f, 0.2f, 0.3f}, 2, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("x", {0.1f}, 0, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("x", {0.1f}, 1, 10), nullptr);
    // Four values in two channels are two frames. NaN and infinity become silence, and their
    // finite neighbours keep their values.
    auto clip = AudioClip::Create("x", {0.5f, NAN, INFINITY, -0.5f}, 2, 8000);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 2);
    EXPECT_EQ(clip->pcm(), (std::vector<float>{0.5f, 0.0f, 0.0f, -0.5f}));
}

// Five seconds are decoded at once and eleven are streamed, so the limit lies between them. An
// explicit load type wins over the length in both directions.
TEST(AudioClipTest, LoadTypeFollowsLengthUnlessChosen) {
    auto shortWav = MakeWav(Tone(440, 0.3, 8000, 1, 8000 * 5), 1, 8000);
    auto longWav = MakeWav(Tone(440, 0.3, 8000, 1, 8000 * 11), 1, 8000);
    EXPECT_EQ(AudioClip::FromBytes(shortWav)->loadType(), AudioClipLoadType::DecompressOnLoad);
    auto streamed = AudioClip::FromBytes(longWav);
    EXPECT_EQ(streamed->loadType(), AudioClipLoadType::Streaming);
    EXPECT_TRUE(streamed->pcm().empty());  // nothing decoded up front
    EXPECT_EQ(AudioClip::FromBytes(longWav, "", AudioClipLoadType::DecompressOnLoad)->loadType(),
              AudioClipLoadType::DecompressOnLoad);
    EXPECT_EQ(AudioClip::FromBytes(shortWav, "", AudioClipLoadType::Streaming)->loadType(),
              AudioClipLoadType::Streaming);
}

TEST(AudioClipTest, GetDataWrapsAndReadsStreamingClipsToo) {
    auto bytes = MakeWav(Ramp(2, 4000), 2, 44100, WavKind::F32);
    for (auto type : {AudioClipLoadType::DecompressOnLoad, AudioClipLoadType::Streaming}) {
        auto clip = AudioClip::FromBytes(bytes, "r", type);
        std::vector<float> out(2 * 100);
        // The read starts 50 frames before the end of 4000, so the first half comes from frames
        // 3950 to 3999 and the second from 0 to 49.
        ASSERT_TRUE(clip->GetData(out, 3950));
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(out[2 * i], RampValue((3950 + i) % 4000, 0)) << i;
            EXPECT_EQ(out[2 * i + 1], RampValue((3950 + i) % 4000, 1)) << i;
        }
        // The offset must name an existing frame, 0 to 3999; wrapping applies to the length of the
        // read and not to its start.
        EXPECT_FALSE(clip->GetData(out, 4000));
        EXPECT_FALSE(clip->GetData(out, -1));
        // Three values do not make whole stereo frames.
        std::vector<float> odd(3);
        EXPECT_FALSE(clip->GetData(odd, 0));
    }
}

// The stream hands out exactly what decoding the whole clip gives, across chunk boundaries, after
// seeks and round a loop.
TEST(AudioClipTest, StreamMatchesWholeDecodeAcrossSeeksAndLoops) {
    auto mp3 = MakeMp3(Tone(523.25, 0.4, 44100, 2, 44100 * 2), 2, 44100);
    auto whole = AudioClip::FromBytes(mp3, "w", AudioClipLoadType::DecompressOnLoad);
    auto streamed = AudioClip::FromBytes(mp3, "s", AudioClipLoadType::Streaming);
    ASSERT_TRUE(whole && streamed);
    ASSERT_EQ(whole->samples(), streamed->samples());
    const int64_t n = whole->samples();
    auto stream = streamed->OpenStream();
    ASSERT_TRUE(stream);
    // Reads in pieces of up to 1000 frames until it has enough or meets the end of the clip.
    // Stopping there lets the caller see whether the stream ended or went round, as the flags
    // describe just that one boundary.
    auto readAll = [&](int64_t frames, std::vector<float>& out, bool& wrapped, bool& ended) {
        out.clear();
        wrapped = ended = false;
        std::vector<float> buf(2 * 1000);
        while (static_cast<int64_t>(out.size()) / 2 < frames) {
            // The last request is cut to what is still wanted, so no surplus frames are consumed
            // and the position stays predictable for the next call.
            auto r = stream->Read(buf.data(), std::min<int64_t>(1000, frames - out.size() / 2), true);
            out.insert(out.end(), buf.begin(), buf.begin() + r.frames * 2);
            if (r.boundary) {
                wrapped = r.wrapped;
                ended = !r.wrapped;
                break;
            }
        }
    };
    std::vector<float> got;
    bool wrapped, ended;
    // Asking for ten frames more than exist makes sure that the end is met.
    readAll(n + 10, got, wrapped, ended);
    EXPECT_TRUE(ended);
    ASSERT_EQ(static_cast<int64_t>(got.size()), n * 2);
    EXPECT_EQ(got, whole->pcm());

    // Seek: the sought sample comes first. libmpg123 re-decodes a frame before the target to
    // rebuild its state, so the samples match the whole decode to within float rounding.
    for (int64_t at : {int64_t{0}, int64_t{1}, int64_t{12345}, int64_t{44100}, n - 5}) {
        stream->Seek(at);
        EXPECT_EQ(stream->position(), at);
        // Near the end fewer frames remain than are asked for: from n - 5 just five can come.
        readAll(std::min<int64_t>(3000, n - at), got, wrapped, ended);
        ASSERT_EQ(static_cast<int64_t>(got.size()), std::min<int64_t>(3000, n - at) * 2);
        double worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(double(got[i]) - whole->pcm()[at * 2 + i]));
        EXPECT_LT(worst, 1e-3) << "seek to " << at;
    }

    stream->SetLoop(true);
    stream->Seek(n - 100);
    // Of the 1000 frames wanted only 100 lie before the end. A read does not run across the loop
    // point, so 200 values arrive and the position is already back at 0.
    readAll(1000, got, wrapped, ended);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(got.size(), 200u);
    EXPECT_EQ(stream->position(), 0);
    // The next read carries on from the start of the clip without a further seek.
    readAll(50, got, wrapped, ended);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], whole->pcm()[i], 1e-3) << i;
}

class ClipFileTest : public Test::EngineTest {};

TEST_F(ClipFileTest, LoadsFromFileAndKeepsPlayingAfterTheFileIsDeleted) {
    const std::string path = dataDir() + "/song.wav";
    // Twelve seconds are long enough to be streamed by default, so the file is not decoded up
    // front. Float samples allow the exact comparison below.
    WriteFile(path, MakeWav(Ramp(1, 44100 * 12), 1, 44100, WavKind::F32));
    auto clip = AudioClip::FromFile(path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "song");
    EXPECT_EQ(clip->loadType(), AudioClipLoadType::Streaming);
    std::filesystem::remove(path);
    // The clip holds the file it was made from.
    auto stream = clip->OpenStream();
    ASSERT_TRUE(stream);
    // Jumps to frame 485100, eleven seconds in, with the file already gone from the disk.
    stream->Seek(44100 * 11);
    std::vector<float> buf(10);
    ASSERT_EQ(stream->Read(buf.data(), 10, true).frames, 10);
    EXPECT_EQ(buf[0], RampValue(44100 * 11, 0));

    ::Test::LogCapture log;
    // A missing file and a folder both give null, and the missing one is named in the log.
    EXPECT_EQ(AudioClip::FromFile(dataDir() + "/missing.mp3"), nullptr);
    EXPECT_TRUE(log.Contains("missing.mp3"));
    EXPECT_EQ(AudioClip::FromFile(dataDir()), nullptr);  // a folder
}

TEST_F(ClipFileTest, LoadsByResourcePathWithEitherExtension) {
    // The root is shared by the whole process, so it is remembered here and put back at the end.
    const std::string oldRoot = Resources::Root();
    Resources::SetRoot(dataDir());
    std::filesystem::create_directories(dataDir() + "/Sounds");
    std::filesystem::create_directories(dataDir() + "/Musics");
    WriteFile(dataDir() + "/Sounds/tap.wav", MakeWav(Ramp(1, 2000), 1, 44100));
    WriteFile(dataDir() + "/Musics/song.mp3", MakeMp3(Tone(440, 0.5, 44100, 2, 44100), 2, 44100));
    WriteFile(dataDir() + "/Sounds/broken.mp3", "not audio at all");

    auto tap = AudioClip::Load("Sounds/tap");
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->name(), "tap");
    EXPECT_EQ(tap->samples(), 2000);
    // Compares the pointers: a second load must return the same clip and not an equal copy.
    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/tap"), tap);  // cached
    auto song = Resources::Load<AudioClip>("Musics/song");
    ASSERT_TRUE(song);
    EXPECT_EQ(song->channels(), 2);
    EXPECT_EQ(song->samples(), 44100);
    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/none"), nullptr);
    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/broken"), nullptr);
    // A path that leads out of the root gives null.
    EXPECT_EQ(Resources::Load<AudioClip>("../Sounds/tap"), nullptr);
    // The cache is keyed by resource path and does not belong to this test's folder, so the clips
    // are dropped before the root changes back.
    Resources::Unload("Sounds/tap");
    Resources::Unload("Musics/song");
    Resources::SetRoot(oldRoot);
}

}  // namespace
