/*
 * Makes a playable level out of a song file on a worker thread, while the main thread polls for
 * the result. Start copies what the work needs into a Job, and the thread runs Job::Run, which
 * prepares the MP3, makes the chart and preview and passes them to Job::Save for the disk. Update
 * sees the job's finished flag, joins the thread and calls Finish, which adds the song to the
 * catalogue and posts the outcome. The manager's mutex guards which job is current, the job's own
 * mutex guards its progress, and the results are read only after the finished flag is set.
 */
#include "Songmaking/OwnSongImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "BrindleTools/AESUtils.h"
#include "Catalogue/ChallengeManager.h"
#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ManagerInstance.h"
#include "Engine/Core/SceneObject.h"
#include "Records/JsonArrayReader.h"
#include "Records/OwnSongEvent.h"
#include "Records/SongData.h"
#include "Records/SongDifficulty.h"
#include "Records/SongUnlockType.h"
#include "Songmaking/Charts/ChartWriter.h"
#include "Songmaking/Import/AudioFormat.h"
#include "Songmaking/Import/ImportedChart.h"
#include "Songmaking/Import/SongImporter.h"
#include "Songmaking/Import/SongPreview.h"
#include "Songmaking/Synth/Mp3Reader.h"
#include "Songmaking/Synth/Mp3Writer.h"

namespace fs = std::filesystem;
using ContentTools::SongImporter;

namespace {

constexpr const char* kLog = "OwnSongImport";
constexpr size_t kMaxTitleBytes = 60;
// Prepare's share of the whole import; the chart and the saving take the rest.
constexpr double kPrepareShare = 0.85;
constexpr double kChartAt = 0.87;
constexpr double kSavingAt = 0.96;

// Thrown by Report to leave the worker's work from any depth, and caught by the thread's handler
// in Start. It is no std::exception, so it has a catch of its own there.
struct Cancelled {};

std::string Capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

bool StartsWith(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Compares byte by byte without regard to case, so "SONG" counts as taken when "song" exists. The
// sizes are compared first because std::equal would otherwise read past a shorter b.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Writes a whole file beside its place; the caller renames it in at the end.
bool WriteTemporary(const fs::path& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing pushes out the buffered bytes, so a full disk may show only here; the stream is
    // therefore tested once more after it.
    if (out) out.close();
    if (!out) {
        error = "The level could not be saved (is the disk full?): " + path.filename().string() +
                " could not be written";
        return false;
    }
    return true;
}

}  // namespace

// One import, from its inputs to its result. Manager and thread each hold it by shared pointer.
// The result fields have no lock: the worker writes them before it sets `finished`, and the main
// thread reads them after that.
struct OwnSongImport::Job {
    // Given by the main thread.
    std::string path;
    std::string title;               // tidied from the file name, before it is made unique
    std::vector<std::string> taken;  // names of the catalogue's songs
    std::string listFile;
    std::string pattern;
    std::string key, iv;
    int levelId = 0;

    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};

    // Guards `progress` alone, which the worker writes while the main thread copies it.
    std::mutex mutex;
    OwnSongProgress progress;  // Working while it runs

    // Made by the worker, read by the main thread once `finished`.
    bool ok = false;
    std::string error;
    std::string songName;
    std::string record;  // the song's record, as in the list

    // Publishes the progress and is also the only place where a stop is noticed, so long work must
    // call it now and then to stay stoppable. The fraction never falls: after 0.87 a report of 0.5
    // leaves 0.87 standing.
    void Report(const char* stage, double fraction) {
        if (cancel) throw Cancelled{};
        std::lock_guard<std::mutex> lock(mutex);
        progress.stage = stage;
        progress.fraction = std::max(progress.fraction, std::clamp(fraction, 0.0, 1.0));
    }

    bool Fail(const std::string& why) {
        error = why;
        return false;
    }

    bool Run();
    bool Save(nlohmann::json rec, const std::string& mp3, const std::string& chart,
              const std::string& preview);
};

