// The store under faults that say nothing about its file (a full disk, an I/O error, another
// process's lock) and under damage that does (a file cut short, a damaged file with a journal).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Support/FaultVfs.h"
#include "Support/TestSupport.h"

using Engine::PlayerPrefs;
using rhtest::FaultVfs;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The names in the store's folder, for "nothing was moved or added".
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool AnyAsideCopy(const std::string& dir) {
    for (auto& name : Listing(dir))
        if (name.find(".corrupt") != std::string::npos) return true;
    return false;
}

class PlayerPrefsFaultTest : public ::testing::Test {
protected:
    static constexpr int kKeys = 600;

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

    static std::string Text(int i) {
        return "value " + std::to_string(i) + std::string(i % 7 == 0 ? 5000 : 20, '.');
    }
    // A profile of every type, some values long enough for overflow pages, closed cleanly.
    void Populate() {
        PlayerPrefs::Batch([] {
            for (int i = 0; i < kKeys; ++i) {
                PlayerPrefs::SetInt("int" + std::to_string(i), i * 7);
                PlayerPrefs::SetFloat("float" + std::to_string(i), static_cast<float>(i) / 8.0f);
                PlayerPrefs::SetString("str" + std::to_string(i), Text(i));
            }
            PlayerPrefs::SetInt("PlayerCoin", 123456);
        });
        PlayerPrefs::Close();
    }
    // Every populated key holds its value.
    void ExpectPopulated() {
        EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin", -1), 123456);
        for (int i = 0; i < kKeys; ++i) {
            ASSERT_EQ(PlayerPrefs::GetInt("int" + std::to_string(i), -1), i * 7) << i;
            ASSERT_EQ(PlayerPrefs::GetFloat("float" + std::to_string(i), -1.0f), static_cast<float>(i) / 8.0f)
                << i;
            ASSERT_EQ(PlayerPrefs::GetString("str" + std::to_string(i)), Text(i)) << i;
        }
    }

    std::unique_ptr<::Test::TempDir> temp_;
};

TEST_F(PlayerPrefsFaultTest, FaultAtLaunchKeepsTheFileAndSavesOnceTheDiskIsBack) {
    for (FaultVfs::Fault fault : {FaultVfs::Fault::DiskFull, FaultVfs::Fault::WriteError}) {
        SCOPED_TRACE(fault == FaultVfs::Fault::DiskFull ? "disk full" : "write error");
        temp_ = std::make_unique<::Test::TempDir>();
        Engine::Application::setPersistentDataPath(temp_->path());
        Populate();
        const std::string bytes = ReadFile(dbPath());

        // Two launches on the failing disk, each changing something.
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            FaultVfs::Scope scope(fault);
            ::Test::LogCapture log;
            EXPECT_FALSE(PlayerPrefs::Open());
            EXPECT_TRUE(log.Contains("running without saving"));
            EXPECT_GT(FaultVfs::Failures(), 0) << "the fault was never hit";
            EXPECT_FALSE(PlayerPrefs::IsPersistent());
            ExpectPopulated();
            PlayerPrefs::SetInt("launch", launch);
            PlayerPrefs::SetInt("PlayerCoin", 123456 + launch);
            EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin"), 123456 + launch);
            PlayerPrefs::DeleteKey("int0");
            if (launch == 2) {
                // Space freed while the game runs: the next save writes what was kept.
                FaultVfs::Set(FaultVfs::Fault::None);
                PlayerPrefs::Save();
                EXPECT_TRUE(PlayerPrefs::IsPersistent());
            }
            PlayerPrefs::Close();
            if (launch == 1) {
                EXPECT_EQ(ReadFile(dbPath()), bytes) << "the file is untouched";
                // SQLite may leave an empty journal and index beside it, nothing more.
                for (auto& name : Listing(temp_->path()))
                    EXPECT_TRUE(name == "prefs.db" || name == "prefs.db-shm" ||
                                (name == "prefs.db-wal" && fs::file_size(dbPath() + "-wal") == 0))
                        << name;
            }
        }
        EXPECT_FALSE(AnyAsideCopy(temp_->path()));
        ASSERT_TRUE(PlayerPrefs::Open());
        EXPECT_EQ(PlayerPrefs::GetInt("launch"), 2);
        EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin"), 123458);
        EXPECT_FALSE(PlayerPrefs::HasKey("int0"));
        PlayerPrefs::SetInt("int0", 0);
        PlayerPrefs::SetInt("PlayerCoin", 123456);
        ExpectPopulated();
        PlayerPrefs::Close();
    }
}

