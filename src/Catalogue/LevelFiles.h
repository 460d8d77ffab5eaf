#pragma once
#include <memory>
#include <string>

#include "BrindleTools/DownloadUnit.h"
#include "Records/JsonArrayReader.h"

class SongData;
namespace Engine {
class AudioClip;
}

// Where a level's files are: the one answer to "which song is this, and where are its chart and
// its music". Each file has a packaged copy (a resource of the app package), a downloaded copy
// (a file in the persistent data folder P) and a server address:
//
//   chart  "Level/" + chart name       P + "/Level/" + chart name + ".json"   content server +
//   "/Rhythmora/level/" + chart name + ".json" music  "Musics/" + song name       P + "/" + song name +
//   ".mp3"           the record's SongUrl
//
// The packaged copy wins over the downloaded one. A chart name is the song name + "-hard"; a
// name that could not be a plain file name (IsSafeName) addresses no file at all.
class LevelFiles {
public:
    enum class Source { None, Packaged, Downloaded };

    // The one rule for names that become file names: not empty, no "." or "..", no path
    // separator, drive colon or control character.
    static bool IsSafeName(const std::string& name);

    // ---- songs ----
    // A level of the catalogue by song name or by level id written in decimal; null when none.
    static SongData* FindSong(const std::string& nameOrId);

    // ---- names and places ----
    // The chart file stem of a level: SongName + "-hard" (empty for no song).
    static std::string ChartName(const SongData* song);
    // Each is empty for a song whose name is not safe (IsSafeName).
    static std::string PackagedChart(const SongData& song);    // resource path
    static std::string PackagedMusic(const SongData& song);    // resource path
    static std::string DownloadedChart(const SongData& song);  // full path in the data folder
    static std::string DownloadedMusic(const SongData& song);  // full path in the data folder
    // The song list's short listen of a song, fetched from PreviewUrl (or made with an own song).
    static std::string DownloadedPreview(const SongData& song);  // full path in the data folder
    // The content server's base address (config.json "contentServer").
    static const std::string& ContentServer();
    static std::string ChartUrl(const SongData& song);
    static std::string MusicUrl(const SongData& song);
    static std::string PreviewUrl(const SongData& song);
    // A list or the version file under the server's list folder ("SongList_v2", "version_v2").
    static std::string ListUrl(const std::string& name);
    // The song lists ("SongList_v2", "DailySongList"): packaged as "GameData/" + name, downloaded
    // to P + "/GameData/" + name + ".json". Unlike a level's files, a downloaded list wins.
    static std::string PackagedList(const std::string& name);
    static std::string DownloadedList(const std::string& name);
    // The player's own songs ("My songs"): their records, P + "/GameData/MySongs.json", plain JSON
    // of the song list's form. Their music and charts sit where downloaded ones do.
    static std::string MySongList();

    // ---- what is on the device ----
    static Source ChartSource(const SongData& song);
    static Source MusicSource(const SongData& song);

    // ---- reading ----
    // Hands out the chart's notes: the packaged chart (read once) or else the downloaded one.
    // A damaged packaged chart is logged and what was read before the fault stays handed out; a
    // damaged download is deleted so it is fetched again. False when nothing whole was read.
    static bool ReadChart(const SongData& song, const JsonAction& add);
    // MD5 of the chart file the run reads (the packaged copy, else the downloaded one); empty when
    // there is none.
    static std::string ChartMD5(const SongData& song);
    // The music as a clip: the packaged clip or else the downloaded file; null when neither.
    static std::shared_ptr<Engine::AudioClip> LoadMusic(const SongData& song);
    // Drops the packaged clip from the resource cache once a run is done with it.
    static void ReleaseMusic(const SongData& song);

    // ---- fetching ----
    // Downloads for the download manager, from the content server to the downloaded copy's
    // place; the caller attaches its callbacks and queues them. Null for an unsafe name.
    static BrindleTools::DownloadUnit::Ptr ChartDownload(const SongData& song);
    static BrindleTools::DownloadUnit::Ptr MusicDownload(const SongData& song);
};
