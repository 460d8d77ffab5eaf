// The profile through what a phone does to its storage: a full disk, a damaged file, a process
// killed while the first launch writes the profile.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Support/FaultVfs.h"
#include "Support/TestSupport.h"

using Engine::PlayerPrefs;
using rhtest::FaultVfs;
namespace fs = std::filesystem;

namespace {

constexpr int kCoins = 123456;
constexpr int kLevels = 5000;

bool AnyAsideCopy(const std::string& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt") != std::string::npos) return true;
    return false;
}

// A played profile: the first launch, coins, and a best score for every level.
void PlayAProfile(int levels) {
    PlayerLocalData::InitData();
    PlayerLocalData::SetCoin(kCoins);
    PlayerPrefs::Batch([levels] {
        for (int id = 1; id <= levels; ++id) PlayerPrefs::SetInt(std::to_string(id) + "LevelScore", id * 3);
    });
    PlayerPrefs::Close();
}

int LevelsKept(int levels) {
    int kept = 0;
    for (int id = 1; id <= levels; ++id)
        if (PlayerPrefs::GetInt(std::to_string(id) + "LevelScore", -1) == id * 3) ++kept;
    return kept;
}

class ProfileSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Off);
        FaultVfs::Install();
        temp_ = std::make_unique<::Test::TempDir>();
        Engine::Application::setPersistentDataPath(temp_->path());
        PlayerPrefs::Close();
    }
    void TearDown() override {
        FaultVfs::Set(FaultVfs::Fault::None);
        PlayerPrefs::Close();
        temp_.reset();
    }
    std::string dbPath() const { return temp_->file("prefs.db"); }

    std::unique_ptr<::Test::TempDir> temp_;
};

TEST_F(ProfileSafetyTest, FullDiskAtLaunchKeepsTheProfileAndEveryCoin) {
    for (FaultVfs::Fault fault : {FaultVfs::Fault::DiskFull, FaultVfs::Fault::WriteError}) {
        SCOPED_TRACE(fault == FaultVfs::Fault::DiskFull ? "disk full" : "write error");
        temp_ = std::make_unique<::Test::TempDir>();
        Engine::Application::setPersistentDataPath(temp_->path());
        PlayAProfile(kLevels);

        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            FaultVfs::Scope scope(fault);
            PlayerLocalData::InitData();
            EXPECT_FALSE(PlayerPrefs::IsPersistent());
            EXPECT_FALSE(PlayerLocalData::IsFirstEnterGame());
            EXPECT_EQ(PlayerLocalData::Coin(), kCoins);
            EXPECT_FLOAT_EQ(PlayerLocalData::BgmVolume(), 0.5f);
            EXPECT_EQ(LevelsKept(kLevels), kLevels);
            PlayerLocalData::SetCoin(PlayerLocalData::Coin() + 10);  // kept in memory only
            PlayerPrefs::Close();
        }
        EXPECT_FALSE(AnyAsideCopy(temp_->path()));

        // Space freed: the profile is all there and saves again.
        PlayerLocalData::InitData();
        EXPECT_TRUE(PlayerPrefs::IsPersistent());
        EXPECT_EQ(PlayerLocalData::Coin(), kCoins);
        EXPECT_EQ(LevelsKept(kLevels), kLevels);
        PlayerLocalData::SetCoin(PlayerLocalData::Coin() + 5);
        PlayerPrefs::Close();
        PlayerLocalData::InitData();
        EXPECT_EQ(PlayerLocalData::Coin(), kCoins + 5);
        PlayerPrefs::Close();
    }
}

TEST_F(ProfileSafetyTest, ProfileCutToHalfKeepsItsCoins) {
    PlayAProfile(kLevels);
    fs::resize_file(dbPath(), fs::file_size(dbPath()) / 2);
    PlayerLocalData::InitData();
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    EXPECT_FALSE(PlayerLocalData::IsFirstEnterGame()) << "a damaged profile is not a new player";
    EXPECT_EQ(PlayerLocalData::Coin(), kCoins);
    EXPECT_TRUE(PlayerLocalData::GetThemeUnlock(0));
    EXPECT_GT(LevelsKept(kLevels), kLevels / 3);
    EXPECT_TRUE(fs::exists(dbPath() + ".corrupt.1"));
}

// --- A real full disk -----------------------------------------------------------------------------

// Runs in a child with its own mount namespace, on a 300 KiB tmpfs filled to the last byte.
// Exit status: 0 passed, 77 no tmpfs can be mounted here, otherwise the failing line.
int FullTmpfsScenario(const std::string& dir) {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("rhythmora-test", dir.c_str(), "tmpfs", 0, "size=300k") != 0)
        return 77;
