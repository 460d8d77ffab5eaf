/*
 * Turns the words after "build" into ContentBuilder options and runs one build. Run takes the
 * cipher options out, hands the remaining words to CommandArgs, checks folders and address,
 * digests the salt files and then calls ContentBuilder::Build. A problem on the way goes through
 * Fail, which prints to standard error and gives exit code 1. The summary line and the stamp file
 * follow a successful build.
 */
#include "BuildCommand.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "BrindleTools/MD5Utils.h"
#include "CipherOptions.h"
#include "CommandArgs.h"
#include "Records/ContentAddress.h"
#include "build/ContentBuilder.h"

namespace ContentTools {
namespace {

int Fail(const std::string& m) {
    std::fprintf(stderr, "rhythmora-content build: %s\n", m.c_str());
    return 1;
}

}  // namespace

const char* BuildCommand::Usage() {
    // Static, so the pointer returned below stays valid after the call. The text is put together
    // once, on the first call.
    static const std::string text =
        std::string(
            "usage: rhythmora-content build [options]\n"
            "  Builds the game's content from the content source: songs, charts, covers, previews,\n"
            "  lists, the version file, the task table, lane patterns and interface sounds.\n"
            "  --source DIR         content source folder (default: the repository's tools/content/source)\n"
            "  --resources-out DIR  write the app package files (Resources/) here\n"
            "  --server-out DIR     write the content server folder here\n"
            "  --base-url URL       address the server folder is served at (default ") +
        ContentAddress::DefaultServer() +
        ")\n"
        "  --app-version TEXT   version text for version_v2.json (default 0.1.0)\n"
        "  --cache DIR          keep rendered music here between builds\n"
        "  --salt-file PATH     a file whose bytes join the cache key (repeatable)\n"
        "  --jobs N             songs made at once (default: one per core, at most 8)\n"
        "  --stamp PATH         write this file when the build succeeds\n"
        "  --quiet              no progress lines\n" +
        CipherOptions::Usage();
    return text.c_str();
}

int BuildCommand::Run(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    CipherOptions cipher;
    std::string err;
    // This has to run before CommandArgs: it removes the cipher options from args, and CommandArgs
    // would reject --key or --iv-text as unknown.
    if (!cipher.Parse(args, err)) return Fail(err);
    CommandArgs a;
    if (!a.Parse(args,
                 {"--source", "--resources-out", "--server-out", "--base-url", "--app-version", "--cache",
                  "--salt-file", "--jobs", "--stamp"},
                 {"--quiet"}, err))
        return Fail(err);
    if (!a.positional().empty()) return Fail("unexpected argument " + a.positional().front());
    ContentBuilder::Options o;
#ifdef RHYTHMORA_CONTENT_SOURCE
    o.sourceDir = a.Get("--source", RHYTHMORA_CONTENT_SOURCE);
#else
    // With no folder compiled in, a missing --source gives an empty string, which the next check
    // turns into an error.
    o.sourceDir = a.Get("--source");
#endif
    if (o.sourceDir.empty()) return Fail("--source is required");
    o.resourcesOut = a.Get("--resources-out");
    o.serverOut = a.Get("--server-out");
    if (o.resourcesOut.empty() && o.serverOut.empty())
        return Fail("give --resources-out, --server-out or both");
    // The value already in the options serves as the default. The loop then drops every trailing
    // slash, so an address ending in "/game//" ends in "/game".
    o.baseUrl = a.Get("--base-url", o.baseUrl);
    while (!o.baseUrl.empty() && o.baseUrl.back() == '/') o.baseUrl.pop_back();
    if (o.baseUrl.rfind("http://", 0) != 0 && o.baseUrl.rfind("https://", 0) != 0)
        return Fail("--base-url must start with http:// or https://");
    o.appVersion = a.Get("--app-version", o.appVersion);
    o.cacheDir = a.Get("--cache");
    // The digests are joined in the order given, so swapping two salt files that differ changes
    // the salt just as editing one does. An empty digest means the file could not be read and
    // stops the build.
    for (const auto& f : a.All("--salt-file")) {
        const std::string md5 = BrindleTools::MD5Utils::GetMD5HashFromFile(f);
        if (md5.empty()) return Fail("--salt-file " + f + " cannot be read");
        o.salt += md5;
    }
    if (!a.GetInt("--jobs", o.jobs, err)) return Fail(err);
    o.keyText = cipher.keyText;
    o.ivText = cipher.ivText;
    const bool quiet = a.Has("--quiet");
    o.log = [quiet](const std::string& line) {
        if (!quiet) std::printf("%s\n", line.c_str());
    };
    ContentBuilder::Result r;
    if (!ContentBuilder::Build(o, r, err)) return Fail(err);
    if (!quiet)
        std::printf("content: %d songs (%d rendered, %d from the cache), %d files, %.1f s\n", r.songs,
                    r.rendered, r.fromCache, r.filesWritten, r.seconds);
    // A failed build has returned by now, so it leaves an earlier stamp file as it was.
    if (a.Has("--stamp")) {
        std::ofstream stamp(a.Get("--stamp"), std::ios::trunc);
        stamp << r.songs << " songs\n";
        if (!stamp) return Fail(a.Get("--stamp") + ": cannot be written");
    }
    return 0;
}

}  // namespace ContentTools
