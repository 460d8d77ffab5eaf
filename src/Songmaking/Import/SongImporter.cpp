/*
 * Brings an audio file to a common loudness as an MP3 and analyses its onsets. A first pass meters
 * the whole file, which yields the refusals, one fixed gain and whether a channel must be flipped.
 * The second pass applies these through the limiter and hands the same limited blocks to the
 * encoder, a second meter and the analyzer, so the analysis hears what is encoded. On failure the
 * output may be partly filled.
 */
#include "Songmaking/Import/SongImporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Songmaking/Import/AudioFileReader.h"
#include "Songmaking/Import/OnsetAnalyzer.h"
#include "Songmaking/Synth/LoudnessMeter.h"
#include "Songmaking/Synth/Mastering.h"
#include "Songmaking/Synth/Mp3Encoder.h"
#include "Songmaking/Synth/StreamLimiter.h"

namespace ContentTools {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBlock = 32768;

void Report(const SongImporter::Progress& p, const char* stage, double f) {
    if (p) p(stage, std::clamp(f, 0.0, 1.0));
}

}  // namespace

int SongImporter::DefaultDifficulty(const OnsetAnalysis& a) {
    // Both bounds are exclusive: exactly 100 BPM gives 3 and exactly 135 gives 4.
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
    // On failure file_size returns the largest value of its type, so a size that cannot be read is
    // refused here too.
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
        // Tested before n, so that a decoding failure is not taken for the end of the song.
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
    // An infinite or NaN loudness must not reach the gain below; the peak floor of 1e-4 is -80 dB
    // of full scale.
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
    out.channelInverted = OnsetAnalyzer::ChannelsCancel(in.MeanSquareMid(), in.MeanSquareSide());

    // Pass 2: to the catalogue's loudness under the ceiling, into the encoder and the analysis.
    if (!reader->Rewind(error)) {
        error = out.format + " that cannot be read twice: " + error;
        return false;
    }
    Mp3Encoder enc;
    Mp3Writer::Options mo;
    if (!enc.Start(sr, mo, error)) return false;
    // The limiter takes a linear ceiling: -1.5 dB becomes about 0.841.
    StreamLimiter limiter(sr, std::pow(10.0, kCeilingDbTp / 20.0));
    LoudnessMeter heard(sr);
    OnsetAnalyzer analyzer(sr);
    std::vector<float> ol, orr, mono;
    // Passes on what the limiter has released, possibly nothing, then empties both buffers so that
    // no block is encoded or analysed twice.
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
    const double gain = std::pow(10.0, out.gainDb / 20.0);
    for (;;) {
        const size_t n = reader->Read(l.data(), r.data(), kBlock, error);
        if (!error.empty()) return false;
        if (n == 0) break;
        // Flipped before the limiter, so that the mean in emit does not cancel: 0.5 and -0.5 would
        // give 0, but now give 0.5.
        if (out.channelInverted)
            for (size_t i = 0; i < n; ++i) r[i] = -r[i];
        limiter.Process(l.data(), r.data(), n, gain, ol, orr);
        if (!emit()) return false;
        Report(progress, "analysing", 0.3 + 0.65 * reader->Position());
    }
    // Collects what the limiter still holds; it must pass through emit before the encoder and
    // analyzer finish, or the song's end would be lost.
    limiter.Flush(ol, orr);
    if (!emit() || !enc.Finish(out.mp3, error)) return false;
    out.outputLufs = heard.IntegratedLufs();
    out.truePeakDb = heard.TruePeakDb();
    if (!analyzer.Finish(out.analysis, error)) return false;
    Report(progress, "done", 1.0);
    return true;
}

}  // namespace ContentTools
