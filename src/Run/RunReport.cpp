#include "Run/RunReport.h"

#include <algorithm>
#include <cmath>

#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Transform.h"
#include "Records/Judgement.h"
#include "Records/SongData.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/GameManager.h"

namespace {

// The chart note a track index stands for (-1 for a lead-in tile); loops count on from the
// first pass, so it is taken modulo the chart's length.
int NoteIndexOf(const GameManager& gm, int trackIndex) {
    // The lead-in tiles come first on the track. If there were 3 of them, track index 5 would be
    // note 2, and indexes 0 to 2 would give -1. An index past the end of the note list gives -1 as
    // well, so a result of 0 or more can be used on noteList directly.
    const int n = trackIndex - GameManager::preNoteNum;
    if (n < 0 || n >= static_cast<int>(gm.track.noteList.size())) return -1;
    return n;
}

int ChartIndex(const GameManager& gm, int noteIndex) {
    if (noteIndex < 0) return -1;
    // Once looping, the length of one pass is taken from tempList, if it has notes; before that it
    // is the note list itself. For a chart of 100 notes, note 250 is chart note 50.
    const size_t chart =
        gm.endlessLoopCount > 0 && !gm.tempList.empty() ? gm.tempList.size() : gm.track.noteList.size();
    return chart ? static_cast<int>(static_cast<size_t>(noteIndex) % chart) : -1;
}

// The columns of the decoys beside `tile`: they stand at its very z, placed just after it.
std::vector<double> DecoyColumns(const GameManager& gm, const Block& tile) {
    std::vector<double> xs;
    const auto& fakes = gm.track.fakeBlockList;
    const double z = tile.TrackZ();
    constexpr size_t kLookBack = 16;  // tiles exist only a few places ahead of the ball
    // Walks from the newest decoy backwards and stops after 16 entries or two matches, so the cost
    // does not grow with the length of the run. Empty entries count towards the 16.
    for (size_t i = fakes.size(), seen = 0; i > 0 && seen < kLookBack && xs.size() < 2; --i, ++seen) {
        const Engine::Ref<Block>& f = fakes[i - 1];
        // Exact comparison is meant: a decoy shares its tile's z, and a tolerance could take in a
        // neighbouring row.
        if (f && f->TrackZ() == z) xs.push_back(f->transform()->localPosition().x);
    }
    // The decoys were found newest first; sorting gives the columns in rising x whatever order
    // they were placed in.
    std::sort(xs.begin(), xs.end());
    return xs;
}

}  // namespace

const char* RunReport::NoteTypeName(NoteType type) {
    switch (type) {
        case NoteType::Normal:
            return "Normal";
        case NoteType::Star:
            return "Star";
        case NoteType::Slider:
            return "Slider";
        case NoteType::MoreHit:
            return "MoreHit";
        case NoteType::Boom:
            return "Boom";
        case NoteType::Coin:
            return "Coin";
    }
    // Reached only by a value outside the enumerators listed above.
    return "Normal";
}

// Has to be called before the landing is scored and while jumpIndex still points at the landed
// tile, since the note, the tile form and the score snapshot are read from the controller as it
// stands.
void RunReport::LandingAnnounced(GameManager& gm, const Block& tile, int judgement) {
    Landing l;
    l.index = static_cast<int>(landings.size());
    l.loop = gm.endlessLoopCount;
    const int note = NoteIndexOf(gm, gm.jumpIndex);
    l.noteIndex = ChartIndex(gm, note);
    if (note >= 0) {
        l.noteTimeMs = gm.track.noteList[note].Time;
        l.noteType = NoteTypeName(gm.track.noteList[note].Type);
    } else {
        // Without a note the time is counted in beats from the start of the track: at 120 bpm a
        // beat is 500 ms, so track index 0 is due at 500 and index 2 at 1500.
        l.noteTimeMs = (gm.jumpIndex + 1) * 60000.0 / gm.track.bpm;
        l.noteType = NoteTypeName(tile.Type);
    }
    // The lead-in test comes first, so a lead-in tile that also changes colour is reported as
    // leadIn.
    l.tileForm = gm.jumpIndex < GameManager::preNoteNum ? "leadIn"
                 : tile.IsChangeColorBlock              ? "colorChange"
                                                        : "normal";
    l.judgement = judgement;
    l.tileX = tile.transform()->localPosition().x;
    l.decoys = tile.BrokenIndex;
    if (tile.BrokenIndex > 0) l.decoyX = DecoyColumns(gm, tile);
    l.fever = gm.IsFever;
    if (Ball* ball = gm.BallObj.get()) {
        l.ballX = ball->transform()->localPosition().x;
        // By position: how far the ball has gone past the tile is how long ago, in its travel, it
        // crossed it (a frame can carry it over two tiles).
        const double vz = ball->vz > 0.0f ? ball->vz : 1.0;
        const double past = (ball->TrackZ() - tile.TrackZ()) / vz;
        const double pitch = gm.music ? gm.music->pitch() : 1.0;
        l.frameLagMs = past * 1000.0;
        // The distance past the tile is turned into time and taken off the music clock, scaled by
        // the pitch because faster music covers more of the song in that time. At speed 10 and 0.5
        // past the tile, the lag is 50 ms; at pitch 1.2 that is 60 ms of music. Heard time 10.0 s
        // then gives a crossing at 9940 ms, and a note at 9930 gives an error of +10, which is
        // late.
        l.errorMs = (gm.HeardMusicTime() - past * pitch) * 1000.0 - l.noteTimeMs;
    }
    // The state before scoring, for LandingScored to compare with: a score of 120 here and 125
    // there makes 5 points.
    before_ = {true, gm.Score, gm.Star, gm.Crown, gm.IsFever};
    landings.push_back(std::move(l));
}

