/*
 * Gives catalogue tests a temporary Resources folder and helpers that build song lists as the
 * loaders expect them: Record makes one JSON row, List joins rows and Encrypted wraps the text
 * with the game's key. Files must be written before the manager that reads them is first asked
 * for.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BrindleTools/AESUtils.h"
#include "Engine/Core/Application.h"
#include "Engine/Resources/Resources.h"
#include "Support/TestSupport.h"

// A packaged Resources folder and a data folder of its own, with song lists written by the test.
class CatalogueFixture : public rhtest::EngineTest {
protected:
    struct Song {
        int levelId;
        std::string name;
        std::string difficulty = "normal";
        bool hot = false;
        bool isNew = false;
    };
    void SetUp() override {
        EngineTest::SetUp();
        res_ = std::make_unique<rhtest::TempDir>();
        Engine::Resources::SetRoot(res_->path());
        WritePackaged("GameData/PathWeight.json",
                      R"([["Easy","1","1","0","0","0.1;0.2"],["Zig","2","0","1","0",""]])");
    }
    void TearDown() override {
        // The engine goes down first, so the folder outlives whatever may still read from it.
        EngineTest::TearDown();
        res_.reset();
    }
    // Values are positional and written as strings, numbers too. The name goes in unescaped, so it
    // must not contain quotes or backslashes.
    static std::string Record(const Song& s) {
        return "[\"" + std::to_string(s.levelId) + "\",\"" + s.name + "\",\"Artist\",\"" + s.difficulty +
               "\",\"star\",\"0\",\"\",\"3\",\"\",\"Easy\",\"120\",\"0\",\"60000\",\"normal;hard\",\"" +
               (s.hot ? "1" : "0") + "\",\"" + (s.isNew ? "1" : "0") + "\",\"1\"]";
    }
    static std::string List(const std::vector<Song>& songs) {
        std::string out = "[";
        for (size_t i = 0; i < songs.size(); ++i) out += (i ? "," : "") + Record(songs[i]);
        return out + "]";
    }
    static std::string Encrypted(const std::string& plain) {
        return BrindleTools::AESUtils::AESEncrypt(plain, BrindleTools::AESUtils::aesKey());
    }
    void WritePackaged(const std::string& rel, const std::string& content) {
        WriteFile(res_->path() + "/" + rel, content);
    }
    std::string WriteDownloaded(const std::string& rel, const std::string& content) {
        std::string p = Engine::Application::persistentDataPath() + "/" + rel;
        WriteFile(p, content);
        return p;
    }
    // Creates missing parent folders, and writes in binary so encrypted text reaches the disk
    // unchanged.
    static void WriteFile(const std::string& path, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::unique_ptr<rhtest::TempDir> res_;
};
