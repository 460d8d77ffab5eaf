#pragma once
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Records/JsonArrayReader.h"
#include "Records/PathData.h"

class SongData;

// The song catalogue: every level record of the song list and every lane pattern, loaded once at
// creation and kept for the app's life, with the lists the song screens show derived on demand.
// All lists share the records of SongDataList. Its static loaders read the game's data files,
// each one JSON array whose elements are handed, in order, to a record reader (`action`).
class DataManager : public Engine::Component {
public:
    // A packaged data file that is missing or cannot be read.
    class LoadError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Plain JSON packaged with the app, by resource path. Failures are thrown to the caller
    // (LoadError, JsonArrayReader::Error, RecordError or whatever the action throws).
    static void LoadConfigData(const std::string& fileName, const JsonAction& action);
    static void LoadResourData(const std::string& fileName, const JsonAction& action);

    // An encrypted file packaged with the app, by resource path (no extension). Failures are
    // thrown to the caller: a broken package has no recovery.
    static void LoadResourDataDecrypt(const std::string& fileName, const JsonAction& action);

    // An encrypted file on disk (a downloaded copy), by full path. Never throws. A missing file
    // logs "path dont exists ! : " + path. Any failure with the file present (not Base64, wrong
    // key, cut short, not JSON, a record the action rejects) logs the file and the error and
    // deletes the file, so that it is fetched again; elements handed out before the failure stay
    // handed out. Returns true when every element was handed out.
    static bool LoadDecryptDataFromPath(const std::string& filePatch, const JsonAction& action);

    // Decrypts a data file's text with the configured key and hands out its elements. Throws.
    static size_t ReadEncryptedElements(std::string_view encryptedText, const JsonAction& action);

    // ---- the catalogue ----
    // The current manager, created with its scene object on first use.
    static DataManager* Instance();

    void Awake() override;
    // Path weights, then the downloaded song list when there is one, else the packaged one, then
    // the player's own songs.
    void LoadDataList();

    // Records of one difficulty, built on the first call; later calls return it unchanged.
    const std::vector<SongData*>& GetAllSongList(const std::string& difficulty);
    const std::vector<SongData*>& GetHotSongList();
    const std::vector<SongData*>& GetNewSongList();
    const std::vector<SongData*>& GetFavoriteSongList();
    // Levels of one song in file order (empty for an unknown id), cached.
    const std::vector<SongData*>& GetLevelListBySongID(int songId);
    SongData* GetLevelDataByLevelID(int levelId);
    std::optional<PathData> GetPathListByTitle(const std::string& title) const;

    // ---- the player's own songs ----
    // Their level ids start here, far above the catalogue's (song id + 1000, 2000 or 3000), and
    // each is its own song id too: no cover, level group or stored best meets a catalogue song's.
    static constexpr int kFirstMySongLevelId = 100000;
    static bool IsMySong(const SongData& song);
    // The own songs in the order they were made; they are in SongDataList (and so in the all and
    // new lists) as well.
    const std::vector<SongData*>& GetMySongList() const { return MySongList; }
    // A freshly made own song joins the catalogue and every list built so far at once. Null (and
    // the record dropped) when its level id or name is already taken.
    SongData* AddMySong(std::unique_ptr<SongData> song);

    std::vector<std::unique_ptr<SongData>> SongDataList;
    std::vector<PathData> PathDataList;

    // ---- shared with the daily song catalogue, which keeps records of the same form ----
    using Records = std::vector<std::unique_ptr<SongData>>;
    using LevelCache = std::map<int, std::vector<SongData*>>;
    // Song records of the list `name` ("SongList_v2", "DailySongList"): the downloaded copy in the
    // persistent data folder when it exists and reads whole, else the packaged one. A damaged
    // download is deleted by its loader; the packaged list is taken at once so the player never
    // faces a short or empty list.
    static void LoadSongRecords(const std::string& name, bool daily, Records& out);
    // Records of one difficulty in file order, each given its position as listIndex; built once.
    static const std::vector<SongData*>& BuildDifficultyList(Records& records, const std::string& difficulty,
                                                             std::vector<SongData*>& list);
    static const std::vector<SongData*>& LevelsOfSong(const Records& records, LevelCache& cache, int songId);
    static SongData* FindLevel(const Records& records, int levelId);
    // The records of a My songs list file. A missing file is no songs; a damaged one is logged and
    // skipped whole (and left where it is: it holds the player's songs); a record whose id is
    // outside the own range or whose name is unsafe or taken (`taken`, then the list's own) is
    // logged and skipped.
    static void LoadMySongRecords(const std::string& path, const Records& taken, Records& out);

private:
    void OnFavorite(SongData* song, bool isFlag);
    std::vector<SongData*> AllSongList;
    std::vector<SongData*> HotSongList;
    std::vector<SongData*> NewSongList;
    std::vector<SongData*> FavoriteSongList;
    std::vector<SongData*> MySongList;
    LevelCache LevelDic;
    static inline Engine::Ref<DataManager> instance_;
};
