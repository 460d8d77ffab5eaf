// The loading screen against a content server of the test's own on 127.0.0.1: when it lets the
// next scene appear, which song lists it fetches, the tips it shows and the stored version file.
// Frames are paced a millisecond apart so that loopback answers arrive within the virtual seconds
// they would on a fast network.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "BrindleTools/DownloadMgr.h"
#include "BrindleTools/MD5Utils.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/UI/Text.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Screens/LoadScene.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

namespace {

constexpr const char* kNext = "LoaderTestNext";
// The exact bytes matter: the tests hash these strings for the version answer and compare them
// with the files written to disk.
const std::string kSongs = R"([{"SongName":"A"}])";
const std::string kDaily = R"([{"SongName":"B"}])";

std::string Md5(const std::string& bytes) {
    return BrindleTools::MD5Utils::GetMD5Hash(bytes);
}
std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// The update argument is pasted in as raw JSON, so the caller decides its type: "\"true\"" gives a
// string, while "true" gives a boolean.
std::string VersionJson(const std::string& md5, const std::string& daily,
                        const std::string& update = "\"false\"",
                        const std::string& version = Engine::Application::version) {
    return R"({"version":")" + version + R"(","md5":")" + md5 + R"(","dailysongmd5":")" + daily +
           R"(","update":)" + update + "}";
}

class LoadSceneTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The content server address is global state that tests overwrite, so it is kept here and
        // put back in TearDown.
        savedServer_ = GameConfig::contentServer;
        Engine::SceneManager::RegisterScene(
            kNext, [](Engine::Scene&) { Engine::SceneObject::Create("NextMarker"); });
    }
    void TearDown() override {
        // Downloads are dropped first, while the test's server object still exists and before the
        // address is restored, so nothing queued by one case carries on into the next.
        BrindleTools::DownloadMgr::Instance().ClearAllDownloads();
        GameConfig::contentServer = savedServer_;
        BrindleTools::OurGameAnalysis::Reset();
        EngineTest::TearDown();
    }

    // A content server that answers the version file with `version` and serves both lists.
    void Serve(std::string version, std::string songs = kSongs, std::string daily = kDaily) {
        // The strings are captured by value because the handler answers requests long after this
        // call has returned.
        server_ = std::make_unique<rhtest::ScriptedServer>(
            [version, songs, daily](const ServerTools::HttpRequest& q, ServerTools::HttpResponse& r) {
                r.status = 200;
                if (q.path == "/Rhythmora/conf/version_v2.json")
                    r.body = version;
                else if (q.path == "/Rhythmora/conf/SongList_v2.json")
                    r.body = songs;
                else if (q.path == "/Rhythmora/conf/DailySongList.json")
                    r.body = daily;
                else
                    r.status = 404;
            });
        // The loader reads the address from the global setting, so a server must be in place
        // before the loader makes its request.
        GameConfig::contentServer = server_->url("");
    }
    int Asked(const std::string& file) const {
        int n = 0;
        // Each matching path adds one. Size requests count as well as body requests, so one
        // download can add more than one.
        for (auto& s : server_->seen()) n += s.path == "/Rhythmora/conf/" + file;
        return n;
    }
    static std::string Local(const char* list) { return LevelFiles::DownloadedList(list); }

    void Place() {
        loader = Engine::SceneObject::Create("Loader")->AddComponent<LoadScene>();
        // The next scene is set after the component has been added but before a frame runs, so
        // whatever the loader does at creation happens without it.
        loader->nextScene = kNext;
    }
    // One frame, then a millisecond of real time for the servers and the download threads.
    void Frame() {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool Switched() const { return Engine::SceneManager::GetActiveScene().name() == kNext; }
    // Seconds of game time from placing the loader until the next scene is up (-1: not within 8).
    double SwitchTime() {
        const double start = platform().Now();
        while (!Switched()) {
            // Eight seconds lies beyond the five-second wait for a version answer, so -1 means the
            // loader is stuck and not merely waiting.
            if (platform().Now() - start > 8.0) return -1;
            Frame();
        }
        return platform().Now() - start;
    }
    // Frames until `done` holds, at most `seconds` of real time.
    bool FramesUntil(const std::function<bool()>& done, double seconds = 5.0) {
        // The limit is real time while every pass steps a game frame, which suits waiting on
        // sockets and threads, whose progress does not follow the game clock.
        return rhtest::WaitFor(done, seconds, [this] { Step(); });
    }
    bool TipShows(const std::string& text) {
        UIManager* ui = UIManager::Instance();
        // A closed tip panel gives false even if its text object still holds the wording from an
        // earlier tip.
        if (!ui->IsActive(UIManager::UIType::TIP)) return false;
        for (auto* t : ui->gameObject()->GetComponentsInChildren<Engine::Text>())
            if (t->text() == text) return true;
        return false;
    }
    std::vector<nlohmann::json> Events(const std::string& name) const {
        std::vector<nlohmann::json> out;
        std::ifstream in(BrindleTools::OurGameAnalysis::SinkPath());
        std::string line;
        while (std::getline(in, line)) {
            // With exceptions turned off, a line that does not parse becomes a discarded value; it
            // is not an object and is skipped.
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("event", "") == name) out.push_back(j);
        }
        return out;
    }

    std::unique_ptr<rhtest::ScriptedServer> server_;
    LoadScene* loader = nullptr;

