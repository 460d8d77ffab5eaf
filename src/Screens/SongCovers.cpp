/*
 * Finds where a song's cover can come from and keeps the most recently used decoded ones. The list
 * orders the ids by use, and the map holds each sprite with its id's place in the list, so a hit
 * or a removal needs no walk through the list. Both must hold the same ids at all times.
 */
#include "Screens/SongCovers.h"

#include "Engine/Core/Application.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"
#include "Records/SongData.h"

namespace {
constexpr int kPlaceholderSide = 8;
}

std::optional<std::string> SongCovers::PackagedFile(const SongData& song) {
    return Engine::Resources::FindFile("Pictures/" + std::to_string(song.SongID), {".png", ".jpg", ""});
}

std::string SongCovers::LocalPath(const SongData& song) {
    return Engine::Application::persistentDataPath() + "/pictures/" + std::to_string(song.SongID) + ".png";
}

BrindleTools::DownloadUnit::Ptr SongCovers::Download(const SongData& song) {
    if (song.ImgUrl.empty()) return nullptr;
    return BrindleTools::DownloadUnit::Make(std::to_string(song.SongID), song.ImgUrl, LocalPath(song));
}

bool SongCovers::IsRejected(const std::shared_ptr<Engine::Sprite>& sprite) {
    if (!sprite || !sprite->texture) return true;
    return sprite->texture->width() == kPlaceholderSide || sprite->texture->height() == kPlaceholderSide;
}

std::shared_ptr<Engine::Sprite> SongCovers::Cached(int songId) {
    auto it = sprites_.find(songId);
    if (it == sprites_.end()) return nullptr;
    // Splicing moves the node without copying it, so the iterator stored in the map stays valid.
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
}

void SongCovers::Keep(int songId, std::shared_ptr<Engine::Sprite> sprite) {
    if (IsRejected(sprite)) return;
    // Without this a cover kept twice would leave its id in the list twice, with the map knowing
    // only one place.
    Forget(songId);
    order_.push_front(songId);
    sprites_[songId] = {std::move(sprite), order_.begin()};
    // The 49th cover pushes out the one at the back, unused for longest.
    while (sprites_.size() > kCacheSize) {
        sprites_.erase(order_.back());
        order_.pop_back();
    }
}

void SongCovers::Forget(int songId) {
    auto it = sprites_.find(songId);
    if (it == sprites_.end()) return;
    order_.erase(it->second.second);
    sprites_.erase(it);
}
