/*
 * Checks the import of outside audio at three levels. Click tracks with known beat times go
 * straight through the MP3 codec and OnsetAnalyzer; the command line tool is run as a process to
 * check exit codes, messages, the source folder and the rebuilt output; and SongImporter::Prepare
 * is called directly on rendered songs to measure loudness, polarity and tempo. The command tests
 * work on a source that starts with no songs, so the first successful import gets id 1 and its
 * files start with "1-".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BrindleTools/AESUtils.h"
#include "ContentTestSupport.h"
#include "Songmaking/Charts/OnsetAnalysis.h"
#include "Songmaking/Import/OnsetAnalyzer.h"
#include "Songmaking/Import/SongImporter.h"
#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/LoudnessMeter.h"
#include "Songmaking/Synth/Mp3Reader.h"
#include "Songmaking/Synth/Rng.h"
#include "Songmaking/Synth/SongRenderer.h"
#include "Support/TestSupport.h"
#include "build/ContentBuilder.h"

namespace {

using namespace ContentTools;
using namespace contenttest;

// The list must be in ascending order. The closest value is either the first one not below t or
// the one just before it: for {100, 600} and t = 590 the distances are 10 and 490, so the result
// is 10. An empty list gives 1e18, which fails any tolerance used here.
double NearestMs(const std::vector<double>& sorted, double t) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), t);
    double best = 1e18;
    if (it != sorted.end()) best = std::fabs(*it - t);
    if (it != sorted.begin()) best = std::min(best, std::fabs(*std::prev(it) - t));
    return best;
}

struct ClickCase {
    double bpm;
    double firstMs;
};

class ClickImport : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickImport, FindsTheTempoAndTheClicksThroughAnMp3) {
    const auto [bpm, first] = GetParam();
    std::vector<double> clicks;
    // The track goes through MP3 before it is analysed, so the tolerances below also cover
    // whatever shift or smearing the codec adds.
    const std::string mp3 = Mp3(ClickTrack(bpm, 40, first, &clicks));
    StereoBuffer audio;
    std::string err;
    ASSERT_TRUE(Mp3Reader::Decode(mp3, audio, err)) << err;
    OnsetAnalysis a;
    ASSERT_TRUE(OnsetAnalyzer::Analyze(audio, a, err)) << err;
    EXPECT_NEAR(a.bpm, bpm, 1.0);
    EXPECT_NEAR(a.bpm, bpm, 0.05);  // the fit over forty seconds of onsets does much better than 1
    // Up to about a tenth of the clicks may be missed: at 128 bpm from 250 ms there are 85 clicks,
    // and at least 76 onsets are needed. False onsets are caught by the next check, which wants
    // every onset within 10 ms of a click.
    ASSERT_GE(a.onsets.size(), clicks.size() * 9 / 10);
    for (const auto& o : a.onsets) EXPECT_LT(NearestMs(clicks, o.ms), 10.0) << "onset at " << o.ms;
}

INSTANTIATE_TEST_SUITE_P(Tempos, ClickImport,
                         ::testing::Values(ClickCase{128, 250}, ClickCase{97, 610}, ClickCase{150.5, 90},
                                           ClickCase{174, 333}));

// Runs the real tool against a throwaway source folder, so an import can change songs.json without
// touching the project's own content.
class ImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"patterns.json", "tasks.json"})
            WriteFile(src() + "/" + f, ReadFile(std::string(RH_CONTENT_SOURCE) + "/" + f));
        // A short menu loop keeps the rebuild quick.
        WriteFile(src() + "/menu.json", R"({"style": "dnb", "seed": 3, "bpm": 175, "length": 20})");
        // An empty list is a valid starting point for an import, although a build from it alone is
        // refused for having no songs.
        WriteFile(src() + "/songs.json", "[]\n");
    }
    std::string src() const { return dir_.path() + "/source"; }
    // File, title and source are quoted, so spaces and "&" reach the tool unchanged. The extra
    // text goes in as it is, because it holds several options; values inside it have to be quoted
    // by the caller.
    std::string Import(const std::string& file, const std::string& title, const std::string& extra = "") {
        return Tool() + " import " + Quote(file) + " --title " + Quote(title) + " --source " + Quote(src()) +
               " " + extra;
    }
    rhtest::TempDir dir_;
};

TEST_F(ImportCommandTest, AClickTrackBecomesALevelWithNotesOnTheClicks) {
    std::vector<double> clicks;
    WriteFile(dir_.file("click.mp3"), Mp3(ClickTrack(128, 45, 250, &clicks)));
    const std::string out = dir_.path() + "/out";
    auto r = Shell(Import(
        dir_.file("click.mp3"), "Click Test",
        "--resources-out " + Quote(out + "/res") + " --server-out " + Quote(out + "/srv") + " --jobs 2"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("128.0"), std::string::npos) << r.output;

    // The source now lists the song and keeps its file and analysis.
    const std::string songs = ReadFile(src() + "/songs.json");
    EXPECT_NE(songs.find("\"Click Test\""), std::string::npos);
    // The stored name is the song's id followed by its title in lower case with hyphens for
    // spaces, so "Click Test" with id 1 becomes 1-click-test.
    EXPECT_TRUE(fs::exists(src() + "/imported/1-click-test.mp3"));
    OnsetAnalysis analysis;
    std::string err;
    ASSERT_TRUE(OnsetAnalysis::FromJson(ReadFile(src() + "/imported/1-click-test.json"), analysis, err))
        << err;
    // NearestMs searches this list by halves, so it relies on the analysis keeping its onsets in
    // time order.
    std::vector<double> onsets;
    for (const auto& o : analysis.onsets) onsets.push_back(o.ms);

    // The rebuilt chart, read by the game's loader: every tile on a detected onset (to the
    // millisecond) and so within 10 ms of a click.
    const auto notes = GameNotes(out + "/srv/Rhythmora/level/Click Test-hard.json");
    ASSERT_GT(notes.size(), 40u);
    int stars = 0;
    for (const auto& n : notes) {
        EXPECT_LE(NearestMs(onsets, n.Time), 1.0) << n.Time;
        EXPECT_LT(NearestMs(clicks, n.Time), 10.0) << n.Time;
        // The comparison adds 1 for a star and 0 for any other type.
        stars += n.Type == NoteType::Star;
    }
    EXPECT_EQ(stars, 3);
    // Its records in the served list, and its music and preview beside them.
    const std::string list = BrindleTools::AESUtils::AESDecrypt(
        ReadFile(out + "/srv/Rhythmora/conf/SongList_v2.json"), BrindleTools::AESUtils::aesKey());
    // One song gives two records in the list: id 1 appears as 1001 and as 2001.
    EXPECT_NE(list.find("[1001,\"Click Test\""), std::string::npos) << list;
    EXPECT_NE(list.find("[2001,\"Click Test\""), std::string::npos);
    // The music served is the one the import made at the catalogue's loudness.
    EXPECT_EQ(ReadFile(out + "/srv/music/songs/Click Test.mp3"),
              ReadFile(src() + "/imported/1-click-test.mp3"));
    EXPECT_TRUE(fs::exists(out + "/srv/music/audition/Click Test.mp3"));
    EXPECT_TRUE(fs::exists(out + "/res/GameData/SongList_v2.json"));
}

TEST_F(ImportCommandTest, RefusesWhatIsNotASongAndLeavesTheSourceAsItWas) {
    WriteFile(dir_.file("notes.mp3"), "Shopping list: milk, eggs, bread. Definitely not audio.\n");
    WriteFile(dir_.file("short.mp3"), Mp3(ClickTrack(120, 8, 100, nullptr)));
    // Silence and noise last 30 s, the same as good.mp3, which imports without trouble. Their
    // length therefore can't be the reason they are refused.
    WriteFile(dir_.file("silence.mp3"), Mp3(StereoBuffer(44100, 44100 * 30)));
    StereoBuffer noise(44100, 44100 * 30);
    // The fixed seed makes the same noise on every run, so this case can't pass on one run and
    // fail on the next by chance.
    Rng rng(5);
    for (size_t i = 0; i < noise.frames(); ++i)
        noise.left[i] = noise.right[i] = static_cast<float>(rng.Uniform(-0.3, 0.3));
    WriteFile(dir_.file("noise.mp3"), Mp3(noise));
    WriteFile(dir_.file("good.mp3"), Mp3(ClickTrack(120, 30, 100, nullptr)));
    const std::string before = ReadFile(src() + "/songs.json");

    struct Case {
        std::string file, title, expect;
    };
    const std::vector<Case> cases = {
        {"notes.mp3", "Notes", "not an audio file"}, {"missing.mp3", "Missing", "no such file"},
        {"short.mp3", "Short", "too short"},         {"silence.mp3", "Silence", "the song is silent"},
        {"noise.mp3", "Noise", "no beat"},           {"good.mp3", "../../etc/passwd", "the title"},
        {"good.mp3", "a/b", "must not contain"},     {"good.mp3", "", "--title is required"},
    };
    // The exit code must be exactly 1: a tool that died on a signal would give -1 from Shell and
    // fail here. Comparing songs.json after every case shows which refusal changed it, if one did.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " as " + c.title);
        auto r = Shell(Import(dir_.file(c.file), c.title, "--no-build"));
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(c.expect), std::string::npos) << r.output;
        EXPECT_EQ(ReadFile(src() + "/songs.json"), before);
    }
    EXPECT_FALSE(fs::exists(src() + "/imported"));

    // A title already in the catalogue is refused too, in any case: on a phone's file system
    // "Good" and "GOOD" are one file.
    ASSERT_EQ(Shell(Import(dir_.file("good.mp3"), "Good", "--no-build")).code, 0);
    const std::string once = ReadFile(src() + "/songs.json");
    for (const char* again : {"Good", "GOOD", "good"}) {
        auto r = Shell(Import(dir_.file("good.mp3"), again, "--no-build"));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.output.find("already in the catalogue"), std::string::npos) << r.output;
        EXPECT_EQ(ReadFile(src() + "/songs.json"), once);
    }
}

// What a file is comes from its bytes: a WAV called .mp3 is read as a WAV; a file of another
// format, or a damaged one, is refused saying what it is.
TEST_F(ImportCommandTest, FilesAreReadForWhatTheyAre) {
    const StereoBuffer clicks = ClickTrack(120, 30, 100, nullptr);
    WriteFile(dir_.file("really-a-wav.mp3"), WavWriter::Encode(clicks));
    std::string wav = WavWriter::Encode(clicks);
    // The first 20 bytes keep the RIFF and WAVE marks, enough for the file to be recognised as a
    // WAV, while the rest is replaced by 200 bytes of 0x7f that can't be read as one.
    WriteFile(dir_.file("broken-wav.mp3"), wav.substr(0, 20) + std::string(200, '\x7f'));
    // The length of 6 is needed because the literal holds a zero byte; without it the string would
    // end after "OggS".
    WriteFile(dir_.file("ogg.mp3"), std::string("OggS\0\2", 6) + std::string(4000, '\0'));
    WriteFile(dir_.file("flac.mp3"), std::string("fLaC") + std::string(4000, '\1'));
    struct Case {
        std::string file, title;
        int code;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"really-a-wav.mp3", "Renamed", 0, "a WAV file"},
        {"broken-wav.mp3", "Broken", 1, "a WAV file"},
        {"ogg.mp3", "Ogg", 1, "an Ogg file, not an MP3 or a WAV (unsupported format)"},
        {"flac.mp3", "Flac", 1, "a FLAC file, not an MP3 or a WAV (unsupported format)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto r = Shell(Import(dir_.file(c.file), c.title, "--no-build"));
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.expect), std::string::npos) << r.output;
    }
    // What was imported is an MP3 now, whatever came in.
    StereoBuffer back;
    std::string err;
    // Only the first case succeeds, so it gets id 1 and its file is 1-renamed.mp3. It must decode
    // as an MP3 although a WAV was given.
    EXPECT_TRUE(Mp3Reader::Decode(ReadFile(src() + "/imported/1-renamed.mp3"), back, err)) << err;
}

// Titles may hold "&": the served file keeps it, the address in the record escapes it.
TEST_F(ImportCommandTest, AnAmpersandInATitleIsEscapedInAddresses) {
    WriteFile(dir_.file("good.mp3"), Mp3(ClickTrack(124, 30, 100, nullptr)));
    const std::string out = dir_.path() + "/out";
    auto r = Shell(Import(
        dir_.file("good.mp3"), "Rock & Roll",
        "--resources-out " + Quote(out + "/res") + " --server-out " + Quote(out + "/srv") + " --jobs 2"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(out + "/srv/music/songs/Rock & Roll.mp3"));
    EXPECT_TRUE(fs::exists(out + "/srv/music/audition/Rock & Roll.mp3"));
    EXPECT_TRUE(fs::exists(out + "/srv/Rhythmora/level/Rock & Roll-hard.json"));
    const std::string list = BrindleTools::AESUtils::AESDecrypt(
        ReadFile(out + "/srv/Rhythmora/conf/SongList_v2.json"), BrindleTools::AESUtils::aesKey());
    // In the address the space becomes %20 and "&" becomes %26, while the files checked above
    // carry both characters as they are.
    EXPECT_NE(list.find("/music/songs/Rock%20%26%20Roll.mp3\""), std::string::npos) << list;
}

// Loudness, channels and tempo of songs a player might bring: a quiet one, one with a channel
// inverted, a swung one and one at a tempo between whole numbers.
class ImportedSound : public ::testing::Test {
protected:
    static StereoBuffer Song(Style style, double bpm, double seconds, uint64_t seed) {
        SongRecipe r;
        r.style = style;
        r.bpm = bpm;
        r.seed = seed;
        r.lengthSeconds = seconds;
        return SongRenderer::Render(Arranger::Compose(r), style, seed);
    }
    // The audio is handed over as a WAV, so no MP3 loss is added before the importer runs. A
    // failed Prepare is recorded but doesn't stop the test, because a function that returns a
    // value can't use ASSERT; p is returned either way.
    SongImporter::Prepared Prepare(const StereoBuffer& audio) {
        WriteFile(dir_.file("in.wav"), WavWriter::Encode(audio));
        SongImporter::Prepared p;
        std::string err;
        EXPECT_TRUE(SongImporter::Prepare(dir_.file("in.wav"), nullptr, p, err)) << err;
        return p;
    }
    static double Lufs(const std::string& mp3) {
        StereoBuffer b;
        std::string err;
        EXPECT_TRUE(Mp3Reader::Decode(mp3, b, err)) << err;
        LoudnessMeter m(b.sampleRate);
        m.Add(b.left.data(), b.right.data(), b.frames());
        return m.IntegratedLufs();
    }
    rhtest::TempDir dir_;
};

TEST_F(ImportedSound, AQuietSongComesOutAtTheCataloguesLoudness) {
    // The catalogue's loudness, measured on the songs the app ships.
    double sum = 0;
    int n = 0;
    for (const char* title : {"Say Were Sorry", "Midnight Ferry"}) {
        sum += Lufs(ReadFile(std::string(RH_BIN_DIR) + "/Resources/Musics/" + title + ".mp3"));
        ++n;
    }
    const double catalogue = sum / n;
    StereoBuffer quiet = Song(Style::House, 124, 30, 11);
    const float peak = quiet.Peak();
    // Scales the peak to -45 dB below full scale: the target is 10^(-45/20), about 0.0056, so a
    // song peaking at 0.8 is multiplied by about 0.007.
    const float toMinus45 = static_cast<float>(std::pow(10.0, -45.0 / 20.0) / peak);
    for (size_t i = 0; i < quiet.frames(); ++i) {
        quiet.left[i] *= toMinus45;
        quiet.right[i] *= toMinus45;
    }
    const auto p = Prepare(quiet);
    EXPECT_LT(p.inputLufs, -50.0);
    EXPECT_NEAR(Lufs(p.mp3), catalogue, 1.0);
    EXPECT_LE(p.truePeakDb, -1.0);
}

TEST_F(ImportedSound, AChannelUpsideDownIsNotSilence) {
    StereoBuffer s = Song(Style::SynthPop, 112, 30, 5);
    // With right equal to minus left, adding the channels gives zero everywhere. An importer that
    // mixed to mono before checking would take this song for silence.
    for (size_t i = 0; i < s.frames(); ++i) s.right[i] = -s.left[i];
    const auto p = Prepare(s);
    EXPECT_TRUE(p.channelInverted);
    EXPECT_NEAR(p.analysis.bpm, 112.0, 0.05);
    // Put right, so that a phone's single speaker hears it.
    StereoBuffer back;
    std::string err;
    ASSERT_TRUE(Mp3Reader::Decode(p.mp3, back, err)) << err;
    // Energy of the sum against energy of the difference: channels in step make side small, while
    // channels still opposed would make mid small. MP3 coding leaves some difference, hence a
    // factor of 10 and not a side of zero.
    double mid = 0, side = 0;
    for (size_t i = 0; i < back.frames(); ++i) {
        mid += std::pow(back.left[i] + back.right[i], 2);
        side += std::pow(back.left[i] - back.right[i], 2);
    }
    EXPECT_GT(mid, 10 * side);
}

TEST_F(ImportedSound, SwungAndFractionalTemposKeepTheirGrid) {
    struct Case {
        Style style;
        double bpm;
    };
    for (const Case c : {Case{Style::Chill, 90.0}, Case{Style::SynthPop, 104.6}, Case{Style::Trance, 133.35},
                         Case{Style::House, 121.7}}) {
        SCOPED_TRACE(c.bpm);
        const auto p = Prepare(Song(c.style, c.bpm, 40, 3));
        EXPECT_NEAR(p.analysis.bpm, c.bpm, 0.05);
        // Over the whole song the grid drifts less than a sixteenth.
        const double beats = p.analysis.durationMs / (60000.0 / c.bpm);
        EXPECT_LT(std::fabs(beats * (1 - c.bpm / p.analysis.bpm)), 0.25);
        // And it starts on the song's beats.
        const double period = 60000.0 / p.analysis.bpm;
        // A beat found slightly early gives a phase just under a full period, so the distance is
        // taken to the nearer end: with a period of 500 ms, a first beat at 1498 ms has phase 498
        // and is 2 ms off.
        const double phase = std::fmod(p.analysis.firstBeatMs, period);
        EXPECT_LT(std::min(phase, period - phase), 10.0);
    }
}

}  // namespace