void RunReport::LandingScored(const GameManager& gm) {
    // The snapshot is used once, so a second call without a new announcement leaves the landing as
    // it is.
    if (!before_.open || landings.empty()) return;
    before_.open = false;
    Landing& l = landings.back();
    l.points = gm.Score - before_.score;
    l.score = gm.Score;
    l.feverStarted = !before_.fever && gm.IsFever;
    // A landing that raises both counts is reported as a crown.
    if (gm.Crown > before_.crown)
        l.award = "crown";
    else if (gm.Star > before_.star)
        l.award = "star";
}

void RunReport::Died(GameManager& gm) {
    Death d;
    d.index = static_cast<int>(deaths.size());
    d.playTimeS = gm.clock.PlayTime();
    d.musicTimeS = gm.HeardMusicTime();
    d.landingsBefore = static_cast<int>(landings.size());
    d.tileIndex = gm.jumpIndex;
    const int note = NoteIndexOf(gm, gm.jumpIndex);
    d.noteIndex = ChartIndex(gm, note);
    // The index is checked against the tiles laid so far, and the tile itself may be gone; the
    // tile's fields then keep their defaults.
    if (gm.jumpIndex >= 0 && gm.jumpIndex < static_cast<int>(gm.track.normalBlocks.size()))
        if (const Block* tile = gm.track.normalBlocks[gm.jumpIndex].get()) {
            d.tileX = tile->transform()->localPosition().x;
            d.noteType = NoteTypeName(note >= 0 ? gm.track.noteList[note].Type : tile->Type);
        }
    if (const Ball* ball = gm.BallObj.get()) {
        d.ballX = ball->transform()->localPosition().x;
        d.onDecoy = ball->lastMissOnDecoy();
    }
    deaths.push_back(std::move(d));
}

void RunReport::Answered(bool revived) {
    // Only the death waiting for an answer takes one; a stray answer changes nothing.
    if (!deaths.empty() && deaths.back().answer == "none")
        deaths.back().answer = revived ? "revived" : "declined";
}

void RunReport::LoopStarted(const GameManager& gm) {
    Loop l;
    l.loop = gm.endlessLoopCount;
    l.speed = gm.songSpeed;
    // The number of landings so far is also the index the next landing will get, which makes it
    // the first of this loop.
    l.firstLanding = static_cast<int>(landings.size());
    l.calledAtS = gm.clock.PlayTime();
    l.trackZ = gm.track.cameraDis;
    loops.push_back(l);
}

void RunReport::LoopMusicStarted(const GameManager& gm) {
    // The music can start later than the loop is called, so its time is filled in here, and only
    // if the last loop entry is the one now running.
    if (!loops.empty() && loops.back().loop == gm.endlessLoopCount)
        loops.back().musicStartS = gm.clock.PlayTime();
}

