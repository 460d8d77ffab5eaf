#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Records/OwnSongProgress.h"

class SongData;

// The game's own import: a player's MP3 or WAV made into a level of "My songs" by the same steps
// as the content tool's import (SongImporter::Prepare, then the imported-song chart at the
// difficulty the tempo suggests), on a worker thread while the game goes on.
//
// The level is written where downloaded songs sit (music P/<name>.mp3, chart
// P/Level/<name>-hard.json, encrypted as downloaded charts are), so a run of it needs nothing
// new; its record goes at the end of LevelFiles::MySongList(). Every file is written to a
// temporary first and renamed into place at the end, the list last: a failed import leaves the
// data folder as it was. The song's name comes from the file's name, tidied, and is made unique
// among the catalogue's songs (" 2", " 3", ...).
//
// The main thread's Update puts a finished song into the catalogue, then posts OwnSongBus Done
// (or Failed); Progress() says Done only once the song is there.
class OwnSongImport : public Engine::Component {
public:
    static OwnSongImport* Instance();

    // False when an import is running or the path names no file.
    bool Start(const std::string& path);
    OwnSongProgress Progress() const;
    bool Busy() const;

    // Player words for what the import is doing.
    static constexpr const char* kReading = "Reading";
    static constexpr const char* kMeasuring = "Measuring loudness";
    static constexpr const char* kFindingBeat = "Finding the beat";
    static constexpr const char* kWritingChart = "Writing the chart";
    static constexpr const char* kSaving = "Saving";
    static constexpr const char* kNotAudio = "This file is not a song the game can play (not an audio file)";
    static constexpr const char* kNoSong = "The file cannot be found";
    static constexpr const char* kFallbackTitle = "My song";

    // A song name from a file's name: the stem, "_" as spaces, spaces run together, what cannot be
    // in a file name dropped; kFallbackTitle when nothing is left.
    static std::string TitleFromFile(const std::string& path);
    // `title`, or `title` + " 2", " 3", ... : the first that is not `taken`.
    static std::string UniqueTitle(const std::string& title,
                                   const std::function<bool(const std::string&)>& taken);
    // The import's error, in words a player can act on.
    static std::string PlayerError(const std::string& importerError);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    // What a worker needs and makes; public for the worker's functions only.
    struct Job;

private:
    void Finish();
    void Stop();

    mutable std::mutex mutex_;
    OwnSongProgress progress_;  // what Progress() hands out
    std::shared_ptr<Job> job_;  // the running or finished worker's
    std::thread worker_;
    static inline Engine::Ref<OwnSongImport> instance_;
};
