/*
 * Brings an audio file into the song catalogue: it measures the file, levels and encodes it to
 * MP3, analyses its beat, and writes the results beside a new catalogue entry. Prepare does the
 * audio work in two passes over the same reader, since the gain of the second pass depends on the
 * loudness found in the first. Import checks the request against the catalogue, calls Prepare,
 * then writes the files. Prepare writes nothing to the source folder itself.
 */
#include "import/SongImporter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "build/OutputFolder.h"
#include "import/AudioFileReader.h"
#include "import/OnsetAnalyzer.h"
#include "synth/LoudnessMeter.h"
#include "synth/Mastering.h"
#include "synth/Mp3Encoder.h"
#include "synth/StreamLimiter.h"

namespace ContentTools {
namespace {

namespace fs = std::filesystem;

// Counted in frames, so each channel buffer holds this many samples.
constexpr size_t kBlock = 32768;

// Makes the readable part of a file name. Runs of other characters become one dash and none is
// left at the start or before the cut: "My Song (Live)!" gives "my-song-live". Different titles
// may give the same slug; the song id in front of it keeps the file names apart.
std::string Slug(const std::string& title) {
    std::string s;
    for (unsigned char c : title) {
        if (std::isalnum(c))
            s.push_back(static_cast<char>(std::tolower(c)));
        else if (!s.empty() && s.back() != '-')
            s.push_back('-');
    }
    while (!s.empty() && s.back() == '-') s.pop_back();
    return s.empty() ? "song" : s.substr(0, 40);
}

void Report(const SongImporter::Progress& p, const char* stage, double f) {
    if (p) p(stage, std::clamp(f, 0.0, 1.0));
}

}  // namespace

// Picks 2, 3 or 4 by tempo, so 128 BPM gives 3; the levels 1 and 5 come only from an explicit
// request.
int SongImporter::DefaultDifficulty(const OnsetAnalysis& a) {
    return a.bpm < 100 ? 2 : (a.bpm < 135 ? 3 : 4);
}

bool SongImporter::Prepare(const std::string& path, const Progress& progress, Prepared& out,
                           std::string& error) {
    out = Prepared();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "no such file";
        return false;
    }
    // On failure file_size returns the largest possible value, so a file whose size cannot be read
    // is turned away here too.
    if (fs::file_size(path, ec) > kMaxFileBytes) {
        error = "too large to be a song (over 400 MB)";
        return false;
    }
    auto reader = AudioFileReader::Open(path, error);
    if (!reader) return false;
    out.format = AudioFormat::Describe(reader->kind());
    const int sr = reader->sampleRate();
    std::vector<float> l(kBlock), r(kBlock);

    // Pass 1: loudness, peak, and how the channels relate.
    LoudnessMeter in(sr);
    for (;;) {
        const size_t n = reader->Read(l.data(), r.data(), kBlock, error);
        // The error text, not the frame count, marks a failed read, so it is tested before a count
        // of 0 is taken as the end of the song.
        if (!error.empty()) {
            error = out.format + " that cannot be decoded: " + error;
            return false;
        }
        if (n == 0) break;
        in.Add(l.data(), r.data(), n);
        Report(progress, "measuring", 0.3 * reader->Position());
    }
    out.seconds = static_cast<double>(in.frames()) / sr;
    if (in.frames() == 0) {
        error = "the file holds no audio";
        return false;
    }
    if (out.seconds < OnsetAnalyzer::kMinSeconds) {
        char b[128];
        std::snprintf(b, sizeof b, "the song is too short: %.1f s, at least %.0f s are needed", out.seconds,
                      OnsetAnalyzer::kMinSeconds);
        error = b;
        return false;
    }
    out.inputLufs = in.IntegratedLufs();
    // A loudness of minus infinity has to be caught before the next step, where it would become an
    // infinite gain.
    if (!std::isfinite(out.inputLufs) || in.SamplePeak() < 1e-4) {
        error = "the song is silent";
        return false;
    }
    out.gainDb = Mastering::kTargetLufs - out.inputLufs;
    if (out.gainDb > kMaxGainDb) {
        char b[160];
        std::snprintf(b, sizeof b, "the song is almost silent (%.1f LUFS): nothing but noise would be heard",
                      out.inputLufs);
        error = b;
        return false;
    }
    // When one channel is the other turned upside down, the mono mix vanishes: 0.5 and -0.5
    // average to 0. The second pass then flips the right channel before anything else sees it.
    out.channelInverted = OnsetAnalyzer::ChannelsCancel(in.MeanSquareMid(), in.MeanSquareSide());