// Without a controller the song and kind are empty and the totals taken from it are 0; the figures
// from the recorded lists are still written.
RunReport::Document RunReport::ToDocument(const GameManager* gm) const {
    int perfect = 0, cool = 0;
    double sum = 0, sumAbs = 0, maxAbs = 0, sumLag = 0, maxLag = 0;
    for (const Landing& l : landings) {
        (l.judgement == Judgement::Perfect ? perfect : cool)++;
        sum += l.errorMs;
        sumAbs += std::fabs(l.errorMs);
        maxAbs = std::max(maxAbs, std::fabs(l.errorMs));
        sumLag += l.frameLagMs;
        maxLag = std::max(maxLag, l.frameLagMs);
    }
    // With no landings the sums are 0, and dividing by 1 gives means of 0 instead of a division by
    // zero.
    const double n = landings.empty() ? 1.0 : static_cast<double>(landings.size());
    Document doc;
    doc["song"] = gm && gm->CurrentSong ? gm->CurrentSong->SongName : "";
    doc["kind"] = gm ? gm->CurSongDiff : "";
    doc["seed"] = seed;
    doc["options"] = options;
    doc["chartMd5"] = chartMd5;
    doc["buildId"] = buildId;
    doc["ending"] = ending;
    doc["score"] = gm ? gm->Score : 0;
    doc["stars"] = gm ? gm->Star : 0;
    doc["crowns"] = gm ? gm->Crown : 0;
    doc["extraCoins"] = gm ? gm->ExtraCoinNum : 0;
    doc["fullCombo"] = gm && gm->IsFullCombo;
    doc["landingCount"] = landings.size();
    doc["perfect"] = perfect;
    doc["cool"] = cool;
    doc["deaths"] = deaths.size();
    int videoRevives = 0, coinRevives = 0;
    for (const Death& d : deaths) {
        // The comparison adds 1 when it holds and 0 otherwise, so a death without a revive counts
        // in neither total.
        videoRevives += d.revivedBy == "video";
        coinRevives += d.revivedBy == "coins";
    }
    doc["videoRevives"] = videoRevives;
    doc["coinRevives"] = coinRevives;
    doc["meanErrorMs"] = sum / n;
    doc["meanAbsErrorMs"] = sumAbs / n;
    doc["maxAbsErrorMs"] = maxAbs;
    doc["meanFrameLagMs"] = sumLag / n;
    doc["maxFrameLagMs"] = maxLag;

    // Made as an array from the start: a default document is null, and a run without loops would
    // be written as null instead of an empty list.
    Document loopList = Document::array();
    for (const Loop& l : loops)
        loopList.push_back({{"loop", l.loop},
                            {"speed", l.speed},
                            {"firstLanding", l.firstLanding},
                            {"calledAtS", l.calledAtS},
                            {"trackZ", l.trackZ},
                            {"musicStartS", l.musicStartS}});
    doc["loops"] = std::move(loopList);

    Document deathList = Document::array();
    for (const Death& d : deaths)
        deathList.push_back({{"index", d.index},
                             {"playTimeS", d.playTimeS},
                             {"musicTimeS", d.musicTimeS},
                             {"landingsBefore", d.landingsBefore},
                             {"tileIndex", d.tileIndex},
                             {"noteIndex", d.noteIndex},
                             {"noteType", d.noteType},
                             {"ballX", d.ballX},
                             {"tileX", d.tileX},
                             {"onDecoy", d.onDecoy},
                             {"answer", d.answer},
                             {"revivedBy", d.revivedBy},
                             {"throughShop", d.throughShop},
                             {"offerSeconds", d.offerSeconds}});
    doc["deathList"] = std::move(deathList);

    Document landingList = Document::array();
    for (const Landing& l : landings) {
        Document e;
        e["index"] = l.index;
        e["loop"] = l.loop;
        e["noteIndex"] = l.noteIndex;
        e["noteTimeMs"] = l.noteTimeMs;
        e["noteType"] = l.noteType;
        e["tileForm"] = l.tileForm;
        e["judgement"] = l.judgement == Judgement::Perfect ? "perfect" : "cool";
        e["points"] = l.points;
        e["score"] = l.score;
        e["ballX"] = l.ballX;
        e["tileX"] = l.tileX;
        e["decoys"] = l.decoys;
        e["decoyX"] = l.decoyX;
        e["fever"] = l.fever;
        e["feverStarted"] = l.feverStarted;
        e["award"] = l.award;
        e["musicMinusNoteMs"] = l.errorMs;
        e["frameLagMs"] = l.frameLagMs;
        landingList.push_back(std::move(e));
    }
    doc["landings"] = std::move(landingList);
    return doc;
}

std::string RunReport::Write(const Document& doc) {
    // Names from outside (a song's) may not be valid UTF-8: replaced, never a throw.
    auto text = [](const Document& v) {
        // An indent of -1 puts the whole value on one line.
        return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::string out = "{\n";
    size_t n = 0;
    for (const auto& [key, value] : doc.items()) {
        // The key goes through a Document so that it is quoted and escaped like any other string.
        out += "  " + text(Document(key)) + ": ";
        // A list of objects gets one line per entry, which keeps long landing lists readable; an
        // empty list, a list of plain numbers or a single value stays on the key's line.
        if (value.is_array() && !value.empty() && value.front().is_structured()) {
            out += "[";
            for (size_t i = 0; i < value.size(); ++i) out += (i ? ",\n    " : "\n    ") + text(value[i]);
            out += "\n  ]";
        } else {
            out += text(value);
        }
        // The counter is raised before the comparison, so the last member gets no comma, which
        // JSON would not allow.
        out += ++n < doc.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}
