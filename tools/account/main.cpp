// rhythmora-account: the reference account server of the game's save snapshots.
#include <cstdio>
#include <string>
#include <vector>

#include "Engine/Core/Log.h"
#include "ServeCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Info);
    if (!args.empty() && args[0] == "serve")
        return AccountTools::ServeCommand::Run({args.begin() + 1, args.end()});
    std::fputs(
        "usage: rhythmora-account serve --db FILE|URL [--port N] [--bind ADDR] [options]\n"
        "       rhythmora-account serve --help\n",
        stderr);
    // No words at all, or a request for help, prints the usage and exits 0. A wrong first word,
    // say "server", prints the same text but exits 2, so a calling script can tell the difference.
    return args.empty() || args[0] == "-h" || args[0] == "--help" ? 0 : 2;
}
