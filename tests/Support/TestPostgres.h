#pragma once
// A throwaway PostgreSQL server for tests and benchmarks: a new cluster in a temporary folder,
// listening only on a Unix socket inside it, stopped and removed with the object. PostgreSQL
// refuses to run as root, so as root the cluster belongs to the "postgres" user that Debian's
// package creates, and its programs run through runuser.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace rhtest {

class TestPostgres {
public:
    explicit TestPostgres(bool durable = false) {
        bin_ = FindBin();
        if (bin_.empty()) {
            why_ =
                "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/setup.sh installs "
                "it)";
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "rhythmora-pg-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            why_ = "no temporary folder";
            return;
        }
        dir_ = tmpl;
        if (geteuid() == 0) {
            passwd* pw = getpwnam("postgres");
            if (!pw) {
                why_ = "running as root and there is no 'postgres' user to run PostgreSQL as";
                return;
            }
            runAs_ = "postgres";
            if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                why_ = "cannot hand the temporary folder to the postgres user";
                return;
            }
        }
        chmod(dir_.c_str(), 0755);
        std::string data = dir_ + "/data";
        if (Run({bin_ + "/initdb", "-D", data, "-A", "trust", "-U", "postgres", "--no-sync", "-E", "UTF8",
                 "--locale=C"},
                dir_ + "/initdb.log") != 0) {
            why_ = "initdb failed (see " + dir_ + "/initdb.log)";
            return;
        }
        // Tests want speed; a benchmark wants the durability of a real deployment.
        std::string opts = "-k " + dir_ + " -c listen_addresses= -p 5432 -c max_connections=200";
        if (!durable) opts += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
        if (Run({bin_ + "/pg_ctl", "-D", data, "-o", opts, "-l", dir_ + "/server.log", "-w", "-t", "30",
                 "start"},
                dir_ + "/pg_ctl.log") != 0) {
            why_ = "PostgreSQL did not start (see " + dir_ + "/server.log)";
            return;
        }
        started_ = true;
    }
    ~TestPostgres() {
        if (started_)
            Run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"},
                dir_ + "/pg_ctl.log");
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

    bool ready() const { return started_; }
    // Why it is not ready.
    const std::string& why() const { return why_; }
    // A libpq address of a database of this server ("postgres" always exists).
    std::string conninfo(const std::string& db = "postgres") const {
        return "postgresql:///" + db + "?host=" + dir_ + "&port=5432&user=postgres";
    }
    // A new empty database; its address.
    std::string NewDatabase(const std::string& name) const {
        Run({bin_ + "/createdb", "-h", dir_, "-p", "5432", "-U", "postgres", name}, dir_ + "/createdb.log");
        return conninfo(name);
    }

private:
    static std::string FindBin() {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin" / "initdb"))
                found.push_back((e.path() / "bin").string());
        if (found.empty()) return "";
        std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
            return std::atoi(std::filesystem::path(a).parent_path().filename().c_str()) <
                   std::atoi(std::filesystem::path(b).parent_path().filename().c_str());
        });
        return found.back();
    }
    // Runs a program (as the postgres user when we are root), output to `log`; its exit status.
    int Run(std::vector<std::string> argv, const std::string& log) const {
        if (!runAs_.empty()) argv.insert(argv.begin(), {"runuser", "-u", runAs_, "--"});
        pid_t pid = fork();
        if (pid == 0) {
            if (FILE* f = std::fopen(log.c_str(), "a")) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (pid < 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string bin_, dir_, runAs_, why_;
    bool started_ = false;
};

}  // namespace rhtest
