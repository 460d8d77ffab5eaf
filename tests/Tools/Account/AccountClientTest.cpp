// The game's own client against the real account server on loopback: two installations of one
// account, each with its own data folder, end with the larger figures of both.
#include <chrono>
#include <thread>

#include "AccountBackend.h"
#include "Catalogue/Catalogue/CatalogueFixture.h"
#include "Catalogue/DataManager.h"
#include "Engine/Core/Application.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Resources/Resources.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/SaveManager.h"
#include "Records/GameConfig.h"
#include "Records/SongData.h"

namespace {

// The catalogue files, as the song screens' tests write them.
struct Lists : CatalogueFixture {
    using CatalogueFixture::Encrypted;
    using CatalogueFixture::List;
    using CatalogueFixture::WriteFile;
};

struct Figures {
    int coin = 0, star = 0;
    std::map<int, std::pair<int, int>> bests;  // level -> score, star
    std::vector<int> themes;
    bool operator==(const Figures&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Figures& f) {
    o << "coin " << f.coin << " star " << f.star;
    for (auto& [id, b] : f.bests) o << " " << id << ":" << b.first << "/" << b.second;
    o << " themes";
    for (int t : f.themes) o << " " << t;
    return o;
}

class AccountClientTest : public rhtest::AccountBackendTest {
protected:
    void SetUp() override {
        AccountBackendTest::SetUp();
        if (IsSkipped()) return;
        Lists::WriteFile(resources_.path() + "/GameData/PathWeight.json",
                         R"([["Easy","1","1","0","0","0.1"]])");
        Lists::WriteFile(resources_.path() + "/GameData/SongList_v2.txt",
                         Lists::Encrypted(Lists::List({{1001, "One"}, {1002, "Two"}, {1003, "Three"}})));
        GameConfig::accountServer = server_->baseUrl();
    }
    void TearDown() override {
        GameConfig::accountServer.clear();
        AccountBackendTest::TearDown();
    }

    // One start of the game on a device: the profile loads, `play` changes it, the save manager
    // starts and syncs; then `afterRun` plays a run whose results sync again. The figures after.
    Figures Launch(const rhtest::TempDir& device, const std::function<void()>& play = nullptr,
                   const std::function<void()>& afterRun = nullptr) {
        Engine::Application::setPersistentDataPath(device.path());
        Engine::Resources::SetRoot(resources_.path());
        Figures f;
        {
            Engine::App app(std::make_unique<Engine::HeadlessPlatform>(1.0 / 60.0));
            PlayerLocalData::InitData();
            if (play) play();
            auto* m = SaveManager::Instance();
            m->SyncWithAccount();
            Pump(app, [&] { return !m->IsSyncing(); });
            EXPECT_NE(m->LastSyncResult(), AccountSyncResult::FetchFailed);
            if (afterRun) {
                afterRun();
                m->SyncAfterRun();
                Pump(app, [&] { return !m->IsSyncing(); });
            }
            f = Read();
        }
        return f;
    }
    static void Pump(Engine::App& app, const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        app.Frame();
        while (!done() && std::chrono::steady_clock::now() < end) {
            app.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(done()) << "the sync ended";
    }
    static SongData* Level(int id) { return DataManager::Instance()->GetLevelDataByLevelID(id); }
    static Figures Read() {
        Figures f;
        f.coin = PlayerLocalData::Coin();
        f.star = PlayerLocalData::PlayerStar();
        for (int id : {1001, 1002, 1003}) f.bests[id] = {Level(id)->LevelScore, Level(id)->LevelStar};
        for (int t = 2; t <= 6; ++t)
            if (PlayerLocalData::GetThemeUnlock(t)) f.themes.push_back(t);
        return f;
    }

    rhtest::TempDir resources_;
};

TEST_P(AccountClientTest, TwoDevicesOfOneAccountConvergeToTheLargerFigures) {
    rhtest::TempDir phone, tablet;
    std::string account;
    Launch(phone, [] {
        PlayerLocalData::SetCoin(100);
        Level(1001)->SetLevelScore(900);
        Level(1001)->SetLevelStar(2);
        PlayerLocalData::SetThemeUnlock(3, 1);
    });
    {
        Engine::Application::setPersistentDataPath(phone.path());
        account = PlayerLocalData::GetUserId();
    }
    ASSERT_EQ(account.size(), 32u) << "the phone signed in";
    // The tablet signed in to the same account (as an outside sign-in would); its own figures differ.
    Launch(tablet, [&] {
        PlayerLocalData::SetUserId(account);
        PlayerLocalData::SetCoin(50);
        PlayerLocalData::SetPlayerStar(7);
        Level(1002)->SetLevelScore(300);
        Level(1002)->SetLevelStar(1);
        PlayerLocalData::SetThemeUnlock(5, 1);
    });
    Figures phoneNow = Launch(phone);
    Figures tabletNow = Launch(tablet);
    Figures expected{100, 7, {{1001, {900, 2}}, {1002, {300, 1}}, {1003, {0, 0}}}, {3, 5}};
    EXPECT_EQ(phoneNow, expected);
    EXPECT_EQ(tabletNow, expected);

    // A run on the tablet reaches the phone at its next start.
    Launch(tablet, nullptr, [] {
        PlayerLocalData::SetCoin(PlayerLocalData::Coin() + 25);
        Level(1003)->SetLevelScore(1200);
        Level(1003)->SetLevelStar(3);
    });
    expected.coin = 125;
    expected.bests[1003] = {1200, 3};
    EXPECT_EQ(Launch(phone), expected);

    auto stored = SaveData::FromPacked(Msg(account)["data"]["per_data"].get<std::string>());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->person.coin, 125);
    EXPECT_EQ(stored->person.star, 7);
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountClientTest, ::testing::Values("sqlite", "postgresql"),
                         rhtest::BackendName);

}  // namespace