bool OwnSongImport::Job::Run() {
    Report(kReading, 0);
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail(kNoSong);
        std::string head(65536, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // A file shorter than 65536 bytes ends the read early, and only the bytes that arrived may
        // be sniffed, not the zeros behind them.
        head.resize(static_cast<size_t>(in.gcount()));
        const auto kind = ContentTools::AudioFormat::Sniff(head);
        if (!ContentTools::AudioFormat::CanDecode(kind)) {
            if (kind == ContentTools::AudioFormat::Kind::Unknown) return Fail(kNotAudio);
            return Fail(std::string("This file is not a song the game can play: it is ") +
                        ContentTools::AudioFormat::Describe(kind) + "; the game plays MP3 and WAV files");
        }
    }
    SongImporter::Prepared song;
    std::string err;
    const bool prepared = SongImporter::Prepare(
        path,
        [this](const char* stage, double f) {
            // Halfway through Prepare the whole import stands at 0.85 * 0.5 = 0.425. A stop during
            // Prepare takes effect through this call.
            Report(std::string(stage) == "measuring" ? kMeasuring : kFindingBeat, kPrepareShare * f);
        },
        song, err);
    if (!prepared) return Fail(PlayerError(err));

    Report(kWritingChart, kChartAt);
    ContentTools::StereoBuffer heard;
    // Chart and preview are made from the decoded MP3, the same bytes that are saved as the
    // level's music, so both are timed against what is stored.
    if (!ContentTools::Mp3Reader::Decode(song.mp3, heard, err)) return Fail(PlayerError(err));
    const int difficulty = SongImporter::DefaultDifficulty(song.analysis);
    const ContentTools::Chart chart = ContentTools::ImportedChart::Make(song.analysis, heard, difficulty);
    if (chart.Tiles().empty()) return Fail("No steady beat found: no sound of the song can be hopped to");

    // Settled before the preview and the record are made, since both carry the name, and the file
    // paths in Save come from it too.
    songName = UniqueTitle(title, [this](const std::string& name) {
        for (const auto& t : taken)
            if (SameName(t, name)) return true;
        // A file left in the data folder under that name is not overwritten either.
        std::error_code ec;
        SongData named;
        named.SongName = name;
        return fs::exists(LevelFiles::DownloadedMusic(named), ec) ||
               fs::exists(LevelFiles::DownloadedChart(named), ec) ||
               fs::exists(LevelFiles::DownloadedPreview(named), ec);
    });
    // The song list's short listen, as the content build makes one of an imported song.
    ContentTools::Mp3Writer::Options previewOptions;
    previewOptions.kbps = ContentTools::SongPreview::kKbps;
    previewOptions.title = songName;
    const std::string preview = ContentTools::Mp3Writer::Encode(
        ContentTools::SongPreview::Cut(heard, ContentTools::SongPreview::ImportedStart(song.analysis, heard)),
        previewOptions, err);
    if (preview.empty()) return Fail(PlayerError(err));

    // The last point at which a stop is noticed: Save never calls Report, so once begun it runs on
    // to success or failure.
    Report(kSaving, kSavingAt);
    const std::string plainChart = ContentTools::ChartWriter::ToJson(chart);
    const std::string encrypted = BrindleTools::AESUtils::AESEncrypt(plainChart, key, iv);

    // The record in the song list's form, read back by SongData like every other; its level id
    // is settled against the list on disk when it is saved.
    nlohmann::json r = nlohmann::json::array();
    // Fields are told apart by position alone, so none may be added, dropped or moved here without
    // SongData. This first one is provisional: Save overwrites it.
    r.push_back(levelId);
    r.push_back(songName);
    r.push_back("");
    r.push_back(SongDifficulty::Normal);
    r.push_back(SongUnlockType::Star);  // with no stars asked: free
    r.push_back(0);
    r.push_back("");  // no address: the music is on the device
    r.push_back(100);
    r.push_back("");  // no cover picture
    r.push_back(pattern);
    // Kept to three decimals: 127.99987 becomes 128.0.
    r.push_back(std::round(song.analysis.bpm * 1000.0) / 1000.0);
    r.push_back(0);
    r.push_back(chart.endTime);
    r.push_back(std::to_string(difficulty));
    r.push_back("0");
    r.push_back("1");
    r.push_back(1.0);
    return Save(r, song.mp3, encrypted, preview);
}

