/*
 * Keeps a list of promoted apps read from a cached catalogue file, and hands them out in a random
 * rotation with pictures fetched on demand. Start sets the paths, reads the cache and starts a
 * download, whose end reads the file again. A caller takes an index from GetAppIndex and passes it
 * to DownloadAppData, which relies on the list and cache paths filled in by ParseAppData. Requests
 * for the same picture file meet in pending_.
 */
#include "Promotion/PromoManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "BrindleTools/AndroidTool.h"
#include "BrindleTools/FileTool.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Promotion/AppCatalogueReader.h"
#include "Records/GameConfig.h"
#include "Records/PrefKeys.h"

namespace fs = std::filesystem;
using BrindleTools::FileTool;
using Engine::Log;

namespace {
constexpr const char* kLog = "PromoManager";

bool IsFile(const std::string& path) {
    // With an error_code the query does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
}  // namespace

void PromoManager::Init() {
    Log::Debug(kLog, "PromoManager init");
}

void PromoManager::Release() {
    StopAllRoutines();
    // Callbacks still waiting for a picture are dropped without being called.
    pending_.clear();
}

void PromoManager::Start() {
    if (serverBase.empty()) serverBase = GameConfig::promotionServer;
    if (ownPackageId.empty()) ownPackageId = GameConfig::appPackageId;
    downUrl = serverBase;
    // Relative paths are appended directly to this base, so it must end in exactly one added or
    // existing slash.
    if (downUrl.empty() || downUrl.back() != '/') downUrl += '/';
    urlXML = downUrl + kCatalogueFile;
    savePath = Engine::Application::persistentDataPath() + kCacheFolder;
    xmlPath = savePath + kCachedCatalogue;
    FileTool::CreatPath(savePath);

    // Last launch's list at once; the server's when it arrives (or the same again without one).
    ParseAppData();
    StartRoutine(FileTool::DownLoadFile(
        urlXML, xmlPath,
        [this](bool ok) {
            ParseAppData();
            // Set after a failed download too, and only once the list has been read again.
            catalogueFetched_ = true;
            Log::Debug(kLog, "catalogue download ", ok ? "done" : "failed", ", ", appList.size(), " apps");
        },
        nullptr, AppCatalogueReader::kMaxFileBytes));
}

void PromoManager::ParseAppData() {
    if (!IsFile(xmlPath)) return;
    // From here on a failure leaves the list empty: an unreadable size or an oversized file
    // returns without restoring it. Only a missing file keeps the old entries.
    appList.clear();
    std::error_code ec;
    const auto size = fs::file_size(xmlPath, ec);
    if (ec || size > AppCatalogueReader::kMaxFileBytes) {
        Log::Error(kLog, "cached catalogue ", xmlPath, " cannot be read or is too large");
        return;
    }
    std::ifstream in(xmlPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AppCatalogueReader::Result read = AppCatalogueReader::Read(bytes, ownPackageId);
    // Apps in the result are kept even when it also carries an error, which is just logged below.
    for (auto& app : read.apps) appList.push_back(std::make_shared<AppData>(std::move(app)));
    for (const auto& why : read.skipped) Log::Warning(kLog, "catalogue entry left out: ", why);
    if (!read.error.empty()) Log::Error(kLog, "catalogue: ", read.error);

    // Installed apps go; the next one moves into the gap and is looked at in its turn.
    for (size_t i = 0; i < appList.size();) {
        AppData& app = *appList[i];
        if (BrindleTools::AndroidTool::InstalledApk(app.packageName)) {
            appList.erase(appList.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        app.iconPath = savePath + app.packageName + kIconSuffix;
        app.gifPath = savePath + app.packageName + kGifSuffix;
        app.bannerPath = savePath + app.packageName + kBannerSuffix;
        ++i;
    }
    Log::Debug(kLog, "catalogue read: ", appList.size(), " apps");
}

// An empty list gives 0, the same value as the first app; DownloadAppData then ignores it as out
// of range.
int PromoManager::GetAppIndex() {
    if (appList.empty()) {
        Log::Debug(kLog, "no promoted apps to hand out");
        return 0;
    }
    if (indexNums1.empty()) {
        // A new cycle: the last one's order when it covered the list, else 0..count-1.
        if (indexNums2.size() == appList.size()) {
            indexNums1 = indexNums2;
        } else {
            indexNums1.clear();
            for (size_t i = 0; i < appList.size(); ++i) indexNums1.push_back(static_cast<int>(i));
        }
        indexNums2.clear();
    }
    // Never the last entry while others remain: it is handed out last in every cycle.
    const size_t last = indexNums1.size() >= 2 ? indexNums1.size() - 2 : 0;
    // With [0, 1, 2] left, the draw covers positions 0 and 1. Drawing 1 leaves [0, 2], so 0 and
    // then 2 follow. The next cycle starts from [1, 0, 2], where 2 is again last and cannot
    // directly repeat.
    const size_t pos = std::uniform_int_distribution<size_t>(0, last)(random_);
    appIndex = indexNums1[pos];
    indexNums2.push_back(appIndex);
    indexNums1.erase(indexNums1.begin() + static_cast<std::ptrdiff_t>(pos));
    return appIndex;
}

void PromoManager::DownloadAppData(int index, PictureAction action) {
    if (index < 0 || static_cast<size_t>(index) >= appList.size()) return;
    // This shared owner keeps the strings that Picture refers to alive, even if a callback
    // rebuilds appList during the loop.
    const std::shared_ptr<AppData> app = appList[static_cast<size_t>(index)];
    struct Picture {
        const std::string& local;
        const std::string& remote;
        bool icon, gif, banner;
    };
    const Picture pictures[] = {{app->iconPath, app->iconPath_down, true, false, false},
                                {app->gifPath, app->gifPath_down, false, true, false},
                                {app->bannerPath, app->bannerPath_down, false, false, true}};
    for (const Picture& p : pictures) {
        // The flags are copied because a download can end after the pictures array is gone.
        auto announce = [action, icon = p.icon, gif = p.gif, banner = p.banner] {
            if (action) action(icon, gif, banner);
        };
        if (IsFile(p.local)) {
            announce();
            continue;
        }
        // The reader lets no path out of the folder; the check stays next to the write.
        if (!FileTool::IsInsideFolder(p.local, savePath)) {
            Log::Error(kLog, "refused picture path outside the cache: ", p.local);
            // A refused picture is still announced, so the caller is not left waiting for it.
            announce();
            continue;
        }
        FetchPicture(downUrl + p.remote, p.local, announce);
    }
}

void PromoManager::FetchPicture(const std::string& url, const std::string& path, std::function<void()> done) {
    // Only the request that creates the entry starts a download; later ones just join its queue.
    auto [it, first] = pending_.try_emplace(path);
    it->second.push_back(std::move(done));
    if (!first) return;
    StartRoutine(FileTool::DownLoadFile(
        url, path,
        [this, path](bool ok) {
            if (!ok) Log::Warning(kLog, "picture not fetched: ", path);
            // The queue is moved out and its entry erased before the callbacks run, so one that
            // asks for this path again starts a fresh request instead of growing the list being
            // walked.
            auto waiting = std::move(pending_[path]);
            pending_.erase(path);
            for (auto& cb : waiting) cb();
        },
        nullptr, kMaxPictureBytes));
}

bool PromoManager::IsNewApp(const std::string& pkg) const {
    // A package with no stored value reads as 0 and so counts as new; SetIsNewFasle stores 1.
    return Engine::PlayerPrefs::GetInt(PrefKeys::AppIsNew(pkg), 0) == 0;
}

void PromoManager::SetIsNewFasle(const std::string& pkg) {
    Engine::PlayerPrefs::SetInt(PrefKeys::AppIsNew(pkg), 1);
}

int PromoManager::GetNewAppNum() const {
    int n = 0;
    for (const auto& app : appList)
        if (IsNewApp(app->packageName)) ++n;
    return n;
}
