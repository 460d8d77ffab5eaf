// Where a level's chart and music are found: packaged, downloaded or on the content server.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Catalogue/LevelFiles.h"
#include "CatalogueFixture.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Application.h"
#include "Records/GameConfig.h"
#include "Records/NoteData.h"
#include "Records/SongData.h"

namespace {

// Supplies three catalogue songs named after the place where the tests put their files, and
// helpers that make charts and music small enough to check by hand.
class LevelFilesTest : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        // The server address is a global setting that some tests change, so it is kept here and
        // restored in TearDown.
        savedServer_ = GameConfig::contentServer;
        WritePackaged("GameData/SongList_v2.txt",
                      Encrypted(List({{1001, "Packaged"}, {1002, "Downloaded"}, {1003, "Nowhere"}})));
    }
    void TearDown() override {
        GameConfig::contentServer = savedServer_;
        CatalogueFixture::TearDown();
    }
    // One record per time, with the other values fixed: Chart({100, 200}) is the encrypted form of
    // [[100,"2",1],[200,"2",1]].
    static std::string Chart(const std::vector<int>& times) {
        std::string out = "[";
        for (size_t i = 0; i < times.size(); ++i)
            out += (i ? ",[" : "[") + std::to_string(times[i]) + ",\"2\",1]";
        return Encrypted(out + "]");
    }
    // Collects the note times handed to the callback. The optional flag receives ReadChart's own
    // result, which tells a chart read to its end from one that is missing or damaged.
    static std::vector<int> Read(const SongData& song, bool* whole = nullptr) {
        std::vector<int> times;
        const bool ok =
            LevelFiles::ReadChart(song, [&](const JsonElement& e) { times.push_back(NoteData(e).Time); });
        if (whole) *whole = ok;
        return times;
    }
    // A tenth of a second of silence, 8-bit mono WAV.
    static std::string Wav() {
        // One byte per sample at 44100 samples a second, so a tenth of a second is 4410 bytes.
        const uint32_t n = 4410;
        // WAV headers are little-endian, so the lowest byte goes first.
        auto u32 = [](uint32_t v) {
            return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        };
        auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        // The RIFF size counts what follows it: 36 header bytes plus the samples, here 4446.
        // Unsigned 8-bit audio rests at 128, so that value is silence and 0 would not be.
        return "RIFF" + u32(36 + n) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(44100) + u32(44100) +
               u16(1) + u16(8) + "data" + u32(n) + std::string(n, char(128));
    }
    // A song that is not in the catalogue, so names the catalogue might refuse can be tried on
    // LevelFiles directly.
    static SongData Named(const std::string& name, const std::string& url = "") {
        SongData s;
        s.SongName = name;
        s.SongUrl = url;
        return s;
    }
    std::string savedServer_;
};

TEST_F(LevelFilesTest, OneRuleSaysWhichNamesMayBecomeFileNames) {
    for (std::string good : {"Say Were Sorry", "Neon Harbor-hard", "曲", "A.B (live)"})
        EXPECT_TRUE(LevelFiles::IsSafeName(good)) << good;
    // Refused are separators of either kind, a colon, two dots in a row, control characters, and
    // names that are empty or only a dot. The zero-byte name needs its length spelled out, or the
    // string would end after "a".
    for (std::string bad : {std::string(), std::string("."), std::string(".."), std::string("../secret"),
                            std::string("a/b"), std::string("a\\b"), std::string("C:song"),
                            std::string("a..b"), std::string("a\0b", 3), std::string("line\nbreak")})
        EXPECT_FALSE(LevelFiles::IsSafeName(bad)) << bad;
    // A name the rule refuses has no place at all, whoever asks for it.
    for (std::string bad : {"../secret", "a/../../b", "..\\up"}) {
        // Carries an address, so that a null music download can only come from the name.
        const SongData song = Named(bad, "http://content.test/x.mp3");
        EXPECT_EQ(LevelFiles::PackagedChart(song), "") << bad;
        EXPECT_EQ(LevelFiles::PackagedMusic(song), "") << bad;
        EXPECT_EQ(LevelFiles::DownloadedChart(song), "") << bad;
        EXPECT_EQ(LevelFiles::DownloadedMusic(song), "") << bad;
        EXPECT_EQ(LevelFiles::ChartMD5(song), "") << bad;
        EXPECT_EQ(LevelFiles::LoadMusic(song), nullptr) << bad;
        EXPECT_EQ(LevelFiles::MusicDownload(song), nullptr) << bad;
    }
}

