#pragma once
// The content tool's server as a process of its own, for tests that fetch through the real tool.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Support/NetTestSupport.h"

namespace rhtest {

// `rhythmora-content serve` as a process of its own, on a free port (or on `port`, to come back
// where a stopped one was).
class ServeProcess {
public:
    ServeProcess(const std::string& folder, const std::vector<std::string>& faults,
                 const std::string& scratch, int port = 0)
        : portFile_(scratch + "/port"), logFile_(scratch + "/access.log") {
        std::remove(portFile_.c_str());
        const std::string tool = std::string(RH_BIN_DIR) + "/rhythmora-content";
        std::vector<std::string> args = {
            tool,          "serve",   folder,         "--port",        std::to_string(port),
            "--port-file", portFile_, "--access-log", "--max-seconds", "180"};
        args.insert(args.end(), faults.begin(), faults.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!std::freopen(logFile_.c_str(), "a", stdout)) ::_exit(126);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(tool.c_str(), argv.data());
            ::_exit(127);
        }
        up_ = pid_ > 0 && rhtest::WaitFor([&] { return rhtest::Exists(portFile_); }, 20);
        if (up_) base_ = "http://127.0.0.1:" + std::to_string(std::stoi(rhtest::ReadFile(portFile_)));
    }
    ~ServeProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool up() const { return up_; }
    const std::string& base() const { return base_; }
    // Access log lines naming `target`.
    std::vector<std::string> Requests(const std::string& target) const {
        std::vector<std::string> out;
        std::istringstream in(rhtest::ReadFile(logFile_));
        for (std::string line; std::getline(in, line);)
            if (line.find(target) != std::string::npos) out.push_back(line);
        return out;
    }

private:
    std::string portFile_, logFile_, base_;
    pid_t pid_ = -1;
    bool up_ = false;
};

}  // namespace rhtest