TEST_F(PlayerPrefsFaultTest, DiskFullWhileRunningKeepsChangesUntilItCanWrite) {
    Populate();
    ASSERT_TRUE(PlayerPrefs::Open());
    {
        FaultVfs::Scope scope(FaultVfs::Fault::DiskFull);
        ::Test::LogCapture log;
        PlayerPrefs::SetInt("PlayerCoin", 200000);
        EXPECT_TRUE(log.Contains("running without saving"));
        EXPECT_FALSE(PlayerPrefs::IsPersistent());
        PlayerPrefs::Batch([] {
            for (int i = 0; i < 50; ++i) PlayerPrefs::SetInt("during" + std::to_string(i), i);
        });
        PlayerPrefs::Save();  // still full: nothing lost, nothing written
        EXPECT_FALSE(PlayerPrefs::IsPersistent());
        EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin"), 200000);
    }
    // A set right after the disk frees waits for the next attempt; a save makes one at once.
    PlayerPrefs::SetInt("after", 1);
    PlayerPrefs::Save();
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin"), 200000);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(PlayerPrefs::GetInt("during" + std::to_string(i), -1), i);
    EXPECT_EQ(PlayerPrefs::GetInt("after"), 1);
    EXPECT_FALSE(AnyAsideCopy(temp_->path()));
}

TEST_F(PlayerPrefsFaultTest, UnreadableFileIsNeverOverwrittenFromAnUnknownProfile) {
    Populate();
    const std::string bytes = ReadFile(dbPath());
    {
        FaultVfs::Scope scope(FaultVfs::Fault::ReadError);
        ::Test::LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Open());
        EXPECT_TRUE(log.Contains("cannot read"));
        EXPECT_FALSE(PlayerPrefs::HasKey("PlayerCoin"));
        // What a first launch would write over a profile it could not see.
        PlayerPrefs::SetInt("PlayerCoin", 0);
        PlayerPrefs::SetInt("firstEnterGame", 1);
        EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin", -1), 0);
    }
    // Readable again, yet this session started blind: its values must not reach the file.
    PlayerPrefs::Save();
    EXPECT_FALSE(PlayerPrefs::IsPersistent());
    PlayerPrefs::Close();
    EXPECT_EQ(ReadFile(dbPath()), bytes);
    EXPECT_FALSE(AnyAsideCopy(temp_->path()));
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_FALSE(PlayerPrefs::HasKey("firstEnterGame"));
    ExpectPopulated();
}

// --- Another process holding the database's lock ------------------------------------------------

// A child process that takes the exclusive lock on `file` and holds it until told to let go.
class LockHolder {
public:
    explicit LockHolder(const std::string& file) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            sqlite3* db = nullptr;
            char ok = 0;
            if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs",
                             nullptr, nullptr, nullptr) == SQLITE_OK)
                ok = 1;
            if (write(ready[1], &ok, 1) != 1) _exit(2);
            char c;
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char ok = 0;
        locked_ = read(ready[0], &ok, 1) == 1 && ok == 1;
        close(ready[0]);
    }
    ~LockHolder() { Release(); }
    bool locked() const { return locked_; }
    void Release() {
        if (pid_ <= 0) return;
        char c = 1;
        (void)!write(release_, &c, 1);
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

TEST_F(PlayerPrefsFaultTest, LockHeldByAnotherProcessDoesNotMoveTheStore) {
    Populate();
    const std::string bytes = ReadFile(dbPath());
    LockHolder holder(dbPath());
    ASSERT_TRUE(holder.locked());
    ::Test::LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open());
    EXPECT_TRUE(log.Contains("running without saving"));
    EXPECT_FALSE(AnyAsideCopy(temp_->path()));
    ExpectPopulated();
    PlayerPrefs::SetInt("whileLocked", 5);
    PlayerPrefs::Save();
    EXPECT_FALSE(PlayerPrefs::IsPersistent()) << "the lock is still held";
    EXPECT_EQ(ReadFile(dbPath()), bytes);

    holder.Release();
    PlayerPrefs::Save();
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_EQ(PlayerPrefs::GetInt("whileLocked"), 5);
    ExpectPopulated();
    EXPECT_FALSE(AnyAsideCopy(temp_->path()));
}

