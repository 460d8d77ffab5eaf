/*
 * Builds the song catalogue from JSON lists and answers lookups on it. Text comes from packaged
 * resources or from disk, is decrypted where the list calls for it, and is handed element by
 * element to an action that creates the records. SongDataList owns the records, while the other
 * song lists hold raw pointers to them and are filled on first request, an empty list counting as
 * not built. Own songs load last because they are checked against the catalogue. The static
 * helpers take the record list as a parameter, so ChallengeManager can share them.
 */
#include "Catalogue/DataManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BrindleTools/AESUtils.h"
#include "BrindleTools/DownloadMgr.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ManagerInstance.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Records/DataEvent.h"
#include "Records/SongData.h"
#include "Records/SongDifficulty.h"

namespace {

constexpr const char* kLog = "DataManager";

// Throws LoadError for a missing resource. The resource loaders built on it do not catch it, so
// their callers must.
std::string LoadResourceText(const std::string& fileName) {
    auto asset = Engine::Resources::LoadText(fileName);
    if (!asset) throw DataManager::LoadError("resource not found: " + fileName);
    return std::move(asset->text);
}

}  // namespace

void DataManager::LoadConfigData(const std::string& fileName, const JsonAction& action) {
    std::string text = LoadResourceText(fileName);
    JsonArrayReader::ForEach(text, action);
}

void DataManager::LoadResourData(const std::string& fileName, const JsonAction& action) {
    LoadConfigData(fileName, action);
}

// The whole text is decrypted in memory before the first element reaches the action. Exceptions
// pass through to the caller.
size_t DataManager::ReadEncryptedElements(std::string_view encryptedText, const JsonAction& action) {
    std::string plain = BrindleTools::AESUtils::AESDecrypt(encryptedText, BrindleTools::AESUtils::aesKey());
    return JsonArrayReader::ForEach(plain, action);
}

void DataManager::LoadResourDataDecrypt(const std::string& fileName, const JsonAction& action) {
    std::string text = LoadResourceText(fileName);
    ReadEncryptedElements(text, action);
}

namespace {
// With its temporary file: half a copy of a damaged file must not be resumed either.
void DeleteDamaged(const std::string& path) {
    // A failed deletion is only logged, so loading can still go on to another source.
    std::string why;
    if (!BrindleTools::DownloadMgr::DeleteDownloadedFile(path, &why))
        Engine::Log::Error(kLog, "could not delete ", path, ": ", why);
}
}  // namespace

// Gives false when reading, decrypting or the action itself throws, and an existing file is then
// deleted so that the next launch does not meet the same damage. Elements handled before the
// failure have already reached the action, so the caller must discard what it collected, as
// LoadSongRecords does.
bool DataManager::LoadDecryptDataFromPath(const std::string& filePatch, const JsonAction& action) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool exists = fs::is_regular_file(filePatch, ec);
    std::string text;
    if (!exists) {
        Engine::Log::Warning(kLog, "path dont exists ! : ", filePatch);
    }
    try {
        if (exists) {
            std::ifstream in(filePatch, std::ios::binary);
            std::ostringstream ss;
            // Inserting a stream buffer that yields no characters sets the fail bit, so an
            // existing but empty file takes this path too.
            if (!in || !(ss << in.rdbuf())) throw LoadError("cannot read the file");
            text = std::move(ss).str();
        }
        ReadEncryptedElements(text, action);
        return true;
    } catch (const std::exception& e) {
        if (exists) {
            Engine::Log::Error(kLog, "damaged data file ", filePatch, ": ", e.what(), "; deleting it");
            DeleteDamaged(filePatch);
        }
    } catch (...) {
        // Reached for thrown values not derived from std::exception, which the action could raise.
        if (exists) {
            Engine::Log::Error(kLog, "damaged data file ", filePatch, ": unknown error; deleting it");
            DeleteDamaged(filePatch);
        }
    }
    return false;
}

// ---- the catalogue ----

DataManager* DataManager::Instance() {
    return Engine::FindOrCreateManager(instance_, "DataManager");
}

void DataManager::Awake() {
    instance_ = Engine::Ref<DataManager>(this);
    Engine::DontDestroyOnLoad(gameObject());
    // Reads instance_ at the time of the call instead of capturing this, so the sender follows the
    // current instance.
    SongData::SetFavoriteSender([] { return static_cast<Engine::Component*>(instance_.get()); });
    LoadDataList();
    // Registered after loading, so favourite events sent while the records are being created do
    // not reach OnFavorite.
    FavoriteBus::AddListener(
        DataEvent::Favorite, Engine::Ref<Engine::Component>(this),
        [this](Engine::Component*, SongData* const& s, const bool& flag) { OnFavorite(s, flag); });
}