// Puts the whole level on disk or, on a failure it can report, takes its files away again.
// Everything is first written under temporary names, so a full disk is met before any real file is
// touched. The record comes by value because its level id is filled in here.
bool OwnSongImport::Job::Save(nlohmann::json rec, const std::string& mp3, const std::string& chart,
                              const std::string& preview) {
    SongData named;
    named.SongName = songName;
    const fs::path musicPath = LevelFiles::DownloadedMusic(named);
    const fs::path chartPath = LevelFiles::DownloadedChart(named);
    const fs::path previewPath = LevelFiles::DownloadedPreview(named);
    const fs::path listPath = listFile;
    if (musicPath.empty() || chartPath.empty() || previewPath.empty())
        return Fail("The song's name cannot be a file name");
    fs::path listAside = listPath.parent_path() / "MySongs.damaged.json";
    std::error_code probe;
    // Finds a free name, so an earlier damaged list is not replaced: MySongs.damaged.json, then
    // MySongs.damaged-2.json, and so on.
    for (int n = 2; fs::exists(listAside, probe); ++n)
        listAside = listPath.parent_path() / ("MySongs.damaged-" + std::to_string(n) + ".json");

    // The list as it is on disk, with the new record at its end. A list that does not read is
    // kept aside rather than written over: it holds the player's earlier songs.
    nlohmann::json list = nlohmann::json::array();
    bool damaged = false;
    std::error_code ec;
    if (fs::is_regular_file(listPath, ec)) {
        std::ifstream in(listPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // With exceptions turned off, bad JSON comes back as a discarded value. An empty file
        // counts as damaged too, as it holds no JSON value.
        list = nlohmann::json::parse(text.str(), nullptr, false);
        if (list.is_discarded() || !list.is_array()) {
            damaged = true;
            list = nlohmann::json::array();
        }
    }
    // The list may hold ids the catalogue did not have at Start: with 12 from Start and a 14 in
    // the list, the new song gets 15. Entries without a whole number in front are passed over but
    // stay in the list.
    for (const auto& e : list)
        if (e.is_array() && !e.empty() && e[0].is_number_integer())
            levelId = std::max(levelId, e[0].get<int>() + 1);
    rec[0] = levelId;
    // Throws if the name is not valid UTF-8. That happens before any file is written, and the
    // thread's handler makes it a failed job.
    record = rec.dump();
    list.push_back(rec);

    const std::string part = ".part";
    // The suffix goes on the full path, which keeps each temporary in its target's folder, so the
    // renames below stay within one file system.
    const fs::path musicTmp = musicPath.string() + part, chartTmp = chartPath.string() + part,
                   previewTmp = previewPath.string() + part, listTmp = listPath.string() + part;
    auto removeTemporaries = [&] {
        fs::remove(musicTmp, ec);
        fs::remove(chartTmp, ec);
        fs::remove(previewTmp, ec);
        fs::remove(listTmp, ec);
    };
    std::string err;
    if (!WriteTemporary(musicTmp, mp3, err) || !WriteTemporary(chartTmp, chart, err) ||
        !WriteTemporary(previewTmp, preview, err) || !WriteTemporary(listTmp, list.dump(1) + "\n", err)) {
        removeTemporaries();
        return Fail(err);
    }
    // The song's files first, the list last: until the list names it the song is not there.
    fs::rename(musicTmp, musicPath, ec);
    // A rename that succeeds clears ec, so each step runs only when all before it went through.
    if (!ec) fs::rename(chartTmp, chartPath, ec);
    if (!ec) fs::rename(previewTmp, previewPath, ec);
    // Moved away only now, with the song's files in place and the new list ready to take over at
    // once.
    if (!ec && damaged) fs::rename(listPath, listAside, ec);
    if (!ec) fs::rename(listTmp, listPath, ec);
    if (ec) {
        // Taken first, because removeTemporaries reuses ec and would wipe the reason.
        const std::string why = ec.message();
        removeTemporaries();
        std::error_code ignored;
        // These can only be this import's own files: Run chose a name under which none of the
        // three existed.
        fs::remove(musicPath, ignored);
        fs::remove(chartPath, ignored);
        fs::remove(previewPath, ignored);
        // The old list was already set aside but the new one did not arrive, so the old one goes
        // back.
        if (damaged && !fs::exists(listPath, ignored)) fs::rename(listAside, listPath, ignored);
        return Fail("The level could not be saved: " + why);
    }
    return true;
}

// ---- the manager ----

OwnSongImport* OwnSongImport::Instance() {
    return Engine::FindOrCreateManager(instance_, "OwnSongImport");
}

void OwnSongImport::Awake() {
    instance_ = Engine::Ref<OwnSongImport>(this);
    Engine::DontDestroyOnLoad(gameObject());
}

bool OwnSongImport::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stays true after the worker ends, until Finish clears the job, so a new Start cannot replace
    // a result that has not been delivered.
    return job_ != nullptr;
}

