/*
 * Renders a single song into the cache through ContentBuilder::RenderOne, so that a build system
 * can run many songs as separate steps. Run gathers the folders and the salt, asks for the one
 * song, and records in the stamp file whether it was rendered or found in the cache. A failure
 * prints one line and gives exit code 1.
 */
#include "RenderCommand.h"

#include <cstdio>
#include <fstream>

#include "BrindleTools/MD5Utils.h"
#include "CommandArgs.h"
#include "build/ContentBuilder.h"

namespace ContentTools {
namespace {

int Fail(const std::string& m) {
    std::fprintf(stderr, "rhythmora-content render: %s\n", m.c_str());
    return 1;
}

}  // namespace

const char* RenderCommand::Usage() {
    return "usage: rhythmora-content render --song ID|mainBGM --cache DIR [--source DIR] [--salt-file F]\n"
           "       [--stamp PATH]\n"
           "  Renders one song's music and preview into the cache folder unless they are there already:\n"
           "  the build system runs every song as a step of its own, then `build` finds them all.\n";
}

int RenderCommand::Run(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    CommandArgs a;
    std::string err;
    if (!a.Parse(args, {"--song", "--source", "--cache", "--salt-file", "--stamp"}, {}, err))
        return Fail(err);
    ContentBuilder::Options o;
#ifdef RHYTHMORA_CONTENT_SOURCE
    o.sourceDir = a.Get("--source", RHYTHMORA_CONTENT_SOURCE);
#else
    o.sourceDir = a.Get("--source");
#endif
    o.cacheDir = a.Get("--cache");
    if (!a.Has("--song")) return Fail("--song is required");
    for (const auto& f : a.All("--salt-file")) {
        const std::string md5 = BrindleTools::MD5Utils::GetMD5HashFromFile(f);
        if (md5.empty()) return Fail("--salt-file " + f + " cannot be read");
        // The hashes are joined in the order All returns the files, so the same files in another
        // order make another salt.
        o.salt += md5;
    }
    // RenderOne reports through this flag; a cached song is a success too, and differs only in the
    // stamp's text.
    bool rendered = false;
    if (!ContentBuilder::RenderOne(o, a.Get("--song"), rendered, err)) return Fail(err);
    if (a.Has("--stamp")) {
        std::ofstream stamp(a.Get("--stamp"), std::ios::trunc);
        stamp << (rendered ? "rendered\n" : "cached\n");
        if (!stamp) return Fail(a.Get("--stamp") + ": cannot be written");
    }
    return 0;
}

}  // namespace ContentTools
