/*
 * Turns one song entry into music, preview, cover and chart. An imported song is read from disk,
 * checked against its analysis and charted from it; a composed one is scored, then taken from the
 * cache or rendered and encoded. Both composed routes end in MakeChart, which decodes the finished
 * MP3 and charts what can be heard in it. The score is needed even on a cache hit, because only
 * the two MP3s are stored.
 */
#include "build/SongProducer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Songmaking/Analysis/AttackEnvelope.h"
#include "Songmaking/Charts/ChartGenerator.h"
#include "Songmaking/Charts/OnsetAnalysis.h"
#include "Songmaking/Charts/ScoreEvents.h"
#include "Songmaking/Import/ImportedChart.h"
#include "Songmaking/Import/SongPreview.h"
#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/Mastering.h"
#include "Songmaking/Synth/Mp3Reader.h"
#include "Songmaking/Synth/Mp3Writer.h"
#include "Songmaking/Synth/Rng.h"
#include "Songmaking/Synth/SongRenderer.h"
#include "build/CoverArt.h"
#include "build/OutputFolder.h"

namespace ContentTools {
namespace fs = std::filesystem;
namespace {

// An empty file reads successfully as an empty string, so callers that need content must check for
// it.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

// Empty output is taken as the encoder's failure, with the reason left in error.
bool Encode(const StereoBuffer& audio, int kbps, const SongEntry& song, std::string& out,
            std::string& error) {
    Mp3Writer::Options o;
    o.kbps = kbps;
    o.title = song.title;
    o.artist = song.artist;
    out = Mp3Writer::Encode(audio, o, error);
    return !out.empty();
}

}  // namespace

// Hashes the song's JSON together with the version and the salt, so a change in one of them leads
// to a new file name. The hash is padded to 16 hex digits: 0xabc becomes 0000000000000abc.
std::string SongProducer::CacheKey(const SongEntry& song, const std::string& salt) {
    const std::string text = ContentSource::SongsJson({song}) + kGeneratorVersion + salt;
    char b[32];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(Rng::Hash(text.c_str())));
    return b;
}

StereoBuffer SongProducer::PreviewClip(const StereoBuffer& full, double startSeconds, double seconds) {
    return SongPreview::Cut(full, startSeconds, seconds);
}

double SongProducer::PreviewStart(const Score& score) {
    // Bars count as four beats, so a drop at bar 8 starts at beat 32. A score without a drop
    // previews from the beginning.
    for (const auto& s : score.sections)
        if (s.kind == SectionKind::Drop) return score.BeatToSeconds(s.startBar * 4.0);
    return 0;
}