OwnSongProgress OwnSongImport::Progress() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // With no job running, the outcome of the last one is still there to be shown.
    if (!job_) return progress_;
    std::lock_guard<std::mutex> jobLock(job_->mutex);
    return job_->progress;
}

bool OwnSongImport::Start(const std::string& path) {
    if (Busy()) return false;
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return false;
    DataManager* data = DataManager::Instance();
    if (!data) return false;

    auto job = std::make_shared<Job>();
    job->path = path;
    job->title = TitleFromFile(path);
    // Copied here on the caller's thread, so the worker never has to read the catalogue while the
    // game may be changing it.
    for (const auto& s : data->SongDataList) job->taken.push_back(s->SongName);
    if (ChallengeManager* daily = ChallengeManager::Instance())
        for (const auto& s : daily->SongDataList) job->taken.push_back(s->SongName);
    job->listFile = LevelFiles::MySongList();
    job->pattern = data->PathDataList.empty() ? std::string() : data->PathDataList.front().Title;
    job->key = BrindleTools::AESUtils::aesKey();
    job->iv = BrindleTools::AESUtils::aesKeyStr();
    job->levelId = DataManager::kFirstMySongLevelId;
    // One above the highest id among the player's songs now loaded; Save may raise it further.
    for (const auto& s : data->SongDataList)
        if (DataManager::IsMySong(*s)) job->levelId = std::max(job->levelId, s->LevelID + 1);
    job->progress.state = OwnSongProgress::State::Working;
    job->progress.file = fs::path(path).filename().string();
    job->progress.stage = kReading;

    // Assigning to a std::thread that is still joinable ends the program.
    if (worker_.joinable()) worker_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = job;
    }
    Engine::Log::Info(kLog, "making a level of ", path);
    // Captures the job and not the manager, so the thread touches none of the manager's members.
    // An exception leaving the thread would end the program, hence the handlers.
    worker_ = std::thread([job] {
        try {
            job->ok = job->Run();
        } catch (const Cancelled&) {
            job->ok = false;
            job->error = "The import was stopped";
        } catch (const std::exception& e) {
            job->ok = false;
            job->error = PlayerError(e.what());
        }
        // Must stay last: once it is set, the main thread may read ok, error, songName and record.
        job->finished = true;
    });
    return true;
}

void OwnSongImport::Update() {
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job = job_;
    }
    if (!job || !job->finished) return;
    // The flag is set at the very end of the thread, so this hardly waits.
    if (worker_.joinable()) worker_.join();
    Finish();
}

void OwnSongImport::Finish() {
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job = job_;
    }
    OwnSongProgress outcome;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        // The outcome starts from the last progress, so a failure keeps the file name, stage and
        // fraction it had reached.
        outcome = job->progress;
    }
    if (job->ok) {
        std::unique_ptr<SongData> song;
        try {
            // ForEach walks an array of records, so the single record is wrapped in brackets to
            // make a list of one.
            JsonArrayReader::ForEach("[" + job->record + "]",
                                     [&song](const auto& e) { song = std::make_unique<SongData>(e); });
        } catch (const std::exception& e) {
            Engine::Log::Error(kLog, "the new record does not read: ", e.what());
        }
        DataManager* data = DataManager::Instance();
        if (song && data && data->AddMySong(std::move(song))) {
            outcome.state = OwnSongProgress::State::Done;
            outcome.fraction = 1;
            outcome.songName = job->songName;
            Engine::Log::Info(kLog, "made \"", job->songName, "\" of ", job->path);
        } else {
            // Only the outcome turns into a failure: the files and the list entry that Save wrote
            // are left on disk.
            job->ok = false;
            job->error = "The level was made but could not join the song list";
        }
    }
    if (!job->ok) {
        outcome.state = OwnSongProgress::State::Failed;
        outcome.error = job->error;
        Engine::Log::Warning(kLog, job->path, ": ", job->error);
    }
    {
        // Both change under one lock, so Progress sees either the running job or its outcome, with
        // no gap between them.
        std::lock_guard<std::mutex> lock(mutex_);
        progress_ = outcome;
        job_.reset();
    }
    // Posted after the lock is released and the job cleared, so a listener can call Busy, Progress
    // or even Start without a deadlock.
    OwnSongBus::PostNotification(job->ok ? OwnSongEvent::Done : OwnSongEvent::Failed, this, outcome);
}

