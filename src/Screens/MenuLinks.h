#pragma once
#include <functional>
#include <string>

#include "Engine/Math/Vector3.h"

class SongData;
namespace Engine {
class Component;
class RectTransform;
class Transform;
}  // namespace Engine

// The menu screens' few calls into the other parts of the meta game (the ad layer, the download
// screen, the song list, the promotion catalogue, the coin fly-in), gathered in one place so each
// screen reads as its own rules.
class MenuLinks {
public:
    using VideoResult = std::function<void(bool success)>;

    // A rewarded video for `placement` (detail "" or a number in decimal). `onResult` runs on the
    // main thread, at most once, and not at all once `owner` is gone; on success one watched
    // video has been counted for the tasks already.
    static void RequestRewardedVideo(const std::string& placement, const std::string& detail,
                                     Engine::Component* owner, VideoResult onResult);
    // The full-screen ad asked for at a transition (restart, going home).
    static void ShowInterstitial();
    // Opens the download screen preparing `song` for a run of `kind` ("endless", "normal").
    static void OpenDownload(SongData* song, const std::string& kind);
    // New promoted apps since the player last looked, for the more-games red dot.
    static int NewPromotedApps();
    // Coins flying from `from` to `to` (positions in `owner`'s local space), `icon` pulsing as
    // they land.
    static void CoinFlyIn(Engine::Transform* owner, Engine::Vector3 from, Engine::Vector3 to,
                          Engine::Transform* icon);
    // Puts the song list into `area`, hosted by `menu` (whose music previews pause); null when
    // there is no list to put.
    static Engine::Component* CreateSongList(Engine::RectTransform* area, Engine::Component* menu);
    // Shows tab `tab` of a list CreateSongList made; redraws the visible rows' grades.
    static void ReloadSongList(Engine::Component* list, int tab);
    static void RefreshSongList(Engine::Component* list);
};
