/*
 * Builds a small content source in a temporary folder and checks that the output depends on that
 * source alone: not on the cache, the number of jobs or what an earlier build left behind. The
 * fixture writes a source of two songs and a menu loop; tests then replace single files in it and
 * run ContentBuilder or ContentSource in process. Outputs are compared as maps from relative path
 * to bytes. Errors are checked by a part of their text.
 */
#include <gtest/gtest.h>

#include <map>

#include "ContentTestSupport.h"
#include "Songmaking/Synth/Arranger.h"
#include "Support/TestSupport.h"
#include "build/ContentBuilder.h"
#include "build/ContentSource.h"

namespace {

using namespace ContentTools;
using namespace contenttest;

// Every file under a folder with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
    // Keys are paths relative to root with forward slashes, so the trees of two different output
    // folders can be compared key by key.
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
    // Both output folders sit under one root, so a single Tree(out) covers everything the build
    // writes for the app and for the server.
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
    // The two builds differ in cache and in job count, 2 against 3, so output that depended on the
    // order in which jobs finish could show up here as well.
    ASSERT_TRUE(Build(dir_.path() + "/a", "", err, 2)) << err;
    ASSERT_TRUE(Build(dir_.path() + "/b", dir_.path() + "/cache", err, 3)) << err;
    const auto a = Tree(dir_.path() + "/a"), b = Tree(dir_.path() + "/b");
    // Guards the comparison below: two nearly empty trees would also be equal. With equal sizes,
    // finding every name of a in b proves that the two sets of names are the same.
    ASSERT_GT(a.size(), 30u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        // Comparing inside EXPECT_TRUE keeps a failure message to the file's name; EXPECT_EQ would
        // print the bytes of whole MP3s.
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs";
    }
    // Built again from the cache into the same folder: nothing changes, nothing is left over.
    fs::create_directories(dir_.path() + "/b/srv/stale");
    WriteFile(dir_.path() + "/b/srv/stale/old.json", "left from an earlier build");
    ASSERT_TRUE(Build(dir_.path() + "/b", dir_.path() + "/cache", err, 2)) << err;
    // The map b was taken before the stale file was planted, so a leftover would appear as an
    // extra key and fail the comparison.
    EXPECT_TRUE(Tree(dir_.path() + "/b") == b);
    // A song taken out of the source takes its files with it.
    WriteFile(
        src() + "/songs.json",
        ReadFile(src() + "/songs.json").substr(0, ReadFile(src() + "/songs.json").find(",\n  {\"id\": 2")) +
            "\n]");
    // The source now ends after song 1: the text was cut at the comma before id 2 and closed with
    // a bracket. The output folder still holds song 2 from the build before, so this build has to
    // remove it.
    ASSERT_TRUE(Build(dir_.path() + "/b", dir_.path() + "/cache", err, 2)) << err;
    EXPECT_FALSE(fs::exists(dir_.path() + "/b/srv/music/songs/Short Two.mp3"));
    EXPECT_TRUE(fs::exists(dir_.path() + "/b/srv/music/songs/Short One.mp3"));
}

// The build system renders every song as a step of its own; the build then takes them all from
// the cache, and a step for a song already there renders nothing.
TEST_F(BuildTwice, SongsRenderedOneByOneAreTheBuildsCache) {
    ContentBuilder::Options o;
    o.sourceDir = src();
    o.cacheDir = dir_.path() + "/steps";
    std::string err;
    // Songs are named by their id as text, and the menu loop by mainBGM. The first call for a name
    // must render it, and the second must find it in the cache and leave rendered false.
    for (const std::string song : {"1", "2", "mainBGM"}) {
        SCOPED_TRACE(song);
        bool rendered = false;
        ASSERT_TRUE(ContentBuilder::RenderOne(o, song, rendered, err)) << err;
        EXPECT_TRUE(rendered);
        ASSERT_TRUE(ContentBuilder::RenderOne(o, song, rendered, err)) << err;
        EXPECT_FALSE(rendered);
    }
    // The fixture's source has ids 1 and 2 only, so 3 must fail with a message that names it.
    bool rendered = false;
    EXPECT_FALSE(ContentBuilder::RenderOne(o, "3", rendered, err));
    EXPECT_NE(err.find("no song \"3\""), std::string::npos) << err;
    // The output folders are set only now, since RenderOne worked with just a source and a cache.
    // Build must use the same cacheDir, or it would have to render everything again.
    o.resourcesOut = dir_.path() + "/out/res";
    o.serverOut = dir_.path() + "/out/srv";
    ContentBuilder::Result r;
    ASSERT_TRUE(ContentBuilder::Build(o, r, err)) << err;
    // Three pieces come from the cache: the two songs and the menu loop.
    EXPECT_EQ(r.rendered, 0);
    EXPECT_EQ(r.fromCache, 3);
}