// Blocks until the worker has ended, which is at its next Report or, when it is already saving,
// after the save. It neither clears the job nor posts an outcome; that is left to Update, if it
// still runs.
void OwnSongImport::Stop() {
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job = job_;
    }
    if (job) job->cancel = true;
    if (worker_.joinable()) worker_.join();
}

void OwnSongImport::OnApplicationQuit() {
    Stop();
}

void OwnSongImport::OnDestroy() {
    Stop();
    // Another instance may have registered itself since; its reference must not be cleared.
    if (instance_.get() == this) instance_ = Engine::Ref<OwnSongImport>();
}

// ---- words ----

std::string OwnSongImport::TitleFromFile(const std::string& path) {
    // Works on the name without folder and extension, so "my__song?.mp3" becomes "my song".
    const std::string stem = fs::path(path).stem().string();
    std::string out;
    for (unsigned char c : stem) {
        if (c == '_' || std::isspace(c)) c = ' ';
        if (c < 0x20 || c == 0x7f || std::strchr("/\\:*?\"<>|", c)) continue;
        // Drops leading and repeated spaces. Underscores and tabs have already become spaces, so a
        // mixed run shrinks to one.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        if (c == '.' && !out.empty() && out.back() == '.') continue;
        out.push_back(static_cast<char>(c));
    }
    // At most kMaxTitleBytes, never in the middle of a UTF-8 character.
    if (out.size() > kMaxTitleBytes) {
        // If the byte at the cut continues a character, the cut moves back to that character's
        // first byte: one filling bytes 58 to 60 is left out whole and 58 bytes remain. The
        // trimming of the ends comes later because the cut can leave a space or dot last.
        size_t cut = kMaxTitleBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    while (!out.empty() && (out.front() == ' ' || out.front() == '.')) out.erase(out.begin());
    // A name with nothing usable left still gets a title, and UniqueTitle then numbers it if
    // needed.
    return LevelFiles::IsSafeName(out) ? out : std::string(kFallbackTitle);
}

std::string OwnSongImport::UniqueTitle(const std::string& title,
                                       const std::function<bool(const std::string&)>& taken) {
    if (!taken(title)) return title;
    // Counts from 2, as the plain title is the first: with "Song" and "Song 2" taken the result is
    // "Song 3". The number comes on top of kMaxTitleBytes.
    for (int n = 2;; ++n) {
        const std::string name = title + " " + std::to_string(n);
        if (!taken(name)) return name;
    }
}

std::string OwnSongImport::PlayerError(const std::string& e) {
    // Errors are recognised by their English text, so a changed wording where they are made falls
    // through to the last line here and is only capitalised.
    if (e == "no such file" || e == "the file cannot be read") return kNoSong;
    if (StartsWith(e, "not an audio file the game can play")) {
        if (Contains(e, "not a file of any audio format")) return kNotAudio;
        if (Contains(e, "cannot be decoded"))
            return "The file is damaged: it looks like a song but cannot be decoded";
        // Keeps what follows the first colon, with its space. Without a colon, find gives npos,
        // adding 1 wraps to 0, and the whole message is kept.
        return "This file is not a song the game can play:" + e.substr(e.find(':') + 1);
    }
    if (StartsWith(e, "too large")) return "The file is " + e;
    if (StartsWith(e, "no beat found"))
        return "No steady beat found" + e.substr(std::string("no beat found").size());
    // Tested after the heads above, since a message beginning with one of them may also contain
    // "cannot be decoded" and has its own wording.
    if (Contains(e, "damaged") || Contains(e, "cannot be decoded") || Contains(e, "cannot be read twice"))
        return "The file is damaged: " + e;
    return Capitalised(e);
}
