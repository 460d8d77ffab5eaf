// A player's own song handed to the game (a file dropped on the window) made into a level of
// "My songs" by the game's own import, then played; and files that are no song refused with
// words a player can act on, the data folder left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "App/GameScene.h"
#include "App/LevelStarter.h"
#include "App/OwnSongDrops.h"
#include "BrindleTools/MD5Utils.h"
#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Panel/UIManager.h"
#include "Records/OwnSongEvent.h"
#include "Records/SongData.h"
#include "Run/GameManager.h"
#include "Screens/ImportPanel.h"
#include "Songmaking/OwnSongImport.h"
#include "Support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under a folder with its MD5, but the game's log and preference store, which go on as
// they do: what "changes nothing" is checked against.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.rfind("prefs", 0) == 0 || name.find(".log") != std::string::npos)
            continue;
        out[fs::relative(e.path(), dir).string()] =
            BrindleTools::MD5Utils::GetMD5HashFromFile(e.path().string());
    }
    return out;
}

// A mono 16-bit WAV of a click every half second (120 BPM), each bar's first one higher.
std::string ClickWav(double seconds) {
    const int rate = 44100;
    std::vector<float> samples(static_cast<size_t>(seconds * rate), 0.0f);
    int k = 0;
    for (double ms = 100; ms < seconds * 1000 - 100; ms += 500, ++k) {
        const auto at = static_cast<size_t>(ms * rate / 1000);
        const double f = k % 4 == 0 ? 1760 : 1320;
        for (size_t i = 0; i < 2205 && at + i < samples.size(); ++i) {
            const double x = static_cast<double>(i) / rate;
            samples[at + i] += static_cast<float>(0.8 * std::sin(2 * M_PI * f * x) * std::exp(-x / 0.01));
        }
    }
    std::string pcm;
    for (float v : samples) {
        const auto q = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
        pcm.push_back(static_cast<char>(q & 0xff));
        pcm.push_back(static_cast<char>((q >> 8) & 0xff));
    }
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(36 + static_cast<uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(pcm.size())) +
           pcm;
}

class OwnSongTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        drops_ = OwnSongDrops::Launch();
        OwnSongBus::AddListener(
            OwnSongEvent::Done, Engine::Ref<Engine::Component>(drops_),
            [this](Engine::Component*, const OwnSongProgress& p) { posted_.push_back(p); });
        OwnSongBus::AddListener(
            OwnSongEvent::Failed, Engine::Ref<Engine::Component>(drops_),
            [this](Engine::Component*, const OwnSongProgress& p) { posted_.push_back(p); });
    }

    // Drops a file on the window and runs frames until its import has ended (the worker runs
    // in real time beside the virtual clock).
    OwnSongProgress DropAndWait(const std::string& path) {
        platform().InjectFileDrop(path);
        Step();
        OwnSongImport* import = OwnSongImport::Instance();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (import->Busy() && std::chrono::steady_clock::now() < giveUp) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Step();
        return import->Progress();
    }

    rhtest::TempDir files_;
    OwnSongDrops* drops_ = nullptr;
    std::vector<OwnSongProgress> posted_;
};

