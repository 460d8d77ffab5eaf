/*
 * Turns a song record into the places of its chart, music and preview: a resource path in the
 * package, a file in the persistent data folder and a server address. The name builders feed the
 * source checks, the readers and the download makers, so a finished download lands exactly where
 * the readers look for it. The chart and music lookups ask the package first and the data folder
 * second. Nothing is cached here: song records belong to DataManager, clips come from the engine,
 * and file checks go to the disk on each call.
 */
#include "Catalogue/LevelFiles.h"

#include <filesystem>

#include "BrindleTools/FileTool.h"
#include "BrindleTools/MD5Utils.h"
#include "Catalogue/DataManager.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Resources/Resources.h"
#include "Records/ContentAddress.h"
#include "Records/GameConfig.h"
#include "Records/SongData.h"

namespace {

constexpr const char* kLog = "LevelFiles";

// The error_code overload keeps a file system error from throwing, so a path that cannot be
// examined counts as absent. A folder of that name does not count as a file.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string Server() {
    // Works on a copy and strips every trailing slash, because the folder appended next brings its
    // own leading one. A base ending in "//" loses both.
    std::string base = LevelFiles::ContentServer();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

bool LevelFiles::IsSafeName(const std::string& name) {
    // Names come from the song list, which comes from outside: they may only ever address a
    // file of their own folder.
    if (!BrindleTools::FileTool::IsSafeFileName(name)) return false;
    // ".." is refused anywhere in the name, not only as the whole name, so a song called "Wait..."
    // has no files either.
    return name.find("..") == std::string::npos && name.find(':') == std::string::npos;
}

// Scans in list order and the first match wins. Each record is tested by name and by id together,
// so an earlier song named "1001" is found before a later level whose id is 1001. The pointer
// stays owned by SongDataList and must not be deleted.
SongData* LevelFiles::FindSong(const std::string& nameOrId) {
    DataManager* data = DataManager::Instance();
    if (!data) return nullptr;
    for (const auto& s : data->SongDataList)
        if (s && (s->SongName == nameOrId || std::to_string(s->LevelID) == nameOrId)) return s.get();
    return nullptr;
}

std::string LevelFiles::ChartName(const SongData* song) {
    return song ? song->SongName + "-hard" : std::string();
}

// Every place made from a name goes through the one rule: an unsafe name has no place at all.
std::string LevelFiles::PackagedChart(const SongData& song) {
    // The check runs on the finished stem, suffix included, since that is what becomes the file
    // name.
    const std::string stem = ChartName(&song);
    return IsSafeName(stem) ? "Level/" + stem : std::string();
}

std::string LevelFiles::PackagedMusic(const SongData& song) {
    return IsSafeName(song.SongName) ? "Musics/" + song.SongName : std::string();
}

std::string LevelFiles::DownloadedChart(const SongData& song) {
    const std::string stem = ChartName(&song);
    if (!IsSafeName(stem)) return {};
    return Engine::Application::persistentDataPath() + "/Level/" + stem + ".json";
}

std::string LevelFiles::DownloadedMusic(const SongData& song) {
    if (!IsSafeName(song.SongName)) return {};
    // Music sits directly in the data folder, while charts and previews have subfolders. A song
    // "Dawn" gives "Dawn.mp3" here and "Level/Dawn-hard.json" for its chart.
    return Engine::Application::persistentDataPath() + "/" + song.SongName + ".mp3";
}

std::string LevelFiles::DownloadedPreview(const SongData& song) {
    if (!IsSafeName(song.SongName)) return {};
    return Engine::Application::persistentDataPath() + "/Audition/" + song.SongName + ".mp3";
}

const std::string& LevelFiles::ContentServer() {
    return GameConfig::contentServer;
}

std::string LevelFiles::ChartUrl(const SongData& song) {
    return Server() + ContentAddress::kChartFolder + ChartName(&song) + ".json";
}

std::string LevelFiles::MusicUrl(const SongData& song) {
    // The record holds the whole address, so the content server's base is not put in front.
    return song.SongUrl;
}

std::string LevelFiles::PreviewUrl(const SongData& song) {
    return Server() + ContentAddress::kPreviewFolder + song.SongName + ".mp3";
}

std::string LevelFiles::ListUrl(const std::string& name) {
    return Server() + ContentAddress::kListFolder + name + ".json";
}

std::string LevelFiles::PackagedList(const std::string& name) {
    return "GameData/" + name;
}

std::string LevelFiles::DownloadedList(const std::string& name) {
    return Engine::Application::persistentDataPath() + "/GameData/" + name + ".json";
}

std::string LevelFiles::MySongList() {
    return Engine::Application::persistentDataPath() + "/GameData/MySongs.json";
}

// Keep this order in step with ReadChart and ChartMD5, or the reported source would differ from
// the file that is read and hashed.
LevelFiles::Source LevelFiles::ChartSource(const SongData& song) {
    if (!IsSafeName(ChartName(&song))) return Source::None;
    // The resource path carries no extension, so the accepted ones are listed for the search.
    if (Engine::Resources::FindFile(PackagedChart(song), {"", ".json", ".txt", ".bytes", ".xml", ".csv"}))
        return Source::Packaged;
    return FileExists(DownloadedChart(song)) ? Source::Downloaded : Source::None;
}

LevelFiles::Source LevelFiles::MusicSource(const SongData& song) {
    if (!IsSafeName(song.SongName)) return Source::None;
    if (Engine::Resources::FindFile(PackagedMusic(song), {".mp3", ".wav", ""})) return Source::Packaged;
    return FileExists(DownloadedMusic(song)) ? Source::Downloaded : Source::None;
}

// Picks one copy and stays with it. A damaged packaged chart does not fall through to the
// download, because notes already handed to `add` would then be followed by a second full set.
bool LevelFiles::ReadChart(const SongData& song, const JsonAction& add) {
    const std::string stem = ChartName(&song);
    if (!IsSafeName(stem)) {
        Engine::Log::Error(kLog, "refusing chart name '", stem, "'");
        return false;
    }
    const std::string resource = PackagedChart(song);
    if (auto asset = Engine::Resources::LoadText(resource)) {
        try {
            DataManager::ReadEncryptedElements(asset->text, add);
            return true;
        } catch (const std::exception& e) {
            // The notes read before the fault stay: the run plays what it has.
            Engine::Log::Error(kLog, "chart ", resource, " is damaged: ", e.what());
            return false;
        }
    }
    // This loader reports a missing or damaged file by returning false rather than throwing, so it
    // needs no try block here.
    return DataManager::LoadDecryptDataFromPath(DownloadedChart(song), add);
}

std::string LevelFiles::ChartMD5(const SongData& song) {
    if (!IsSafeName(ChartName(&song))) return {};
    // Hashes the text as stored, before decryption, just as the downloaded file is hashed below.
    if (auto asset = Engine::Resources::LoadText(PackagedChart(song)))
        return BrindleTools::MD5Utils::GetMD5Hash(asset->text);
    const std::string file = DownloadedChart(song);
    return FileExists(file) ? BrindleTools::MD5Utils::GetMD5HashFromFile(file) : std::string();
}

std::shared_ptr<Engine::AudioClip> LevelFiles::LoadMusic(const SongData& song) {
    if (!IsSafeName(song.SongName)) {
        Engine::Log::Error(kLog, "refusing music name '", song.SongName, "'");
        return nullptr;
    }
    // A packaged clip that fails to load gives null and lets the downloaded file have its turn.
    if (auto clip = Engine::Resources::Load<Engine::AudioClip>(PackagedMusic(song))) return clip;
    const std::string file = DownloadedMusic(song);
    if (FileExists(file)) return Engine::AudioClip::FromFile(file);
    return nullptr;
}

void LevelFiles::ReleaseMusic(const SongData& song) {
    // Only the packaged path is unloaded; a clip made from a downloaded file lives as long as its
    // shared pointers.
    if (IsSafeName(song.SongName)) Engine::Resources::Unload(PackagedMusic(song));
}

BrindleTools::DownloadUnit::Ptr LevelFiles::ChartDownload(const SongData& song) {
    if (!IsSafeName(ChartName(&song))) return nullptr;
    // The target is the path ChartSource and ReadChart test, so the chart is found there once the
    // file is in place.
    return BrindleTools::DownloadUnit::Make(song.SongName, ChartUrl(song), DownloadedChart(song));
}

BrindleTools::DownloadUnit::Ptr LevelFiles::MusicDownload(const SongData& song) {
    // A record without a SongUrl has nothing to fetch, so it gives null just as an unsafe name
    // does.
    if (!IsSafeName(song.SongName) || song.SongUrl.empty()) return nullptr;
    return BrindleTools::DownloadUnit::Make(song.SongName, MusicUrl(song), DownloadedMusic(song));
}
