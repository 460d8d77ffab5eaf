/*
 * Checks PrefsRecovery, which takes preference rows straight from the bytes of a database file and
 * its write-ahead log, against what SQLite reads from the same file. The main tests fill a
 * database, let SQLite list its rows, load the file into a string, spoil chosen bytes of that copy
 * and compare what recovery still finds. The file on disk stays sound, so the expected list is not
 * touched by the damage. Lists are sorted by key before comparing, so the order in which rows are
 * recovered does not matter.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/Storage/PrefsRecovery.h"
#include "Support/TestSupport.h"

using Engine::PlayerPrefs;
using Engine::PrefsRecovery;
using Engine::PrefsRow;
namespace fs = std::filesystem;

namespace {

// A missing file gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void Sort(std::vector<PrefsRow>& rows) {
    std::sort(rows.begin(), rows.end(), [](const PrefsRow& a, const PrefsRow& b) { return a.key < b.key; });
}

// The rows SQLite itself sees in the committed state of the file.
std::vector<PrefsRow> RowsBySqlite(const std::string& path) {
    std::vector<PrefsRow> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            PrefsRow r;
            r.key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            r.type = sqlite3_column_int64(st, 1);
            // Goes by the storage class and not by the type column, so a value stored in an
            // unexpected form shows up as a difference.
            switch (sqlite3_column_type(st, 2)) {
                case SQLITE_INTEGER:
                    r.value = static_cast<std::int64_t>(sqlite3_column_int64(st, 2));
                    break;
                case SQLITE_FLOAT:
                    r.value = sqlite3_column_double(st, 2);
                    break;
                case SQLITE_TEXT:
                    // Taking the length from SQLite keeps text with embedded nuls whole.
                    r.value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                          static_cast<size_t>(sqlite3_column_bytes(st, 2)));
                    break;
                default:
                    r.value = std::monostate{};
            }
            rows.push_back(std::move(r));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    Sort(rows);
    return rows;
}

std::vector<PrefsRow> Recovered(const std::string& main, const std::string& wal) {
    auto rows = PrefsRecovery::ReadRows(main, wal).rows;
    Sort(rows);
    return rows;
}

// The size is checked first so that the index is valid for both lists. The values compare equal
// only when they hold the same kind: integer 1 and real 1.0 differ.
void ExpectSameRows(const std::vector<PrefsRow>& got, const std::vector<PrefsRow>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].key, want[i].key) << i;
        ASSERT_EQ(got[i].type, want[i].type) << got[i].key;
        ASSERT_TRUE(got[i].value == want[i].value) << got[i].key;
    }
}

class PrefsRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Off);
        temp_ = std::make_unique<::Test::TempDir>();
        Engine::Application::setPersistentDataPath(temp_->path());
        PlayerPrefs::Close();
    }
    void TearDown() override {
        PlayerPrefs::Close();
        temp_.reset();
    }
    std::string db() const { return temp_->file("prefs.db"); }

    // Keys of every type, values from empty to several overflow pages long, and a run of deleted
    // keys whose pages went back to the free list.
    void Populate() {
        // A fixed seed gives the same numbers in every run.
        std::mt19937 rng(7);
        PlayerPrefs::Batch([&] {
            for (int i = 0; i < 1500; ++i) {
                std::string n = std::to_string(i);
                PlayerPrefs::SetInt("i" + n, static_cast<int>(rng()));
                PlayerPrefs::SetFloat("f" + n, static_cast<float>(rng()) / 3.0f);
                // Every 50th string is long: i = 50 gives 20500 bytes, far more than a 4096-byte
                // page. The rest have 0 to 4 bytes, as i = 7 gives 2.
                size_t len = i % 50 == 0 ? 20000 + i * 10 : i % 5;
                PlayerPrefs::SetString("s" + n, std::string(len, static_cast<char>('a' + i % 26)));
            }
            PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        });
        PlayerPrefs::Batch([] {
            for (int i = 0; i < 1500; i += 3) PlayerPrefs::DeleteKey("s" + std::to_string(i));
        });
        // Moves everything into the main file, so that tests can spoil it without a log beside it.
        PlayerPrefs::Close();
    }

    std::unique_ptr<::Test::TempDir> temp_;
};

TEST_F(PrefsRecoveryTest, SoundFileReadsExactlyAsSqliteSeesIt) {
    Populate();
    ASSERT_FALSE(fs::exists(db() + "-wal"));
    auto want = RowsBySqlite(db());
    // 4501 keys are set and 500 deleted, which leaves 4001; the check guards against comparing two
    // nearly empty lists.
    ASSERT_GT(want.size(), 3000u);
    ExpectSameRows(Recovered(ReadFile(db()), ""), want);

    // Later commits in the journal only, read while the store still has the file open.
    ASSERT_TRUE(PlayerPrefs::Open());
    // Replaced, deleted and new long values together: recovery must let pages in the log win over
    // older ones in the main file.
    PlayerPrefs::Batch([] {
        for (int i = 0; i < 1500; i += 2) PlayerPrefs::SetInt("i" + std::to_string(i), -i);
        for (int i = 1; i < 1500; i += 6) PlayerPrefs::DeleteKey("f" + std::to_string(i));
        PlayerPrefs::SetString("long", std::string(70000, 'L'));
    });
    // A commit of its own, found only in the log; its absence further down shows that the log was
    // ignored.
    PlayerPrefs::SetInt("last", 1);
    want = RowsBySqlite(db());
    // Both files are read before the store closes, because closing would fold the log into the
    // main file and remove it.
    const std::string main = ReadFile(db()), wal = ReadFile(db() + "-wal");
    // The log's header alone takes 32 bytes, so anything longer has content after it.
    ASSERT_GT(wal.size(), 32u);
    auto result = PrefsRecovery::ReadRows(main, wal);
    EXPECT_GT(result.walFrames, 0);
    EXPECT_EQ(result.pagesSkipped, 0);
    ExpectSameRows(Recovered(main, wal), want);

    // A torn frame after the last commit, or a log of another page size, never happened.
    ExpectSameRows(Recovered(main, wal + std::string(3000, '\x7f')), want);
    std::string otherSize = wal;
    // The page size is a big-endian number in bytes 8 to 11: 4096 is 00 00 10 00, and changing
    // byte 10 to 0x20 makes it 8192.
    otherSize[10] = 0x20;  // page size 8192: the log is not this file's
    auto without = Recovered(main, otherSize);
    EXPECT_EQ(
        std::count_if(without.begin(), without.end(), [](const PrefsRow& r) { return r.key == "last"; }), 0);
}

TEST_F(PrefsRecoveryTest, RowsTheTreeNoLongerReachesAreFound) {
    Populate();
    auto want = RowsBySqlite(db());
    std::string main = ReadFile(db());
    // Page 2 is the table's root, an interior page once the table spans more than one page.
    ASSERT_EQ(main[4096], '\x05');
    // With the root gone, no path leads to the leaves. The full list is still expected, so they
    // must be found by looking through the pages themselves.
    std::fill(main.begin() + 4096, main.begin() + 8192, '\0');
    auto result = PrefsRecovery::ReadRows(main, "");
    EXPECT_GT(result.pagesSkipped, 0);
    ExpectSameRows(Recovered(main, ""), want);
}

TEST_F(PrefsRecoveryTest, FileWithoutItsHeaderStillGivesItsRows) {
    Populate();
    auto want = RowsBySqlite(db());
    std::string main = ReadFile(db());
    // Page 1 holds the header and the schema; every row lives on later pages.
    std::fill(main.begin(), main.begin() + 4096, '\xff');
    // The page size and the start of the free list were on that page too, so recovery must manage
    // without them and still leave out the deleted keys.
    ExpectSameRows(Recovered(main, ""), want);
}

TEST_F(PrefsRecoveryTest, DeletedRowsStayDeleted) {
    // Without secure delete (not every device's SQLite has it) freed pages keep their old rows.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db().c_str(), &handle), SQLITE_OK);
    // The table is made by hand because secure_delete has to be off before the rows are deleted.
    std::string sql =
        "PRAGMA secure_delete=OFF; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
        "value);"
        "BEGIN;";
    // 3000 rows of over 200 bytes fill many pages, which the DELETE then frees with their content
    // in place.
    for (int i = 0; i < 3000; ++i)
        sql +=
            "INSERT INTO prefs VALUES ('gone" + std::to_string(i) + "', 2, '" + std::string(200, 'g') + "');";
    sql += "INSERT INTO prefs VALUES ('kept', 0, 1); COMMIT; DELETE FROM prefs WHERE key LIKE 'gone%';";
    ASSERT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    const std::string main = ReadFile(db());
    // If the old bytes were gone, finding only one row would prove nothing.
    ASSERT_NE(main.find(std::string(200, 'g')), std::string::npos) << "the old rows are still in the file";
    auto rows = Recovered(main, "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, "kept");
}

TEST_F(PrefsRecoveryTest, BytesThatAreNoDatabaseGiveNoRows) {
    std::mt19937 rng(11);
    std::string noise(300000, '\0');
    for (auto& c : noise) c = static_cast<char>(rng());
    // The literal has 15 characters and its closing nul; 84 zeros bring it to the 100 bytes of a
    // full header.
    std::string headerOnly = std::string("SQLite format 3", 16) + std::string(84, '\0');
    // 0x0d and 0x05 mark table leaf and interior pages, so the last two look like pages of the
    // right kind whose counts and offsets make no sense.
    for (const std::string& bytes : {std::string(), std::string("hello"), noise, headerOnly,
                                     std::string(65536, '\x0d'), std::string(65536, '\x05')}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_TRUE(PrefsRecovery::ReadRows(bytes, "").rows.empty());
        EXPECT_TRUE(PrefsRecovery::ReadRows(bytes, noise).rows.empty());
    }
}

TEST_F(PrefsRecoveryTest, FilesAreReadThroughSqlitesFileLayer) {
    // Both outputs start out wrong, so the call has to set them itself.
    std::string out = "stale";
    bool exists = true;
    // A missing file counts as success with exists false, which keeps it apart from a failed read.
    EXPECT_TRUE(PrefsRecovery::ReadFile(temp_->file("missing.db"), out, exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(out.empty());

    std::string bytes(3 << 20, '\0');
    // i * 31 alone repeats every 256 bytes; adding i / 4096 shifts each block by one, so byte 0 is
    // 0 and byte 4096 is 1. Blocks read from a neighbouring place would not match.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 4096);
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // read back.
    std::ofstream(temp_->file("some.db"), std::ios::binary) << bytes;
    EXPECT_TRUE(PrefsRecovery::ReadFile(temp_->file("some.db"), out, exists));
    EXPECT_TRUE(exists);
    // Comparing inside EXPECT_TRUE avoids printing 3 MiB when it fails.
    EXPECT_TRUE(out == bytes);
}

}  // namespace