TEST_F(OwnSongTest, ASongOfOurOwnDroppedOnTheWindowBecomesALevelAutoplayFinishesPerfectly) {
    const std::string music = std::string(RH_BIN_DIR) + "/Resources/Musics/Paper Lanterns.mp3";
    ASSERT_TRUE(fs::exists(music));
    const std::string dropped = files_.file("paper_lanterns  (live).mp3");
    fs::copy_file(music, dropped);

    const OwnSongProgress done = DropAndWait(dropped);
    ASSERT_EQ(done.state, OwnSongProgress::State::Done) << done.error;
    EXPECT_EQ(done.songName, "paper lanterns (live)");
    EXPECT_EQ(done.file, "paper_lanterns  (live).mp3");
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0].songName, done.songName);
    // The import panel followed it and shows the new song; the player closes it.
    auto* panel = dynamic_cast<ImportPanel*>(UIManager::Instance()->GetPanel(UIManager::UIType::IMPORT));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::UIType::IMPORT));
    EXPECT_EQ(panel->view(), ImportPanel::View::Done);
    panel->OkClick();
    for (int i = 0; i < 120 && UIManager::Instance()->IsActive(UIManager::UIType::IMPORT); ++i) Step();
    EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::UIType::IMPORT));

    // In the catalogue at once, with its files where downloaded songs are.
    DataManager* data = DataManager::Instance();
    ASSERT_EQ(data->GetMySongList().size(), 1u);
    SongData* song = LevelFiles::FindSong(done.songName);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(LevelFiles::ChartSource(*song), LevelFiles::Source::Downloaded);
    EXPECT_EQ(LevelFiles::MusicSource(*song), LevelFiles::Source::Downloaded);
    EXPECT_GT(fs::file_size(LevelFiles::DownloadedPreview(*song)), 100000u) << "the song list's listen";
    EXPECT_FALSE(fs::exists(LevelFiles::DownloadedMusic(*song) + ".part"));

    // The game starts again: the song is read back from the list with the catalogue.
    const int levelId = song->LevelID;
    Engine::DestroyImmediate(data->gameObject());
    data = DataManager::Instance();
    ASSERT_EQ(data->GetMySongList().size(), 1u);
    EXPECT_EQ(data->GetMySongList()[0]->LevelID, levelId);
    EXPECT_GE(levelId, DataManager::kFirstMySongLevelId);

    GameScene::Launch launch;
    launch.song = done.songName;
    launch.autoplay = true;
    launch.reportPath = dataDir() + "/report.json";
    GameScene::Register(launch);
    ASSERT_TRUE(Engine::SceneManager::LoadScene(GameScene::kName));
    for (int i = 0; i < 60 * 400 && !fs::exists(launch.reportPath); ++i) {
        Step();
        if (i == 60 * 10) {
            // A file dropped while the run is played is refused; the run goes on.
            ASSERT_TRUE(GameManager::Instance() && GameManager::Instance()->IsPlay);
            platform().InjectFileDrop(dropped);
            Step();
            EXPECT_FALSE(OwnSongImport::Instance()->Busy());
            EXPECT_EQ(OwnSongImport::Instance()->Progress().songName, done.songName) << "nothing new started";
        }
    }
    ASSERT_TRUE(fs::exists(launch.reportPath));
    const auto report = nlohmann::json::parse(ReadAll(launch.reportPath));
    EXPECT_EQ(report["song"], done.songName);
    EXPECT_EQ(report["ending"], "finished");
    EXPECT_EQ(report["deaths"], 0);
    EXPECT_GT(report["landingCount"].get<int>(), 100);
    EXPECT_EQ(report["perfect"], report["landingCount"]) << "every landing perfect";
    EXPECT_EQ(LevelStarter::exitCode(), 0);
}

TEST_F(OwnSongTest, FilesThatAreNoSongFailWithWordsAndChangeNothing) {
    // A song made before: its record and files must come through every failure untouched.
    const std::string list =
        R"([[100000,"Old Song","","normal","star",0,"",100,"","steady",120,0,60000,"3","0","1",1]])";
    {
        fs::create_directories(dataDir() + "/GameData");
        std::ofstream(LevelFiles::MySongList(), std::ios::binary) << list;
    }
    std::string ogg = "OggS";
    ogg.resize(4096, '\0');
    struct Case {
        const char* file;
        std::string bytes;
        std::string error;  // the start of what the player reads
    };
    const Case cases[] = {
        {"notes.mp3", "These are my notes for Monday, not a song.\n", OwnSongImport::kNotAudio},
        {"tune.mp3", ogg, "This file is not a song the game can play: it is an Ogg file"},
        {"jingle.wav", ClickWav(4), "The song is too short"},
        {"broken.wav", ClickWav(40).substr(0, 20) + std::string(200, '\x7f'), "The file is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = files_.file(c.file);
        std::ofstream(path, std::ios::binary) << c.bytes;
        posted_.clear();
        const auto before = Snapshot(dataDir());
        const OwnSongProgress failed = DropAndWait(path);
        EXPECT_EQ(failed.state, OwnSongProgress::State::Failed);
        EXPECT_EQ(failed.error.rfind(c.error, 0), 0u) << failed.error;
        ASSERT_EQ(posted_.size(), 1u);
        EXPECT_EQ(posted_[0].error, failed.error);
        auto* panel = dynamic_cast<ImportPanel*>(UIManager::Instance()->GetPanel(UIManager::UIType::IMPORT));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->view(), ImportPanel::View::Failed);
        panel->OkClick();
        EXPECT_EQ(Snapshot(dataDir()), before);
        EXPECT_EQ(ReadAll(LevelFiles::MySongList()), list);
        EXPECT_EQ(DataManager::Instance()->GetMySongList().size(), 1u);
    }
    // A folder or a file that is not there does not start at all.
    EXPECT_FALSE(drops_->Offer(files_.path()));
    EXPECT_FALSE(drops_->Offer(files_.file("gone.mp3")));
    EXPECT_FALSE(OwnSongImport::Instance()->Busy());
}

