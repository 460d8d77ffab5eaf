/*
 * Exercises the PlayerPrefs key/value store against real SQLite files: round trips, defaults,
 * deletion, a changing data folder, damaged files, running from memory, threads, and a process
 * killed mid-write. The store is reached through static calls, so its state is shared by the whole
 * process; the fixture points it at a fresh temporary folder and closes it around each test. A
 * typical test sets values, reopens the store so that the next reads depend on what reached the
 * file, and compares. Others go behind the store, reading rows over a second connection or
 * overwriting bytes in the file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Support/TestSupport.h"

using Engine::PlayerPrefs;
namespace fs = std::filesystem;

namespace {

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Off);
        temp_ = std::make_unique<::Test::TempDir>();
        Engine::Application::setPersistentDataPath(temp_->path());
        // Closing after the path change drops whatever an earlier test left open, so the next use
        // starts on prefs.db in the new folder.
        PlayerPrefs::Close();
    }
    void TearDown() override {
        // Must come before temp_ is released, so that the store holds no open file in a folder
        // that is going away.
        PlayerPrefs::Close();
        temp_.reset();
    }
    std::string dbPath() const { return temp_->file("prefs.db"); }
    // Makes later reads depend on the file rather than on values held in memory. A failed ASSERT
    // in here leaves only this helper; the calling test carries on.
    void Reopen() {
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open());
    }
    std::unique_ptr<::Test::TempDir> temp_;
};

// Rows as they are in the file, read behind the store's back.
struct Row {
    std::string key;
    int type;
    // SQLite's own storage class of the value as a SQLITE_* code, independent of the type number
    // the store keeps in its type column.
    int storage;
};
// An empty result can mean an empty table, but also a file that cannot be opened or has no prefs
// table, since both failures end without rows.
std::vector<Row> ReadRows(const std::string& path) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, type, typeof(value) FROM prefs ORDER BY key", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        // The text pointer is valid only until the next step or finalize, so it is copied at once.
        std::string storage = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        // typeof() gives a name, which is mapped back to a code; anything but the three expected
        // names, a blob included, becomes SQLITE_NULL.
        rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int(st, 1),
                        storage == "integer" ? SQLITE_INTEGER
                        : storage == "real"  ? SQLITE_FLOAT
                        : storage == "text"  ? SQLITE_TEXT
                                             : SQLITE_NULL});
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

TEST_F(PlayerPrefsTest, ValuesOfEachTypeSurviveReopening) {
    const std::vector<int> ints{0, 1, -1, INT_MAX, INT_MIN};
    // Compared exactly later on: a float widened to double and narrowed again is unchanged, even
    // 0.1f, which has no exact binary form, and -1e-38f, which is subnormal.
    const std::vector<float> floats{0.0f,    0.1f,    -2.5f,
                                    3.4e38f, -1e-38f, std::numeric_limits<float>::infinity()};
    // The explicit length 10 keeps the bytes after the embedded nul, where a plain literal would
    // end at "nul". The quoted SQL must come back as text and leave the table alone.
    const std::vector<std::string> strings{"",
                                           "plain",
                                           "quote ' and \"double\"; DROP TABLE prefs; --",
                                           std::string("nul\0inside", 10),
                                           "\xe4\xb8\xad\xe6\x96\x87 text",
                                           std::string(100000, 'x')};

    for (size_t i = 0; i < ints.size(); ++i) PlayerPrefs::SetInt("int" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) PlayerPrefs::SetFloat("float" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < strings.size(); ++i) PlayerPrefs::SetString("str" + std::to_string(i), strings[i]);
    // Kept out of the list because NaN never equals itself, so EXPECT_EQ could not check it.
    // SQLite also turns a NaN bound as a double into NULL, so its survival needs a check of its
    // own.
    PlayerPrefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());

    // The first pass reads before any reopening; the Reopen at its end makes the second pass read
    // what was stored in the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "from the cache" : "after reopening");
        // The fallbacks 7, 7.0f and "default" are in none of the lists, so a missing key cannot
        // pass for a stored one.
        for (size_t i = 0; i < ints.size(); ++i)
            EXPECT_EQ(PlayerPrefs::GetInt("int" + std::to_string(i), 7), ints[i]);
        for (size_t i = 0; i < floats.size(); ++i)
            EXPECT_EQ(PlayerPrefs::GetFloat("float" + std::to_string(i), 7.0f), floats[i]);
        for (size_t i = 0; i < strings.size(); ++i)
            EXPECT_EQ(PlayerPrefs::GetString("str" + std::to_string(i), "default"), strings[i]);
        EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan", 1.0f)));
        Reopen();
    }
    EXPECT_EQ(PlayerPrefs::path(), dbPath());
}

TEST_F(PlayerPrefsTest, DefaultsForMissingKeysAndOtherTypes) {
    EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 42), 42);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    EXPECT_EQ(PlayerPrefs::GetString("missing", "dflt"), "dflt");
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));

    // A key read as another type than it was stored with gives the default, not a conversion.
    PlayerPrefs::SetInt("n", 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("n", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("n", "d"), "d");
    EXPECT_TRUE(PlayerPrefs::HasKey("n"));

    // Setting another type replaces the value and its type.
    PlayerPrefs::SetString("n", "five");
    // Without the reopening, a stale type left in the file would go unnoticed.
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("n", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("n"), "five");

    // Read together, each key answers as it would alone.
    PlayerPrefs::SetInt("a", 7);
    PlayerPrefs::SetFloat("f", 1.0f);
    // By now "n" holds a string and "f" a float, so only "a" can give its own value; the other
    // three slots must take the fallback -3. The 9s filled in beforehand would show a slot that
    // was not written.
    const std::string keys[4] = {"a", "missing", "n", "f"};
    int out[4] = {9, 9, 9, 9};
    PlayerPrefs::GetInts(keys, out, -3);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{7, -3, -3, -3}));
}

TEST_F(PlayerPrefsTest, OneRowPerKeyWithItsType) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("a", 2);
    // A whole number on purpose: a column with integer or numeric affinity would turn 1.0 into an
    // integer, and the check for SQLITE_FLOAT below would fail.
    PlayerPrefs::SetFloat("b", 1.0f);
    PlayerPrefs::SetString("c", "x");
    PlayerPrefs::SetString("c", "y");
    // Readable by a second connection while the store is open: each set is committed.
    auto rows = ReadRows(dbPath());
    // Five sets on three keys must leave three rows. ReadRows sorts by key, which fixes the
    // indexes used below.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, "a");
    EXPECT_EQ(rows[0].storage, SQLITE_INTEGER);
    EXPECT_EQ(rows[1].key, "b");
    EXPECT_EQ(rows[1].storage, SQLITE_FLOAT);
    EXPECT_EQ(rows[2].key, "c");
    EXPECT_EQ(rows[2].storage, SQLITE_TEXT);
    EXPECT_NE(rows[0].type, rows[1].type);
    EXPECT_NE(rows[1].type, rows[2].type);
    // Checked while the store is still open, because SQLite removes the log when the last
    // connection closes cleanly.
    EXPECT_TRUE(fs::exists(dbPath() + "-wal")) << "the store runs in WAL mode";
}

TEST_F(PlayerPrefsTest, HasKeyDeleteKeyAndDeleteAllPersist) {
    PlayerPrefs::SetInt("keep", 1);
    PlayerPrefs::SetFloat("drop", 2.0f);
    PlayerPrefs::SetString("other", "3");
    PlayerPrefs::DeleteKey("drop");
    // Deleting a key that does not exist must leave the other keys as they are.
    PlayerPrefs::DeleteKey("never-there");
    EXPECT_TRUE(PlayerPrefs::HasKey("keep"));
    EXPECT_FALSE(PlayerPrefs::HasKey("drop"));
    Reopen();
    EXPECT_TRUE(PlayerPrefs::HasKey("keep"));
    EXPECT_TRUE(PlayerPrefs::HasKey("other"));
    EXPECT_FALSE(PlayerPrefs::HasKey("drop"));
    EXPECT_EQ(PlayerPrefs::GetFloat("drop", -1.0f), -1.0f);

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("keep"));
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("keep"));
    EXPECT_FALSE(PlayerPrefs::HasKey("other"));
    EXPECT_TRUE(ReadRows(dbPath()).empty());

    // Clearing everything must leave a store that still takes new values and saves them.
    PlayerPrefs::SetInt("after", 9);
    PlayerPrefs::Save();
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("after"), 9);
}

TEST_F(PlayerPrefsTest, FollowsTheDataFolder) {
    PlayerPrefs::SetInt("where", 1);
    ::Test::TempDir other;
    Engine::Application::setPersistentDataPath(other.path());
    // There is no Close between the path change and this call: the store has to notice the new
    // folder by itself.
    EXPECT_FALSE(PlayerPrefs::HasKey("where"));
    EXPECT_EQ(PlayerPrefs::path(), other.file("prefs.db"));
    PlayerPrefs::SetInt("where", 2);
    Engine::Application::setPersistentDataPath(temp_->path());
    // Getting 1 and not 2 shows that the two folders have separate files and that the first was
    // left untouched.
    EXPECT_EQ(PlayerPrefs::GetInt("where"), 1);
    PlayerPrefs::Close();
}

TEST_F(PlayerPrefsTest, ExplicitPathIsKept) {
    std::string file = temp_->file("sub/dir/custom.db");
    ASSERT_TRUE(PlayerPrefs::Open(file));
    PlayerPrefs::SetString("k", "v");
    EXPECT_EQ(PlayerPrefs::path(), file);
    EXPECT_TRUE(fs::exists(file));
    // The set and the path query after Open must stay with the given file instead of going back to
    // the default one.
    EXPECT_FALSE(fs::exists(dbPath()));
}

// Binary mode keeps the bytes as given. By default the old content is replaced.
void WriteFile(const std::string& path, const std::string& bytes, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream f(path, std::ios::binary | std::ios::out | mode);
    f << bytes;
}
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
    // string, so a comparison with expected content fails instead of crashing.
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(PlayerPrefsTest, EveryDamagedFileIsKeptAsideUnderItsOwnNumber) {
    // Three damaged files in a row: each copy keeps its number and its bytes.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const std::string garbage =
            "not a database at all, written over it, round " + std::to_string(n) + "\n";
        // The store must let go of the file first; a clean close also folds the write-ahead log
        // into it, so no old log is left to lie over the garbage.
        PlayerPrefs::Close();
        WriteFile(dbPath(), garbage);
        ::Test::LogCapture log;
        EXPECT_TRUE(PlayerPrefs::Open());
        EXPECT_TRUE(log.Contains("is damaged"));
        EXPECT_TRUE(PlayerPrefs::IsPersistent());
        // From the second round on, the file before the damage did hold "fresh", so its absence
        // shows that no earlier value leaks into the new database.
        EXPECT_FALSE(PlayerPrefs::HasKey("fresh"));
        PlayerPrefs::SetInt("fresh", n);
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("fresh"), n);
        // In round 3 this rereads copies 1 to 3, so a later rescue that overwrote or renumbered an
        // earlier copy would fail here.
        for (int k = 1; k <= n; ++k)
            EXPECT_EQ(ReadFile(dbPath() + ".corrupt." + std::to_string(k)),
                      "not a database at all, written over it, round " + std::to_string(k) + "\n");
        // The Reopen above must find the new file sound and not set it aside as well.
        EXPECT_FALSE(fs::exists(dbPath() + ".corrupt." + std::to_string(n + 1)));
    }
}

TEST_F(PlayerPrefsTest, DamagedPagesAreDetectedOnOpenAndTheOtherRowsKept) {
    constexpr int kKeys = 200;
    // The letters repeat every 26 keys, so the number at the end makes each value unique: key 27
    // gets 300 times 'b' and then "27". A row recovered under the wrong key is thereby noticed.
    auto value = [](int i) { return std::string(300, static_cast<char>('a' + i % 26)) + std::to_string(i); };
    for (int i = 0; i < kKeys; ++i) PlayerPrefs::SetString("key" + std::to_string(i), value(i));
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    // Pages still waiting in the log would hide the damage done to the main file below.
    ASSERT_FALSE(fs::exists(dbPath() + "-wal") && fs::file_size(dbPath() + "-wal") > 0)
        << "closing checkpoints the journal into the file";
    auto size = fs::file_size(dbPath());
    ASSERT_GT(size, 8 * 4096u);
    // Scribble over two pages in the middle of the file (b-tree pages), keeping the header intact.
    {
        // Opening for both input and output overwrites in place; output alone would empty the
        // file.
        std::fstream f(dbPath(), std::ios::binary | std::ios::in | std::ios::out);
        // Rounds down to a page boundary so that 8192 bytes hit exactly two pages. With 25 pages,
        // 102400 bytes, half is 51200, which becomes 49152, the start of page 13.
        f.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
        std::string junk(8192, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    ::Test::LogCapture log;
    EXPECT_TRUE(PlayerPrefs::Open());
    EXPECT_TRUE(log.Contains("is damaged"));
    EXPECT_TRUE(fs::exists(dbPath() + ".corrupt.1"));
    // Two pages of about 13 rows each are gone; every other row is back with its own value.
    int kept = 0;
    for (int i = 0; i < kKeys; ++i) {
        std::string key = "key" + std::to_string(i);
        if (!PlayerPrefs::HasKey(key)) continue;
        ++kept;
        EXPECT_EQ(PlayerPrefs::GetString(key), value(i)) << key;
    }
    // Two pages of about 13 rows are some 26 lost rows, so 30 leaves a little room.
    EXPECT_GE(kept, kKeys - 30);
    // At least one row must be lost, or the junk hit nothing that mattered.
    EXPECT_LT(kept, kKeys);
    PlayerPrefs::SetInt("fresh", 1);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
    EXPECT_FALSE(fs::exists(dbPath() + ".corrupt.2")) << "the rebuilt file is sound";
}

TEST_F(PlayerPrefsTest, FileDamagedWhileOpenIsRebuiltFromTheCache) {
    // Large values spill onto overflow pages, so rewriting a key reads pages from the file.
    constexpr int kKeys = 600;
    for (int i = 0; i < kKeys; ++i)
        PlayerPrefs::SetString("key" + std::to_string(i), std::string(9000, 'a' + i % 26));
    PlayerPrefs::Save();
    // Brings all rows into the main file and starts over from it while it is still sound, so the
    // damage below hits the real data.
    Reopen();
    auto size = fs::file_size(dbPath());
    {
        std::fstream f(dbPath(), std::ios::binary | std::ios::in | std::ios::out);
        // Covers the middle half of the file, from one quarter to three quarters, and leaves the
        // header and first pages readable.
        f.seekp(static_cast<std::streamoff>(size / 4));
        std::string junk(size / 2, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    ::Test::LogCapture log;
    // Only even keys are rewritten; the odd ones must survive without being touched again.
    for (int i = 0; i < kKeys; i += 2)
        PlayerPrefs::SetString("key" + std::to_string(i), "new " + std::to_string(i));
    ASSERT_TRUE(log.Contains("is damaged")) << "no write reached a damaged page";
    EXPECT_TRUE(fs::exists(dbPath() + ".corrupt.1"));
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    Reopen();
    // Even keys must hold the new value whether they were set before or after the damage was
    // noticed. Odd keys keep their 9000 letters, though half the file they were in was
    // overwritten.
    for (int i = 0; i < kKeys; ++i) {
        std::string expected = i % 2 == 0 ? "new " + std::to_string(i) : std::string(9000, 'a' + i % 26);
        ASSERT_EQ(PlayerPrefs::GetString("key" + std::to_string(i)), expected) << "key " << i;
    }
}

TEST_F(PlayerPrefsTest, UnopenablePathRunsFromMemoryAndSavesOnceItCanBeCreated) {
    // A plain file where the folder should be: nothing can be created there.
    WriteFile(temp_->file("blocked"), "file");
    const std::string file = temp_->file("blocked/prefs.db");
    ::Test::LogCapture log;
    // Open reports the failure, yet the calls below must keep working from memory.
    EXPECT_FALSE(PlayerPrefs::Open(file));
    EXPECT_TRUE(log.Contains("running without saving"));
    EXPECT_FALSE(PlayerPrefs::IsPersistent());
    PlayerPrefs::SetInt("k", 4);
    PlayerPrefs::SetString("s", "v");
    PlayerPrefs::SetInt("gone", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 4);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "v");
    // The deletion has to count too: after the final reopening the key must not turn up in the
    // file.
    PlayerPrefs::DeleteKey("gone");
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
    EXPECT_EQ(PlayerPrefs::GetInt("gone", -1), -1);
    EXPECT_EQ(fs::file_size(temp_->file("blocked")), 4u) << "the blocking file is left alone";

    // The way is free again: the next save writes what was kept in memory.
    fs::remove(temp_->file("blocked"));
    fs::create_directories(temp_->file("blocked"));
    // Save has to try the path again by itself; no Open is called in between.
    PlayerPrefs::Save();
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    EXPECT_TRUE(log.Contains("can be written again"));
    PlayerPrefs::Close();
    // The path is given again because Reopen would call Open without one. Reading after a close
    // shows that the values reached the file.
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 4);
    EXPECT_EQ(PlayerPrefs::GetString("s"), "v");
    EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
}

TEST_F(PlayerPrefsTest, RowsWithUnreadableValuesAreSkipped) {
    PlayerPrefs::SetInt("good", 1);
    PlayerPrefs::Close();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        // Each row has one thing wrong: an unknown type number, text under type 0, which the store
        // uses for integers, and a number beyond INT_MAX (2147483647).
        sqlite3_exec(db,
                     "INSERT INTO prefs VALUES ('badtype', 9, 1);"
                     "INSERT INTO prefs VALUES ('textint', 0, 'abc');"
                     "INSERT INTO prefs VALUES ('bigint', 0, 99999999999);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ::Test::LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open());
    EXPECT_EQ(PlayerPrefs::GetInt("good"), 1);
    // A skipped row must look like a missing key: HasKey is false and the caller's default comes
    // back.
    for (const char* k : {"badtype", "textint", "bigint"}) {
        EXPECT_FALSE(PlayerPrefs::HasKey(k)) << k;
        EXPECT_EQ(PlayerPrefs::GetInt(k, -5), -5) << k;
    }
    EXPECT_TRUE(log.Contains("skipping key 'bigint'"));
}

TEST_F(PlayerPrefsTest, ConcurrentWritersAndReaders) {
    constexpr int kThreads = 6, kPerThread = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop variable changes while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
                PlayerPrefs::SetInt(key, t * 1000 + i);
                PlayerPrefs::SetString(key + "s", key);
                // Each thread has its own keys, so it must read back precisely what it just set;
                // abort ends the whole test process if not.
                if (PlayerPrefs::GetInt(key, -1) != t * 1000 + i) std::abort();
                (void)PlayerPrefs::HasKey("t0_0");
            }
        });
    }
    for (auto& th : threads) th.join();
    Reopen();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) {
            std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
            ASSERT_EQ(PlayerPrefs::GetInt(key, -1), t * 1000 + i);
            ASSERT_EQ(PlayerPrefs::GetString(key + "s"), key);
        }
    // 6 threads with 60 rounds and two keys each make 720 rows, so no set was lost and no key
    // doubled.
    EXPECT_EQ(ReadRows(dbPath()).size(), static_cast<size_t>(kThreads * kPerThread * 2));
}

// --- A writer killed in the middle of its writes ------------------------------------------------

constexpr int kKillKeys = 1500;
// Lengthens the string values and gives them a fixed tail, so that a cut-off value does not match.
const std::string kFiller(120, '#');

// Key i holds round r in one of three types, in a form that can be checked exactly.
void WriteKey(int i, int r) {
    std::string key = "key" + std::to_string(i);
    switch (i % 3) {
        case 0:
            // Round 2 of key 6 is 200006. Keys stay below 100000, so round and key can be
            // separated again, and 999 rounds fit in an int.
            PlayerPrefs::SetInt(key, r * 100000 + i);
            break;
        case 1:
            // Round 2 of key 4 is 2.001953125. Dividing by 2048 is exact, and keys below 1500 keep
            // the fraction under 1; with rounds up to 999 the sum needs at most 21 bits, so a
            // float holds it without rounding.
            PlayerPrefs::SetFloat(key, static_cast<float>(r) + static_cast<float>(i) / 2048.0f);
            break;
        default:
            PlayerPrefs::SetString(key, "round " + std::to_string(r) + " key " + std::to_string(i) + kFiller);
    }
}

// The round key i holds, or -1 when its value is not one that was ever written.
int ReadRound(int i) {
    std::string key = "key" + std::to_string(i);
    if (!PlayerPrefs::HasKey(key)) return -1;
    switch (i % 3) {
        case 0: {
            int v = PlayerPrefs::GetInt(key, -1);
            // The remainder must be the key itself: 200006 is round 2 for key 6 and is rejected
            // for any other key.
            return v >= 0 && v % 100000 == i ? v / 100000 : -1;
        }
        case 1: {
            float v = PlayerPrefs::GetFloat(key, -1.0f);
            float r = std::floor(v);
            // The subtraction is exact for every value WriteKey produces, so the fraction can be
            // compared with ==.
            return r >= 0 && v - r == static_cast<float>(i) / 2048.0f ? static_cast<int>(r) : -1;
        }
        default: {
            std::string v = PlayerPrefs::GetString(key);
            int r = -1;
            if (std::sscanf(v.c_str(), "round %d", &r) != 1) return -1;
            // sscanf looks only at the start, so the whole string is rebuilt from the round found
            // and compared; a shortened or mixed value gives -1.
            return v == "round " + std::to_string(r) + " key " + std::to_string(i) + kFiller ? r : -1;
        }
    }
}

TEST_F(PlayerPrefsTest, KilledWriterLeavesEveryKeyAtItsOldOrNewValue) {
    for (int i = 0; i < kKillKeys; ++i) WriteKey(i, 0);
    // An open SQLite connection must not be carried across a fork; parent and child each open
    // their own.
    PlayerPrefs::Close();

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child: rewrite every key round after round until it is killed.
        close(fds[0]);
        PlayerPrefs::Open();
        for (int r = 1; r < 1000; ++r)
            for (int i = 0; i < kKillKeys; ++i) {
                WriteKey(i, r);
                // The number of sets finished so far, counted from 1: round 2, key 5 gives 1500 +
                // 5 + 1 = 1506. It is sent only after the set has returned, so a number in the
                // pipe stands for a finished write.
                int done = (r - 1) * kKillKeys + i + 1;
                if (write(fds[1], &done, sizeof done) != sizeof done) _exit(3);
            }
        // _exit skips the exit handlers and static destructors copied from the parent, and keeps
        // the child from running on into the test framework.
        _exit(0);
    }
    // The parent must give up its write end, or the draining loop below would never see the end of
    // the pipe and would hang.
    close(fds[1]);
    // Kill it part-way through its second round, while it is writing flat out.
    const int killAfter = kKillKeys + kKillKeys / 2 + 37;
    int done = 0;
    while (done < killAfter) ASSERT_EQ(read(fds[0], &done, sizeof done), static_cast<ssize_t>(sizeof done));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    // Waiting also makes sure the child is gone before the database is opened here.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child may have run ahead of the reader: the last number in the pipe is its last finished set.
    int more = 0;
    while (read(fds[0], &more, sizeof more) == static_cast<ssize_t>(sizeof more)) done = more;
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer finished before the kill";

    ASSERT_TRUE(PlayerPrefs::Open());
    // Keys are written in order, so they split into a prefix at the newer round and the rest at the
    // older one; any other pattern, or any value never written, means a torn or lost write.
    std::vector<int> rounds(kKillKeys);
    for (int i = 0; i < kKillKeys; ++i) {
        rounds[i] = ReadRound(i);
        ASSERT_GE(rounds[i], 0) << "key " << i << " holds a value that was never written";
    }
    // Key 0 is the first one written in each round, so it always shows the latest round that was
    // begun.
    int newer = rounds[0];
    int boundary = 0;
    while (boundary < kKillKeys && rounds[boundary] == newer) ++boundary;
    for (int i = boundary; i < kKillKeys; ++i) ASSERT_EQ(rounds[i], newer - 1) << "key " << i;
    // Every set the child reported finished was committed before it returned.
    int committed = (newer - 1) * kKillKeys + boundary;
    if (boundary == kKillKeys) committed = newer * kKillKeys;
    // With round 2 on the first 787 keys, committed is 1500 + 787 = 2287. It may not be below the
    // last reported number, or a finished set was lost.
    EXPECT_GE(committed, done);
    // The kill can fall between a commit and its report, so one set more than reported is allowed.
    EXPECT_LE(committed, done + 1);
}

}  // namespace
