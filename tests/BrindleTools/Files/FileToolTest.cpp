/*
 * Covers the file helpers in two groups: fetches that run as routines against a content server,
 * and plain calls on a temporary folder. The fetch fixture fills a folder, serves it, registers
 * the picture and sound decoders and starts routines on a host component. A routine runs up to its
 * first wait when started and then moves on only as the test steps frames. Outcomes arrive through
 * callbacks into the test's locals, so a test steps until a counter, value or log entry changes
 * and then checks files and results. The plain group needs neither engine nor server.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "BrindleTools/FileTool.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"
#include "server/ContentServer.h"

using namespace BrindleTools;
namespace fs = std::filesystem;

namespace {

// Empty on purpose: it gives the routines an owner, and destroying its object is how one test ends
// a routine halfway.
class Host : public Engine::Component {};

// A short mono 16-bit PCM WAV: something the audio module decodes.
std::string MakeWav(int samples = 800, int rate = 8000) {
    // Lowest byte first, as RIFF stores its numbers, whatever the machine's own order: le(800, 2)
    // gives the bytes 20 03 in hex.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    std::string pcm;
    // A sawtooth from 0 to 15600 in steps of 400, starting again every 40 samples, so 200 times a
    // second at 8000 Hz.
    for (int i = 0; i < samples; ++i) pcm += le(static_cast<uint16_t>((i % 40) * 400), 2);
    // The size after RIFF counts what follows it: 36 header bytes plus the samples, 1636 for the
    // default 800 samples of two bytes. The format block then holds its length 16, PCM, one
    // channel, the rate, bytes per second (rate times two), bytes per sample frame and bits per
    // sample. Changing the sample format means changing the last four together.
    return "RIFF" + le(36 + static_cast<uint32_t>(pcm.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
           le(1, 2) + le(static_cast<uint32_t>(rate), 4) + le(static_cast<uint32_t>(rate) * 2, 4) + le(2, 2) +
           le(16, 2) + "data" + le(static_cast<uint32_t>(pcm.size()), 4) + pcm;
}

class FileToolFetchTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        // The base comes first because the host object at the end is created in the engine it sets
        // up.
        EngineTest::SetUp();
        // The assignment inside the call keeps the served bytes, so tests can compare a download
        // with them and take size limits from body.size().
        rhtest::WriteFile(files.file("big.bin"), body = rhtest::RandomBytes(100000, 21));
        rhtest::WriteFile(files.file("empty.bin"), "");
        rhtest::WriteFile(files.file("pic.png"), rhtest::MakePng(3, 2));
        // Served with success but neither picture nor sound, so it tells a decoding failure from a
        // failed fetch.
        rhtest::WriteFile(files.file("junk.png"), "no picture");
        rhtest::WriteFile(files.file("clip.wav"), MakeWav());
        ContentTools::ContentServer::Options o;
        o.root = files.path();
        ASSERT_TRUE(server.Start(o));
        // Decoders are registered statically, not per test, so TearDown has to take both out again
        // or they would outlive this fixture.
        Engine::WebRequest::RegisterTextureDecoder(
            [](const std::string& bytes, const std::string&) { return Engine::Texture::FromEncoded(bytes); });
        Engine::WebRequest::RegisterAudioClipDecoder(
            [](const std::string& bytes, const std::string& url, std::string& error) {
                auto clip = Engine::AudioClip::FromBytes(bytes, url);
                if (!clip) error = "not audio";
                return clip;
            });
        host = Engine::SceneObject::Create("host")->AddComponent<Host>();
    }
    // The engine goes down while the server is still running; the server stops last.
    void TearDown() override {
        Engine::WebRequest::RegisterTextureDecoder(nullptr);
        Engine::WebRequest::RegisterAudioClipDecoder(nullptr);
        EngineTest::TearDown();
        server.Stop();
    }
    std::string url(const std::string& p) { return server.baseUrl() + p; }
    // Pumps engine frames while it waits, since the routines stand still without them. A timeout
    // comes back as false, so callers wrap it in ASSERT_TRUE.
    bool StepUntil(const std::function<bool()>& pred, double seconds = 10) {
        return rhtest::WaitFor(pred, seconds, [&] { Step(); });
    }

    rhtest::TempDir files;
    std::string body;
    ContentTools::ContentServer server;
    // Borrowed from its scene object, so a test that destroys that object must not use the pointer
    // afterwards.
    Host* host = nullptr;
};

}  // namespace

TEST_F(FileToolFetchTest, DownLoadFileWritesOnePiecePerFrameAndCompletesOnTheNextFrame) {
    // The target has to lie under dataDir(): DownLoadFile refuses other places, as the edge cases
    // below show.
    const std::string save = dataDir() + "/Promotion/savePath/new/big.bin";
    std::vector<std::pair<float, int64_t>> progress;
    // Frame numbers are not negative, so -1 means the callback has not run yet.
    int64_t completeFrame = -1;
    bool ok = false;
    host->StartRoutine(FileTool::DownLoadFile(
        url("/big.bin"), save,
        [&](bool r) {
            ok = r;
            completeFrame = Engine::Time::frameCount;
        },
        [&](float p) { progress.emplace_back(p, Engine::Time::frameCount); }));
    // No frame has been stepped at this point, so the folder must come from the part of the
    // routine that runs inside StartRoutine.
    EXPECT_TRUE(fs::is_directory(dataDir() + "/Promotion/savePath/new"));  // folder made first
    ASSERT_TRUE(StepUntil([&] { return completeFrame >= 0; }));
    EXPECT_TRUE(ok);
    ASSERT_EQ(progress.size(), 5u);
    // 100000 bytes in pieces of 20480 make four full pieces, 81920 bytes, and a last one of 18080:
    // five reports, the last exactly 1.
    const float expected[] = {20480 / 100000.f, 40960 / 100000.f, 61440 / 100000.f, 81920 / 100000.f, 1.0f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(progress[i].first, expected[i]) << i;
        // Piece i belongs i frames after the first, so two pieces in one frame fail here just as a
        // skipped frame does.
        EXPECT_EQ(progress[i].second, progress[0].second + static_cast<int64_t>(i)) << i;
    }
    // With the first piece in frame n, the last falls in n + 4 and the completion in n + 5.
    EXPECT_EQ(completeFrame, progress[4].second + 1);
    EXPECT_EQ(rhtest::ReadFile(save), body);
    EXPECT_FALSE(rhtest::Exists(save + ".temp"));
}

// The parts share calls and ok. calls goes back to 0 before each new start, or the next wait would
// end at once on the previous part's callback.
TEST_F(FileToolFetchTest, DownLoadFileEdgeCases) {
    // An empty body: an empty file and success at once.
    int calls = 0;
    bool ok = false;
    const std::string empty = dataDir() + "/e/empty.bin";
    host->StartRoutine(FileTool::DownLoadFile(url("/empty.bin"), empty, [&](bool r) {
        ++calls;
        ok = r;
    }));
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rhtest::Exists(empty));
    EXPECT_EQ(rhtest::ReadFile(empty), "");

    // An HTTP error: failure, logged, no file.
    rhtest::LogCapture log;
    // ok is still true from the empty file, so the false expected below has to be written by this
    // callback.
    calls = 0;
    const std::string missing = dataDir() + "/m/missing.bin";
    host->StartRoutine(FileTool::DownLoadFile(url("/missing.bin"), missing, [&](bool r) {
        ++calls;
        ok = r;
    }));
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    EXPECT_FALSE(ok);
    // Matches only the fixed start of the message and the address; the error text behind the
    // spaces is left open.
    EXPECT_TRUE(log.Contains("down fail:" + url("/missing.bin") + "   "));
    EXPECT_FALSE(rhtest::Exists(missing));

    // Outside the data folder: refused without a request.
    calls = 0;
    // Earlier parts have already sent requests, so the count is compared with its value now, not
    // with zero.
    auto before = server.http().requestCount();
    // This path starts with the data folder's own text, so a plain prefix comparison would accept
    // it; the ".." has to be resolved first.
    host->StartRoutine(FileTool::DownLoadFile(url("/big.bin"), dataDir() + "/../escape.bin", [&](bool r) {
        ++calls;
        ok = r;
    }));
    // One frame is enough for a refusal. The five further down show that the callback is not
    // repeated.
    Step();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(server.http().requestCount(), before);
    Step(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(FileToolFetchTest, DownLoadFileRefusesABodyOverItsLimitAndKeepsTheFileThere) {
    // A cached copy stays as it was when the server's new one is too large to take.
    const std::string save = dataDir() + "/cache/big.bin";
    rhtest::WriteFile(save, "the good old copy");
    int calls = 0;
    // Starts as true so that the false expected below can only come from the callback.
    bool ok = true;
    // The limit is 99999 for a body of 100000 bytes. Together with the second download, whose
    // limit is exactly 100000, this pins the comparison: equal passes, one byte more does not.
    host->StartRoutine(FileTool::DownLoadFile(
        url("/big.bin"), save,
        [&](bool r) {
            ++calls;
            ok = r;
        },
        nullptr, body.size() - 1));
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(rhtest::ReadFile(save), "the good old copy");
    EXPECT_FALSE(rhtest::Exists(save + ".temp"));
    // At the limit exactly, it is taken.
    calls = 0;
    host->StartRoutine(FileTool::DownLoadFile(
        url("/big.bin"), save,
        [&](bool r) {
            ++calls;
            ok = r;
        },
        nullptr, body.size()));
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    EXPECT_TRUE(ok);
    // The same target now holds the served bytes, so an accepted download replaces the old copy
    // that the refused one left alone.
    EXPECT_EQ(rhtest::ReadFile(save), body);
}

TEST_F(FileToolFetchTest, DownLoadFileStopsWithoutCallbackWhenItsComponentGoes) {
    const std::string save = dataDir() + "/gone/big.bin";
    int calls = 0;
    float last = 0;
    host->StartRoutine(FileTool::DownLoadFile(
        url("/big.bin"), save, [&](bool) { ++calls; }, [&](float p) { last = p; }));
    // The first piece reports 0.2048, so the wait ends with writing under way and more pieces to
    // come. Destroying the object now cuts the routine off in the middle of the file.
    ASSERT_TRUE(StepUntil([&] { return last > 0; }));
    Engine::Destroy(host->gameObject());
    // Four more pieces and the completion would take five frames, so ten frames without a callback
    // mean the routine has really stopped.
    Step(10);
    EXPECT_EQ(calls, 0);
    EXPECT_LT(last, 1.0f);
    EXPECT_FALSE(rhtest::Exists(save));  // never a partial file under the final name
}

// Each source, path or address, ends in exactly one callback, and a failure is a null clip.
// IEGetSprite2dFromUrl below differs: it makes no callback when the source is missing.
TEST_F(FileToolFetchTest, GetAudioClipFromPatchTakesPathsAndAddresses) {
    struct Case {
        std::string where;
        bool expectClip;
    } cases[] = {
        {files.file("clip.wav"), true}, {url("/clip.wav"), true},        {files.file("nothing.wav"), false},
        {url("/nothing.wav"), false},   {files.file("junk.png"), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.where);
        int calls = 0;
        std::shared_ptr<Engine::AudioClip> clip;
        host->StartRoutine(
            FileTool::GetAudioClipFromPatch(c.where, [&](std::shared_ptr<Engine::AudioClip> a) {
                ++calls;
                clip = a;
            }));
        ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
        // Gives a second callback time to show up before the count is checked.
        Step(3);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(clip != nullptr, c.expectClip);
        if (clip) {
            // 800 is MakeWav's default count: 1600 data bytes at two bytes a sample.
            EXPECT_EQ(clip->samples(), 800);
        }
    }
}

TEST_F(FileToolFetchTest, IEGetSprite2dFromUrlMakesWholeTextureSpritesOrStaysSilent) {
    struct Case {
        std::string where;
        int width;  // 0: no callback expected
        // What to wait for when no callback is due: with nothing to count, the log entry is the
        // sign that the routine has given up.
        std::string log;
    } cases[] = {
        {files.file("pic.png"), 3, ""},
        {url("/pic.png"), 3, ""},
        {url("/junk.png"), 8, ""},  // undecodable: the placeholder
        {"", 0, "URL is nothing."},
        {files.file("none.png"), 0, "URL is not Exists."},
        {url("/none.png"), 0, "==error message"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A new capture for each case, so a message from an earlier one cannot end the wait too
        // soon.
        rhtest::LogCapture log;
        int calls = 0;
        std::shared_ptr<Engine::Sprite> sprite;
        host->StartRoutine(FileTool::IEGetSprite2dFromUrl(c.where, [&](std::shared_ptr<Engine::Sprite> s) {
            ++calls;
            sprite = s;
        }));
        if (c.width > 0) {
            ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
            ASSERT_TRUE(sprite && sprite->texture);
            // The sprite starts at 0 and is as wide as its texture, with the pivot in the middle.
            // For junk.png the 8 is the placeholder's width, so undecodable data still ends in a
            // usable sprite.
            EXPECT_EQ(sprite->texture->width(), c.width);
            EXPECT_EQ(sprite->width, static_cast<float>(c.width));
            EXPECT_EQ(sprite->x, 0.0f);
            EXPECT_EQ(sprite->pivot.x, 0.5f);
            EXPECT_EQ(sprite->pivot.y, 0.5f);
        } else {
            ASSERT_TRUE(StepUntil([&] { return log.Contains(c.log); }));
            // Silence can be shown only by waiting on: a late callback would have to come within
            // these frames.
            Step(3);
            EXPECT_EQ(calls, 0);
        }
    }
}

// ---- plain file utilities ----------------------------------------------------------------------

class FileToolTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with a folder of
    // its own and names can be reused between tests.
    rhtest::TempDir dir;
    std::string p(const std::string& rel) { return dir.file(rel); }
};

// The cut falls at the last dot of the last path part: song.json.temp loses only .temp, and
// a.dir/file has no extension although its folder has a dot. The extension keeps its dot. A name
// without a slash has an empty upper path.
TEST_F(FileToolTest, NamesAndExtensions) {
    struct Case {
        std::string in, removeExpand, expand, fileByPath, fileByString, upper;
    } cases[] = {
        {"a/b/song.json", "a/b/song", ".json", "song.json", "song.json", "a/b"},
        {"song.json.temp", "song.json", ".temp", "song.json.temp", "song.json.temp", ""},
        {"a.dir/file", "a.dir/file", "", "file", "file", "a.dir"},
        {"noext", "noext", "", "noext", "noext", ""},
        {"/abs/x.mp3", "/abs/x", ".mp3", "x.mp3", "x.mp3", "/abs"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(FileTool::RemoveExpandName(c.in), c.removeExpand) << c.in;
        EXPECT_EQ(FileTool::GetExpandName(c.in), c.expand) << c.in;
        EXPECT_EQ(FileTool::GetFileNameByPath(c.in), c.fileByPath) << c.in;
        EXPECT_EQ(FileTool::GetFileNameByString(c.in), c.fileByString) << c.in;
        EXPECT_EQ(FileTool::GetUpperPath(c.in), c.upper) << c.in;
    }
}

// No list lets everything through, while an empty list passes only names without an extension.
// List entries carry no dot and are compared whole, with case, against the last extension:
// a.json.temp counts as temp and a.JSON does not match json.
TEST_F(FileToolTest, ExpandFilter) {
    using L = FileTool::NameList;
    struct Case {
        std::string name;
        L list;
        bool pass;
    } cases[] = {
        {"a.json", std::nullopt, true},
        {"a.json", L{std::vector<std::string>{}}, false},
        {"noext", L{std::vector<std::string>{}}, true},
        {"a.json", L{{"json"}}, true},
        {"a.json.temp", L{{"json"}}, false},
        {"a.JSON", L{{"json"}}, false},
        {"ajson", L{{"json"}}, false},
        {"a.mp3", L{{"json", "mp3"}}, true},
    };
    for (auto& c : cases) EXPECT_EQ(FileTool::ExpandFilter(c.name, c.list), c.pass) << c.name;
}

// b.json is written before a.json, so the expected order is by name and not by creation. Each
// subfolder is finished, deeper levels included, before the next begins: sub1/deep/d.json comes
// before sub2/e.json.
TEST_F(FileToolTest, GetAllFileNamesByPathListsAFoldersFilesBeforeItsSubfolders) {
    for (auto f :
         {"b.json", "a.json", "x.txt", "sub1/c.json", "sub1/deep/d.json", "sub2/e.json", "sub2/f.json.temp"})
        rhtest::WriteFile(p(std::string("root/") + f), "1");
    auto all = FileTool::GetAllFileNamesByPath(p("root"), std::vector<std::string>{"json"});
    std::vector<std::string> want;
    for (auto f : {"a.json", "b.json", "sub1/c.json", "sub1/deep/d.json", "sub2/e.json"})
        want.push_back(p(std::string("root/") + f));
    EXPECT_EQ(all, want);
    // Without a filter x.txt and sub2/f.json.temp count too, which makes seven. A missing folder
    // gives an empty list, not an error.
    EXPECT_EQ(FileTool::GetAllFileNamesByPath(p("root"), std::nullopt).size(), 7u);
    EXPECT_TRUE(FileTool::GetAllFileNamesByPath(p("nothing"), std::nullopt).empty());
}

TEST_F(FileToolTest, CopyingComparingAndReading) {
    rhtest::WriteFile(p("src/a.bin"), "alpha");
    rhtest::WriteFile(p("src/b.bin"), "beta");
    rhtest::WriteFile(p("src/sub/c.bin"), "gamma");
    // The out folder does not exist yet, so the copy has to create it.
    EXPECT_TRUE(FileTool::CopyFile(p("src/a.bin"), p("out/a.bin")));
    EXPECT_TRUE(FileTool::CompareFiles(p("src/a.bin"), p("out/a.bin")));
    EXPECT_FALSE(FileTool::CompareFiles(p("src/a.bin"), p("src/b.bin")));
    // A missing file makes the two unequal; it is not raised as an error.
    EXPECT_FALSE(FileTool::CompareFiles(p("src/a.bin"), p("missing")));
    rhtest::WriteFile(p("out/a.bin"), "old");
    EXPECT_TRUE(FileTool::CopyFile(p("src/b.bin"), p("out/a.bin")));  // replaces
    EXPECT_EQ(rhtest::ReadFile(p("out/a.bin")), "beta");
    EXPECT_FALSE(FileTool::CopyFile(p("missing"), p("out/z.bin")));

    EXPECT_TRUE(FileTool::CopyFiles(p("src"), p("flat")));
    EXPECT_TRUE(rhtest::Exists(p("flat/a.bin")));
    EXPECT_FALSE(rhtest::Exists(p("flat/sub")));  // direct files only

    // Unlike CopyFiles, both directory copies go down into subfolders. SafeCopyDirectory's outcome
    // is judged by the copied file alone.
    EXPECT_TRUE(FileTool::CopyDirectory(p("src"), p("tree")));
    EXPECT_EQ(rhtest::ReadFile(p("tree/sub/c.bin")), "gamma");
    FileTool::SafeCopyDirectory(p("src"), p("tree2"));
    EXPECT_EQ(rhtest::ReadFile(p("tree2/sub/c.bin")), "gamma");

    EXPECT_EQ(FileTool::GetBytesFromFile(p("src/a.bin")), std::optional<std::string>("alpha"));
    rhtest::LogCapture log;
    // nullopt keeps a missing file apart from an empty one, whose content would be an empty
    // string.
    EXPECT_EQ(FileTool::GetBytesFromFile(p("missing")), std::nullopt);
    EXPECT_TRUE(log.Contains("File is not Exists"));
}

TEST_F(FileToolTest, DeletingAFoldersContentKeepsTheFolder) {
    rhtest::WriteFile(p("d/a"), "1");
    rhtest::WriteFile(p("d/s/b"), "2");
    rhtest::WriteFile(p("d/s/t/c"), "3");
    // Nested folders go along with their files, down to d/s/t; only d itself stays, so callers can
    // write into it again without creating it.
    EXPECT_TRUE(FileTool::DeleteDirectory(p("d")));
    EXPECT_TRUE(fs::is_directory(p("d")));
    EXPECT_TRUE(fs::is_empty(p("d")));
    rhtest::WriteFile(p("e/a"), "1");
    rhtest::WriteFile(p("e/s/b"), "2");
    FileTool::SafeDeleteDirectory(p("e"));
    EXPECT_TRUE(fs::is_directory(p("e")));
    EXPECT_TRUE(fs::is_empty(p("e")));
}

TEST_F(FileToolTest, ChangeFileNameMovesButNeverOverwrites) {
    rhtest::WriteFile(p("a"), "A");
    rhtest::WriteFile(p("b"), "B");
    // The target exists, so the move is refused and both files keep their content; the next move
    // of a depends on that.
    EXPECT_FALSE(FileTool::ChangeFileName(p("a"), p("b")));
    EXPECT_EQ(rhtest::ReadFile(p("b")), "B");
    EXPECT_TRUE(FileTool::ChangeFileName(p("a"), p("sub/c")));
    EXPECT_EQ(rhtest::ReadFile(p("sub/c")), "A");
    EXPECT_FALSE(rhtest::Exists(p("a")));
    // By now a has moved to sub/c, so this is the case of a missing source.
    EXPECT_FALSE(FileTool::ChangeFileName(p("a"), p("d")));
}

TEST_F(FileToolTest, GetSprite2dFromFile) {
    // Height and width differ so that swapping them would show.
    rhtest::WriteFile(p("pic.png"), rhtest::MakePng(4, 5));
    auto s = FileTool::GetSprite2dFromFile(p("pic.png"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, 4.0f);
    EXPECT_EQ(s->height, 5.0f);
    EXPECT_EQ(s->pivot.x, 0.5f);
    rhtest::LogCapture log;
    // An empty path and a missing file both give null; the message is looked for once, after both
    // calls.
    EXPECT_EQ(FileTool::GetSprite2dFromFile(""), nullptr);
    EXPECT_EQ(FileTool::GetSprite2dFromFile(p("none.png")), nullptr);
    EXPECT_TRUE(log.Contains("file is nothing."));
}

// There are three outcomes. Well-formed lead and continuation bytes give true. A wrong byte gives
// a plain false, as in C3 28, where 28 is no continuation. Text that ends inside a sequence gives
// false plus the message in both err and the log: E2 announces two more bytes and none follow.
TEST_F(FileToolTest, IsUTF8Bytes) {
    struct Case {
        std::string bytes;
        bool utf8;
        bool error;
    } cases[] = {
        {"\x61\xC3\xB1\xE2\x82\xAC", true, false},
        {"\xC3\x28", false, false},
        {"\xE2", false, true},
        {"\x80", false, false},                 // continuation byte in lead position
        {"\xFF", false, false},                 // eight leading ones
        {"\xF8\x88\x80\x80\x80", true, false},  // five-byte form counts as valid
        {"\xFC\x84\x80\x80\x80\x80", true, false},
        {"\xC0\xAF", true, false},  // overlong forms are not checked
        {"plain ascii", true, false},
        {"", true, false},
        {"\xF0\x9F\x8E", false, true},
    };
    for (auto& c : cases) {
        rhtest::LogCapture log;
        std::string err;
        EXPECT_EQ(FileTool::IsUTF8Bytes(c.bytes, &err), c.utf8) << testing::PrintToString(c.bytes);
        EXPECT_EQ(err == "非预期的byte格式", c.error) << testing::PrintToString(c.bytes);
        EXPECT_EQ(log.Contains("非预期的byte格式"), c.error);
    }
}

// A byte order mark is not required for UTF8: plain text that is valid counts as such. E9
// announces two continuation bytes but is followed by t, so that row falls back to Default. The
// strings with a zero byte are built with an explicit length, as a bare literal would end at the
// zero.
TEST_F(FileToolTest, GetEncodingType) {
    struct Case {
        std::string bytes;
        FileEncoding enc;
    } cases[] = {
        {"hello", FileEncoding::UTF8},
        {"\xEF\xBB\xBFhi", FileEncoding::UTF8},
        {std::string("\xFE\xFF\x00\x41", 4), FileEncoding::BigEndianUnicode},
        {std::string("\xFF\xFE\x41\x00", 4), FileEncoding::Unicode},
        {std::string("\xFF\xFE\x42\x00", 4), FileEncoding::Default},  // only "A" after the mark is recognised
        {"\xFF\xFE", FileEncoding::Default},
        {"\xE9t\xE9", FileEncoding::Default},
    };
    for (auto& c : cases) {
        rhtest::WriteFile(p("enc.txt"), c.bytes);
        EXPECT_EQ(FileTool::GetEncodingType(p("enc.txt")), c.enc) << testing::PrintToString(c.bytes);
    }
}

TEST_F(FileToolTest, ConvertFileEncodingRoundTrips) {
    // The characters take one, two, three and four bytes in UTF-8, and the clef needs a surrogate
    // pair in UTF-16. The text has to begin with A, because GetEncodingType recognises the
    // little-endian mark only with an A behind it.
    const std::string text = "Añ€ 𝄞 song";
    rhtest::WriteFile(p("a.txt"), text);
    ASSERT_TRUE(FileTool::ConvertFileEncoding(p("a.txt"), p("le.txt"), FileEncoding::Unicode));
    std::string le = rhtest::ReadFile(p("le.txt"));
    // The mark FF FE, then A (0x41) with its low byte first; the big-endian file below has both
    // pairs the other way round.
    EXPECT_EQ(le.substr(0, 4), std::string("\xFF\xFE\x41\x00", 4));
    EXPECT_EQ(FileTool::GetEncodingType(p("le.txt")), FileEncoding::Unicode);
    // The source's encoding is not passed in, so the conversion has to find it in the file. A
    // wrong guess would spoil the text that is compared after the next step.
    ASSERT_TRUE(FileTool::ConvertFileEncoding(p("le.txt"), p("be.txt"), FileEncoding::BigEndianUnicode));
    EXPECT_EQ(rhtest::ReadFile(p("be.txt")).substr(0, 4), std::string("\xFE\xFF\x00\x41", 4));
    ASSERT_TRUE(FileTool::ConvertFileEncoding(p("be.txt"), "", FileEncoding::Default));  // in place
    EXPECT_EQ(rhtest::ReadFile(p("be.txt")), text);
    // Default wrote the text without a mark; UTF8 puts EF BB BF in front of it.
    ASSERT_TRUE(FileTool::ConvertFileEncoding(p("a.txt"), p("bom.txt"), FileEncoding::UTF8));
    EXPECT_EQ(rhtest::ReadFile(p("bom.txt")), "\xEF\xBB\xBF" + text);
    EXPECT_FALSE(FileTool::ConvertFileEncoding(p("missing.txt"), p("x.txt"), FileEncoding::UTF8));
}

TEST_F(FileToolTest, RecursionFileExecuteWalksOnPastFailures) {
    for (auto f : {"r/a.json", "r/b.txt", "r/s/c.json", "r/s/d.json"}) rhtest::WriteFile(p(f), "1");
    std::vector<std::string> seen;
    rhtest::LogCapture log;
    FileTool::RecursionFileExecute(p("r"), std::string("json"), [&](const std::string& f) {
        seen.push_back(fs::path(f).filename().string());
        // The second match is c.json. It is recorded before the throw, so it stays in seen, and
        // d.json after it shows that the walk continued. b.txt never reaches the callback because
        // of the filter.
        if (seen.size() == 2) throw std::runtime_error("boom");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a.json", "c.json", "d.json"}));
    EXPECT_TRUE(log.Contains("RecursionFileExecute Error :" + p("r/s/c.json") + " Exception:boom"));
    int all = 0;
    FileTool::RecursionFileExecute(p("r"), std::nullopt, [&](const std::string&) { ++all; });
    EXPECT_EQ(all, 4);
}

TEST_F(FileToolTest, PathSafety) {
    fs::create_directories(p("data/sub"));
    // The link leads to the parent of data, so data/link/a.mp3 really names a file beside data
    // although its text looks inside.
    fs::create_directory_symlink(dir.path(), p("data/link"));
    struct Case {
        std::string path;
        bool inside;
    } cases[] = {
        {p("data/a.mp3"), true},
        {p("data/sub/new/b.mp3"), true},
        {p("data/../a.mp3"), false},
        {p("data/sub/../../a.mp3"), false},
        {p("data/sub/../a.mp3"), true},
        {p("data"), false},
        {p("data/"), false},
        {p("database/a.mp3"), false},
        {p("data/link/a.mp3"), false},  // a link out of the folder
        {"", false},
    };
    // What counts is where a path ends up: data/sub/../a.mp3 stays inside, while database merely
    // shares the first letters. The folder does not count as inside itself, and data/sub/new shows
    // that a path need not exist.
    for (auto& c : cases) EXPECT_EQ(FileTool::IsInsideFolder(c.path, p("data")), c.inside) << c.path;
    for (std::string good : {"song.mp3", "My Song (live).mp3", "曲.mp3"})
        EXPECT_TRUE(FileTool::IsSafeFileName(good));
    // Empty names, dot names, both kinds of slash and control characters are refused. The length 3
    // keeps the zero byte in the string, which would otherwise end after a.
    for (std::string bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                            std::string("..\\x"), std::string("a\0b", 3), std::string("a\nb")})
        EXPECT_FALSE(FileTool::IsSafeFileName(bad)) << bad;
}