#define CHECK(cond)                                                  \
    do {                                                             \
        if (!(cond)) {                                               \
            std::fprintf(stderr, "tmpfs check failed: %s\n", #cond); \
            return __LINE__;                                         \
        }                                                            \
    } while (0)
    constexpr int kFitLevels = 2000;
    Engine::Application::setPersistentDataPath(dir);
    PlayAProfile(kFitLevels);
    {
        // Fill the disk.
        std::FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
        CHECK(f != nullptr);
        std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
        f = std::fopen((dir + "/probe").c_str(), "wb");
        bool full =
            f && (std::fwrite(block.data(), 1, block.size(), f) != block.size() || std::fflush(f) != 0);
        if (f) std::fclose(f);
        CHECK(full);
    }
    for (int launch = 1; launch <= 2; ++launch) {
        PlayerLocalData::InitData();
        CHECK(!PlayerPrefs::IsPersistent());
        CHECK(!PlayerLocalData::IsFirstEnterGame());
        CHECK(PlayerLocalData::Coin() == kCoins);
        CHECK(LevelsKept(kFitLevels) == kFitLevels);
        PlayerLocalData::SetCoin(PlayerLocalData::Coin() + 1);
        PlayerPrefs::Close();
    }
    CHECK(!AnyAsideCopy(dir));
    fs::remove(dir + "/filler");
    PlayerLocalData::InitData();
    CHECK(PlayerPrefs::IsPersistent());
    CHECK(PlayerLocalData::Coin() == kCoins);
    CHECK(LevelsKept(kFitLevels) == kFitLevels);
    PlayerLocalData::SetCoin(kCoins + 7);
    PlayerPrefs::Close();
    PlayerLocalData::InitData();
    CHECK(PlayerLocalData::Coin() == kCoins + 7);
    PlayerPrefs::Close();
#undef CHECK
    return 0;
}

TEST_F(ProfileSafetyTest, FullTmpfsAtLaunchKeepsTheProfile) {
    // The real thing where the machine lets us mount (root); the fault layer above covers the rest.
    const std::string dir = temp_->file("disk");
    fs::create_directories(dir);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(FullTmpfsScenario(dir));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at line " << WEXITSTATUS(status);
}

// --- Killed during the first launch ---------------------------------------------------------------

struct Expected {
    const char* key;
    float value;  // ints compare exactly as floats in this range
    bool isFloat;
};
const std::vector<Expected> kFirstLaunch{
    {"firstEnterGame", 1, false},    {"PlayerThemeUnlock0", 1, false},  {"PlayerThemeUnlock1001", 1, false},
    {"PlayerCoin", 0, false},        {"PlayerSensitivity", 0.0f, true}, {"PlayerVibration", 20, false},
    {"PlayerStar", 0, false},        {"PlayerBgmVolume", 0.5f, true},   {"PlayerSoundsVolume", 0.5f, true},
    {"PlayerIsFirstPlay", 1, false}, {"TrialThemeNum", 0, false},       {"PlayerFinishBoxCount", 0, false},
};

bool Holds(const Expected& e) {
    if (!PlayerPrefs::HasKey(e.key)) return false;
    return e.isFloat ? PlayerPrefs::GetFloat(e.key, -1.0f) == e.value
                     : PlayerPrefs::GetInt(e.key, -1) == static_cast<int>(e.value);
}

// A scratch folder in memory where the system has one: a kill tests what a dead process leaves in
// the page cache, which needs no disk, and a busy disk's syncs would make the many runs slow.
class MemoryDir {
public:
    MemoryDir() {
        std::string tmpl =
            (fs::exists("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
            "/rhythmora-kill-XXXXXX";
        path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~MemoryDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A first launch in a child process, killed after `delay` (or left to finish when negative).
// Returns whether the kill landed before the child finished.
bool FirstLaunch(const std::string& dir, std::chrono::microseconds delay) {
    pid_t pid = fork();
    if (pid == 0) {
        Engine::Application::setPersistentDataPath(dir);
        PlayerLocalData::InitData();
        _exit(0);
    }
    if (delay.count() >= 0) {
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

TEST_F(ProfileSafetyTest, FirstLaunchKilledAnywhereLeavesNoPartialProfile) {
    // How long a whole first launch takes here (the median of a few), so the kills spread over all
    // of it.
    std::vector<long> took;
    for (int i = 0; i < 5; ++i) {
        MemoryDir dir;
        ASSERT_FALSE(dir.path().empty());
        auto start = std::chrono::steady_clock::now();
        ASSERT_FALSE(FirstLaunch(dir.path(), std::chrono::microseconds(-1)));
        took.push_back(static_cast<long>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count()));
    }
    std::sort(took.begin(), took.end());
    // The window of delays follows the machine: it narrows after a launch that finished before its
    // kill and widens after one that was cut short, so most kills land inside the launch.
    double window = static_cast<double>(took[2]) * 1.5;
    std::mt19937 rng(4242);
    constexpr int kRuns = 150;
    int killed = 0, withProfile = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        const auto delay =
            std::chrono::microseconds(std::uniform_int_distribution<long>(0, static_cast<long>(window))(rng));
        MemoryDir dir;
        ASSERT_FALSE(dir.path().empty());
        const bool cut = FirstLaunch(dir.path(), delay);
        killed += cut;
        window *= cut ? 1.05 : 0.85;

        ASSERT_TRUE(PlayerPrefs::Open(dir.file("prefs.db")));
        bool marked = PlayerPrefs::HasKey("firstEnterGame");
        withProfile += marked;
        for (const Expected& e : kFirstLaunch)
            ASSERT_EQ(Holds(e), marked)
                << e.key << (marked ? " is missing from a marked profile" : " was written without the mark");
        // The next launch always ends with a whole starting profile.
        PlayerLocalData::InitData();
        for (const Expected& e : kFirstLaunch) ASSERT_TRUE(Holds(e)) << e.key;
        EXPECT_FLOAT_EQ(PlayerLocalData::BgmVolume(), 0.5f);
        EXPECT_TRUE(PlayerLocalData::GetThemeUnlock(0));
        PlayerPrefs::Close();
    }
    RecordProperty("runs", kRuns);
    RecordProperty("killedBeforeTheEnd", killed);
    RecordProperty("profileWrittenBeforeTheKill", withProfile);
    EXPECT_GE(killed, kRuns / 5) << "the kills came too late to test anything";
}

}  // namespace
