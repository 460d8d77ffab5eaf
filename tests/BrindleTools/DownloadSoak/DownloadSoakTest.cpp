// 200 files through a server that drops 30% of its bodies partway and answers 10% of its requests
// with 500: every file must arrive whole, no final file may ever be seen partial, and every unit must
// complete exactly once. Once with lengths, once without (chunked bodies, where only the terminator
// tells a whole body from a dropped one), once without lengths or chunks (the body ends with the
// connection, and a drop is a reset, as a broken network gives).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "BrindleTools/DownloadMgr.h"
#include "BrindleTools/MD5Utils.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"
#include "server/ContentServer.h"

using namespace BrindleTools;
namespace fs = std::filesystem;

namespace {
enum class Framing { Length, Chunked, CloseDelimited };

void Soak(Framing framing) {
    constexpr int kFiles = 200;
    const uint32_t seed = 20240611;
    rhtest::TempDir content, save;
    std::mt19937 rng(seed);
    std::vector<int64_t> sizes;
    std::vector<std::string> md5s;
    for (int i = 0; i < kFiles; ++i) {
        // Spread over 1 KB .. 5 MB on a log scale, both ends included.
        double t = i == 0 ? 0.0 : i == 1 ? 1.0 : std::uniform_real_distribution<double>(0, 1)(rng);
        auto n = static_cast<int64_t>(std::llround(1024.0 * std::pow(5.0 * 1024.0, t)));
        std::string bytes = rhtest::RandomBytes(static_cast<size_t>(n), seed + static_cast<uint32_t>(i));
        rhtest::WriteFile(content.file("f" + std::to_string(i)), bytes);
        sizes.push_back(n);
        md5s.push_back(MD5Utils::GetMD5Hash(bytes));
    }

    ContentTools::ContentServer server;
    ContentTools::ContentServer::Options o;
    o.root = content.path();
    o.dropProbability = 0.3;
    o.errorProbability = 0.1;
    o.seed = seed;
    o.sendContentLength = framing == Framing::Length;
    o.closeDelimited = framing == Framing::CloseDelimited;
    o.dropReset = framing == Framing::CloseDelimited;
    ASSERT_TRUE(server.Start(o));

    DownloadMgr mgr;
    mgr.SetSaveRoot(save.path());
    mgr.SetRetryBackoff({10, 200, 2.0, 0.5});  // the pauses' length is not what this soaks
    std::vector<DownloadUnit::Ptr> units;
    std::vector<int> completes(kFiles, 0), lateCalls(kFiles, 0), errors(kFiles, 0);
    std::vector<std::string> problems;
    for (int i = 0; i < kFiles; ++i) {
        auto u = DownloadUnit::Make("f" + std::to_string(i), server.baseUrl() + "/f" + std::to_string(i),
                                    save.file("sub" + std::to_string(i % 7) + "/f" + std::to_string(i)));
        ASSERT_TRUE(mgr.DownloadAsync(u));
        u->completeFun += [&, i](const DownloadUnit::Ptr& unit) {
            if (completes[i]++ > 0) return;
            if (MD5Utils::GetMD5HashFromFile(unit->savePath) != md5s[i])
                problems.push_back("f" + std::to_string(i) + " completed but differs");
        };
        u->progressFun += [&, i](const DownloadUnit::Ptr&, int64_t cur, int64_t all) {
            if (completes[i] > 0) ++lateCalls[i];
            if (cur < 0 || (all > 0 && cur > all))
                problems.push_back("f" + std::to_string(i) + " odd progress");
        };
        u->errorFun += [&, i](const DownloadUnit::Ptr&, const std::string&) {
            if (completes[i] > 0) ++lateCalls[i];
            ++errors[i];
        };
        units.push_back(u);
    }

    // A watcher that looks at the save folder all the time: a final file is whole or absent.
    std::atomic<bool> stop{false};
    std::atomic<int> partialSeen{0};
    std::atomic<int64_t> looks{0};
    std::thread watcher([&] {
        while (!stop) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(save.path(), ec), end; !ec && it != end;
                 it.increment(ec)) {
                if (!it->is_regular_file(ec)) continue;
                std::string name = it->path().filename().string();
                if (name.find(".temp") != std::string::npos)
                    continue;  // the temporary file and its validator
                int i = std::stoi(name.substr(1));
                auto size = static_cast<int64_t>(fs::file_size(it->path(), ec));
                if (!ec && size != sizes[i]) ++partialSeen;
                ++looks;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    bool allDone = rhtest::WaitFor(
        [&] {
            for (int c : completes)
                if (c == 0) return false;
            return true;
        },
        100, [&] { mgr.Update(); });
    // A few more pumps: nothing may arrive for a completed unit.
    for (int k = 0; k < 50; ++k) {
        mgr.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    watcher.join();

    ASSERT_TRUE(allDone);
    EXPECT_GT(server.drops(), 0);
    EXPECT_GT(server.errors(), 0);
    EXPECT_GT(looks.load(), 0);
    EXPECT_EQ(partialSeen.load(), 0);
    for (auto& p : problems) ADD_FAILURE() << p;
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(completes[i], 1) << i;
        EXPECT_EQ(lateCalls[i], 0) << i;
        EXPECT_EQ(MD5Utils::GetMD5HashFromFile(units[i]->savePath), md5s[i]) << i;
        EXPECT_FALSE(rhtest::Exists(units[i]->savePath + ".temp")) << i;
    }
    int reported = 0;
    for (int e : errors) reported += e;
    std::printf("soak: %lld requests, %lld dropped, %lld errors, %d failure reports, %lld folder looks\n",
                static_cast<long long>(server.http().requestCount()), static_cast<long long>(server.drops()),
                static_cast<long long>(server.errors()), reported, static_cast<long long>(looks.load()));
}
}  // namespace

TEST(DownloadSoakTest, TwoHundredFilesThroughDropsAndErrorsArriveWholeAndOnce) {
    Soak(Framing::Length);
}

TEST(DownloadSoakTest, WithoutLengthsChunkedBodiesArriveWholeAndOnce) {
    Soak(Framing::Chunked);
}

TEST(DownloadSoakTest, WithoutLengthsOrChunksBodiesEndedByResetsArriveWholeAndOnce) {
    Soak(Framing::CloseDelimited);
}