void DataManager::LoadDataList() {
    // Only saves reallocations. The other lists point at the SongData objects, not at this
    // vector's slots, so growing past 128 leaves them valid.
    SongDataList.reserve(128);
    // Caught separately, so unreadable path weights do not stop the songs from loading.
    try {
        LoadConfigData("GameData/PathWeight", [this](const auto& e) { PathDataList.emplace_back(e); });
    } catch (const std::exception& e) {
        Engine::Log::Error("DataManager", "path weights unreadable: ", e.what());
    }
    LoadSongRecords("SongList_v2", false, SongDataList);
    // A separate list is needed because SongDataList is passed as the records to check against.
    Records mine;
    LoadMySongRecords(LevelFiles::MySongList(), SongDataList, mine);
    for (auto& song : mine) {
        // The raw pointer has to be taken before the move below empties `song`.
        MySongList.push_back(song.get());
        SongDataList.push_back(std::move(song));
    }
}

bool DataManager::IsMySong(const SongData& song) {
    return song.LevelID >= kFirstMySongLevelId;
}

namespace {
// Ignores case, so names that differ only in upper and lower case clash. The unsigned char casts
// matter because tolower is undefined for negative values other than EOF.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Why an own song may not join next to `records`; empty when it may.
std::string Clash(const SongData& song, const DataManager::Records& records) {
    // The song's own id and name are tested before it is compared with the records, and the first
    // reason found is returned.
    if (!DataManager::IsMySong(song)) return "its level id is outside the own songs' range";
    if (!LevelFiles::IsSafeName(song.SongName)) return "its name is not a safe file name";
    for (const auto& s : records) {
        if (s->LevelID == song.LevelID) return "its level id is taken";
        if (SameName(s->SongName, song.SongName)) return "a song of that name is in the catalogue";
    }
    return {};
}
}  // namespace

// Appends to `out` the songs that clash neither with `taken` nor with those already in `out`. A
// missing file is normal and passes silently. A file that cannot be read or parsed adds nothing
// and, unlike a damaged download, stays on disk.
void DataManager::LoadMySongRecords(const std::string& path, const Records& taken, Records& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        Engine::Log::Error(kLog, "own songs list ", path, " cannot be read; skipped");
        return;
    }
    // Collected apart from `out`, so a list that breaks off halfway adds none of its songs.
    Records read;
    try {
        JsonArrayReader::ForEach(text.str(), [&read](const auto& e) {
            auto song = std::make_unique<SongData>(e);
            // The level id also serves as the song id, replacing whatever the file held, so two
            // accepted own songs never share a song id.
            song->SongID = song->LevelID;
            read.push_back(std::move(song));
        });
    } catch (const std::exception& e) {
        Engine::Log::Error(kLog, "own songs list ", path, " is damaged (", e.what(), "); skipped");
        return;
    }
    for (auto& song : read) {
        std::string why = Clash(*song, taken);
        // Catches duplicates within the file: of two entries with the same id or name, the first
        // stays and the second is skipped.
        if (why.empty()) why = Clash(*song, out);
        if (!why.empty()) {
            Engine::Log::Warning(kLog, "own song ", song->LevelID, " '", song->SongName, "' skipped: ", why);
            continue;
        }
        out.push_back(std::move(song));
    }
}

// Takes ownership of the song and returns a pointer that the catalogue keeps alive. For null or a
// clash it returns nullptr, and the rejected song is destroyed. The record list and the lists
// already built are updated together here, so a new kind of list needs its own step in this
// method.
SongData* DataManager::AddMySong(std::unique_ptr<SongData> song) {
    if (!song) return nullptr;
    song->SongID = song->LevelID;
    const std::string why = Clash(*song, SongDataList);
    if (!why.empty()) {
        Engine::Log::Error(kLog, "own song '", song->SongName, "' not added: ", why);
        return nullptr;
    }
    SongData* s = song.get();
    SongDataList.push_back(std::move(song));
    MySongList.push_back(s);
    // Lists already built take it in; those not built yet find it when they are.
    if (!AllSongList.empty() && s->Difficulty == SongDifficulty::Normal) {
        // The size before the push is the new position: after 40 entries, numbered 0 to 39, the
        // song gets 40.
        s->listIndex = static_cast<int>(AllSongList.size());
        AllSongList.push_back(s);
    }
    if (!NewSongList.empty() && s->IsNewSong) NewSongList.push_back(s);
    if (!HotSongList.empty() && s->IsHotSong) HotSongList.push_back(s);
    if (!FavoriteSongList.empty() && s->IsFavorite) FavoriteSongList.push_back(s);
    // This id may already have been looked up and cached, even as an empty list. Erasing the entry
    // makes the next request rebuild it, and references handed out for this id earlier are no
    // longer valid.
    LevelDic.erase(s->SongID);
    return s;
}

