#include <gtest/gtest.h>

#include <map>

#include "ContentTestSupport.h"
#include "Support/TestSupport.h"
#include "build/ContentBuilder.h"

namespace {

using namespace ContentTools;
using namespace contenttest;

// Every file under a folder with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = ReadFile(e.path());
    return out;
}

class BuildTwice : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"patterns.json", "tasks.json"})
            WriteFile(src() + "/" + f, ReadFile(std::string(RH_CONTENT_SOURCE) + "/" + f));
        // A short menu loop: the rules are the same at any length.
        WriteFile(src() + "/menu.json", R"({"style": "dnb", "seed": 3, "bpm": 175, "length": 20})");
        // Two short songs: the rules are the same at any length.
        WriteFile(src() + "/songs.json", R"([
  {"id": 1, "title": "Short One", "artist": "Test", "style": "house", "seed": 5, "bpm": 150, "length": 24,
   "difficulty": 3, "pattern": "steady", "hot": true, "new": false, "ship": true, "daily": true,
   "unlockType": "star", "unlockNum": 0},
  {"id": 2, "title": "Short Two", "artist": "Test", "style": "dnb", "seed": 6, "bpm": 172, "length": 24,
   "difficulty": 4, "pattern": "wild", "hot": false, "new": true, "ship": false, "daily": false,
   "unlockType": "star", "unlockNum": 3}
])");
    }
    std::string src() const { return dir_.path() + "/source"; }
    bool Build(const std::string& out, const std::string& cache, std::string& err, int jobs) {
        ContentBuilder::Options o;
        o.sourceDir = src();
        o.resourcesOut = out + "/res";
        o.serverOut = out + "/srv";
        o.cacheDir = cache;
        o.jobs = jobs;
        ContentBuilder::Result r;
        return ContentBuilder::Build(o, r, err);
    }
    rhtest::TempDir dir_;
};

TEST_F(BuildTwice, SameSourceSameBytesWithOrWithoutTheCache) {
    std::string err;
    ASSERT_TRUE(Build(dir_.path() + "/a", "", err, 2)) << err;
    ASSERT_TRUE(Build(dir_.path() + "/b", dir_.path() + "/cache", err, 3)) << err;
    const auto a = Tree(dir_.path() + "/a"), b = Tree(dir_.path() + "/b");
    ASSERT_GT(a.size(), 30u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs";
    }
    // Built again from the cache into the same folder: nothing changes, nothing is left over.
    fs::create_directories(dir_.path() + "/b/srv/stale");
    WriteFile(dir_.path() + "/b/srv/stale/old.json", "left from an earlier build");
    ASSERT_TRUE(Build(dir_.path() + "/b", dir_.path() + "/cache", err, 2)) << err;
    EXPECT_TRUE(Tree(dir_.path() + "/b") == b);
    // A song taken out of the source takes its files with it.
    WriteFile(
        src() + "/songs.json",
        ReadFile(src() + "/songs.json").substr(0, ReadFile(src() + "/songs.json").find(",\n  {\"id\": 2")) +
            "\n]");
    ASSERT_TRUE(Build(dir_.path() + "/b", dir_.path() + "/cache", err, 2)) << err;
    EXPECT_FALSE(fs::exists(dir_.path() + "/b/srv/music/songs/Short Two.mp3"));
    EXPECT_TRUE(fs::exists(dir_.path() + "/b/srv/music/songs/Short One.mp3"));
}

TEST_F(BuildTwice, ABrokenSourceFailsWithItsReason) {
    struct Case {
        std::string file, content, expect;
    };
    const std::vector<Case> cases = {
        {"songs.json", "not json", "songs.json: not a JSON array"},
        {"songs.json", "[]", "no songs"},
        {"songs.json",
         R"([{"id":1,"title":"X","style":"polka","seed":1,"bpm":120,"length":60,"pattern":"steady"}])",
         "unknown style"},
        {"songs.json",
         R"([{"id":1,"title":"X/Y","style":"house","seed":1,"bpm":120,"length":60,"pattern":"steady"}])",
         "must not contain"},
        {"songs.json",
         R"([{"id":1,"title":"X","style":"house","seed":1,"bpm":400,"length":60,"pattern":"steady"}])",
         "bpm"},
        {"patterns.json", R"([{"title":"steady","weights":[0,0,3,3]}])", "no weight to step 0 or 1"},
        {"tasks.json", R"([{"id":1}])", "tasks.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + ": " + c.content);
        const std::string keep = ReadFile(src() + "/" + c.file);
        WriteFile(src() + "/" + c.file, c.content);
        std::string err;
        EXPECT_FALSE(Build(dir_.path() + "/x", "", err, 1));
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        WriteFile(src() + "/" + c.file, keep);
    }
}

}  // namespace
