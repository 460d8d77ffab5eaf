/*
 * Runs the save manager and its HTTP calls against a scripted account server, frame by frame. At
 * its start the manager writes the profile to a packed save file under a version one higher than
 * the stored one. A server snapshot is then fetched and compared with that file: a newer one is
 * merged in, an older or unreadable one is replaced by an upload, and a failed fetch changes
 * nothing. The later tests cover the full sync, which signs in first when there is no account id
 * and takes larger figures even from an older snapshot. Replies arrive while frames are pumped, so
 * each test waits for a condition before it checks results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "BrindleTools/ZipUtils.h"
#include "Catalogue/Catalogue/CatalogueFixture.h"
#include "Catalogue/DataManager.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/DeviceIdentity.h"
#include "Profile/HttpSever.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/SaveManager.h"
#include "Profile/ScriptedAccountServer.h"
#include "Records/GameConfig.h"
#include "Records/SongData.h"

using rhtest::ScriptedAccountServer;
using Reply = ScriptedAccountServer::Reply;
using Seen = ScriptedAccountServer::Seen;

namespace {

// The argument is placed in the reply as raw JSON, so a test can send null or 42 where a string
// belongs. Text has to bring its own quotes.
std::string SnapshotReply(const std::string& perDataJson) {
    return R"({"head":{"code":"200","msg":"ok"},"data":{"per_data":)" + perDataJson + "}}";
}
// Packed snapshots are Base64, which has no character that JSON needs escaped, so plain quotes are
// enough.
std::string SnapshotReply(const SaveData& s) {
    return SnapshotReply("\"" + s.ToPacked() + "\"");
}
std::string Quoted(const std::string& packed) {
    return "\"" + packed + "\"";
}
const std::string kOk = R"({"head":{"code":"200","msg":"ok"}})";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Undoes form encoding. In "a%2Bb" the two digits after the percent sign give 0x2B, a plus, and
// the index skips them. A bare plus becomes a space, so a plus that was sent unescaped shows up as
// a changed value. A percent sign without two characters after it is copied as it stands.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Form fields of a body, decoded.
std::map<std::string, std::string> Fields(const std::string& body) {
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos < body.size()) {
        // The body is split before anything is decoded, so an escaped & (%26) inside a value does
        // not end the field.
        size_t end = body.find('&', pos);
        if (end == std::string::npos) end = body.size();
        std::string pair = body.substr(pos, end - pos);
        size_t eq = pair.find('=');
        // Without an equals sign the whole piece is the name and the value is empty. A name that
        // comes twice keeps its last value.
        out[Unescape(pair.substr(0, eq))] = Unescape(eq == std::string::npos ? "" : pair.substr(eq + 1));
        pos = end + 1;
    }
    return out;
}

// Gives each test a packaged list of three levels, a fresh profile and an account server whose
// answers come from script_. Tests set the stored profile first and then call StartManager,
// because the start-up snapshot records whatever the profile holds at that moment.
class SaveManagerTest : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        WritePackaged("GameData/SongList_v2.txt",
                      Encrypted(List({{1001, "One"}, {1002, "Two"}, {1003, "Three"}})));
        PlayerLocalData::InitData();
        // The handler looks up script_ on each request and does not copy it, so a test can change
        // the answers while the server runs.
        server_ = std::make_unique<ScriptedAccountServer>([this](const Seen& s) { return script_(s); });
        GameConfig::accountServer = server_->base();
    }
    void TearDown() override {
        GameConfig::accountServer.clear();
        CatalogueFixture::TearDown();
        // The server goes last, after the base class has torn down the engine side that may still
        // be talking to it.
        server_.reset();
    }

    SaveManager* StartManager() {
        auto* m = SaveManager::Instance();
        Step();  // Start: the local snapshot
        return m;
    }
    void RestartManager() {
        // Destroyed at once, so that the Instance call in StartManager makes a new manager whose
        // start runs again, as after a relaunch. The stored profile stays, so the save version
        // goes up by one.
        Engine::DestroyImmediate(SaveManager::Instance()->gameObject());
        StartManager();
    }
    // Frames until `pred` holds or `seconds` of real time pass.
    bool Pump(const std::function<bool()>& pred, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first frame, so one that already holds returns true
        // without a step. The short sleep below leaves real time for the network between frames.
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Frames for a while, for checks that something does not happen.
    void Settle(double seconds = 0.3) {
        // The condition is never true, so this runs for the full time, and the false it returns
        // means nothing here.
        Pump([] { return false; }, seconds);
    }
    std::string SaveFile() const { return dataDir() + "/SavaData/data.json"; }
    SaveData LocalFile() const {
        auto d = SaveData::FromPacked(ReadText(SaveFile()));
        EXPECT_TRUE(d) << "the save file reads back";
        // The expectation above does not stop the test, so an unreadable file gives a default
        // snapshot and the caller's own checks still run.
        return d.value_or(SaveData{});
    }
    SongData* Level(int id) { return DataManager::Instance()->GetLevelDataByLevelID(id); }
    // A profile with something in it: 100 coins, 10 stars, bests on 1001, theme 3.
    void FillProfile() {
        PlayerLocalData::SetCoin(100);
        PlayerLocalData::SetPlayerStar(10);
        Level(1001)->SetLevelScore(900);
        Level(1001)->SetLevelStar(2);
        PlayerLocalData::SetThemeUnlock(3, 1);
    }
    // The part of the profile a snapshot can change, as one value, so a test can compare before
    // and after in a single check. Expected values are written by position: coins, stars, then
    // score and star of 1001 and of 1002, the favourite mark and the themes.
    struct Profile {
        int coin, star, score1001, star1001, score1002, star1002;
        bool fav1002;
        std::vector<int> themes;
        bool operator==(const Profile&) const = default;
    };
    Profile Now() {
        std::vector<int> themes;
        // Ids are visited upwards, so expected theme lists have to be in ascending order.
        for (int id = 2; id <= 6; ++id)
            if (PlayerLocalData::GetThemeUnlock(id)) themes.push_back(id);
        return {PlayerLocalData::Coin(), PlayerLocalData::PlayerStar(),
                Level(1001)->LevelScore, Level(1001)->LevelStar,
                Level(1002)->LevelScore, Level(1002)->LevelStar,
                Level(1002)->IsFavorite, themes};
    }

    // By default each request gets a success without data. Declared before server_, so it is
    // destroyed after it and the handler does not outlive the script it calls.
    std::function<Reply(const Seen&)> script_ = [](const Seen&) { return Reply{200, kOk}; };
    std::unique_ptr<ScriptedAccountServer> server_;
};

TEST_F(SaveManagerTest, AFreshProfileWritesVersionOneWithEveryLevelThenTwo) {
    StartManager();
    ASSERT_TRUE(std::filesystem::exists(SaveFile()));
    EXPECT_FALSE(std::filesystem::exists(SaveFile() + ".temp"))
        << "written under a temporary name, then renamed";
    std::string text = ReadText(SaveFile());
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos)
        << "the file is Base64 text only";
    EXPECT_EQ(
        *BrindleTools::ZipUtils::DecompressString(text),
        R"({"isUpdate":false,"version":1,"person":{"name":"","avatar":"","userId":"","openId":"","coin":0,)"
        R"("star":0},"themeList":[],"songList":[{"id":1001,"star":0,"score":0,"unlock":true,"fav":false},)"
        R"({"id":1002,"star":0,"score":0,"unlock":true,"fav":false},)"
        R"({"id":1003,"star":0,"score":0,"unlock":true,"fav":false}]})");
    EXPECT_EQ(PlayerLocalData::GetSaveVersion(), 1);
    EXPECT_EQ(SaveManager::Instance()->LoadGameDataFromJson(),
              *BrindleTools::ZipUtils::DecompressString(text));

    FillProfile();
    RestartManager();
    SaveData second = LocalFile();
    EXPECT_EQ(second.version, 2);
    EXPECT_EQ(PlayerLocalData::GetSaveVersion(), 2);
    EXPECT_EQ(second.person.coin, 100);
    // The members are id, star, score, unlocked and favourite, so the star count of 2 stands
    // before the score of 900.
    EXPECT_EQ(second.songList[0], (SongSaveData{1001, 2, 900, true, false}));
    EXPECT_EQ(second.themeList, std::vector<int>{3});
    EXPECT_EQ(server_->count(), 0u) << "writing the save file sends nothing";
}

TEST_F(SaveManagerTest, ASaveFileThatCannotBeWrittenLeavesTheProfileAlone) {
    rhtest::LogCapture log;
    std::filesystem::create_directories(dataDir());
    // A plain file takes the folder's name, so the folder cannot be created and the save fails on
    // any platform, without changing permissions.
    std::ofstream(dataDir() + "/SavaData") << "a file where the folder should be";
    FillProfile();
    StartManager();
    EXPECT_TRUE(log.Contains("File Create Fail! \n"));
    EXPECT_EQ(PlayerLocalData::Coin(), 100);
    EXPECT_EQ(SaveManager::Instance()->LoadGameDataFromJson(), "");
}

TEST_F(SaveManagerTest, ANewerServerSnapshotIsMergedWithoutLoweringAnything) {
    FillProfile();
    PlayerLocalData::SetSaveVersion(2);  // the start writes version 3
    PlayerLocalData::SetUserId("u-7");
    SaveData server;
    server.version = 5;
    server.person.coin = 50;
    server.person.star = 20;
    server.themeList = {2, 6};
    // Level 1001 has more stars but a lower score than the local best, so the two figures must be
    // merged separately. Level 9999 is not in the packaged list and has to be passed over.
    server.songList = {{1001, 4, 500, true, false}, {1002, 1, 700, true, true}, {9999, 6, 1, true, true}};
    script_ = [&](const Seen&) { return Reply{200, SnapshotReply(server)}; };
    auto* m = StartManager();
    ASSERT_EQ(LocalFile().version, 3);
    m->GetGameDataFromHttp();
    // Waits on the stars because they are a figure this merge raises. The coins stay at 100 and
    // would show nothing.
    ASSERT_TRUE(Pump([&] { return Now().star == 20; }));
    Settle();
    // Each figure is the larger of the two: coins 100 over 50, stars 20 over 10, score 900 over
    // 500, level stars 4 over 2. Themes are the union of 3 with 2 and 6.
    EXPECT_EQ(Now(), (Profile{100, 20, 900, 4, 700, 1, true, {2, 3, 6}}));
    // The stored version takes the server's 5 while the file stays at 3, so the next start writes
    // a version above both.
    EXPECT_EQ(PlayerLocalData::GetSaveVersion(), 5);
    ASSERT_EQ(server_->count(), 1u) << "a merge uploads nothing";
    EXPECT_EQ(server_->seen()[0].method, "GET");
    EXPECT_EQ(server_->seen()[0].path, "/user/msg");
    EXPECT_EQ(server_->seen()[0].query, "user_id=u-7&aim_user_id=u-7");
    EXPECT_EQ(LocalFile().version, 3) << "the merge does not rewrite the save file";
    const auto& favourites = DataManager::Instance()->GetFavoriteSongList();
    EXPECT_EQ(std::count(favourites.begin(), favourites.end(), Level(1002)), 1);
}

// A player's own song has an id only this device gives it meaning: it neither leaves in a
// snapshot nor takes another device's figures for that id.
TEST_F(SaveManagerTest, OwnSongsStayOffTheSnapshotsBothWays) {
    FillProfile();
    PlayerLocalData::SetSaveVersion(2);
    PlayerLocalData::SetUserId("u-7");
    auto mine = std::make_unique<SongData>();
    mine->LevelID = DataManager::kFirstMySongLevelId;
    mine->SongName = "Kitchen Radio";
    mine->Difficulty = "normal";
    // Ownership moves to the DataManager here. The returned pointer is only borrowed, and the song
    // is reached through it from now on.
    SongData* own = DataManager::Instance()->AddMySong(std::move(mine));
    ASSERT_NE(own, nullptr);
    own->SetLevelScore(321);
    SaveData server;
    server.version = 5;
    // Level 1002 is there as a control: when its score arrives the merge has run, so the unchanged
    // own song was really left out and not just waiting.
    server.songList = {{1002, 1, 700, true, false}, {own->LevelID, 3, 99999, true, true}};
    script_ = [&](const Seen&) { return Reply{200, SnapshotReply(server)}; };
    auto* m = StartManager();
    for (const auto& e : LocalFile().songList) EXPECT_NE(e.id, own->LevelID) << "in the save file";
    m->GetGameDataFromHttp();
    ASSERT_TRUE(Pump([&] { return Level(1002)->LevelScore == 700; }));
    Settle();
    EXPECT_EQ(own->LevelScore, 321);
    EXPECT_EQ(own->LevelStar, 0);
    EXPECT_FALSE(own->IsFavorite);
}

TEST_F(SaveManagerTest, AnOlderServerSnapshotIsReplacedByTheLocalOne) {
    FillProfile();
    // The start raises the stored 3 to 4, which is above the server's 2, so the local snapshot is
    // uploaded. GetHttpData goes by version alone: the server's 999 coins are not taken, unlike in
    // SyncWithAccount.
    PlayerLocalData::SetSaveVersion(3);
    PlayerLocalData::SetUserId("id with space&more");
    SaveData server;
    server.version = 2;
    server.person.coin = 999;
    script_ = [&](const Seen& s) { return Reply{200, s.method == "GET" ? SnapshotReply(server) : kOk}; };
    auto* m = StartManager();
    Profile before = Now();
    m->GetHttpData();
    ASSERT_TRUE(Pump([&] { return server_->count() == 2; }));
    Settle();
    EXPECT_EQ(Now(), before) << "the profile is unchanged";
    auto seen = server_->seen();
    ASSERT_EQ(seen.size(), 2u);
    // An unescaped & in the id would start a new query field and cut the id short.
    EXPECT_EQ(seen[0].query, "user_id=id%20with%20space%26more&aim_user_id=id%20with%20space%26more");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].path, "/userupdate");
    EXPECT_EQ(seen[1].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].body.substr(0, 8), "user_id=") << "fields in order";
    auto fields = Fields(seen[1].body);
    EXPECT_EQ(fields["user_id"], "id with space&more");
    // The upload carries the same content as the save file, so the server's copy and the file
    // share version 4.
    EXPECT_EQ(BrindleTools::ZipUtils::DecompressString(fields["per_data"]), LocalFile().ToJson());
    EXPECT_EQ(SaveData::FromPacked(fields["per_data"])->version, 4);
}

TEST_F(SaveManagerTest, EqualVersionsDoNothing) {
    PlayerLocalData::SetUserId("u");
    FillProfile();
    SaveData server;
    // The first start of a fresh profile writes version 1, the same as this. The 5000 coins would
    // show up if equal versions were merged.
    server.version = 1;
    server.person.coin = 5000;
    script_ = [&](const Seen&) { return Reply{200, SnapshotReply(server)}; };
    auto* m = StartManager();
    Profile before = Now();
    m->GetHttpData();
    ASSERT_TRUE(Pump([&] { return server_->count() == 1; }));
    Settle();
    EXPECT_EQ(server_->count(), 1u);
    EXPECT_EQ(Now(), before);
}

TEST_F(SaveManagerTest, NoOrAnUnreadableServerSnapshotIsReplacedAndNeverLowersTheProfile) {
    PlayerLocalData::SetUserId("u");
    FillProfile();
    SaveData wrongStar;
    // Version 50 is far above the local 1, so this would be merged if one bad level did not make
    // the whole snapshot unreadable.
    wrongStar.version = 50;
    wrongStar.songList = {{1001, 99, 5, true, false}};
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"empty per_data", SnapshotReply("\"\"")},
        {"null per_data", SnapshotReply("null")},
        {"no data", R"({"head":{"code":"200"}})"},
        {"no per_data", R"({"head":{"code":"200"},"data":{"user_id":"u"}})"},
        {"per_data not text", SnapshotReply("42")},
        {"not packed", SnapshotReply("\"%%% not base64 %%%\"")},
        {"packed, not JSON", SnapshotReply(Quoted(BrindleTools::ZipUtils::CompressString("<html>")))},
        {"wrong types", SnapshotReply(Quoted(BrindleTools::ZipUtils::CompressString(R"({"version":"9"})")))},
        {"a level star out of range", SnapshotReply(wrongStar)},
        {"gzip bomb",
         SnapshotReply(Quoted(BrindleTools::ZipUtils::CompressString(std::string(40u << 20, ' '))))},
    };
    auto* m = StartManager();
    Profile before = Now();
    for (const auto& c : cases) {
        script_ = [&](const Seen& s) { return Reply{200, s.method == "GET" ? c.body : kOk}; };
        // The server's count runs on across cases, so each one is measured from its own start: one
        // fetch and one upload make two more.
        size_t start = server_->count();
        m->GetHttpData();
        ASSERT_TRUE(Pump([&] { return server_->count() == start + 2; })) << c.what;
        EXPECT_EQ(server_->seen().back().path, "/userupdate") << c.what;
        EXPECT_EQ(Now(), before) << c.what;
    }
    // Ten uploads leave the version alone: it rises when a start writes the save file, not when
    // that file is sent.
    EXPECT_EQ(PlayerLocalData::GetSaveVersion(), 1);
}

// Unlike a missing snapshot, a failed fetch says nothing about what the server holds, so uploading
// could overwrite something newer.
TEST_F(SaveManagerTest, AFailedFetchChangesNothingAndSendsNothingMore) {
    PlayerLocalData::SetUserId("u");
    FillProfile();
    SaveData newer;
    // Some of the failing replies carry this readable, newer snapshot. Its 7777 coins would appear
    // in the profile if the failure code were ignored.
    newer.version = 9;
    newer.person.coin = 7777;
    struct Case {
        const char* what;
        Reply reply;
    } cases[] = {
        {"code 500",
         {200, R"({"head":{"code":"500","msg":"busy"},"data":{"per_data":")" + newer.ToPacked() + "\"}}"}},
        {"HTTP 500", {500, SnapshotReply(newer)}},
        {"not JSON", {200, "<html>oops</html>"}},
        {"no head", {200, R"({"data":{"per_data":""}})"}},
        {"code as a fraction", {200, R"({"head":{"code":200.0}})"}},
        {"an answer of 2 MB", {200, SnapshotReply("\"" + std::string(2u << 20, 'A') + "\"")}},
    };
    auto* m = StartManager();
    Profile before = Now();
    for (const auto& c : cases) {
        script_ = [&](const Seen&) { return c.reply; };
        size_t start = server_->count();
        m->GetHttpData();
        ASSERT_TRUE(Pump([&] { return server_->count() == start + 1; })) << c.what;
        // The count is already right at this point. The extra frames give a wrong upload time to
        // show itself.
        Settle(0.2);
        EXPECT_EQ(server_->count(), start + 1) << c.what;
        EXPECT_EQ(Now(), before) << c.what;
    }
}

TEST_F(SaveManagerTest, AnEmptyIdSendsNothingAndCallsNothingBack) {
    rhtest::LogCapture log;
    auto* m = StartManager();
    ASSERT_TRUE(m->userId.empty());
    m->GetHttpData();
    bool called = false;
    auto* http = HttpSever::Instance();
    // With an empty id the callback is not called at all, not even with a failure, so a caller
    // must not wait for it.
    http->GetUserInfo("", [&](bool, const std::string&) { called = true; });
    http->UpdateUserInfo("", "x", [&](bool, const std::string&) { called = true; });
    http->QuickLogin("", "n", [&](bool, const std::string&) { called = true; });
    http->ThridLogin("", "n", [&](bool, const std::string&) { called = true; });
    Settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(server_->count(), 0u);
    EXPECT_TRUE(log.Contains("GetUserInfo: the user id is empty"));
}

TEST_F(SaveManagerTest, ADamagedSaveFileReadsAsNoneAndTheServerSnapshotIsTaken) {
    PlayerLocalData::SetUserId("u");
    SaveData server;
    // The same version as the local file, which would normally mean nothing to do. The coins
    // arriving shows that the damaged file counts as no snapshot.
    server.version = 1;
    server.person.coin = 40;
    script_ = [&](const Seen&) { return Reply{200, SnapshotReply(server)}; };
    auto* m = StartManager();
    // Damaged after the start, because starting writes the file anew.
    std::ofstream(SaveFile(), std::ios::trunc) << "H4sI-damaged";
    EXPECT_EQ(m->LoadGameDataFromJson(), "");
    m->GetHttpData();
    ASSERT_TRUE(Pump([] { return PlayerLocalData::Coin() == 40; }));
}

TEST_F(SaveManagerTest, TheFourCallsAndTheirAnswers) {
    StartManager();
    auto* http = HttpSever::Instance();
    std::vector<std::pair<bool, std::string>> got;
    auto record = [&](bool ok, const std::string& text) { got.emplace_back(ok, text); };
    script_ = [](const Seen& s) {
        // Both answers come with HTTP status 200, so the failure of the second call can come only
        // from the code in the body.
        return s.path == "/third" ? Reply{200, R"({"head":{"code":"403"}})"}
                                  : Reply{200, R"({"head":{"code":200}})"};
    };
    http->QuickLogin("dev 1", "Ann", record);
    // Each call waits for its answer before the next is made, which keeps the requests and the
    // answers in matching order for the indexes below.
    ASSERT_TRUE(Pump([&] { return got.size() == 1; }));
    http->ThridLogin("open/1", "Bob", record);
    ASSERT_TRUE(Pump([&] { return got.size() == 2; }));
    // Base64 text can hold all three of these marks. A plus sent unescaped would be decoded as a
    // space and spoil the packed snapshot.
    http->UpdateUserInfo("u 1", "a+b/c=", record);
    ASSERT_TRUE(Pump([&] { return got.size() == 3; }));
    auto seen = server_->seen();
    EXPECT_EQ(seen[0].path, "/");
    EXPECT_EQ(seen[0].body, "imei=dev%201&user_name=Ann");
    EXPECT_EQ(seen[1].path, "/third");
    EXPECT_EQ(seen[1].body, "openid=open%2F1&user_name=Bob");
    EXPECT_EQ(seen[2].body, "user_id=u%201&per_data=a%2Bb%2Fc%3D");
    EXPECT_EQ(got[0], std::make_pair(true, std::string(R"({"head":{"code":200}})")));
    EXPECT_FALSE(got[1].first) << "a code other than 200 is a failure, with the text";
    EXPECT_EQ(got[1].second, R"({"head":{"code":"403"}})");

    // No answer at all: a failure with no text.
    server_.reset();
    http->GetUserInfo("u", record);
    ASSERT_TRUE(Pump([&] { return got.size() == 4; }));
    EXPECT_EQ(got[3], std::make_pair(false, std::string()));
}

// The code may be the text "200" or the whole number 200. Text with a trailing space, a fraction,
// or a code outside "head" does not count.
TEST(HttpSeverTest, CheckDataCodeWantsHeadCode200) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {R"({"head":{"code":"200"}})", true},
        {R"({"head":{"code":200},"data":{}})", true},
        {R"({"head":{"code":"500"}})", false},
        {R"({"head":{"code":"200 "}})", false},
        {R"({"head":{"code":200.0}})", false},
        {R"({"head":"200"})", false},
        {R"({"code":"200"})", false},
        {R"([{"head":{"code":"200"}}])", false},
        {"<html>", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpSever::CheckDataCode(c.text), c.ok) << c.text;
}

// ---- signing in and syncing ----

TEST_F(SaveManagerTest, WithoutAnAccountServerNothingIsSentAnywhere) {
    GameConfig::accountServer.clear();
    auto* m = StartManager();
    m->SyncWithAccount();
    m->SyncAfterRun();
    bool failed = false;
    // HttpSever keeps its own address, so it is emptied separately to test a direct call. Here the
    // callback does hear of a failure, unlike with an empty id.
    HttpSever::Instance()->httpUrl.clear();
    HttpSever::Instance()->GetUserInfo("u", [&](bool ok, const std::string&) { failed = !ok; });
    Settle();
    EXPECT_EQ(m->LastSyncResult(), AccountSyncResult::NotConfigured);
    EXPECT_TRUE(failed) << "the caller hears of a failure";
    EXPECT_EQ(server_->count(), 0u);
    // The device id is made when a sign-in needs it, so without a server none is stored.
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("PlayerDeviceId"));
}

TEST_F(SaveManagerTest, TheFirstSyncSignsInWithARandomDeviceIdAndKeepsTheAccountId) {
    script_ = [](const Seen& s) {
        if (s.path == "/") return Reply{200, R"({"head":{"code":"200"},"data":{"user_id":"0a1b2c"}})"};
        if (s.method == "GET") return Reply{200, SnapshotReply("\"\"")};
        return Reply{200, kOk};
    };
    auto* m = SaveManager::Instance();
    m->SyncWithAccount();  // before the first frame: runs after the start-up snapshot
    ASSERT_TRUE(Pump([&] { return !m->IsSyncing(); }));
    EXPECT_EQ(m->LastSyncResult(), AccountSyncResult::Uploaded);
    auto seen = server_->seen();
    // A sign-in, a fetch that finds no snapshot, and an upload.
    ASSERT_EQ(seen.size(), 3u);
    std::string device = Engine::PlayerPrefs::GetString("PlayerDeviceId");
    EXPECT_TRUE(DeviceIdentity::IsValid(device)) << device;
    EXPECT_EQ(Fields(seen[0].body)["imei"], device);
    EXPECT_EQ(PlayerLocalData::GetUserId(), "0a1b2c");
    EXPECT_EQ(seen[1].query, "user_id=0a1b2c&aim_user_id=0a1b2c");
    EXPECT_EQ(seen[2].path, "/userupdate");
    EXPECT_NE(DeviceIdentity::Make(), DeviceIdentity::Make());

    RestartManager();
    SaveManager::Instance()->SyncWithAccount();
    // Three requests from the first sync, then a fetch and an upload. The server still answers
    // with an empty snapshot, so the second sync uploads again.
    ASSERT_TRUE(Pump([&] { return server_->count() == 5; }));
    EXPECT_EQ(server_->seen()[3].method, "GET") << "signed in already: no second sign-in";
    EXPECT_EQ(Engine::PlayerPrefs::GetString("PlayerDeviceId"), device);
}

TEST_F(SaveManagerTest, ASignInAnswerWithoutAUsableIdStoresNothing) {
    for (const char* answer :
         {R"({"head":{"code":"200"}})", R"({"head":{"code":"200"},"data":{"user_id":"../x"}})",
          R"({"head":{"code":"200"},"data":{"user_id":7}})"}) {
        script_ = [&](const Seen&) { return Reply{200, answer}; };
        auto* m = SaveManager::Instance();
        // No sync has finished on the first pass, so one frame lets the manager start. Later
        // passes reuse the same manager and skip this.
        if (!m->SyncCount()) Step();
        // The count is what tells a new result from an old one, since each pass ends in the same
        // SignInFailed.
        int before = m->SyncCount();
        m->SyncWithAccount();
        ASSERT_TRUE(Pump([&] { return m->SyncCount() == before + 1; })) << answer;
        EXPECT_EQ(m->LastSyncResult(), AccountSyncResult::SignInFailed) << answer;
        EXPECT_EQ(PlayerLocalData::GetUserId(), "") << answer;
    }
}

TEST_F(SaveManagerTest, ASyncTakesLargerFiguresFromAnOlderSnapshotAndUploadsTheUnion) {
    PlayerLocalData::SetUserId("u");
    FillProfile();
    PlayerLocalData::SetSaveVersion(5);
    SaveData server;  // older, but with more coins and a best this device lacks
    server.version = 2;
    server.person.coin = 500;
    server.songList = {{1002, 3, 4000, true, true}};
    std::string uploaded;
    script_ = [&](const Seen& s) {
        if (s.method == "GET") return Reply{200, SnapshotReply(server)};
        uploaded = Fields(s.body)["per_data"];
        return Reply{200, kOk};
    };
    auto* m = StartManager();
    m->SyncWithAccount();
    ASSERT_TRUE(Pump([&] { return !m->IsSyncing(); }));
    EXPECT_EQ(m->LastSyncResult(), AccountSyncResult::Uploaded);
    // Coins 500 over 100, and level 1002 takes the server's score and stars. Its favourite mark
    // stays off, because marks follow the newer snapshot and the server's version 2 is below the
    // local 6.
    EXPECT_EQ(Now(), (Profile{500, 10, 900, 2, 4000, 3, false, {3}}))
        << "an older snapshot's marks are not taken";
    auto up = SaveData::FromPacked(uploaded);
    ASSERT_TRUE(up);
    // The start wrote version 6. The merged profile differs from that file, so it needs a higher
    // version to count as newer.
    EXPECT_GT(up->version, 6);
    EXPECT_EQ(up->person.coin, 500);
    EXPECT_EQ(up->songList[1], (SongSaveData{1002, 3, 4000, true, false}));

    // The server now holds exactly this profile: the next sync is quiet.
    server = *up;
    size_t before = server_->count();
    m->SyncWithAccount();
    ASSERT_TRUE(Pump([&] { return !m->IsSyncing(); }));
    EXPECT_EQ(m->LastSyncResult(), AccountSyncResult::InSync);
    // One more request, the fetch: with equal content there is nothing to upload.
    EXPECT_EQ(server_->count(), before + 1);
}

TEST_F(SaveManagerTest, AStaleUploadIsRetriedOnceAfterFetchingAgain) {
    PlayerLocalData::SetUserId("u");
    FillProfile();
    script_ = [&](const Seen& s) {
        if (s.method == "GET") return Reply{200, SnapshotReply("\"\"")};
        // Each upload is refused as out of date, the second one too, so the test sees where the
        // retries end.
        return Reply{200, R"({"head":{"code":"409"}})"};
    };
    auto* m = StartManager();
    m->SyncAfterRun();
    ASSERT_TRUE(Pump([&] { return !m->IsSyncing(); }));
    EXPECT_EQ(m->LastSyncResult(), AccountSyncResult::UploadFailed);
    auto seen = server_->seen();
    // Fetch, upload, fetch, upload. Exactly four requests show that the second refusal is final
    // and reported as UploadFailed.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].method, "GET");
    EXPECT_EQ(seen[3].path, "/userupdate");
}

}  // namespace