    // Pass 2: to the catalogue's loudness under the ceiling, into the encoder and the analysis.
    if (!reader->Rewind(error)) {
        error = out.format + " that cannot be read twice: " + error;
        return false;
    }
    Mp3Encoder enc;
    Mp3Writer::Options mo;
    if (!enc.Start(sr, mo, error)) return false;
    StreamLimiter limiter(sr, std::pow(10.0, kCeilingDbTp / 20.0));
    LoudnessMeter heard(sr);
    OnsetAnalyzer analyzer(sr);
    std::vector<float> ol, orr, mono;
    // Hands the same limited samples to the meter, the analysis and the encoder, so onset times
    // and measured loudness belong to the audio that is encoded. The buffers are emptied
    // afterwards so that no block is counted twice. Having no output from the limiter yet is not a
    // failure.
    auto emit = [&]() -> bool {
        if (ol.empty()) return true;
        mono.resize(ol.size());
        for (size_t i = 0; i < ol.size(); ++i) mono[i] = 0.5f * (ol[i] + orr[i]);
        heard.Add(ol.data(), orr.data(), ol.size());
        analyzer.Add(mono.data(), mono.size());
        const bool ok = enc.Add(ol.data(), orr.data(), ol.size(), error);
        ol.clear();
        orr.clear();
        return ok;
    };
    // Decibels to a plain factor: 6 dB is about 2, and a song louder than the target gets a factor
    // below 1.
    const double gain = std::pow(10.0, out.gainDb / 20.0);
    for (;;) {
        const size_t n = reader->Read(l.data(), r.data(), kBlock, error);
        if (!error.empty()) return false;
        if (n == 0) break;
        if (out.channelInverted)
            for (size_t i = 0; i < n; ++i) r[i] = -r[i];
        limiter.Process(l.data(), r.data(), n, gain, ol, orr);
        if (!emit()) return false;
        Report(progress, "analysing", 0.3 + 0.65 * reader->Position());
    }
    // What the limiter still holds must go through emit before the encoder and the analysis are
    // finished, or the end of the song would be lost.
    limiter.Flush(ol, orr);
    if (!emit() || !enc.Finish(out.mp3, error)) return false;
    out.outputLufs = heard.IntegratedLufs();
    out.truePeakDb = heard.TruePeakDb();
    if (!analyzer.Finish(out.analysis, error)) return false;
    Report(progress, "done", 1.0);
    return true;
}

// The cheap checks of title, id, pattern and difficulty come first, so a bad request fails before
// any audio is decoded. If a write fails later, the result has ok false but still carries the
// prepared song.
SongImporter::Result SongImporter::Import(const std::string& path, const Request& req,
                                          const Progress& progress, const std::string& sourceDir) {
    Result res;
    auto fail = [&](const std::string& e) {
        res.ok = false;
        res.error = e;
        return res;
    };
    if (req.title.empty()) return fail("the song needs a title");
    std::string why;
    if (!ContentSource::IsSafeName(req.title, &why)) return fail("the title \"" + req.title + "\" " + why);
    ContentSource src;
    std::string err;
    if (!ContentSource::Load(sourceDir, src, err)) return fail("the content source is broken: " + err);
    for (const auto& s : src.songs)
        if (ContentSource::SameTitle(s.title, req.title))
            return fail("a song titled \"" + s.title + "\" is already in the catalogue");
    const int id = src.NextSongId();
    if (id > 999) return fail("the catalogue is full (song ids go up to 999)");

    SongEntry e;
    e.id = id;
    e.title = req.title;
    e.artist = req.artist;
    e.imported = true;
    e.pattern = req.pattern.empty() ? src.patterns.front().title : req.pattern;
    bool known = false;
    for (const auto& p : src.patterns) known = known || p.title == e.pattern;
    if (!known) return fail("no lane pattern is titled \"" + e.pattern + "\"");
    if (req.difficulty != 0 && (req.difficulty < 1 || req.difficulty > 5))
        return fail("the difficulty must be within 1 .. 5");

    if (!Prepare(path, progress, res.song, err)) return fail(path + ": " + err);
    // A requested difficulty of 0 means that the tempo decides, which is why this waits for the
    // analysis.
    e.difficulty = req.difficulty ? req.difficulty : DefaultDifficulty(res.song.analysis);
    e.isNew = true;
    const std::string stem = "imported/" + std::to_string(id) + "-" + Slug(req.title);
    e.musicFile = stem + ".mp3";
    e.analysisFile = stem + ".json";

    // The song's files first, the catalogue last: a failure leaves the source as it was.
    OutputFolder folder(sourceDir);
    std::error_code ec;
    // Removing a file that was never written is no error, so this serves a failure at any of the
    // writes. It uses ec and leaves the message in err intact for the caller.
    auto undo = [&] {
        fs::remove(fs::path(sourceDir) / e.musicFile, ec);
        fs::remove(fs::path(sourceDir) / e.analysisFile, ec);
    };
    if (!folder.Write(e.musicFile, res.song.mp3, err) ||
        !folder.Write(e.analysisFile, res.song.analysis.ToJson(), err)) {
        undo();
        return fail(err);
    }
    // The catalogue is rewritten as a whole: the songs loaded at the start plus the new one at the
    // end.
    std::vector<SongEntry> songs = src.songs;
    songs.push_back(e);
    if (!folder.Write("songs.json", ContentSource::SongsJson(songs), err)) {
        undo();
        return fail(err);
    }
    res.ok = true;
    res.entry = e;
    return res;
}

}  // namespace ContentTools
