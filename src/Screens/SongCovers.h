#pragma once
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "BrindleTools/DownloadUnit.h"
#include "Engine/Core/App.h"

class SongData;
namespace Engine {
struct Sprite;
}

// Where a song's cover picture is, and the covers decoded lately. A cover comes from the app
// package ("Pictures/" + song id), from an earlier download (P + "/pictures/" + song id + ".png")
// or from the record's ImgUrl. Pictures are decoded off the main thread by the loaders; the last
// kCacheSize of them are kept so a row scrolled back into view shows its cover at once.
//
// One per App (an engine system), so every list shares it and a new App starts empty.
class SongCovers : public Engine::EngineSystem {
public:
    static constexpr size_t kCacheSize = 48;

    static SongCovers& Get() { return Engine::App::Current().GetSystem<SongCovers>(); }

    // The file behind the packaged cover, when the package has one.
    static std::optional<std::string> PackagedFile(const SongData& song);
    // Full path of the downloaded copy.
    static std::string LocalPath(const SongData& song);
    // The download of a cover into LocalPath, named by the song id; null without an address.
    static BrindleTools::DownloadUnit::Ptr Download(const SongData& song);
    // What the engine gives for a picture that does not decode (8 pixels on a side), or nothing.
    static bool IsRejected(const std::shared_ptr<Engine::Sprite>& sprite);

    std::shared_ptr<Engine::Sprite> Cached(int songId);
    void Keep(int songId, std::shared_ptr<Engine::Sprite> sprite);
    void Forget(int songId);
    size_t size() const { return sprites_.size(); }

private:
    std::list<int> order_;  // most recent first
    std::map<int, std::pair<std::shared_ptr<Engine::Sprite>, std::list<int>::iterator>> sprites_;
};