TEST_F(LevelFilesTest, SongsByNameOrIdAndTheirPlaces) {
    SongData* song = LevelFiles::FindSong("Downloaded");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->LevelID, 1002);
    // FindSong takes a song's name or its level id written as text.
    EXPECT_EQ(LevelFiles::FindSong("1003"), LevelFiles::FindSong("Nowhere"));
    EXPECT_EQ(LevelFiles::FindSong("no such song"), nullptr);

    const std::string data = Engine::Application::persistentDataPath();
    // The chart name ends in "-hard" although this record's difficulty is "normal"; do not derive
    // it from that field.
    EXPECT_EQ(LevelFiles::ChartName(song), "Downloaded-hard");
    EXPECT_EQ(LevelFiles::ChartName(nullptr), "");
    // Packaged places are resource paths without an extension, relative to the Resources root.
    // Downloaded places are full file paths with one.
    EXPECT_EQ(LevelFiles::PackagedChart(*song), "Level/Downloaded-hard");
    EXPECT_EQ(LevelFiles::PackagedMusic(*song), "Musics/Downloaded");
    EXPECT_EQ(LevelFiles::DownloadedChart(*song), data + "/Level/Downloaded-hard.json");
    EXPECT_EQ(LevelFiles::DownloadedMusic(*song), data + "/Downloaded.mp3");
    EXPECT_EQ(LevelFiles::PackagedList("SongList_v2"), "GameData/SongList_v2");
    EXPECT_EQ(LevelFiles::DownloadedList("DailySongList"), data + "/GameData/DailySongList.json");

    // The server address is the configured one, with or without a closing slash.
    for (const char* server : {"http://content.test:9000", "http://content.test:9000/"}) {
        // The address is read at each call, so a change takes effect at once. The slash must be
        // neither doubled nor lost.
        GameConfig::contentServer = server;
        EXPECT_EQ(LevelFiles::ChartUrl(*song),
                  "http://content.test:9000/Rhythmora/level/Downloaded-hard.json");
        EXPECT_EQ(LevelFiles::PreviewUrl(*song), "http://content.test:9000/music/audition/Downloaded.mp3");
        EXPECT_EQ(LevelFiles::ListUrl("version_v2"),
                  "http://content.test:9000/Rhythmora/conf/version_v2.json");
    }
    const SongData remote = Named("Remote", "http://cdn.test/music/songs/Remote.mp3");
    // Music has its own address in the song record and ignores the content server, unlike charts
    // and previews.
    EXPECT_EQ(LevelFiles::MusicUrl(remote), "http://cdn.test/music/songs/Remote.mp3");
}

TEST_F(LevelFilesTest, APackagedChartWinsOverADownloadAndADamagedDownloadIsDeleted) {
    SongData* packaged = LevelFiles::FindSong("Packaged");
    SongData* downloaded = LevelFiles::FindSong("Downloaded");
    SongData* nowhere = LevelFiles::FindSong("Nowhere");
    ASSERT_TRUE(packaged && downloaded && nowhere);
    WritePackaged("Level/Packaged-hard.txt", Chart({100, 200}));
    // The time 999 would show up below if the download were preferred to the packaged chart.
    WriteDownloaded("Level/Packaged-hard.json", Chart({999}));
    WriteDownloaded("Level/Downloaded-hard.json", Chart({300}));

    EXPECT_EQ(LevelFiles::ChartSource(*packaged), LevelFiles::Source::Packaged);
    EXPECT_EQ(LevelFiles::ChartSource(*downloaded), LevelFiles::Source::Downloaded);
    EXPECT_EQ(LevelFiles::ChartSource(*nowhere), LevelFiles::Source::None);
    bool whole = false;
    EXPECT_EQ(Read(*packaged, &whole), (std::vector<int>{100, 200}));
    EXPECT_TRUE(whole);
    EXPECT_EQ(Read(*downloaded, &whole), (std::vector<int>{300}));
    EXPECT_TRUE(whole);
    // A missing chart and a damaged one look the same to the caller, no notes and false. The
    // difference is on disk, where the damaged file is removed.
    EXPECT_TRUE(Read(*nowhere, &whole).empty());
    EXPECT_FALSE(whole);

    const std::string damaged = WriteDownloaded("Level/Nowhere-hard.json", "not a chart");
    EXPECT_TRUE(Read(*nowhere, &whole).empty());
    EXPECT_FALSE(whole);
    EXPECT_FALSE(std::filesystem::exists(damaged)) << "fetched again next time";
}

