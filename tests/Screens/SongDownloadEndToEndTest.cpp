// The whole way from a song that is not on the device to a finished run: the real content tool
// serves the build's content on loopback and drops connections; the download screen fetches the
// music and the chart with progress, resumes after each drop, and the run plays through under
// the autopilot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Run/AutoPilot.h"
#include "Run/GameManager.h"
#include "Run/RunFittings.h"
#include "Run/RunRandom.h"
#include "ScreenFixture.h"
#include "Support/ServeProcess.h"

namespace {

class SongDownloadEndToEndTest : public screentest::ScreenTest {};

TEST_F(SongDownloadEndToEndTest, ASongNotOnTheDeviceIsFetchedThroughDropsAndPlayedThrough) {
    const std::string content = RH_CONTENT_SERVER_DIR;
    DataManager* data = DataManager::Instance();
    // The shortest song that only the server has.
    SongData* song = nullptr;
    uintmax_t size = 0;
    for (SongData* s : data->GetAllSongList("normal")) {
        if (LevelFiles::MusicSource(*s) != LevelFiles::Source::None) continue;
        const std::string file = content + "/music/songs/" + s->SongName + ".mp3";
        std::error_code ec;
        const uintmax_t n = std::filesystem::file_size(file, ec);
        if (!ec && (!song || n < size)) {
            song = s;
            size = n;
        }
    }
    ASSERT_NE(song, nullptr) << "no song of " << content << " is left to the server";
    ASSERT_EQ(LevelFiles::ChartSource(*song), LevelFiles::Source::None);

    // Every body of the music is cut after 40% of the file, so the download takes three
    // connections (the third answer is shorter than the cut); the chart is smaller than that and
    // comes whole.
    const int64_t cutAt = static_cast<int64_t>(size * 2 / 5);
    rhtest::ServeProcess server(content, {"--drop-prob", "1", "--drop-after", std::to_string(cutAt)},
                                dataDir());
    ASSERT_TRUE(server.up());
    GameConfig::contentServer = server.base();
    const std::string oldBase = "http://127.0.0.1:8750";
    ASSERT_EQ(song->SongUrl.rfind(oldBase, 0), 0u) << song->SongUrl;
    song->SongUrl = server.base() + song->SongUrl.substr(oldBase.size());

    // The run controller and the autopilot, as `--autoplay` sets them up.
    RunFittings::RegisterArt();
    RunRandom::Seed(3);
    auto* gm = Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
    auto* pilot = Engine::SceneObject::Create("AutoPilot")->AddComponent<AutoPilot>();
    pilot->endlessLoops = 0;
    Step(2);

    // The player taps the song's play button in the list.
    auto* area = UIKit::Node("area", ui->transform(), {0.5f, 0.5f}, {}, {720, 900});
    SongListView* list = SongListView::Create(area);
    Step(2);
    list->ReloadData(SongListView::kAllTab);
    SongItem* row = nullptr;
    for (auto& r : list->ListItmes)
        if (auto* item = r->gameObject()->GetComponent<SongItem>()) row = item;
    ASSERT_NE(row, nullptr);
    row->InitData(song, song->listIndex);
    row->BtnPlayClick();
    auto* panel = dynamic_cast<DownLoadPanel*>(ui->GetPanel(UIManager::UIType::DOWNLOAD));
    ASSERT_NE(panel, nullptr);

    std::vector<int> shown;
    ASSERT_TRUE(StepUntil(
        [&] {
            const std::string t = panel->progressText->text();
            const int pct = std::stoi(t);
            if (shown.empty() || shown.back() != pct) shown.push_back(pct);
            return panel->isStartGame || !panel->isDownload;
        },
        60))
        << "progress " << panel->progressText->text();
    ASSERT_TRUE(panel->isStartGame) << panel->tipText->text();
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::DOWNLOAD));
    // The list stands in for the menu, which the run's start closes with every panel: the panels'
    // canvas is over the run's, so a list left up would take the steering finger.
    area->gameObject()->SetActive(false);

    // Progress climbed through the drops and never went back.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << testing::PrintToString(shown);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int p) { return p > 0 && p < 100; }));
    EXPECT_EQ(shown.back(), 100);
    // Two cut bodies, each followed by a resume from where it stopped.
    std::string target = song->SongUrl.substr(server.base().size());
    const auto musicLines = server.Requests(target);
    const auto resumed = std::count_if(musicLines.begin(), musicLines.end(), [](const std::string& l) {
        return l.find(" 206 ") != std::string::npos;
    });
    EXPECT_GE(resumed, 2) << rhtest::ReadFile(dataDir() + "/access.log");
    EXPECT_EQ(std::filesystem::file_size(LevelFiles::DownloadedMusic(*song)), size);
    EXPECT_EQ(rhtest::ReadFile(LevelFiles::DownloadedChart(*song)),
              rhtest::ReadFile(content + "/Rhythmora/level/" + song->SongName + "-hard.json"));

    // The same run `--play` starts: the song, its music, an endless run.
    EXPECT_EQ(gm->CurrentSong, song);
    EXPECT_EQ(gm->CurSongDiff, "endless");
    ASSERT_TRUE(gm->music && gm->music->clip());
    EXPECT_GE(gm->music->clip()->length() * 1000.0, song->EndTime);

    for (int i = 0; i < 60 * 60 * 6 && !pilot->finished; ++i) Step();
    ASSERT_TRUE(pilot->finished) << pilot->report.landings.size() << " landings";
    EXPECT_TRUE(pilot->report.deaths.empty());
    EXPECT_GT(pilot->report.landings.size(), 100u);
    EXPECT_GE(pilot->report.landings.back().noteTimeMs, song->EndTime - 5000);  // to the end of the chart
    double worst = 0;
    for (const auto& l : pilot->report.landings) worst = std::max(worst, std::fabs(l.errorMs));
    EXPECT_LT(worst, 40.0);
}

}  // namespace
