/*
 * Takes the screen that prepares a song through packaged files, finished downloads, broken
 * transfers, a time-out and the way back to the menu. A test opens the panel with a song through
 * Open, steps frames until the panel settles, and reads the outcome from the panel's widgets and
 * from RunProbe, which records the GamePlay post that starts a run. Local servers stand in for the
 * network; their handlers work on other threads, so what they share with a test is atomic or under
 * a mutex. Stepped time drives the panel, while the servers' waits run in real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "Catalogue/LevelFiles.h"
#include "Engine/Core/SceneObject.h"
#include "Panel/UIProgressBar.h"
#include "Run/RunRandom.h"
#include "ScreenFixture.h"

using BrindleTools::DownloadMgr;

namespace {

// Lets a waiting server handler go when the test ends, however it ends.
struct Release {
    std::atomic<bool>& flag;
    // Runs on an early return from a failed assertion too, so a handler is not left waiting out
    // its full limit.
    ~Release() { flag = true; }
};

// Waits for `flag`, at most `seconds`.
inline void WaitFlag(const std::atomic<bool>& flag, double seconds = 30) {
    // Real time, not the platform's stepped time, since handlers wait on their own threads while
    // the test steps frames.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!flag && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Hears GamePlay as the run controller does.
class RunProbe : public Engine::Component {
public:
    int posts = 0;
    SongData* song = nullptr;
    std::shared_ptr<Engine::AudioClip> clip;
    // Stays -1 until a post arrives, which no real scene index can be.
    int scene = -1;
    std::string kind;
    void Awake() override {
        GamePlayBus::AddListener(
            MainSceneEvent::GamePlay, Engine::Ref<Engine::Component>(this),
            [this](Engine::Component*, SongData* const& s, const std::shared_ptr<Engine::AudioClip>& c,
                   const int& i, const std::string& k) {
                ++posts;
                song = s;
                clip = c;
                scene = i;
                kind = k;
            });
    }
};

class DownLoadPanelTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        probe = Engine::SceneObject::Create("probe")->AddComponent<RunProbe>();
        RunRandom::Seed(5);
    }
    DownLoadPanel* Open(SongData* song, const std::string& kind = "endless") {
        auto* p = dynamic_cast<DownLoadPanel*>(ui->ShowPanel(UIManager::UIType::DOWNLOAD, true));
        EXPECT_NE(p, nullptr);
        // The panel has to be up before InitData starts the preparation, and that can already fail
        // inside the call.
        if (p) p->InitData(song, kind);
        return p;
    }
    // The first song of the catalogue whose music and chart are both in the package.
    SongData* PackagedSong() {
        for (SongData* s : DataManager::Instance()->GetAllSongList("normal"))
            if (LevelFiles::MusicSource(*s) == LevelFiles::Source::Packaged &&
                LevelFiles::ChartSource(*s) == LevelFiles::Source::Packaged)
                return s;
        return nullptr;
    }
    void WriteMusic(const SongData& s, double seconds) {
        rhtest::WriteFile(LevelFiles::DownloadedMusic(s), screentest::Wav(seconds));
    }
    // The word "chart" is enough as content, because these tests end at the GamePlay post and do
    // not play the chart.
    void WriteChart(const SongData& s) { rhtest::WriteFile(LevelFiles::DownloadedChart(s), "chart"); }
    // A failure is the whole picture together: preparation ended, both buttons offered and the
    // failure text shown.
    bool Failed(DownLoadPanel* p) {
        return !p->isDownload && p->closeBtn->activeSelf() && p->retryBtn->activeSelf() &&
               p->tipText->text() == DownLoadPanel::kFailText;
    }
    bool Idle() {
        auto& d = DownloadMgr::Instance();
        // Pumps the manager first, so transfers that have just ended are taken off before the
        // counts are read.
        d.Update();
        return d.QueuedCount() == 0 && d.WaitingCount() == 0 && d.ThreadCount() == 0;
    }

    RunProbe* probe = nullptr;
};

TEST_F(DownLoadPanelTest, APackagedSongStartsJustAfterOneAndAHalfSecondsWithFullProgressAndNoDownload) {
    SongData* song = PackagedSong();
    ASSERT_NE(song, nullptr);
    PlayerLocalData::SetPlayingSongIdx(song->listIndex);  // the next song is packaged too
    DownLoadPanel* p = Open(song);
    EXPECT_EQ(p->progressText->text(), "100%");
    EXPECT_FLOAT_EQ(p->progressBar->value(), 1.0f);
    EXPECT_EQ(p->tipText->text(), DownLoadPanel::kTipText);
    EXPECT_FALSE(p->closeBtn->activeSelf());
    EXPECT_TRUE(p->downNode->activeSelf());
    EXPECT_FALSE(p->loadNode->activeSelf());
    // 1.45 s and then 0.1 s more put the start between 1.45 and 1.55 s.
    StepSeconds(1.45);
    EXPECT_EQ(probe->posts, 0);
    StepSeconds(0.1);
    ASSERT_EQ(probe->posts, 1);
    EXPECT_EQ(probe->song, song);
    ASSERT_NE(probe->clip, nullptr);
    EXPECT_EQ(probe->kind, "endless");
    // The scene equals the position of the song's first level, which holds while that position is
    // at most 4; beyond it the scene is drawn at random.
    const int first = DataManager::Instance()->GetLevelListBySongID(song->SongID).front()->listIndex;
    EXPECT_EQ(probe->scene, first);
    EXPECT_TRUE(p->isStartGame);
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::DOWNLOAD));
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(rhtest::Exists(LevelFiles::DownloadedMusic(*song)));
    // Started once: the hidden panel stays still.
    StepSeconds(2);
    EXPECT_EQ(probe->posts, 1);
}

TEST_F(DownLoadPanelTest, DownloadedMusicShorterThanItsChartIsDeletedAndTheFailureShown) {
    // The chart runs for 60000 ms and the music lasts one second, so the file exists but cannot be
    // the whole song.
    auto songs = Catalogue(1, [](SongData& s, int) { s.EndTime = 60000; });
    WriteMusic(*songs[0], 1.0);
    WriteChart(*songs[0]);
    DownLoadPanel* p = Open(songs[0]);
    EXPECT_EQ(p->progressText->text(), "100%");
    ASSERT_TRUE(StepUntil([&] { return !p->isDownload; }));
    EXPECT_TRUE(Failed(p));
    EXPECT_FALSE(p->loadAudioFinish);
    EXPECT_FALSE(rhtest::Exists(LevelFiles::DownloadedMusic(*songs[0])));
    EXPECT_EQ(probe->posts, 0);

    // Nothing moves on after a failure: no time-out, no dots, no start.
    const std::string dots = p->loadingText->text();
    const float textTime = p->textTime;
    // Long enough to pass the sixty-second limit, so a clock still running would show in
    // `waitTime`.
    StepSeconds(65);
    EXPECT_EQ(p->waitTime, 0.0f);
    EXPECT_EQ(p->textTime, textTime);
    EXPECT_EQ(p->loadingText->text(), dots);
    EXPECT_TRUE(Failed(p));
    EXPECT_EQ(probe->posts, 0);
}

TEST_F(DownLoadPanelTest, AFailedChartCancelsTheMusicDownloadAndRetryResumesIt) {
    const std::string music = screentest::Wav(3.0);
    const size_t cut = 9000;
    std::atomic<bool> release{false}, serveAll{false};
    // Guards `ranges`, which the server's handler fills while the test's thread goes on.
    std::mutex m;
    std::vector<std::string> ranges;
    rhtest::RawServer musicServer([&](int fd, const std::string& head, int) {
        const size_t at = head.find("Range: bytes=");
        // "Range: bytes=" is 13 characters long, so a resume after 9000 bytes leaves "9000-". No
        // such header leaves an empty string, meaning the whole file was asked for.
        const std::string range =
            at == std::string::npos ? "" : head.substr(at + 13, head.find("\r\n", at) - at - 13);
        {
            std::lock_guard<std::mutex> lk(m);
            ranges.push_back(range);
        }
        const std::string common = "ETag: \"m1\"\r\nAccept-Ranges: bytes\r\n";
        // Promises the full length but sends 9000 bytes, which leaves a partial file to resume
        // from.
        if (range.empty()) {
            // The whole file asked for: its head only, then the line drops.
            rhtest::RawSend(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(music.size()) +
                                    "\r\n" + common + "\r\n" + music.substr(0, cut));
            return;
        }
        if (!serveAll) {
            // A resume that hangs until the test lets go, then fails.
            WaitFlag(release);
            rhtest::RawSend(fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        // The number is read up to the dash, so "9000-" gives 9000 and the reply carries the bytes
        // from there to the end.
        const size_t from = std::stoul(range);
        rhtest::RawSend(fd, "HTTP/1.1 206 Partial Content\r\nContent-Length: " +
                                std::to_string(music.size() - from) + "\r\nContent-Range: bytes " +
                                std::to_string(from) + "-" + std::to_string(music.size() - 1) + "/" +
                                std::to_string(music.size()) + "\r\n" + common + "\r\n" + music.substr(from));
    });
    // Declared after the server whose handler waits on the flag, so it is destroyed first and the
    // handler is let go before the server is.
    Release letGo{release};
    std::atomic<bool> chartThere{false};
    rhtest::ScriptedServer chartServer([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        r.status = chartThere ? 200 : 404;
        r.body = chartThere ? "chart" : "";
    });
    GameConfig::contentServer = chartServer.url("");
    auto songs = Catalogue(1, [&](SongData& s, int) {
        s.SongUrl = musicServer.url("/music.mp3");
        // Two seconds of chart under three seconds of music, so the finished file passes the
        // length check.
        s.EndTime = 2000;
    });
    DownLoadPanel* p = Open(songs[0]);
    ASSERT_TRUE(StepUntil([&] { return !p->isDownload; }, 20));
    EXPECT_TRUE(Failed(p));
    // Kept for comparison: the bar must stand still after the failure, although the music attempt
    // is still open.
    const float shown = p->progress;
    EXPECT_GT(shown, 0.0f);
    EXPECT_LT(shown, 1.0f);
    const std::string temp = LevelFiles::DownloadedMusic(*songs[0]) + ".temp";
    EXPECT_TRUE(rhtest::Exists(temp));

    // The hanging music attempt ends; being cancelled, it reports nothing and is not tried again.
    release = true;
    ASSERT_TRUE(StepUntil([&] { return Idle(); }, 20));
    Step(5);
    EXPECT_FALSE(p->downMusicFinish);
    EXPECT_EQ(p->progress, shown);
    // The cancelled attempt must leave the partial file at its 9000 bytes, or the retry would have
    // nothing to continue.
    EXPECT_EQ(std::filesystem::file_size(temp), cut);

    // Retry with the network back: the music continues from its partial file.
    serveAll = true;
    chartThere = true;
    p->Redownload();
    EXPECT_TRUE(p->isDownload);
    EXPECT_FALSE(p->closeBtn->activeSelf());
    EXPECT_EQ(p->tipText->text(), DownLoadPanel::kTipText);
    ASSERT_TRUE(StepUntil([&] { return probe->posts == 1; }, 20));
    EXPECT_EQ(rhtest::ReadFile(LevelFiles::DownloadedMusic(*songs[0])), music);
    EXPECT_EQ(p->progressText->text(), "100%");
    std::lock_guard<std::mutex> lk(m);
    // The last request asked for "9000-", which proves a resume; the complete file alone could
    // also come from a fresh download.
    EXPECT_EQ(ranges.back(), std::to_string(cut) + "-");
}

TEST_F(DownLoadPanelTest, LoadingDotsCycleAndTheScreenGivesUpAfterSixtySeconds) {
    std::atomic<bool> release{false};
    rhtest::ScriptedServer chartServer([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        WaitFlag(release);
        r.status = 503;
    });
    Release letGo{release};
    GameConfig::contentServer = chartServer.url("");
    auto songs = Catalogue(1);
    WriteMusic(*songs[0], 2.0);
    DownLoadPanel* p = Open(songs[0]);
    ASSERT_TRUE(StepUntil([&] { return p->loadAudioFinish; }));
    // Timed from a fresh preparation: the dots and the clock start again.
    p->Redownload();  // under way: does nothing
    EXPECT_TRUE(p->isDownload);
    // Puts the start on the panel's own clock. With the platform at 12.1 and 0.1 s already waited,
    // the start is 12.0 and at(0.3) steps the missing 0.2 s.
    const double start = platform().Now() - p->waitTime;
    auto at = [&](double t) {
        StepSeconds(start + t - platform().Now());
        return p->loadingText->text();
    };
    // The readings fit a two-second round: one dot for the first second, two until 1.5 s, three
    // until 2 s. At 3.3 s the second round is 1.3 s old, hence two dots.
    EXPECT_EQ(at(0.3), "Loading.");
    EXPECT_EQ(at(0.8), "Loading.");
    EXPECT_EQ(at(1.2), "Loading..");
    EXPECT_EQ(at(1.7), "Loading...");
    EXPECT_EQ(at(2.1), "Loading.");
    EXPECT_EQ(at(3.3), "Loading..");
    EXPECT_TRUE(p->isDownload);
    // 59.5 s and then one more second bracket the sixty-second limit.
    StepSeconds(start + 59.5 - platform().Now());
    EXPECT_TRUE(p->isDownload);
    StepSeconds(1.0);
    EXPECT_TRUE(Failed(p));
    EXPECT_EQ(probe->posts, 0);
    release = true;
}

TEST_F(DownLoadPanelTest, SceneIndexByDailySongAndFirstLevelPosition) {
    auto songs = Catalogue(8);
    // A copy, so marking it as the daily song leaves the catalogue's entry at position 2 as it was
    // for the fixed check below.
    SongData daily = *songs[2];
    daily.isDailySong = true;
    std::set<int> dailyScenes, farScenes;
    // Sixty draws from five scenes make three different ones all but certain, and the seed from
    // SetUp makes the outcome repeat. Positions 2 and 4 must give themselves on every pass, while
    // position 5 is already drawn.
    for (int i = 0; i < 60; ++i) {
        dailyScenes.insert(DownLoadPanel::SceneIndexFor(daily));
        farScenes.insert(DownLoadPanel::SceneIndexFor(*songs[5]));
        EXPECT_EQ(DownLoadPanel::SceneIndexFor(*songs[2]), 2);
        EXPECT_EQ(DownLoadPanel::SceneIndexFor(*songs[4]), 4);
    }
    for (const auto* scenes : {&dailyScenes, &farScenes}) {
        EXPECT_GE(*scenes->begin(), 0);
        EXPECT_LE(*scenes->rbegin(), 4);
        EXPECT_GE(scenes->size(), 3u);
    }
    // A song the catalogue does not know takes any dressing.
    SongData stranger;
    stranger.SongID = 9999;
    const int s = DownLoadPanel::SceneIndexFor(stranger);
    EXPECT_TRUE(s >= 0 && s <= 4);
}

TEST_F(DownLoadPanelTest, TheNextSongsMusicIsFetchedOnceInTheBackground) {
    std::atomic<int> gets{0};
    const std::string music = screentest::Wav(2.0);
    rhtest::ScriptedServer server([&](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        ++gets;
        // Keeps the transfer under way long enough for the player to pick the same song while it
        // runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        r.status = 200;
        r.body = music;
    });
    SongData* song = PackagedSong();
    ASSERT_NE(song, nullptr);
    const auto& all = DataManager::Instance()->GetAllSongList("normal");
    // The last packaged song: the one after it is fetched.
    while (song->listIndex + 1 < static_cast<int>(all.size()) &&
           LevelFiles::MusicSource(*all[song->listIndex + 1]) == LevelFiles::Source::Packaged)
        song = all[song->listIndex + 1];
    // The walk stops either at a song without packaged music or at the end of the list; `at`
    // throws in the second case instead of reading past it.
    SongData* next = all.at(song->listIndex + 1);
    ASSERT_EQ(LevelFiles::MusicSource(*next), LevelFiles::Source::None);
    next->SongUrl = server.url("/next.mp3");
    next->EndTime = 1000;
    // With the chart already in place, the music is the one thing this song still has to fetch.
    WriteChart(*next);
    PlayerLocalData::SetPlayingSongIdx(song->listIndex);
    Open(song);
    ASSERT_TRUE(StepUntil([&] { return probe->posts == 1; }));
    // The player picks that song while its music is still on the way: the same transfer serves it.
    PlayerLocalData::SetPlayingSongIdx(next->listIndex);
    DownLoadPanel* p = Open(next);
    ASSERT_TRUE(StepUntil([&] { return probe->posts == 2; }, 20));
    EXPECT_EQ(probe->song, next);
    EXPECT_TRUE(p->downMusicFinish);
    EXPECT_EQ(rhtest::ReadFile(LevelFiles::DownloadedMusic(*next)), music);
    EXPECT_LE(gets.load(), 2);  // one length question and one fetch: a single transfer
}

TEST_F(DownLoadPanelTest, BackHidesEverythingAndOpensTheMainMenu) {
    // A bare panel under the main menu's name, so that going back has something to open without
    // the real menu.
    Engine::Resources::RegisterTemplate("UIPanel/MainView", [](Engine::Transform* parent) {
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>("MainView", parent);
        go->AddComponent<UIBase>();
        return go;
    });
    auto songs = Catalogue(1);
    DownLoadPanel* p = Open(songs[0]);  // no music address: fails at once, before its first frame
    ASSERT_TRUE(Failed(p));
    // The failure came before the panel's first frame, so these steps check that its start-up does
    // not wipe the buttons away.
    Step(2);
    ASSERT_TRUE(Failed(p)) << "the way back must stay on screen";
    p->CloseClick();
    EXPECT_FALSE(ui->IsActive(UIManager::UIType::DOWNLOAD));
    EXPECT_TRUE(ui->IsActive(UIManager::UIType::MAIN));
}

TEST_F(DownLoadPanelTest, ProgressInWholePercent) {
    // Rounded to the nearest percent and held between 0 and 100: 0.456 is 45.6 and reads 46%,
    // 0.004 is 0.4 and reads 0%, and 1.5 stops at 100%. Not-a-number reads 0%.
    EXPECT_EQ(DownLoadPanel::PercentText(0), "0%");
    EXPECT_EQ(DownLoadPanel::PercentText(0.004f), "0%");
    EXPECT_EQ(DownLoadPanel::PercentText(0.456f), "46%");
    EXPECT_EQ(DownLoadPanel::PercentText(1), "100%");
    EXPECT_EQ(DownLoadPanel::PercentText(1.5f), "100%");
    EXPECT_EQ(DownLoadPanel::PercentText(std::nanf("")), "0%");
    EXPECT_EQ(DownLoadPanel::GetLvFileName(nullptr), "");
    SongData s;
    s.SongName = "Kite Season";
    EXPECT_EQ(DownLoadPanel::GetLvFileName(&s), "Kite Season-hard");
}

}  // namespace