// A song's key, mode and form, when the catalogue gives them, are what it gets.
TEST_F(BuildTwice, KeyModeAndFormAreTakenFromTheSource) {
    // Replaces the fixture's songs with a pair that share style, seed, tempo and length, so that
    // key, mode and form are what sets their recipes apart.
    WriteFile(src() + "/songs.json", R"([
  {"id": 1, "title": "Given", "artist": "Test", "style": "funk", "seed": 5, "bpm": 112, "length": 90,
   "key": 7, "mode": 4, "form": 2, "difficulty": 3, "pattern": "steady"},
  {"id": 2, "title": "Chosen", "artist": "Test", "style": "funk", "seed": 5, "bpm": 112, "length": 90,
   "difficulty": 3, "pattern": "steady"}
])");
    ContentSource s;
    std::string err;
    ASSERT_TRUE(ContentSource::Load(src(), s, err)) << err;
    ASSERT_EQ(s.songs.size(), 2u);
    EXPECT_EQ(s.songs[0].recipe.key, 7);
    EXPECT_EQ(s.songs[0].recipe.mode, 4);
    EXPECT_EQ(s.songs[0].recipe.form, 2);
    EXPECT_EQ(s.songs[1].recipe.mode, -1);  // chosen from the seed
    const Score given = Arranger::Compose(s.songs[0].recipe);
    EXPECT_EQ(given.key, 7);
    EXPECT_EQ(given.mode, 4);
    // A A B A: two drops in a row.
    bool twoDrops = false;
    for (size_t i = 1; i < given.sections.size(); ++i)
        twoDrops = twoDrops || (given.sections[i].kind == SectionKind::Drop &&
                                given.sections[i - 1].kind == SectionKind::Drop);
    EXPECT_TRUE(twoDrops);
    // Written back as it was read.
    ContentSource again;
    // A round trip through SongsJson must keep values that were given explicitly, otherwise
    // rewriting songs.json would change how a song sounds. The check reads songs[0], so the order
    // of the songs has to survive too.
    WriteFile(src() + "/songs.json", ContentSource::SongsJson(s.songs));
    ASSERT_TRUE(ContentSource::Load(src(), again, err)) << err;
    EXPECT_EQ(again.songs[0].recipe.mode, 4);
    EXPECT_EQ(again.songs[0].recipe.form, 2);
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
        {"songs.json",
         R"([{"id":1,"title":"X","style":"house","seed":1,"bpm":120,"length":60,"mode":6,"pattern":"steady"}])",
         "mode must be within"},
        {"songs.json",
         R"([{"id":1,"title":"X","style":"house","seed":1,"bpm":120,"length":60,"form":4,"pattern":"steady"}])",
         "form must be within"},
        {"songs.json",
         R"([{"id":1,"title":"X","style":"house","seed":1,"bpm":120,"length":60,"key":12,"pattern":"steady"}])",
         "key must be within"},
        {"patterns.json", R"([{"title":"steady","weights":[0,0,3,3]}])", "no weight to step 0 or 1"},
        {"tasks.json", R"([{"id":1}])", "tasks.json"},
    };
    // Each case breaks one file of an otherwise good source and puts the old content back
    // afterwards. Without that, a later case could fail on an earlier case's fault and report the
    // wrong reason.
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