bool SongProducer::Produce(const SongEntry& song, const Options& opt, ProducedSong& out, std::string& error) {
    out = ProducedSong();
    const std::string key = CacheKey(song, opt.salt);
    // An empty stem stands for "no cache" in the rest of the method.
    const std::string stem =
        opt.cacheDir.empty() ? "" : opt.cacheDir + "/" + std::to_string(song.id) + "-" + key;
    if (song.imported) {
        const std::string musicPath = opt.sourceDir + "/" + song.musicFile;
        const std::string analysisPath = opt.sourceDir + "/" + song.analysisFile;
        std::string text;
        if (!ReadFile(musicPath, out.music)) {
            error = musicPath + ": cannot be read";
            return false;
        }
        if (!ReadFile(analysisPath, text)) {
            error = analysisPath + ": cannot be read";
            return false;
        }
        OnsetAnalysis analysis;
        if (!OnsetAnalysis::FromJson(text, analysis, error)) {
            error = analysisPath + ": " + error;
            return false;
        }
        StereoBuffer audio;
        if (!Mp3Reader::Decode(out.music, audio, error)) {
            error = musicPath + ": " + error;
            return false;
        }
        out.musicSeconds = audio.seconds();
        // One millisecond of slack absorbs rounding. Music of 180.000 s passes with an analysis of
        // 180001 ms but fails with 180002, since notes would lie beyond the end.
        if (audio.seconds() * 1000.0 + 1.0 < analysis.durationMs) {
            error = musicPath + ": shorter than its analysis says; import it again";
            return false;
        }
        out.bpm = analysis.bpm;
        out.chart = ImportedChart::Make(analysis, audio, song.difficulty);
        const double start = SongPreview::ImportedStart(analysis, audio);
        if (!Encode(PreviewClip(audio, start), opt.previewKbps, song, out.preview, error)) return false;
        // The imported route does not use the recipe, so the style is fixed and the title supplies
        // the seed: the same title gives the same cover.
        out.cover = CoverArt::Png(Style::Chill, Rng::Hash(song.title.c_str()));
        return true;
    }

    const Score score = Arranger::Compose(song.recipe);
    out.bpm = score.bpm;
    out.cover = CoverArt::Png(song.recipe.style, song.recipe.seed);
    out.musicSeconds = score.LengthSeconds() + SongRenderer::kTailSeconds;
    // Both files must be present and non-empty; otherwise the song is rendered again and both are
    // replaced.
    if (!stem.empty() && ReadFile(stem + ".mp3", out.music) && ReadFile(stem + "-preview.mp3", out.preview) &&
        !out.music.empty() && !out.preview.empty()) {
        out.fromCache = true;
        return MakeChart(song, score, out, error);
    }
    StereoBuffer audio = SongRenderer::Render(score, song.recipe.style, song.recipe.seed, !song.recipe.loop);
    if (song.recipe.loop) {
        // A seamless loop: what rings on past the end (reverb, echoes, the last notes) is laid
        // over the start, where the loop comes round to, and the music is cut at its last bar line.
        const size_t end = static_cast<size_t>(std::llround(score.LengthSeconds() * audio.sampleRate));
        // With end at 1000 and 1200 frames, frame 1000 is added to frame 0 and frame 1199 to frame
        // 199.
        for (size_t i = end; i < audio.frames(); ++i) {
            audio.left[i - end] += audio.left[i];
            audio.right[i - end] += audio.right[i];
        }
        // The minimum keeps a render shorter than the score from being lengthened.
        audio.Resize(std::min(end, audio.frames()));
        // Mastering has to follow the fold, because adding the tail raises the level at the start.
        Mastering::Process(audio);
        out.musicSeconds = audio.seconds();
    }
    if (!Encode(audio, opt.musicKbps, song, out.music, error)) return false;
    if (!Encode(PreviewClip(audio, PreviewStart(score)), opt.previewKbps, song, out.preview, error))
        return false;
    if (!stem.empty()) {
        // Older renders of this song are of no further use.
        std::error_code ec;
        // The dash keeps song 1 from matching the files of song 12. Cleaning starts only after
        // both encodes succeeded, so a failed render leaves the older files in place.
        const std::string prefix = std::to_string(song.id) + "-";
        if (fs::exists(opt.cacheDir, ec))
            for (const auto& e : fs::directory_iterator(opt.cacheDir, ec)) {
                const std::string name = e.path().filename().string();
                if (name.rfind(prefix, 0) == 0 && name.find(key) == std::string::npos)
                    fs::remove(e.path(), ec);
            }
        OutputFolder cache(opt.cacheDir);
        // A failed cache write costs only another render next time; the song is already complete
        // in out.
        std::string ignored;
        cache.Write(std::to_string(song.id) + "-" + key + ".mp3", out.music, ignored);
        cache.Write(std::to_string(song.id) + "-" + key + "-preview.mp3", out.preview, ignored);
    }
    return MakeChart(song, score, out, error);
}

// Expects out.music to be filled and out.buried to be zero, as Produce leaves them.
bool SongProducer::MakeChart(const SongEntry& song, const Score& score, ProducedSong& out,
                             std::string& error) {
    // The chart is made against the music as the player will hear it: the MP3, decoded.
    StereoBuffer heard;
    if (!Mp3Reader::Decode(out.music, heard, error)) return false;
    const AttackEnvelope attacks = AttackEnvelope::Of(heard);
    ChartSource cs = ScoreEvents::FromScore(score);
    // The callback refers to the local attacks, so cs must not outlive this call.
    cs.audible = [&](double ms) { return attacks.StrengthAt(ms) >= AttackEnvelope::kAudible; };
    out.chart = ChartGenerator::Generate(cs, song.difficulty);
    // Counts score events too weak in the decoded music to pass the same threshold as the
    // callback. Events before time 0 are left out.
    for (const auto& e : cs.events)
        if (e.timeMs >= 0 && attacks.StrengthAt(e.timeMs) < AttackEnvelope::kAudible) ++out.buried;
    // A chart without tiles can't be played, so the song fails here instead of being passed on.
    if (out.chart.Tiles().empty()) {
        error = "no note of the score is heard in the mix";
        return false;
    }
    return true;
}

}  // namespace ContentTools
