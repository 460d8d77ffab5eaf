/*
 * Turns the words after `promo` into a PromoBuilder::Options and hands it to PromoBuilder::Build,
 * which makes the content. Run refuses bad arguments first, then fills in the folders, the fonts
 * and the salt, a chain of MD5 texts of the files whose change must lead to a new video. The
 * summary and the stamp file follow only when Build succeeds. A failure goes through Fail, which
 * prints to stderr and gives exit code 1.
 */
#include "PromoCommand.h"

#include <cstdio>
#include <fstream>

#include "BrindleTools/MD5Utils.h"
#include "CommandArgs.h"
#include "promo/PromoBuilder.h"

namespace ContentTools {
namespace {

int Fail(const std::string& m) {
    std::fprintf(stderr, "rhythmora-content promo: %s\n", m.c_str());
    return 1;
}

}  // namespace

const char* PromoCommand::Usage() {
    return "usage: rhythmora-content promo [options]\n"
           "  Makes the promotion content: the in-house promotional video the app ships, and the\n"
           "  promotion server folder (catalogue V2/GameAndroid.xml with every app's icon, GIF and banner).\n"
           "  --resources-out DIR  write the app package's video (Video/promo.webm) here\n"
           "  --server-out DIR     write the promotion server folder here\n"
           "  --cache DIR          keep the rendered video here between builds\n"
           "  --salt-file PATH     a file whose bytes join the video's cache key (repeatable)\n"
           "  --font PATH          TrueType font of the texts (default: the system's DejaVu Sans)\n"
           "  --bold-font PATH     bold weight of it (default: DejaVu Sans Bold)\n"
           "  --stamp PATH         write this file when the build succeeds\n"
           "  --quiet              no progress lines\n";
}

int PromoCommand::Run(const std::vector<std::string>& args) {
    CommandArgs a;
    std::string err;
    if (!a.Parse(
            args,
            {"--resources-out", "--server-out", "--cache", "--salt-file", "--font", "--bold-font", "--stamp"},
            {"--quiet"}, err))
        return Fail(err);
    if (!a.positional().empty()) return Fail("unexpected argument " + a.positional().front());
    PromoBuilder::Options o;
    o.resourcesOut = a.Get("--resources-out");
    o.serverOut = a.Get("--server-out");
    // One folder is enough; the other then reaches the builder as an empty path. This stops the
    // run before any file is hashed or rendered.
    if (o.resourcesOut.empty() && o.serverOut.empty())
        return Fail("give --resources-out, --server-out or both");
    o.cacheDir = a.Get("--cache");
    for (const auto& f : a.All("--salt-file")) {
        const std::string md5 = BrindleTools::MD5Utils::GetMD5HashFromFile(f);
        // An unreadable file gives an empty hash. Adding it would leave the salt as if the file
        // had not been named, so the run stops instead.
        if (md5.empty()) return Fail("--salt-file " + f + " cannot be read");
        o.salt += md5;
    }
    o.fontPath = a.Get("--font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    o.boldFontPath = a.Get("--bold-font", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    // The fonts draw every text of the video: a new font is a new video.
    for (const auto& f : {o.fontPath, o.boldFontPath})
        o.salt += BrindleTools::MD5Utils::GetMD5HashFromFile(f);
    const bool quiet = a.Has("--quiet");
    // quiet is captured by value, so the callback does not lean on this stack frame. Errors still
    // show, since Fail writes them to stderr.
    o.log = [quiet](const std::string& line) {
        if (!quiet) std::printf("%s\n", line.c_str());
    };
    PromoBuilder::Result r;
    if (!PromoBuilder::Build(o, r, err)) return Fail(err);
    if (!quiet)
        std::printf("promo: %d apps, video %.1f MB%s, %d files, %.1f s\n", r.apps, r.videoBytes / 1e6,
                    r.videoFromCache ? " (cached)" : "", r.filesWritten, r.seconds);
    // Written last, so a failed build leaves the old stamp as it was and a build system can tell
    // that the step is not done.
    if (a.Has("--stamp")) {
        std::ofstream stamp(a.Get("--stamp"), std::ios::trunc);
        stamp << r.apps << " apps\n";
        if (!stamp) return Fail(a.Get("--stamp") + ": cannot be written");
    }
    return 0;
}

}  // namespace ContentTools