private:
    std::string savedServer_;
};

TEST_F(LoadSceneTest, CurrentListsOnAFastNetworkSwitchJustAfterTheFloorAndFetchNothing) {
    rhtest::WriteFile(Local("SongList_v2"), kSongs);
    rhtest::WriteFile(Local("DailySongList"), kDaily);
    // The answer asks for an update but names the running version, which is why no tip may appear
    // below.
    const std::string answer = VersionJson(Md5(kSongs), Md5(kDaily), "\"true\"");
    Serve(answer);
    // An older stored answer is planted so that the later comparison proves the file was replaced,
    // not just left alone.
    rhtest::WriteFile(LoadScene::StoredVersionPath(), "an old answer");
    Place();
    const double t = SwitchTime();
    // The upper bound leaves a tenth of a second for the loopback answer and the scene switch, so
    // a loader that waited on something else would fail.
    EXPECT_GT(t, LoadScene::kMinWaitSeconds);
    EXPECT_LT(t, LoadScene::kMinWaitSeconds + 0.1);
    EXPECT_EQ(Engine::Application::targetFrameRate, LoadScene::kTargetFrameRate);
    EXPECT_EQ(server_->count(), 1u) << "only the version file";
    EXPECT_EQ(rhtest::ReadFile(Local("SongList_v2")), kSongs);
    EXPECT_EQ(rhtest::ReadFile(LoadScene::StoredVersionPath()), answer) << "the answer as it came";
    EXPECT_FALSE(TipShows(LoadScene::kUpdateTip)) << "same version";
    auto started = Events("startScene");
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front().value("label", ""), "2") << "whole seconds waited";
}

// What a version answer makes the loader fetch, by the lists it finds.
struct ListCase {
    const char* name;
    bool haveSongs;
    std::string md5;  // what the answer says of the song list
    bool fetchesSongs;
};