TEST_F(LevelFilesTest, UnsafeNamesAddressNoFile) {
    // This is where the name would lead if it were simply joined to the path:
    // Level/../secret-hard.json inside the data folder.
    const std::string outside = Engine::Application::persistentDataPath() + "/secret-hard.json";
    // A valid chart, so an empty result below means that the name was refused and not that the
    // file could not be read.
    WriteFile(outside, Chart({1}));
    const SongData escape = Named("../secret", "http://cdn.test/x.mp3");
    rhtest::LogCapture log;
    EXPECT_EQ(LevelFiles::ChartSource(escape), LevelFiles::Source::None);
    EXPECT_EQ(LevelFiles::MusicSource(escape), LevelFiles::Source::None);
    EXPECT_TRUE(Read(escape).empty());
    EXPECT_TRUE(log.Contains("refusing chart name"));
    EXPECT_EQ(LevelFiles::LoadMusic(escape), nullptr);
    EXPECT_EQ(LevelFiles::ChartDownload(escape), nullptr);
    EXPECT_EQ(LevelFiles::MusicDownload(escape), nullptr);
    // A damaged chart is deleted after a failed read; a refused name must not reach that step and
    // remove a file elsewhere.
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(LevelFilesTest, MusicComesPackagedThenDownloadedAndDownloadsGoWhereTheRunLooks) {
    const SongData packaged = Named("Packaged");
    const SongData downloaded = Named("Downloaded", "http://cdn.test/music/songs/Downloaded.mp3");
    const SongData nowhere = Named("Nowhere");
    WritePackaged("Musics/Packaged.wav", Wav());
    WriteDownloaded("Downloaded.mp3", Wav());  // decoded by its content, whatever the extension says

    EXPECT_EQ(LevelFiles::MusicSource(packaged), LevelFiles::Source::Packaged);
    EXPECT_EQ(LevelFiles::MusicSource(downloaded), LevelFiles::Source::Downloaded);
    EXPECT_EQ(LevelFiles::MusicSource(nowhere), LevelFiles::Source::None);
    EXPECT_NE(LevelFiles::LoadMusic(packaged), nullptr);
    EXPECT_NE(LevelFiles::LoadMusic(downloaded), nullptr);
    EXPECT_EQ(LevelFiles::LoadMusic(nowhere), nullptr);

    GameConfig::contentServer = "http://content.test:9000";
    auto chart = LevelFiles::ChartDownload(downloaded);
    ASSERT_NE(chart, nullptr);
    // Each download saves to the very path the lookup checks, so a finished one is found as
    // Source::Downloaded without further steps. If the two paths drifted apart, the file would be
    // fetched and then never found.
    EXPECT_EQ(chart->downUrl, LevelFiles::ChartUrl(downloaded));
    EXPECT_EQ(chart->savePath, LevelFiles::DownloadedChart(downloaded));
    auto music = LevelFiles::MusicDownload(downloaded);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->downUrl, downloaded.SongUrl);
    EXPECT_EQ(music->savePath, LevelFiles::DownloadedMusic(downloaded));
    EXPECT_EQ(LevelFiles::MusicDownload(nowhere), nullptr) << "no address to fetch it from";
}

}  // namespace