// A level that cannot be written (here its chart's folder is a file) fails saying so, and what
// was written of it before is taken away again.
TEST_F(OwnSongTest, ALevelThatCannotBeSavedLeavesNothingBehind) {
    std::ofstream(dataDir() + "/Level", std::ios::binary) << "a file where the chart folder goes";
    const auto before = Snapshot(dataDir());
    const std::string path = files_.file("clicks.wav");
    std::ofstream(path, std::ios::binary) << ClickWav(30);
    const OwnSongProgress failed = DropAndWait(path);
    EXPECT_EQ(failed.state, OwnSongProgress::State::Failed);
    EXPECT_EQ(failed.error.rfind("The level could not be saved", 0), 0u) << failed.error;
    EXPECT_EQ(Snapshot(dataDir()), before);
    EXPECT_TRUE(DataManager::Instance()->GetMySongList().empty());
}

// A new song joins the list on disk after the songs already in it, with the next id; a list that
// does not read is kept aside whole, never written over.
TEST_F(OwnSongTest, AnImportKeepsTheListItJoins) {
    const std::string kept =
        R"([[100004,"Old Song","","normal","star",0,"",100,"","steady",120,0,60000,"3","0","1",1]])";
    struct Case {
        const char* what;
        std::string list;
        int newId;
        size_t records;
        bool setAside;
    };
    const Case cases[] = {
        {"a list of one song", kept, 100005, 2, false},
        {"a damaged list", kept.substr(0, 40), DataManager::kFirstMySongLevelId, 1, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dataDir() + "/GameData");
        fs::create_directories(dataDir() + "/GameData");
        std::ofstream(LevelFiles::MySongList(), std::ios::binary) << c.list;
        Engine::DestroyImmediate(DataManager::Instance()->gameObject());
        const std::string path = files_.file("clicks " + std::to_string(++n) + ".wav");
        std::ofstream(path, std::ios::binary) << ClickWav(30);
        const OwnSongProgress done = DropAndWait(path);
        ASSERT_EQ(done.state, OwnSongProgress::State::Done) << done.error;
        const auto list = nlohmann::json::parse(ReadAll(LevelFiles::MySongList()));
        ASSERT_EQ(list.size(), c.records);
        EXPECT_EQ(list.back()[0], c.newId);
        EXPECT_EQ(list.back()[1], done.songName);
        if (c.records == 2) {
            EXPECT_EQ(list[0], nlohmann::json::parse(kept)[0]) << "the old record as it was";
        }
        const std::string aside = dataDir() + "/GameData/MySongs.damaged.json";
        EXPECT_EQ(fs::exists(aside), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(ReadAll(aside), c.list) << "the damaged list whole";
        }
        EXPECT_EQ(DataManager::Instance()->GetMySongList().back()->LevelID, c.newId);
    }
}

TEST(OwnSongNames, TitlesComeFromTheFileNameTidiedAndUnique) {
    const std::pair<const char*, const char*> titles[] = {
        {"/music/My_Song.mp3", "My Song"},
        {"/music/  two   spaces .mp3", "two spaces"},
        {"C:/x/a:b*c?.wav", "abc"},
        {"/music/...hidden..mp3", "hidden"},
        {"/music/..mp3", OwnSongImport::kFallbackTitle},
        {"/music/Café del Mar.mp3", "Café del Mar"},
        {"/music/loud.final.master.mp3", "loud.final.master"},
    };
    for (const auto& [path, title] : titles) EXPECT_EQ(OwnSongImport::TitleFromFile(path), title) << path;
    const std::string longName(80, 'a');
    EXPECT_EQ(OwnSongImport::TitleFromFile("/m/" + longName + ".mp3").size(), 60u);

    const std::vector<std::string> taken = {"Rain", "rain 2", "Rain 3"};
    auto isTaken = [&](const std::string& n) {
        for (const auto& t : taken)
            if (t.size() == n.size() && std::equal(t.begin(), t.end(), n.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                return true;
        return false;
    };
    EXPECT_EQ(OwnSongImport::UniqueTitle("Rain", isTaken), "Rain 4");
    EXPECT_EQ(OwnSongImport::UniqueTitle("Snow", isTaken), "Snow");
}

}  // namespace
