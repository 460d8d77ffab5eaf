// rhythmora-content: builds, inspects and serves the game's content files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BuildCommand.h"
#include "DecryptCommand.h"
#include "EncryptCommand.h"
#include "ImportCommand.h"
#include "ListenCommand.h"
#include "PromoCommand.h"
#include "RenderCommand.h"
#include "ReportCommand.h"
#include "ServeCommand.h"
#include "SynthCommand.h"

namespace {

// One row of the command table. main compares `name` with the first argument, PrintHelp shows
// `summary`, and `run` gets the arguments after the command name and returns the process's exit
// code.
struct Subcommand {
    const char* name;
    const char* summary;
    int (*run)(const std::vector<std::string>& args);
    // Returns the text that main prints for --help without calling `run`.
    const char* (*usage)();
};

// Add a subcommand here: one class with static Run and Usage, in a file of its own.
const Subcommand kSubcommands[] = {
    {"encrypt", "encrypt every .json under a folder into a target folder", &ContentTools::EncryptCommand::Run,
     &ContentTools::EncryptCommand::Usage},
    {"decrypt", "decrypt one data file for inspection", &ContentTools::DecryptCommand::Run,
     &ContentTools::DecryptCommand::Usage},
    {"serve", "serve a content folder over HTTP on a loopback address", &ContentTools::ServeCommand::Run,
     &ContentTools::ServeCommand::Usage},
    {"synth", "compose and render one song to MP3", &ContentTools::SynthCommand::Run,
     &ContentTools::SynthCommand::Usage},
    {"build", "build the app package and content server folders", &ContentTools::BuildCommand::Run,
     &ContentTools::BuildCommand::Usage},
    {"render", "render one song into the cache (a step of the content build)",
     &ContentTools::RenderCommand::Run, &ContentTools::RenderCommand::Usage},
    {"import", "make a level of your own MP3 or WAV", &ContentTools::ImportCommand::Run,
     &ContentTools::ImportCommand::Usage},
    {"report", "the catalogue's songs and variety figures as a table", &ContentTools::ReportCommand::Run,
     &ContentTools::ReportCommand::Usage},
    {"listen", "what import would make of files, and how alike they sound", &ContentTools::ListenCommand::Run,
     &ContentTools::ListenCommand::Usage},
    {"promo", "build the promotional video and the promotion server folder", &ContentTools::PromoCommand::Run,
     &ContentTools::PromoCommand::Usage},
};

// The stream is the caller's choice: stdout when help was asked for, stderr when it accompanies a
// usage error. Names are padded to ten columns so the summaries line up.
void PrintHelp(FILE* to) {
    std::fprintf(to, "usage: rhythmora-content COMMAND [options]\n\ncommands:\n");
    for (const auto& s : kSubcommands) std::fprintf(to, "  %-10s %s\n", s.name, s.summary);
    std::fprintf(to, "\n'rhythmora-content COMMAND --help' describes one command.\n");
}

}  // namespace

// Exit codes: 0 after printing help, 2 for a missing or unknown command, otherwise whatever the
// subcommand returns.
int main(int argc, char** argv) {
    if (argc < 2) {
        PrintHelp(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp(stdout);
        return 0;
    }
    // argc is at least 2 here, so the range is valid; it is empty when the command stands alone.
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& s : kSubcommands) {
        if (name != s.name) continue;
        // Help is looked for at every position before the command runs, so `import song.mp3
        // --help` prints the usage and imports nothing. A subcommand therefore never receives
        // --help or -h, not even as the value of an option.
        for (const auto& a : args) {
            if (a == "--help" || a == "-h") {
                std::fputs(s.usage(), stdout);
                return 0;
            }
        }
        return s.run(args);
    }
    // Reached only when no row of the table matched, since a match returns from inside the loop.
    std::fprintf(stderr, "rhythmora-content: unknown command '%s'\n\n", name.c_str());
    PrintHelp(stderr);
    return 2;
}
