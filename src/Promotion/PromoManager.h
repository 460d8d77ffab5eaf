#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BrindleTools/Singleton.h"
#include "Promotion/AppData.h"

// The catalogue of the maker's other apps, shown by AppIcon and AdItem in the song list, on the
// results screen and in the more-games grid. An app-wide service on the app shell.
//
// On its first frame it reads the catalogue cached by the last launch, so the list is there at
// once, then fetches the current one from the promotion server into the cache and reads that.
// Apps already installed on the device are left out. Each app's icon, GIF and banner are fetched
// once, when an icon first asks for them, and kept in the cache folder for good.
//
// Whether the player has tapped an app yet ("appIsNew" + package id in the preference store)
// drives the main menu's red dot on the more-games button.
class PromoManager : public BrindleTools::Singleton<PromoManager> {
public:
    static constexpr const char* kCatalogueFile = "V2/GameAndroid.xml";
    static constexpr const char* kCacheFolder = "/Promotion/savePath/";
    static constexpr const char* kCachedCatalogue = "Game.xml";
    static constexpr const char* kIconSuffix = "_icon_.bytes";
    static constexpr const char* kGifSuffix = "_gif_.bytes";
    static constexpr const char* kBannerSuffix = "_banner_.bytes";
    // A picture larger than this is not fetched (ours are a few tens of kilobytes).
    static constexpr uint64_t kMaxPictureBytes = uint64_t{4} << 20;

    // The catalogue in file order, minus installed apps. Emptied and refilled by each read; the
    // records themselves are shared, so an icon keeps the app it shows.
    std::vector<std::shared_ptr<AppData>> appList;
    // The rotation: indexes not yet handed out in this cycle, and those handed out, in order.
    std::vector<int> indexNums1;
    std::vector<int> indexNums2;
    int appIndex = -1;
    // The catalogue's address, the server's base address ("/" at the end), the cache folder and
    // the cached catalogue.
    std::string urlXML;
    std::string downUrl;
    std::string savePath;
    std::string xmlPath;

    // The promotion server and this app's own package id; from the configuration unless a
    // creator sets them before the first frame.
    std::string serverBase;
    std::string ownPackageId;

    void Init() override;
    void Release() override;
    void Start() override;

    // The next app of a shuffled rotation that hands out every index once per cycle.
    int GetAppIndex();

    // Makes sure the icon, the GIF and the banner of app `index` are cached, calling `action` once
    // for each (with exactly that one flag set) as it becomes available: at once when cached,
    // else when its download ends, whether or not it succeeded.
    using PictureAction = std::function<void(bool icon, bool gif, bool banner)>;
    void DownloadAppData(int index, PictureAction action);

    // New-app marks.
    bool IsNewApp(const std::string& pkg) const;
    void SetIsNewFasle(const std::string& pkg);
    int GetNewAppNum() const;

    // Reads the cached catalogue into appList (nothing changes when there is none).
    void ParseAppData();
    // The catalogue's download has ended (and the second read is done).
    bool catalogueFetched() const { return catalogueFetched_; }
    // Seeds the rotation's draws.
    void SeedRotation(uint32_t seed) { random_.seed(seed); }

private:
    void FetchPicture(const std::string& url, const std::string& path, std::function<void()> done);

    std::mt19937 random_{std::random_device{}()};
    bool catalogueFetched_ = false;
    // Callers waiting for a picture on its way, by cache file: two icons of one app share one
    // download instead of writing the same file at once.
    std::map<std::string, std::vector<std::function<void()>>> pending_;
};
