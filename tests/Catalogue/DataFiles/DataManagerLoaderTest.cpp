/*
 * Exercises the loading of song lists, charts and path weights from encrypted and plain JSON
 * files. The fixture writes a file below the test's data directory, a DataManager function
 * decrypts or parses it, and the elements of the outer array reach an action that collects what it
 * is given. Loading by path answers with true or false and deletes a damaged file, while loading
 * by resource name throws and leaves the file alone. The resource root and the AES settings are
 * static state, so the fixture sets the one up and resets the other around each test.
 */
#include <gtest/gtest.h>
#include <simdjson.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BrindleTools/AESUtils.h"
#include "Catalogue/DataManager.h"
#include "Engine/Core/Application.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Records/NoteData.h"
#include "Records/PathData.h"
#include "Records/SongData.h"
#include "Support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using BrindleTools::AESUtils;

// The record is positional, so SongRecord(1001, "One") gives [1001,"One","Artist",...] with 17
// values in a fixed order. The name is pasted in without escaping and must hold no quotes or
// backslashes.
std::string SongRecord(int levelId, const std::string& name) {
    return "[" + std::to_string(levelId) + ",\"" + name +
           "\",\"Artist\",\"normal\",\"star\",\"\",\"\",100,\"\",\"Zigzag\",120,0,90000,\"\",\"1\",\"\","
           "\"\"]";
}

const std::string kThreeSongs =
    "[" + SongRecord(1001, "One") + "," + SongRecord(1002, "Two") + "," + SongRecord(1003, "Three") + "]";