// Prefers the downloaded list and falls back to the packaged one when the download is absent,
// damaged or without a normal level. `out` should be empty on entry: the check for a playable
// level looks at all of it, and the fallback clears all of it.
void DataManager::LoadSongRecords(const std::string& name, bool daily, Records& out) {
    auto add = [&out, daily](const auto& e) {
        auto song = std::make_unique<SongData>(e);
        song->isDailySong = daily;
        out.push_back(std::move(song));
    };
    const std::string downloaded = LevelFiles::DownloadedList(name);
    std::error_code ec;
    if (std::filesystem::exists(downloaded, ec)) {
        if (LoadDecryptDataFromPath(downloaded, add)) {
            // A list that reads whole but holds no level to play would leave the player nothing
            // (and survive every launch): it goes the way of a damaged one.
            const bool playable = std::any_of(out.begin(), out.end(), [](const auto& s) {
                return s->Difficulty == SongDifficulty::Normal;
            });
            if (playable) return;
            Engine::Log::Error(kLog, "downloaded ", name, " has no ", SongDifficulty::Normal,
                               " level; deleting it and using the packaged list");
            DeleteDamaged(downloaded);
        } else {
            Engine::Log::Warning(kLog, "downloaded ", name, " damaged; using the packaged list");
        }
        // Drops the records read from the rejected download, which would otherwise stand next to
        // the packaged ones.
        out.clear();
    }
    // There is no further source after this one, so a failure is logged and `out` keeps only what
    // was read before it.
    try {
        LoadResourDataDecrypt(LevelFiles::PackagedList(name), add);
    } catch (const std::exception& e) {
        Engine::Log::Error(kLog, "packaged ", name, " unreadable: ", e.what());
    }
}

// Fills the list on the first call, in record order, and returns it as it is afterwards. When
// nothing matches, the list stays empty and the next call scans again.
const std::vector<SongData*>& DataManager::BuildDifficultyList(Records& records,
                                                               const std::string& difficulty,
                                                               std::vector<SongData*>& list) {
    if (!list.empty()) return list;
    for (auto& s : records) {
        if (s->Difficulty != difficulty) continue;
        // Records the position the song is about to take, so the first match gets 0.
        s->listIndex = static_cast<int>(list.size());
        list.push_back(s.get());
    }
    return list;
}

// Remembers the result for each song id, including an empty one, so an unknown id costs a single
// scan. Inserting other ids into a std::map leaves references returned earlier valid.
const std::vector<SongData*>& DataManager::LevelsOfSong(const Records& records, LevelCache& cache,
                                                        int songId) {
    auto it = cache.find(songId);
    if (it != cache.end()) return it->second;
    auto& list = cache[songId];
    for (auto& s : records)
        if (s->SongID == songId) list.push_back(s.get());
    return list;
}

// A linear search in record order: the first match wins, and null means no such level.
SongData* DataManager::FindLevel(const Records& records, int levelId) {
    for (auto& s : records)
        if (s->LevelID == levelId) return s.get();
    return nullptr;
}

const std::vector<SongData*>& DataManager::GetAllSongList(const std::string& difficulty) {
    return BuildDifficultyList(SongDataList, difficulty, AllSongList);
}

const std::vector<SongData*>& DataManager::GetHotSongList() {
    // While no song is flagged the list stays empty, so each request scans the records again.
    if (HotSongList.empty())
        for (auto& s : SongDataList)
            if (s->IsHotSong) HotSongList.push_back(s.get());
    return HotSongList;
}

const std::vector<SongData*>& DataManager::GetNewSongList() {
    if (NewSongList.empty())
        for (auto& s : SongDataList)
            if (s->IsNewSong) NewSongList.push_back(s.get());
    return NewSongList;
}

const std::vector<SongData*>& DataManager::GetFavoriteSongList() {
    if (FavoriteSongList.empty())
        for (auto& s : SongDataList)
            if (s->IsFavorite) FavoriteSongList.push_back(s.get());
    return FavoriteSongList;
}

// Keeps a favourite list that is already built in step with flag changes arriving over the bus.
void DataManager::OnFavorite(SongData* song, bool isFlag) {
    // Not built yet: the next request builds it from the flags, which already hold the change.
    if (FavoriteSongList.empty() || !song) return;
    // The daily songs are a catalogue of their own: their flags are not this list's business.
    if (song->isDailySong) return;
    if (isFlag) {
        // Setting the flag again (the save file's merge sets it on every level) changes nothing.
        if (std::find(FavoriteSongList.begin(), FavoriteSongList.end(), song) != FavoriteSongList.end())
            return;
        // Inserts before the first larger song id: among 3, 7 and 9, a song with id 8 goes in
        // front of 9. Levels with the same id go after those already there, and with no larger id
        // the song goes to the end.
        auto it = std::find_if(FavoriteSongList.begin(), FavoriteSongList.end(),
                               [song](SongData* s) { return s->SongID > song->SongID; });
        FavoriteSongList.insert(it, song);
    } else {
        auto it = std::find(FavoriteSongList.begin(), FavoriteSongList.end(), song);
        // The song may not be in the list, and erasing end() is undefined.
        if (it != FavoriteSongList.end()) FavoriteSongList.erase(it);
    }
}

const std::vector<SongData*>& DataManager::GetLevelListBySongID(int songId) {
    return LevelsOfSong(SongDataList, LevelDic, songId);
}

SongData* DataManager::GetLevelDataByLevelID(int levelId) {
    return FindLevel(SongDataList, levelId);
}

// Returns a copy of the first entry whose title matches exactly, or nullopt when there is none.
std::optional<PathData> DataManager::GetPathListByTitle(const std::string& title) const {
    for (const auto& p : PathDataList)
        if (p.Title == title) return p;
    return std::nullopt;
}