TEST_F(LoadSceneTest, TheSongListIsFetchedWhenMissingOrNotExactlyTheServersDigest) {
    // A local list here contains "stale", whose digest matches none of the answers. An empty
    // digest means the server gives no opinion: an existing list stays, but a missing one is still
    // fetched.
    const std::vector<ListCase> cases{
        {"upper-case digits of the served file", true, Upper(Md5(kSongs)), true},
        {"the served file's digest", true, Md5(kSongs), true},
        {"no digest, a local list", true, "", false},
        {"no digest, no local list", false, "", true},
        {"the same digest, no local list", false, Md5(kSongs), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets up once per test, so each case tears down and sets up by hand to
        // start with fresh files and a fresh scene. The framework's own final TearDown pairs with
        // the last SetUp.
        TearDown();
        SetUp();
        if (c.haveSongs) rhtest::WriteFile(Local("SongList_v2"), "stale");
        rhtest::WriteFile(Local("DailySongList"), kDaily);
        Serve(VersionJson(c.md5, Md5(kDaily)));
        Place();
        ASSERT_GT(SwitchTime(), 0);
        if (c.fetchesSongs) {
            // The fresh copy passes the download's check against the digest in lower case.
            EXPECT_TRUE(FramesUntil([&] { return rhtest::ReadFile(Local("SongList_v2")) == kSongs; }));
        } else {
            // Absence cannot be waited for, so some frames are run to give an unwanted download
            // the chance to show itself.
            for (int i = 0; i < 30; ++i) Frame();
            EXPECT_EQ(rhtest::ReadFile(Local("SongList_v2")), "stale");
        }
        // A download asks for the size first, then the body.
        EXPECT_EQ(Asked("SongList_v2.json") > 0, c.fetchesSongs);
        EXPECT_EQ(Asked("DailySongList.json"), 0) << "the daily list is current";
    }
}

TEST_F(LoadSceneTest, OnlyTheStringTrueForAnotherVersionAsksForAnUpdate) {
    struct Case {
        const char* update;
        const char* version;
        bool tip;
    };
    // The last row alone meets both conditions. The first sends a boolean, the second names the
    // running version, and the third has a capital letter.
    for (const Case& c : std::vector<Case>{{"true", "9.9.9", false},
                                           {"\"true\"", "same", false},
                                           {"\"True\"", "9.9.9", false},
                                           {"\"true\"", "9.9.9", true}}) {
        SCOPED_TRACE(std::string(c.update) + " " + c.version);
        TearDown();
        SetUp();
        rhtest::WriteFile(Local("SongList_v2"), kSongs);
        rhtest::WriteFile(Local("DailySongList"), kDaily);
        // The word "same" stands for the running version, which is put in here so the table need
        // not know it.
        const std::string version =
            std::string(c.version) == "same" ? Engine::Application::version : c.version;
        Serve(VersionJson(Md5(kSongs), Md5(kDaily), c.update, version));
        Place();
        ASSERT_TRUE(FramesUntil([&] { return loader->isDownFinish; }));
        // One more frame lets the loader act on the finished answer before the tip is looked for.
        Step();
        // The flag follows the update field alone. With "true" and the same version it is set, yet
        // no tip shows, since the tip also needs a different version.
        EXPECT_EQ(loader->versionData.isNeedUpdate, std::string(c.update) == "\"true\"");
        EXPECT_EQ(TipShows(LoadScene::kUpdateTip), c.tip);
        EXPECT_GT(SwitchTime(), 0) << "the game goes on either way";
    }
}

TEST_F(LoadSceneTest, WithoutANetworkTheTipShowsMissingListsAreQueuedAndTheGameStartsAfterTheFloor) {
    platform().setNetworkReachable(false);
    // Every request fails at once, as with no route to the server.
    server_ = std::make_unique<rhtest::ScriptedServer>(
        [](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) { r.status = 503; });
    GameConfig::contentServer = server_->url("");
    // The content matches no digest, which shows that without a version answer an existing list is
    // kept without being compared.
    rhtest::WriteFile(Local("DailySongList"), "kept");
    Place();
    Step();
    EXPECT_TRUE(TipShows(LoadScene::kNetworkTip));
    const double t = SwitchTime();
    // One frame has already run before the timing starts, so the measured wait may fall short of
    // the floor by that frame.
    EXPECT_GT(t, LoadScene::kMinWaitSeconds - 1.0 / 60);
    EXPECT_LT(t, LoadScene::kMinWaitSeconds + 0.1);
    EXPECT_TRUE(TipShows(LoadScene::kNetworkTip)) << "the panel manager and its tip outlive the loader";
    EXPECT_EQ(Events("down_version_fail").size(), 1u);
    // The switch does not wait for the missing list; its request may arrive after the next scene
    // is up, so frames are run until it does.
    EXPECT_TRUE(FramesUntil([&] { return Asked("SongList_v2.json") >= 1; })) << "the missing list is queued";
    EXPECT_EQ(Asked("DailySongList.json"), 0) << "an existing copy stays in use";
    EXPECT_EQ(rhtest::ReadFile(Local("DailySongList")), "kept");
    EXPECT_FALSE(rhtest::Exists(LoadScene::StoredVersionPath()));
}

// A port whose connections the kernel accepts and no one ever reads or answers.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroing the address leaves the port at 0, which asks the kernel to pick a free one and
        // avoids clashes between test runs.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(fd_, 16);
        // The length is both input and output for getsockname, which fills in the port the kernel
        // chose. The port is then turned from network to host byte order.
        socklen_t len = sizeof(a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(LoadSceneTest, AServerThatNeverAnswersHoldsTheLoaderFiveSecondsAndNoLonger) {
    // Connecting succeeds because the kernel completes it for a listening socket without an
    // accept, so the loader meets silence and not a refused connection.
    SilentPort silent;
    GameConfig::contentServer = silent.url();
    rhtest::WriteFile(LoadScene::StoredVersionPath(), "an old answer");
    Place();
    Frame();
    EXPECT_FALSE(rhtest::Exists(LoadScene::StoredVersionPath())) << "deleted before the request";
    const double t = SwitchTime();
    // The lower bound allows two frames: one was stepped before timing began, and the other covers
    // rounding to a frame edge.
    EXPECT_GT(t, LoadScene::kVersionWaitSeconds - 2.0 / 60);
    EXPECT_LT(t, LoadScene::kVersionWaitSeconds + 0.1);
}

TEST_F(LoadSceneTest, AnAnswerMissingAKeyFetchesNothingAndTheFiveSecondRuleStartsTheGame) {
    // The answer lacks the daily list's digest. It is valid JSON with a matching song digest, yet
    // the loader must treat the whole answer as unusable.
    Serve(R"({"version":"1","md5":")" + Md5(kSongs) + R"(","update":"true"})");
    Place();
    const double t = SwitchTime();
    EXPECT_GT(t, LoadScene::kVersionWaitSeconds - 2.0 / 60);
    EXPECT_LT(t, LoadScene::kVersionWaitSeconds + 0.1);
    // This differs from having no network, where a missing list is queued.
    EXPECT_EQ(server_->count(), 1u) << "no list, though none is on the device";
    EXPECT_FALSE(rhtest::Exists(LoadScene::StoredVersionPath()));
}

TEST_F(LoadSceneTest, AListCutShortByAnOrderlyCloseNeverReplacesTheLocalCopy) {
    const std::string full(4000, 'x');
    // The version answer names the digest of all 4000 bytes, but any other request gets 100 of
    // them, so the digest is what can tell the piece from the whole. The empty daily digest, with
    // a daily list on disk, leaves the song list as the one to fetch.
    rhtest::RawServer cut([&](int fd, const std::string& head, int) {
        std::string body =
            head.find("version_v2") != std::string::npos ? VersionJson(Md5(full), "") : full.substr(0, 100);
        // No length given: the close ends the body, as far as HTTP can tell a whole one.
        rhtest::RawSend(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + body);
    });
    GameConfig::contentServer = cut.url("");
    rhtest::WriteFile(Local("SongList_v2"), "older");
    rhtest::WriteFile(Local("DailySongList"), kDaily);
    Place();
    ASSERT_GT(SwitchTime(), 0);
    // The result is ignored on purpose: a third request is given up to two seconds to arrive but
    // is not required, and the check below asks for two.
    FramesUntil([&] { return cut.count() >= 3; }, 2.0);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_GE(cut.count(), 2u) << "the song list was asked for";
    // The cut piece must not be on disk under the list's name, even though HTTP reported a
    // complete answer.
    EXPECT_NE(rhtest::ReadFile(Local("SongList_v2")), full.substr(0, 100));
}

TEST_F(LoadSceneTest, AnalyticsStartAtCreationOnlyForAPlayerWhoAcceptedTheTerms) {
    for (int accepted : {0, 1}) {
        SCOPED_TRACE(accepted);
        TearDown();
        SetUp();
        PlayerLocalData::InitData();
        // The choice is stored before the loader is created, since the component reads it while
        // being added.
        PlayerLocalData::SetAcceptProctol(accepted);
        // No frame is stepped before the check, so analytics must start during creation itself.
        Engine::SceneObject::Create("Loader")->AddComponent<LoadScene>();
        EXPECT_EQ(BrindleTools::OurGameAnalysis::initialized(), accepted == 1);
    }
}

TEST_F(LoadSceneTest, ALoaderWithoutANextSceneAsksNothing) {
    Serve(VersionJson("", ""));
    // The next scene is left unset, which must keep the loader from asking even for the version
    // file.
    Engine::SceneObject::Create("Loader")->AddComponent<LoadScene>();
    // At sixty frames a second this is more than six seconds of game time, past both the floor and
    // the five-second wait, so a late request would be seen too.
    for (int i = 0; i < 400; ++i) Frame();
    EXPECT_EQ(server_->count(), 0u);
    // The frame rate is still set, so that step does not depend on having a scene to go to.
    EXPECT_EQ(Engine::Application::targetFrameRate, LoadScene::kTargetFrameRate);
}

}  // namespace
