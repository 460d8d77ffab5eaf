#pragma once
// The game's executable as a process of its own, headless, for tests that drive it from outside:
// through its command line, an input script, its data folder and its exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace rhtest {

struct GameOptions {
    std::string dataDir;
    // The folder given as the game's default one (RHYTHMORA_DATA_DIR, as a player's own folder
    // would be) instead of with --data-dir.
    bool dataDirFromEnvironment = false;
    std::string logLevel = "error";  // what reaches rhythmora.log (RHYTHMORA_LOG)
    std::string stdoutPath;          // empty: thrown away
    std::string stderrPath;          // empty: dataDir + "/stderr.txt"
};

// Starts `rhythmora --headless` on the options' data folder with these further arguments.
inline pid_t LaunchGame(const GameOptions& o, const std::vector<std::string>& args) {
    const std::string exe = std::string(RH_BIN_DIR) + "/rhythmora";
    std::vector<std::string> all{exe, "--headless"};
    if (!o.dataDirFromEnvironment) all.insert(all.end(), {"--data-dir", o.dataDir});
    all.insert(all.end(), args.begin(), args.end());
    const std::string out = o.stdoutPath.empty() ? "/dev/null" : o.stdoutPath;
    const std::string err = o.stderrPath.empty() ? o.dataDir + "/stderr.txt" : o.stderrPath;
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
        ::setenv("RHYTHMORA_LOG", o.logLevel.c_str(), 1);
        if (o.dataDirFromEnvironment) ::setenv("RHYTHMORA_DATA_DIR", o.dataDir.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Its exit status once it ends by itself; -1, after a kill and a test failure, when it has not
// within `seconds`.
inline int WaitForGame(pid_t pid, double seconds = 60) {
    int ws = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (::waitpid(pid, &ws, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &ws, 0);
            ADD_FAILURE() << "the game did not end by itself";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

}  // namespace rhtest
