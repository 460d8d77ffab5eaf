// The real rhythmora-account process: its command line, and what survives a SIGKILL.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "AccountBackend.h"
#include "Records/SaveData.h"

namespace {

// Owns one server process. The constructor returns once the port is known or the wait has run out,
// and port() is still 0 if the start failed, so callers check it first.
class AccountTool {
public:
    AccountTool(const std::string& db, const std::string& dir) : portFile_(dir + "/port") {
        // A port file left by an earlier process in the same folder would be read at once and
        // taken for the new port.
        std::remove(portFile_.c_str());
        const std::string tool = std::string(RH_BIN_DIR) + "/rhythmora-account";
        pid_ = ::fork();
        // The child leaves through _exit when exec fails, so it never runs the test program's own
        // cleanup. The log is opened for appending, which keeps the first server's lines when a
        // second one starts.
        if (pid_ == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen((dir + "/server.log").c_str(), "a", stderr);
            ::execl(tool.c_str(), tool.c_str(), "serve", "--db", db.c_str(), "--port", "0", "--port-file",
                    portFile_.c_str(), "--threads", "8", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Polls for at most about ten seconds (2000 waits of 5 ms). The server is given port 0, so
        // the system picks a free one and the file is the way to learn it.
        for (int i = 0; i < 2000 && pid_ > 0; ++i) {
            std::ifstream in(portFile_);
            if (in >> port_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~AccountTool() { Signal(SIGKILL); }
    int port() const { return port_; }
    // Sends the signal and waits for the process; its wait status.
    int Signal(int sig) {
        // The guard matters beyond a failed fork: kill with pid -1 would signal every process this
        // user may signal.
        if (pid_ <= 0) return -1;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once reaped, the number may be given to another process, so it is forgotten and the
        // destructor then does nothing.
        pid_ = -1;
        return status;
    }

private:
    std::string portFile_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Returns the exit code, 127 if the tool could not be executed, or -1 if a signal ended it.
int RunTool(const std::vector<std::string>& args) {
    const std::string tool = std::string(RH_BIN_DIR) + "/rhythmora-account";
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        // execv wants mutable pointers and a null at the end. They point into strings that outlive
        // the call.
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AccountToolTest : public rhtest::AccountBackendTest {
protected:
    // Prepares only the storage and does not call the base SetUp; the tests start the server as a
    // process of their own.
    void SetUp() override {
        Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Error);
        if (GetParam() == "postgresql") {
            pg_ = std::make_unique<rhtest::TestPostgres>();
            if (!pg_->ready()) GTEST_SKIP() << "PostgreSQL cannot start on this machine: " << pg_->why();
            db_ = pg_->conninfo();
        } else {
            db_ = temp_.file("accounts.db");
        }
    }
    // The short timeouts keep an uploader from hanging on a server that has just been killed.
    httplib::Client ClientOf(const AccountTool& t) const {
        httplib::Client c("127.0.0.1", t.port());
        c.set_read_timeout(2, 0);
        c.set_connection_timeout(2, 0);
        return c;
    }
};

// No reply, another HTTP status and unreadable JSON all give an empty code, so callers need a
// single comparison. Parsing is told not to throw.
std::string CodeOf(const httplib::Result& r) {
    if (!r || r->status != 200) return "";
    auto j = nlohmann::json::parse(r->body, nullptr, false);
    return j.is_object() && j.contains("head") ? j["head"].value("code", "") : "";
}

TEST_P(AccountToolTest, ASigkillDuringUploadsLosesNoAcknowledgedSnapshot) {
    constexpr int kUsers = 6;
    std::vector<std::string> users;
    auto first = std::make_unique<AccountTool>(db_, temp_.path());
    ASSERT_GT(first->port(), 0) << "the tool started";
    for (int i = 0; i < kUsers; ++i) {
        auto r = ClientOf(*first).Post("/", httplib::Params{{"imei", "device-" + std::to_string(i)}});
        ASSERT_EQ(CodeOf(r), "200");
        users.push_back(nlohmann::json::parse(r->body)["data"]["user_id"]);
    }
    // Each uploader writes only its own element, and the main thread reads them after the joins.
    std::vector<int> acked(kUsers, 0);
    std::atomic<bool> killed{false};
    std::vector<std::thread> uploaders;
    for (int i = 0; i < kUsers; ++i) {
        uploaders.emplace_back([&, i] {
            auto c = ClientOf(*first);
            for (int v = 1; v < 100000; ++v) {
                SaveData d;
                d.version = v;
                d.person.coin = v;
                auto r =
                    c.Post("/userupdate", httplib::Params{{"user_id", users[i]}, {"per_data", d.ToPacked()}});
                // A failure before the kill just moves on to the next version; after it, the first
                // failure ends the thread.
                if (CodeOf(r) == "200")
                    acked[i] = v;
                else if (killed)
                    return;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Signal returns only when the process is gone, so the second server never shares the storage
    // with the first.
    int status = first->Signal(SIGKILL);
    killed = true;
    for (auto& t : uploaders) t.join();
    EXPECT_TRUE(WIFSIGNALED(status));

    AccountTool second(db_, temp_.path());
    ASSERT_GT(second.port(), 0) << "the tool starts again on the same storage";
    for (int i = 0; i < kUsers; ++i) {
        EXPECT_GT(acked[i], 0) << "uploads were going on";
        auto r = ClientOf(second).Get(("/user/msg?user_id=" + users[i] + "&aim_user_id=" + users[i]).c_str());
        ASSERT_EQ(CodeOf(r), "200");
        auto data = nlohmann::json::parse(r->body)["data"];
        int stored = data["version"];
        // Not an equality: the server may have stored version 58 and died before its answer went
        // out, leaving 57 as the last acknowledged one.
        EXPECT_GE(stored, acked[i]) << "user " << i;
        auto snap = SaveData::FromPacked(data["per_data"].get<std::string>());
        ASSERT_TRUE(snap) << "the stored snapshot is whole";
        EXPECT_EQ(snap->version, stored);
        EXPECT_EQ(snap->person.coin, stored);
    }
    EXPECT_TRUE(WIFEXITED(second.Signal(SIGTERM))) << "SIGTERM stops it cleanly";
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountToolTest, ::testing::Values("sqlite", "postgresql"),
                         rhtest::BackendName);

// Exit code 2 means a bad command line and 1 means storage that would not open. Port 70000 lies
// above the highest possible port, 65535.
TEST(AccountToolCommandLineTest, UsageErrorsAndStorageThatCannotOpen) {
    rhtest::TempDir dir;
    EXPECT_EQ(RunTool({"serve"}), 2) << "--db is required";
    EXPECT_EQ(RunTool({"serve", "--db", dir.file("a.db"), "--port", "70000"}), 2);
    EXPECT_EQ(RunTool({"serve", "--db", dir.file("a.db"), "--bogus"}), 2);
    EXPECT_EQ(RunTool({"serve", "--db", dir.file("missing/folder/a.db"), "--port", "0"}), 1);
    EXPECT_EQ(RunTool({"serve", "--help"}), 0);
    EXPECT_EQ(RunTool({"frobnicate"}), 2);
}

}  // namespace
