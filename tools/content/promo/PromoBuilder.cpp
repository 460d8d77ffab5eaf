/*
 * Writes the promotion server folder and the app's promotional video, each only if its output
 * folder is set. Build loads the fonts first, then draws the catalogue and pictures, and gets the
 * video last, so a failure in the server part saves the slow render. VideoBytes serves the video
 * from the cache or renders it through a temporary file. The first error stops further writing and
 * is the one reported.
 */
#include "promo/PromoBuilder.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "BrindleTools/MD5Utils.h"
#include "Engine/UI/Font.h"
#include "build/OutputFolder.h"
#include "promo/PromoApps.h"
#include "promo/PromoArt.h"
#include "promo/PromoCatalogue.h"
#include "promo/PromoVideo.h"

namespace ContentTools {

namespace fs = std::filesystem;

namespace {

// An empty file counts as read, with `out` empty, so LoadFont and the cache lookup test for
// emptiness themselves.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return static_cast<bool>(in) || in.eof();
}

// Gives back both forms of the font: the object draws the pictures, while the raw bytes go on to
// the video writer. The font is named after its file without folder or extension.
std::shared_ptr<Engine::Font> LoadFont(const std::string& path, std::string& bytes, std::string& error) {
    if (!ReadFile(path, bytes) || bytes.empty()) {
        error = "font " + path + " cannot be read";
        return nullptr;
    }
    auto font = Engine::Font::FromBytes(bytes, fs::path(path).stem().string());
    if (!font) error = "font " + path + " does not load";
    return font;
}

// The video's bytes: from the cache when what makes it is unchanged, else rendered.
bool VideoBytes(const PromoBuilder::Options& opt, const PromoVideo::FontFiles& fonts, std::string& bytes,
                bool& fromCache, std::string& error) {
    // Just the version and the salt are hashed, so anything else that shapes the video, such as
    // the font files, has to be reflected in one of them by whoever sets it.
    const std::string key =
        BrindleTools::MD5Utils::GetMD5Hash(std::string(PromoBuilder::kVideoVersion) + opt.salt);
    const std::string name = "promo-" + key + ".webm";
    std::error_code ec;
    // An empty cache file counts as a miss and the video is rendered again.
    if (!opt.cacheDir.empty() && ReadFile(opt.cacheDir + "/" + name, bytes) && !bytes.empty()) {
        fromCache = true;
        return true;
    }
    const fs::path dir = opt.cacheDir.empty() ? fs::temp_directory_path() : fs::path(opt.cacheDir);
    fs::create_directories(dir, ec);
    // The process id keeps two builds sharing a cache from writing to the same file. The .part
    // ending keeps unfinished renders out of the clean-up below, which takes only names ending in
    // .webm.
    const fs::path part = dir / ("promo-" + std::to_string(::getpid()) + ".webm.part");
    std::string why;
    // The render is read back before any renaming, so the result no longer depends on the cache.
    // If writing succeeds and reading fails, `why` is still empty and the message below falls back
    // to its own words.
    const bool ok =
        PromoVideo::Write(part.string(), PromoApps::ByPackage(PromoApps::kVideoPackage), fonts, &why) &&
        ReadFile(part.string(), bytes);
    if (!ok) {
        fs::remove(part, ec);
        error = "promotional video: " + (why.empty() ? "cannot be read back" : why);
        return false;
    }
    if (opt.cacheDir.empty()) {
        fs::remove(part, ec);
        return true;
    }
    // Older renders are of no further use.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("promo-", 0) == 0 && n.size() > 5 && n.substr(n.size() - 5) == ".webm" && n != name)
            fs::remove(e.path(), ec);
    }
    // Renaming within one folder makes the finished video appear under its key in one step, so
    // another build never reads half a file. A failed rename costs only the cached copy: the bytes
    // are already in memory, and the call still succeeds.
    fs::rename(part, dir / name, ec);
    if (ec) fs::remove(part, ec);
    return true;
}

}  // namespace

bool PromoBuilder::Build(const Options& opt, Result& result, std::string& error) {
    const auto t0 = std::chrono::steady_clock::now();
    result = Result();
    auto log = [&](const std::string& line) {
        if (opt.log) opt.log(line);
    };
    PromoVideo::FontFiles fontFiles;
    auto regular = LoadFont(opt.fontPath, fontFiles.regular, error);
    if (!regular) return false;
    // Without a bold path the regular file is loaded a second time and stands in for it.
    auto bold = LoadFont(opt.boldFontPath.empty() ? opt.fontPath : opt.boldFontPath, fontFiles.bold, error);
    if (!bold) return false;

    bool ok = true;
    // After one failed write the later calls do nothing, which keeps the first error.
    auto put = [&](OutputFolder& f, const std::string& rel, const std::string& bytes) {
        if (!ok) return;
        std::string e;
        if (!f.Write(rel, bytes, e)) {
            ok = false;
            error = e;
        }
    };

    const auto& apps = PromoApps::All();
    result.apps = static_cast<int>(apps.size());
    if (!opt.serverOut.empty()) {
        OutputFolder server(opt.serverOut);
        put(server, PromoCatalogue::kPath, PromoCatalogue::Xml(apps));
        for (const auto& app : apps) {
            put(server, app.IconPath(), PromoArt::IconPng(app, *bold));
            std::string why;
            const std::string gif = PromoArt::Gif(app, *bold, &why);
            // A GIF that cannot be made ends the build at once; files written before it stay, and
            // nothing is pruned.
            if (gif.empty()) {
                error = app.packageName + ": GIF: " + why;
                return false;
            }
            put(server, app.GifPath(), gif);
            put(server, app.BannerPath(), PromoArt::BannerPng(app, *bold));
        }
        std::string e;
        // Pruning waits until every write has succeeded, so a run that broke off does not clear
        // out files it had not reached. The resources folder gets a single file from here and is
        // not pruned.
        if (ok && !server.PruneAllOthers(e)) {
            ok = false;
            error = e;
        }
        result.filesWritten += static_cast<int>(server.written().size());
        log("  promotion catalogue: " + std::to_string(apps.size()) + " apps");
    }
    if (ok && !opt.resourcesOut.empty()) {
        std::string video;
        if (!VideoBytes(opt, fontFiles, video, result.videoFromCache, error)) return false;
        result.videoBytes = video.size();
        OutputFolder res(opt.resourcesOut);
        put(res, kVideoPath, video);
        result.filesWritten += static_cast<int>(res.written().size());
        log(std::string("  promotional video: ") + std::to_string(video.size() / 1024) + " KiB " +
            (result.videoFromCache ? "(cached)" : "(rendered)"));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return ok;
}

}  // namespace ContentTools