class DataManagerLoaderTest : public rhtest::EngineTest {
protected:
    // With the root set here, a file made by Write under "Resources/" can be loaded by its name
    // relative to that folder.
    void SetUp() override {
        EngineTest::SetUp();
        resources_ = dataDir() + "/Resources";
        Engine::Resources::SetRoot(resources_);
    }
    // Both calls act on static state that would otherwise outlive the fixture and reach the next
    // test.
    void TearDown() override {
        Engine::PlayerPrefs::Close();
        AESUtils::ResetSettings();
        EngineTest::TearDown();
    }
    // Binary mode keeps the bytes exactly as given. The stream is a temporary, so it is flushed
    // and closed at the end of its statement, before the caller hands the returned path to a
    // loader.
    std::string Write(const std::string& relative, const std::string& content) {
        fs::path p = fs::path(dataDir()) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    std::string Encrypted(const std::string& plain) {
        return AESUtils::AESEncrypt(plain, AESUtils::aesKey());
    }

    // Song names handed out, in order.
    std::vector<std::string> names;
    // The names pile up over several loads, so a test that loads repeatedly must clear them. If
    // building SongData throws, push_back is not reached and the damaged record leaves no name
    // behind.
    JsonAction CollectSongs() {
        return [this](const JsonElement& e) { names.push_back(SongData(e).SongName); };
    }
    std::string resources_;
};

TEST_F(DataManagerLoaderTest, DownloadedFileHandsOutEveryRecordAndStays) {
    std::string path = Write("GameData/SongList_v2.json", Encrypted(kThreeSongs));
    EXPECT_TRUE(DataManager::LoadDecryptDataFromPath(path, CollectSongs()));
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(DataManagerLoaderTest, MissingFileLogsItsPathAndHandsOutNothing) {
    rhtest::LogCapture log;
    std::string path = dataDir() + "/Level/none-hard.json";
    EXPECT_FALSE(DataManager::LoadDecryptDataFromPath(path, CollectSongs()));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(log.Contains("path dont exists ! : " + path));
    EXPECT_FALSE(fs::exists(path));
}

// The cases break different steps in turn: the Base64 text, the decryption, the JSON syntax and
// the demand for a single outer array. "JSON cut short" loses just the closing bracket before
// encryption, so it decrypts well and has to be caught by the parser.
TEST_F(DataManagerLoaderTest, DamagedDownloadedFilesAreDeleted) {
    std::string good = Encrypted(kThreeSongs);
    const std::pair<const char*, std::string> cases[] = {
        {"plain JSON", kThreeSongs},
        {"not Base64", "%%% definitely not base64 %%%"},
        {"wrong key", AESUtils::AESEncrypt(kThreeSongs, AESUtils::aesKey().substr(0, 31) + "j")},
        {"cut short", good.substr(0, good.size() / 2)},
        {"not JSON", Encrypted("this is not json")},
        {"JSON cut short", Encrypted(kThreeSongs.substr(0, kThreeSongs.size() - 1))},
        {"not an array", Encrypted(R"({"songs": []})")},
        {"content after the array", Encrypted(kThreeSongs + " []")},
        {"empty file", ""},
    };
    for (const auto& [what, content] : cases) {
        names.clear();
        // The path is the same in each case, so a capture shared by the whole loop would let an
        // earlier message satisfy a later check.
        rhtest::LogCapture log;
        std::string path = Write("GameData/SongList_v2.json", content);
        // A leftover ".temp" beside the damaged file has to disappear together with it.
        Write("GameData/SongList_v2.json.temp", good.substr(0, 10));  // half a copy of it
        EXPECT_FALSE(DataManager::LoadDecryptDataFromPath(path, CollectSongs())) << what;
        EXPECT_FALSE(fs::exists(path)) << what;
        EXPECT_FALSE(fs::exists(path + ".temp")) << what;
        EXPECT_TRUE(names.empty()) << what << ": the document is checked before any record is handed out";
        EXPECT_TRUE(log.Contains(path)) << what;
    }
}

// The list is valid JSON, so the check of the whole document passes and the records are handed out
// one by one. The third has the text "fast" where SongRecord puts the number 120; One and Two are
// already out by then, and Four is not reached. After a false result a caller may therefore hold
// part of a list.
TEST_F(DataManagerLoaderTest, DamagedThirdRecordLeavesTwoHandedOutAndTheFileDeleted) {
    std::string list =
        "[" + SongRecord(1001, "One") + "," + SongRecord(1002, "Two") + "," +
        R"([1003,"Three","Artist","normal","star","","",100,"","Zigzag","fast",0,90000,"","","",""])" + "," +
        SongRecord(1004, "Four") + "]";
    std::string path = Write("GameData/SongList_v2.json", Encrypted(list));
    EXPECT_FALSE(DataManager::LoadDecryptDataFromPath(path, CollectSongs()));
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DataManagerLoaderTest, AnyErrorOfTheActionCountsAsDamage) {
    std::string path = Write("Level/x-hard.json", Encrypted("[[100,\"1\",1],[200,\"2\",1]]"));
    int seen = 0;
    // Throwing an int shows that the loader must catch more than std::exception. The counter rises
    // before the throw, so the failing record is counted too.
    EXPECT_FALSE(DataManager::LoadDecryptDataFromPath(path, [&](const JsonElement&) {
        if (++seen == 2) throw 42;  // not even an exception type
    }));
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(fs::exists(path));
}

// A note may stop after three values or run to eight. In the longer one the fifth value, "0.5",
// arrives as Offset and the seventh, 1.5, as MoveSpeed.
TEST_F(DataManagerLoaderTest, ChartNotesFromADownloadedChart) {
    std::string path =
        Write("Level/x-hard.json", Encrypted(R"([[1500,"0",2],[2000,"3",1,0,"0.5",0,1.5,7]])"));
    std::vector<NoteData> notes;
    EXPECT_TRUE(
        DataManager::LoadDecryptDataFromPath(path, [&](const JsonElement& e) { notes.emplace_back(e); }));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].Type, NoteType::Star);
    EXPECT_EQ(notes[1].Offset, "0.5");
    EXPECT_FLOAT_EQ(notes[1].MoveSpeed, 1.5f);
}

TEST_F(DataManagerLoaderTest, LineBreaksInTheFileAreIgnored) {
    std::string enc = Encrypted(kThreeSongs);
    std::string wrapped;
    // Cuts the text into lines of 64 characters; 150 characters would become 64, 64 and 22, since
    // substr shortens the last piece by itself.
    for (size_t i = 0; i < enc.size(); i += 64) wrapped += enc.substr(i, 64) + "\n";
    std::string path = Write("GameData/SongList_v2.json", wrapped);
    EXPECT_TRUE(DataManager::LoadDecryptDataFromPath(path, CollectSongs()));
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(DataManagerLoaderTest, PackagedFilesPassFailuresOn) {
    Write("Resources/GameData/SongList_v2.json", Encrypted(kThreeSongs));
    // Resource names carry neither the root nor the extension: this one opens
    // Resources/GameData/SongList_v2.json.
    DataManager::LoadResourDataDecrypt("GameData/SongList_v2", CollectSongs());
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "Three"}));

    EXPECT_THROW(DataManager::LoadResourDataDecrypt("GameData/Missing", CollectSongs()),
                 DataManager::LoadError);
    // Unencrypted JSON where ciphertext is expected fails in the AES step, hence AESUtils::Error
    // and not LoadError.
    Write("Resources/Level/broken-hard.json", kThreeSongs);
    EXPECT_THROW(DataManager::LoadResourDataDecrypt("Level/broken-hard", CollectSongs()), AESUtils::Error);
    EXPECT_TRUE(fs::exists(resources_ + "/Level/broken-hard.json")) << "packaged files are never deleted";
}