// --- Damage -------------------------------------------------------------------------------------

TEST_F(PlayerPrefsFaultTest, StoreCutToHalfKeepsEveryReadableRow) {
    Populate();
    const auto size = fs::file_size(dbPath());
    fs::resize_file(dbPath(), size / 2);
    const std::string cut = ReadFile(dbPath());

    ::Test::LogCapture log;
    EXPECT_TRUE(PlayerPrefs::Open());
    EXPECT_TRUE(log.Contains("is damaged"));
    EXPECT_EQ(ReadFile(dbPath() + ".corrupt.1"), cut) << "the damaged file is kept as it was";
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    // Whatever came back is exact; the first rows written (the coins among them) lie in the half
    // that is left.
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin", -1), 123456);
    int kept = 0;
    for (int i = 0; i < kKeys; ++i) {
        std::string n = std::to_string(i);
        if (PlayerPrefs::HasKey("int" + n)) {
            ++kept;
            EXPECT_EQ(PlayerPrefs::GetInt("int" + n), i * 7) << i;
        }
        if (PlayerPrefs::HasKey("float" + n)) {
            ++kept;
            EXPECT_EQ(PlayerPrefs::GetFloat("float" + n), static_cast<float>(i) / 8.0f) << i;
        }
        if (PlayerPrefs::HasKey("str" + n)) {
            ++kept;
            EXPECT_EQ(PlayerPrefs::GetString("str" + n), Text(i)) << i;
        }
    }
    EXPECT_GT(kept, kKeys * 3 / 4) << "a half file holds well over a quarter of the rows";
    // The rebuilt file is sound and holds the same rows.
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin", -1), 123456);
    EXPECT_FALSE(fs::exists(dbPath() + ".corrupt.2"));
}

TEST_F(PlayerPrefsFaultTest, DamagedFileGivesTheValuesOfItsJournal) {
    Populate();
    // Newer values committed to the journal only, as a killed process leaves them.
    ASSERT_TRUE(PlayerPrefs::Open());
    PlayerPrefs::Batch([] {
        for (int i = 0; i < kKeys; ++i) PlayerPrefs::SetInt("int" + std::to_string(i), -i);
    });
    PlayerPrefs::SetInt("PlayerCoin", 654321);
    // Ruin a page of the key index in the main file: the journal holds no newer copy of it (the
    // keys did not change), so the file fails its check, yet every table row is still there.
    // (Found while the store is open, so this reader's close cannot fold the journal in.)
    int indexPage = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT pageno FROM dbstat WHERE name LIKE 'sqlite_autoindex%' AND pagetype = 'leaf'", -1,
            &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW) indexPage = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    ::Test::TempDir copy;
    fs::copy_file(dbPath(), copy.file("prefs.db"));
    fs::copy_file(dbPath() + "-wal", copy.file("prefs.db-wal"));
    PlayerPrefs::Close();
    ASSERT_GT(indexPage, 1);
    {
        std::fstream f(copy.file("prefs.db"), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(indexPage - 1) * 4096);
        std::string junk(4096, '\x33');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    ::Test::LogCapture log;
    EXPECT_TRUE(PlayerPrefs::Open(copy.file("prefs.db")));
    EXPECT_TRUE(log.Contains("is damaged"));
    EXPECT_TRUE(fs::exists(copy.file("prefs.db.corrupt.1-wal"))) << "the journal goes aside with its file";
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin", -1), 654321);
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(PlayerPrefs::GetInt("int" + std::to_string(i), 1), -i)
            << "key " << i << " lost its newer value";
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(PlayerPrefs::GetString("str" + std::to_string(i)), Text(i)) << i;
    PlayerPrefs::Close();
}

