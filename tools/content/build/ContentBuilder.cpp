/*
 * Turns a loaded content source into the encrypted song lists, charts, music, previews, covers and
 * sounds of the app package and the server folder. Build loads the source, makes the songs on
 * several threads, turns the results into records in catalogue order, and then writes and prunes
 * each folder that was asked for. The position in the work list ties a song to its result
 * throughout, with the menu music last. RenderOne runs the same producer for a single entry, so
 * its render can already be waiting in the cache when Build comes to it.
 */
#include "build/ContentBuilder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "BrindleTools/AESUtils.h"
#include "BrindleTools/MD5Utils.h"
#include "Engine/Net/Url.h"
#include "Songmaking/Charts/ChartWriter.h"
#include "Songmaking/Synth/Mp3Writer.h"
#include "build/OutputFolder.h"
#include "build/SongProducer.h"
#include "build/SoundEffects.h"

namespace ContentTools {
namespace {

using BrindleTools::AESUtils;

// The menu music, made like any song.
SongEntry MenuEntry(const SongRecipe& recipe) {
    // Id 0 lies outside the 1 .. 999 that catalogue songs may use, so the menu music can't be
    // mistaken for one of them. It gets no level record: the loops that make records run over the
    // catalogue alone.
    SongEntry e;
    e.id = 0;
    e.title = SoundEffects::kMainBgm;
    e.artist = recipe.artist;
    e.recipe = recipe;
    return e;
}

// A manifest that can't be opened gives an empty set, so the first build with a new cache folder
// has nothing listed to remove.
std::set<std::string> ReadManifest(const std::string& path) {
    std::set<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.insert(line);
    return out;
}

}  // namespace

// Fills in what the two levels share, copies it, and then sets what differs. A field meant for
// both levels must be set before the copy is taken. Song 7 gives level 1007 as "normal" with the
// song's own unlock rule, and level 2007 as "hard" with "clearHard" and speed 1.25. The "normal"
// record keeps the default speed of SongRecord.
std::vector<SongRecord> ContentBuilder::Records(const SongEntry& s, int endTime, double bpm,
                                                const std::string& baseUrl) {
    SongRecord n;
    n.songName = s.title;
    n.artist = s.artist;
    n.songUrl = s.ship ? "" : Engine::Url::Join(baseUrl, {"music", "songs", s.title + ".mp3"});
    n.imgUrl = Engine::Url::Join(baseUrl, {"pictures", std::to_string(s.id) + ".png"});
    n.randomPath = s.pattern;
    n.bpm = bpm;
    n.startTime = 0;
    n.endTime = endTime;
    n.difficultyType = std::to_string(s.difficulty);
    n.hot = s.hot;
    n.isNew = s.isNew;
    SongRecord h = n;
    n.levelId = 1000 + s.id;
    n.difficulty = "normal";
    n.unlockType = s.unlockType;
    n.unlockNum = s.unlockNum;
    h.levelId = 2000 + s.id;
    h.difficulty = "hard";
    h.unlockType = "clearHard";
    h.unlockNum = 0;
    h.speed = 1.25;
    return {n, h};
}

// Starts from the "normal" record, the first that Records returns, so the order there matters.
// Song 7 becomes level 3007, and its own unlock rule is replaced by "star" with 0.
SongRecord ContentBuilder::DailyRecord(const SongEntry& s, int endTime, double bpm,
                                       const std::string& baseUrl) {
    SongRecord d = Records(s, endTime, bpm, baseUrl).front();
    d.levelId = 3000 + s.id;
    d.unlockType = "star";
    d.unlockNum = 0;
    return d;
}

// Writes each pattern as a flat row: the title, the four weights in step order, and then the
// offsets as one text joined by semicolons. A pattern without offsets still gets that last column,
// with an empty text in it, so the rows all have six columns.
std::string ContentBuilder::PatternsJson(const std::vector<LanePattern>& patterns) {
    std::string out = "[";
    for (size_t i = 0; i < patterns.size(); ++i) {
        const auto& p = patterns[i];
        if (i) out += ",\n";
        std::string offsets;
        for (size_t k = 0; k < p.offsets.size(); ++k) {
            if (k) offsets += ";";
            offsets += ChartWriter::Decimal(p.offsets[k], 3);
        }
        out += "[" + ChartWriter::Quote(p.title);
        for (int w : p.weights) out += "," + std::to_string(w);
        out += "," + ChartWriter::Quote(offsets) + "]";
    }
    return out + "]\n";
}

std::string ContentBuilder::VersionJson(const std::string& version, const std::string& songListMd5,
                                        const std::string& dailyMd5) {
    return "{\"version\":" + ChartWriter::Quote(version) + ",\"md5\":" + ChartWriter::Quote(songListMd5) +
           ",\"dailysongmd5\":" + ChartWriter::Quote(dailyMd5) + ",\"update\":\"false\"}\n";
}

// The word is compared with the menu title first and then with the song ids, never with song
// titles. On success `rendered` stays false both for a cache hit and for an imported song.
bool ContentBuilder::RenderOne(const Options& opt, const std::string& which, bool& rendered,
                               std::string& error) {
    rendered = false;
    if (opt.cacheDir.empty()) {
        error = "a cache folder is needed to keep what is rendered";
        return false;
    }
    ContentSource src;
    if (!ContentSource::Load(opt.sourceDir, src, error)) return false;
    const SongEntry* entry = nullptr;
    SongEntry menu;
    if (which == SoundEffects::kMainBgm) {
        menu = MenuEntry(src.menuMusic);
        entry = &menu;
    } else {
        // The id is compared as text, so "7" finds song 7 but "07" finds nothing. Load has already
        // refused duplicate ids, so at most one song matches.
        for (const auto& s : src.songs)
            if (std::to_string(s.id) == which) entry = &s;
    }
    if (!entry) {
        error = "no song \"" + which + "\" in " + opt.sourceDir + "/songs.json";
        return false;
    }
    // A player's own song has nothing to render.
    if (entry->imported) return true;
    // Build fills these three options from the same fields. Keep the two in step, or a song made
    // here may not be the one Build asks for.
    SongProducer::Options po;
    po.sourceDir = opt.sourceDir;
    po.cacheDir = opt.cacheDir;
    po.salt = opt.salt;
    ProducedSong made;
    if (!SongProducer::Produce(*entry, po, made, error)) {
        error = "song \"" + entry->title + "\": " + error;
        return false;
    }
    rendered = !made.fromCache;
    return true;
}

// The work falls into two halves: everything is produced in memory first, and the output folders
// are touched only after that. A bad source or a failed song therefore returns before either
// folder is changed.
bool ContentBuilder::Build(const Options& opt, Result& result, std::string& error) {
    const auto t0 = std::chrono::steady_clock::now();
    result = Result();
    auto log = [&](const std::string& line) {
        if (opt.log) opt.log(line);
    };
    ContentSource src;
    if (!ContentSource::Load(opt.sourceDir, src, error)) return false;
    result.songs = static_cast<int>(src.songs.size());
    // The game assumes at least one level to play.
    if (src.songs.empty()) {
        error = opt.sourceDir + "/songs.json: the catalogue has no songs";
        return false;
    }

    // Every song, and the menu music, on as many threads as asked for.
    std::vector<SongEntry> work = src.songs;
    // The menu music goes only into the package, so a build for the server alone doesn't make it.
    // It is appended after the songs, which keeps made[i] in line with src.songs[i] and leaves the
    // menu music at made.back().
    const bool wantBgm = !opt.resourcesOut.empty();
    if (wantBgm) work.push_back(MenuEntry(src.menuMusic));
    std::vector<ProducedSong> made(work.size());
    std::vector<std::string> errors(work.size());
    SongProducer::Options po;
    po.sourceDir = opt.sourceDir;
    po.cacheDir = opt.cacheDir;
    po.salt = opt.salt;
    // Shared by the workers: each increment hands one index to one thread, so no entry is made
    // twice.
    std::atomic<size_t> next{0};
    std::mutex logLock;
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // job. It also caps a request for 16 at 8.
    int jobs = opt.jobs > 0 ? opt.jobs : static_cast<int>(std::thread::hardware_concurrency());
    jobs = std::clamp(jobs, 1, 8);
    // Each worker writes only to the slots of the index it drew, in vectors that keep their size
    // while threads run, so the results need no lock. The lock is there for the log callback,
    // which is then called by one thread at a time. A failed song doesn't stop the others; its
    // text waits in `errors`.
    auto worker = [&] {
        for (size_t i = next++; i < work.size(); i = next++) {
            if (!SongProducer::Produce(work[i], po, made[i], errors[i])) continue;
            std::lock_guard<std::mutex> g(logLock);
            char b[200];
            std::snprintf(b, sizeof b, "  %-22s %6.1f BPM  %3zu notes  %3d buried  %s", work[i].title.c_str(),
                          made[i].bpm, made[i].chart.Tiles().size(), made[i].buried,
                          made[i].fromCache ? "(cached)" : "(rendered)");
            log(b);
        }
    };
    std::vector<std::thread> pool;
    // The calling thread works too, so one thread fewer is started: 4 jobs with 10 entries start
    // 3, and 8 jobs with 2 entries start 1.
    for (int j = 1; j < std::min<int>(jobs, static_cast<int>(work.size())); ++j) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    // Errors are looked at in work order after the joins, so with several failures the one named
    // is the first in the catalogue, whichever thread finished first.
    for (size_t i = 0; i < work.size(); ++i) {
        if (!errors[i].empty()) {
            error = "song \"" + work[i].title + "\": " + errors[i];
            return false;
        }
        (made[i].fromCache ? result.fromCache : result.rendered)++;
    }

    const std::string key = opt.keyText.empty() ? AESUtils::aesKey() : opt.keyText;
    const std::string iv = opt.ivText.empty() ? AESUtils::aesKeyStr() : opt.ivText;
    auto encrypt = [&](const std::string& plain) { return AESUtils::AESEncrypt(plain, key, iv); };

    std::vector<SongRecord> records, daily;
    for (size_t i = 0; i < src.songs.size(); ++i) {
        const auto& s = src.songs[i];
        // A daily song is in both lists: its two ordinary levels here and its own record in the
        // daily list.
        for (auto& r : Records(s, made[i].chart.endTime, made[i].bpm, opt.baseUrl)) records.push_back(r);
        if (s.daily) daily.push_back(DailyRecord(s, made[i].chart.endTime, made[i].bpm, opt.baseUrl));
    }
    // Encrypted once and used for both folders, so the package's fallback lists match the server's
    // byte for byte when one build writes both.
    const std::string songList = encrypt(SongList::Json(records));
    const std::string dailyList = encrypt(SongList::Json(daily));
    const std::string patterns = PatternsJson(src.patterns);

    bool ok = true;
    // After the first failure later calls do nothing, so `error` keeps the first cause and the
    // code below can call this without checking each time.
    auto put = [&](OutputFolder& f, const std::string& rel, const std::string& bytes) {
        if (!ok) return;
        std::string e;
        if (!f.Write(rel, bytes, e)) {
            ok = false;
            error = e;
        }
    };

    if (!opt.serverOut.empty()) {
        OutputFolder server(opt.serverOut);
        put(server, "Rhythmora/conf/SongList_v2.json", songList);
        put(server, "Rhythmora/conf/DailySongList.json", dailyList);
        // The hashes are taken over the encrypted bytes as they are written, not over the JSON
        // inside them.
        put(server, "Rhythmora/conf/version_v2.json",
            VersionJson(opt.appVersion, BrindleTools::MD5Utils::GetMD5Hash(songList),
                        BrindleTools::MD5Utils::GetMD5Hash(dailyList)));
        for (size_t i = 0; i < src.songs.size(); ++i) {
            const auto& s = src.songs[i];
            put(server, "Rhythmora/level/" + ChartStem(s.title) + ".json",
                encrypt(ChartWriter::ToJson(made[i].chart)));
            put(server, "music/audition/" + s.title + ".mp3", made[i].preview);
            put(server, "music/songs/" + s.title + ".mp3", made[i].music);
            put(server, "pictures/" + std::to_string(s.id) + ".png", made[i].cover);
        }
        std::string e;
        // Pruning waits until every write has succeeded, because after a failure the list of
        // written files is incomplete.
        if (ok && !server.PruneAllOthers(e)) {
            ok = false;
            error = e;
        }
        result.filesWritten += static_cast<int>(server.written().size());
    }
    if (ok && !opt.resourcesOut.empty()) {
        OutputFolder res(opt.resourcesOut);
        put(res, "GameData/SongList_v2.json", songList);
        put(res, "GameData/DailySongList.json", dailyList);
        put(res, "GameData/PathWeight.json", patterns);
        put(res, "GameData/task.json", src.tasksJson);
        for (size_t i = 0; i < src.songs.size(); ++i) {
            const auto& s = src.songs[i];
            // A song that doesn't ship still has its records in the package's lists, where its
            // SongUrl says where the music is.
            if (!s.ship) continue;
            put(res, "Level/" + ChartStem(s.title) + ".json", encrypt(ChartWriter::ToJson(made[i].chart)));
            put(res, "Musics/" + s.title + ".mp3", made[i].music);
            put(res, "Pictures/" + std::to_string(s.id) + ".png", made[i].cover);
        }
        for (const auto& name : SoundEffects::Names())
            put(res, "Sounds/" + name + ".wav", WavWriter::Encode(SoundEffects::Render(name)));
        if (wantBgm) put(res, std::string("Sounds/") + SoundEffects::kMainBgm + ".mp3", made.back().music);
        // The package folder holds other files too: only what an earlier build of ours wrote
        // and this one did not is removed.
        if (ok && !opt.cacheDir.empty()) {
            // The old manifest has to be read before the new one replaces it, since it is the list
            // of what may be removed.
            const std::string manifest = opt.cacheDir + "/resources-manifest.txt";
            std::string e;
            if (!res.PruneListed(ReadManifest(manifest), e)) {
                ok = false;
                error = e;
            }
            std::string list;
            for (const auto& f : res.written()) list += f + "\n";
            OutputFolder cache(opt.cacheDir);
            // Replaced only after pruning has succeeded. If pruning fails, the old list stays for
            // the next build to work from.
            if (ok && !cache.Write("resources-manifest.txt", list, e)) {
                ok = false;
                error = e;
            }
        }
        // Added to the server's count, so a list written to both folders counts twice. The
        // manifest goes through a folder object of its own and isn't counted.
        result.filesWritten += static_cast<int>(res.written().size());
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return ok;
}

}  // namespace ContentTools
