/*
 * Checks the content server's command line three ways: by the exit codes of refused arguments, by
 * a full run on a thread of the test process, and by the built tool running as a child process
 * that a signal ends. The two serving tests ask for port 0 and learn the real port from the file
 * given with --port-file, so they must wait for that file before sending a request through the
 * shared Get helper.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "Engine/Net/HttpTransfer.h"
#include "ServeCommand.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

using ContentTools::ServeCommand;
using Engine::HttpTransfer;

namespace {
// An empty range becomes -1 and "4" becomes a start offset of 4. The status is written only when a
// response arrives, so callers start it at 0.
std::string Get(const std::string& url, const std::string& range, long& status) {
    HttpTransfer http;
    HttpTransfer::Options o;
    o.rangeFrom = range.empty() ? -1 : std::stoll(range);
    std::string body;
    http.Run(
        url, o,
        [&](const HttpTransfer::Response& r) {
            status = r.status;
            return true;
        },
        [&](const char* d, size_t n) {
            body.append(d, n);
            return true;
        });
    return body;
}
}  // namespace

TEST(ServeCommandTest, BadArgumentsAreRefusedWithUsage) {
    rhtest::TempDir dir;
    std::vector<std::vector<std::string>> bad = {
        {},
        {dir.path(), "--port", "70000"},
        {dir.path(), "--port"},
        {dir.path(), "--drop-prob", "1.5"},
        {dir.path(), "--error-prob", "x"},
        {dir.path(), "--frobnicate"},
        {dir.path(), dir.path()},
        {dir.path(), "--close-delimited"},  // goes with --no-length
        {dir.path(), "--max-per-client", "0"},
        {dir.path(), "--header-timeout-ms", "x"},
    };
    for (auto& args : bad) EXPECT_EQ(ServeCommand::Run(args), 2) << testing::PrintToString(args);
    // These two are well-formed, so they are expected to get past the usage check and fail with 1
    // instead of 2.
    EXPECT_EQ(ServeCommand::Run({dir.file("missing"), "--port", "0"}), 1);
    EXPECT_EQ(ServeCommand::Run({dir.path(), "--port", "0", "--bind", "0.0.0.0"}), 1);
}

TEST(ServeCommandTest, ServesUntilItsRequestBoundWithTheOptionsGiven) {
    rhtest::TempDir dir;
    rhtest::WriteFile(dir.file("content/a.bin"), "0123456789");
    const std::string portFile = dir.file("port");
    int rc = -1;
    std::thread t([&] {
        // The two Get calls below use up --max-requests and so end the run; --max-seconds bounds
        // it if they never arrive.
        rc = ServeCommand::Run({dir.file("content"), "--port", "0", "--port-file", portFile,
                                "--ignore-ranges", "--max-requests", "2", "--max-seconds", "20"});
    });
    ASSERT_TRUE(rhtest::WaitFor([&] { return rhtest::Exists(portFile); }));
    std::string base = "http://127.0.0.1:" + std::to_string(std::stoi(rhtest::ReadFile(portFile)));
    long status = 0;
    EXPECT_EQ(Get(base + "/a.bin", "4", status), "0123456789");  // ranges ignored on request
    EXPECT_EQ(status, 200);
    Get(base + "/missing", "", status);
    EXPECT_EQ(status, 404);
    // The thread writes rc, so it may be read only after the join.
    t.join();
    EXPECT_EQ(rc, 0);
}

TEST(ServeCommandTest, TheToolServesAFolderAsAProcessAndStopsOnSignal) {
    rhtest::TempDir dir;
    rhtest::WriteFile(dir.file("content/Rhythmora/conf/version_v2.json"), "{\"version\":3}");
    const std::string portFile = dir.file("port");
    const std::string tool = std::string(RH_BIN_DIR) + "/rhythmora-content";
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execl(tool.c_str(), tool.c_str(), "serve", dir.file("content").c_str(), "--port", "0",
                "--port-file", portFile.c_str(), "--max-seconds", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // The result is kept, not asserted at once, so that the child is signalled and reaped before a
    // failure can leave the test.
    bool up = rhtest::WaitFor([&] { return rhtest::Exists(portFile); }, 20);
    long status = 0;
    std::string body;
    if (up) {
        std::string base = "http://127.0.0.1:" + std::to_string(std::stoi(rhtest::ReadFile(portFile)));
        body = Get(base + "/Rhythmora/conf/version_v2.json", "2", status);
    }
    ::kill(pid, SIGTERM);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    ASSERT_TRUE(up);
    EXPECT_EQ(status, 206);
    // Offset 2 skips the brace and the first quote of the 13 bytes, leaving 11.
    EXPECT_EQ(body, "version\":3}");
    // False if SIGTERM itself killed the process: the tool has to catch it and exit normally.
    EXPECT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 0);
}