TEST_F(PlayerPrefsFaultTest, FileSqliteCannotUseIsRecoveredNotLeftUnsaved) {
    // Sound pages under a header or schema SQLite refuses: not a fault of the disk, so the store
    // must not run without saving on every launch; it carries the rows into a file it can use.
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
    };
    const std::vector<Case> cases{
        {"schema format 9", [](std::string& f) { f[47] = 9; }},
        {"read version 3", [](std::string& f) { f[19] = 3; }},
        {"a prefs table of other columns",
         [](std::string& f) {
             auto at = f.find("value)");
             ASSERT_NE(at, std::string::npos);
             f.replace(at, 6, "vaxue)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_ = std::make_unique<::Test::TempDir>();
        Engine::Application::setPersistentDataPath(temp_->path());
        Populate();
        std::string bytes = ReadFile(dbPath());
        c.spoil(bytes);
        std::ofstream(dbPath(), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_TRUE(PlayerPrefs::Open());
        EXPECT_TRUE(PlayerPrefs::IsPersistent());
        EXPECT_EQ(ReadFile(dbPath() + ".corrupt.1"), bytes);
        ExpectPopulated();
        PlayerPrefs::Close();
    }
}

TEST_F(PlayerPrefsFaultTest, RecoveryKilledBetweenItsRenamesIsFinishedByTheNextOpen) {
    // A recovery writes the new file as "prefs.db.recovering", then moves the damaged one aside
    // and renames the new one into place. Killed between the two renames, no "prefs.db" is left.
    ASSERT_TRUE(PlayerPrefs::Open(dbPath() + ".recovering"));
    PlayerPrefs::SetInt("PlayerCoin", 777);
    PlayerPrefs::Close();
    ASSERT_FALSE(fs::exists(dbPath()));
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin"), 777);
    EXPECT_FALSE(fs::exists(dbPath() + ".recovering"));
    PlayerPrefs::Close();

    // Killed before the first rename, the database is still in place: the half-built copy goes.
    ASSERT_TRUE(PlayerPrefs::Open(dbPath() + ".recovering"));
    PlayerPrefs::SetInt("PlayerCoin", 1);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerCoin"), 777);
    EXPECT_FALSE(fs::exists(dbPath() + ".recovering"));
}

// --- Batches ------------------------------------------------------------------------------------

TEST_F(PlayerPrefsFaultTest, BatchCommitsOnceAtTheOutermostEnd) {
    ASSERT_TRUE(PlayerPrefs::Open());
    auto rowsInFile = [&] {
        sqlite3* db = nullptr;
        int n = -1;
        if (sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    };
    PlayerPrefs::Batch([&] {
        PlayerPrefs::SetInt("a", 1);
        PlayerPrefs::Batch([&] {
            PlayerPrefs::SetInt("b", 2);
            PlayerPrefs::DeleteKey("a");
            PlayerPrefs::SetString("a", "again");
        });
        EXPECT_EQ(rowsInFile(), 0) << "an inner batch does not commit";
        EXPECT_EQ(PlayerPrefs::GetString("a"), "again") << "reads inside see the new values";
    });
    EXPECT_EQ(rowsInFile(), 2);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_EQ(PlayerPrefs::GetString("a"), "again");
    EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
}

TEST_F(PlayerPrefsFaultTest, KilledBatchLeavesAllItsKeysOrNone) {
    constexpr int kBatchKeys = 40;
    std::mt19937 rng(20240315);
    int seenMidway = 0;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        ::Test::TempDir dir;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            PlayerPrefs::Open(dir.file("prefs.db"));
            for (int r = 1; r < 100000; ++r) {
                PlayerPrefs::Batch([r] {
                    for (int i = 0; i < kBatchKeys; ++i) PlayerPrefs::SetInt("k" + std::to_string(i), r);
                });
                if (write(fds[1], &r, sizeof r) != sizeof r) _exit(3);
            }
            _exit(0);
        }
        close(fds[1]);
        int done = 0;
        ASSERT_EQ(read(fds[0], &done, sizeof done), static_cast<ssize_t>(sizeof done));
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        int more = 0;
        while (read(fds[0], &more, sizeof more) == static_cast<ssize_t>(sizeof more)) done = more;
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        ASSERT_TRUE(PlayerPrefs::Open(dir.file("prefs.db")));
        int round = PlayerPrefs::GetInt("k0", -1);
        for (int i = 1; i < kBatchKeys; ++i)
            ASSERT_EQ(PlayerPrefs::GetInt("k" + std::to_string(i), -1), round) << i;
        EXPECT_GE(round, done);
        EXPECT_LE(round, done + 1);
        if (round == done + 1) ++seenMidway;  // killed after its commit, before it reported
        PlayerPrefs::Close();
    }
    RecordProperty("killedAfterCommitBeforeReport", seenMidway);
}

}  // namespace