TEST_F(DataManagerLoaderTest, PlainConfigDataUnderBothNames) {
    Write("Resources/GameData/PathWeight.json", R"([["Zigzag",4,3,2,1,"0.1;-0.1"],["Flat",1,0,0,0,""]])");
    // Both functions must keep the same signature, or this braced list of pointers no longer
    // compiles.
    for (auto load : {&DataManager::LoadConfigData, &DataManager::LoadResourData}) {
        std::vector<PathData> patterns;
        load("GameData/PathWeight", [&](const JsonElement& e) { patterns.emplace_back(e); });
        ASSERT_EQ(patterns.size(), 2u);
        EXPECT_EQ(patterns[0].Title, "Zigzag");
        EXPECT_EQ(patterns[1].CountWeight[0], 1);
    }
    // The outer array lacks its closing bracket, so the error comes from the JSON reader; the
    // absent file below gives LoadError instead.
    Write("Resources/GameData/Bad.json", R"([["Zigzag",4,3,2,1])");
    EXPECT_THROW(DataManager::LoadConfigData("GameData/Bad", [](const JsonElement&) {}),
                 JsonArrayReader::Error);
    EXPECT_THROW(DataManager::LoadConfigData("GameData/None", [](const JsonElement&) {}),
                 DataManager::LoadError);
}

TEST_F(DataManagerLoaderTest, NeitherKeyNorIvEverReachesTheLog) {
    rhtest::LogCapture log;
    std::string path =
        Write("GameData/SongList_v2.json", AESUtils::AESEncrypt(kThreeSongs, "some other key"));
    DataManager::LoadDecryptDataFromPath(path, CollectSongs());
    // Just the log matters here, so the exception for the missing file is swallowed.
    try {
        DataManager::LoadResourDataDecrypt("GameData/Missing", CollectSongs());
    } catch (...) {
    }
    // Without any captured line the loop below would pass without checking anything.
    ASSERT_FALSE(log.lines.empty());
    for (const auto& line : log.lines) {
        EXPECT_EQ(line.find(AESUtils::aesKey()), std::string::npos) << line;
        EXPECT_EQ(line.find(AESUtils::aesKeyStr()), std::string::npos) << line;
    }
}

// A file made by the OpenSSL command line tool from the derived key and IV reads like our own.
TEST_F(DataManagerLoaderTest, ReadsAFileEncryptedByTheOpenSslTool) {
    // Two digits for each byte keep leading zeros, so 10 becomes "0a"; the buffer holds those
    // digits and the terminator.
    auto hex = [](const uint8_t* p, size_t n) {
        std::string s;
        char b[3];
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02x", p[i]);
            s += b;
        }
        return s;
    };
    // The -K and -iv options take raw bytes in hex and not a passphrase, so the derived values are
    // passed.
    auto key = AESUtils::DeriveKey(AESUtils::aesKey());
    auto iv = AESUtils::DeriveIV(AESUtils::aesKeyStr());
    std::string plainPath = Write("plain.json", kThreeSongs);
    std::string path = dataDir() + "/GameData/SongList_v2.json";
    // openssl does not create the folder of its output file.
    fs::create_directories(dataDir() + "/GameData");
    // Without -A openssl wraps its Base64 at 64 columns: the loader must take that too.
    std::string cmd = "openssl enc -aes-256-cbc -base64 -K " + hex(key.data(), key.size()) + " -iv " +
                      hex(iv.data(), iv.size()) + " -in " + plainPath + " -out " + path;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the openssl command line tool is needed (scripts/setup.sh)";
    EXPECT_TRUE(DataManager::LoadDecryptDataFromPath(path, CollectSongs()));
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "Three"}));
}

}  // namespace
