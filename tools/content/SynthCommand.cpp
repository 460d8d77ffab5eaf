/*
 * Composes one song from the options and writes it as an MP3, with the WAV, the preview clip and
 * the chart as extras. Run checks the options before the slow work starts, then makes one Score
 * and renders it once. The audio, the preview's start and the chart all come from that Score, so
 * they belong to the same song. Files are written as they are finished, so a failure in a later
 * one leaves the earlier ones on disk. The summary on stdout comes last.
 */
#include "SynthCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "CommandArgs.h"
#include "Songmaking/Charts/ChartGenerator.h"
#include "Songmaking/Charts/ChartWriter.h"
#include "Songmaking/Charts/ScoreEvents.h"
#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/Mp3Writer.h"
#include "Songmaking/Synth/MusicTheory.h"
#include "Songmaking/Synth/SongRenderer.h"
#include "build/SongProducer.h"

namespace ContentTools {
namespace {

int Fail(const std::string& m) {
    std::fprintf(stderr, "rhythmora-content synth: %s\n", m.c_str());
    return 1;
}

// Binary mode keeps the bytes as they are on systems that translate line ends. If the file cannot
// be opened, the stream is already in a failed state, the write does nothing and the result is
// false.
bool Save(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

const char* SynthCommand::Usage() {
    return "usage: rhythmora-content synth --style STYLE --seed N --bpm BPM --length SECONDS --out FILE.mp3 "
           "[options]\n"
           "  Composes and renders one song. The same options always give the same file.\n"
           "  --style STYLE       chill, synthpop, house, trance, dnb, funk, hiphop, chiptune or garage\n"
           "  --seed N            chooses key, progression, groove, hook and sound\n"
           "  --bpm BPM           tempo (60 .. 200)\n"
           "  --length SECONDS    approximate length (20 .. 600)\n"
           "  --key PC            tonic pitch class 0 (C) .. 11 (B); default from the seed\n"
           "  --mode M, --form F  mode 0 major .. 5 phrygian, form 0 club .. 3 slow burn; default from the "
           "seed\n"
           "  --title TEXT, --artist TEXT   written into the MP3's tag\n"
           "  --out FILE.mp3      the song\n"
           "  --wav FILE.wav      also the samples as 16-bit WAV\n"
           "  --preview FILE.mp3  also the 30-second preview clip\n"
           "  --chart FILE.json   also the chart, as plain JSON (--difficulty 1 .. 5, default 3)\n";
}

int SynthCommand::Run(const std::vector<std::string>& argv) {
    CommandArgs a;
    std::string err;
    if (!a.Parse(argv,
                 {"--style", "--seed", "--bpm", "--length", "--key", "--title", "--artist", "--out", "--wav",
                  "--preview", "--chart", "--difficulty", "--mode", "--form"},
                 {}, err))
        return Fail(err);
    if (!a.positional().empty()) return Fail("unexpected argument " + a.positional().front());
    SongRecipe recipe;
    auto style = StyleProfile::Parse(a.Get("--style"));
    if (!style) {
        // The list in the message is built from StyleProfile::All, so it follows the styles the
        // library has.
        std::string names;
        for (Style st : StyleProfile::All())
            names += (names.empty() ? "" : ", ") + std::string(StyleProfile::For(st).name);
        return Fail("--style must be one of " + names);
    }
    recipe.style = *style;
    // -1 lies below the pitch classes 0 .. 11, so it cannot be mistaken for a key the user chose.
    double key = -1;
    int difficulty = 3;
    if (!a.GetDouble("--bpm", recipe.bpm, err) || !a.GetDouble("--length", recipe.lengthSeconds, err) ||
        !a.GetDouble("--key", key, err) || !a.GetInt("--difficulty", difficulty, err) ||
        !a.GetInt("--mode", recipe.mode, err) || !a.GetInt("--form", recipe.form, err))
        return Fail(err);
    // -1 passes here and in the form test below as well as the range named in the message.
    if (recipe.mode < -1 || recipe.mode > 5) return Fail("--mode must be within 0 .. 5");
    if (recipe.form < -1 || recipe.form > 3) return Fail("--form must be within 0 .. 3");
    if (!a.Has("--seed") || !a.Has("--bpm") || !a.Has("--length") || !a.Has("--out"))
        return Fail("--seed, --bpm, --length and --out are required");
    // Written as a negated "within" test so that NaN is refused too: every comparison with NaN is
    // false, and `bpm < 60 || bpm > 200` would let it through. The length test has the same shape.
    if (!(recipe.bpm >= 60 && recipe.bpm <= 200)) return Fail("--bpm must be within 60 .. 200");
    if (!(recipe.lengthSeconds >= 20 && recipe.lengthSeconds <= 600))
        return Fail("--length must be within 20 .. 600");
    const std::string seedText = a.Get("--seed");
    char* end = nullptr;
    // Parsed here and not with GetInt, because a seed may need more than an int holds.
    const unsigned long long seed = std::strtoull(seedText.c_str(), &end, 10);
    // end points at the first character not used, so "12x" fails on *end. strtoull takes a minus
    // sign and wraps the value, which is why the dash is tested by itself. The empty test comes
    // first because front() must not be called on an empty string.
    if (seedText.empty() || *end || seedText.front() == '-')
        return Fail("--seed needs a whole number of at least 0");
    if (key > 11) return Fail("--key must be within 0 .. 11");
    recipe.seed = seed;
    recipe.key = static_cast<int>(key);
    recipe.title = a.Get("--title", "Untitled");
    recipe.artist = a.Get("--artist");

    const Score score = Arranger::Compose(recipe);
    const StereoBuffer audio = SongRenderer::Render(score, recipe.style, recipe.seed);
    Mp3Writer::Options o;
    o.title = recipe.title;
    o.artist = recipe.artist;
    const std::string mp3 = Mp3Writer::Encode(audio, o, err);
    // An empty result is how Encode shows failure, with the reason in err.
    if (mp3.empty()) return Fail(err);
    if (!Save(a.Get("--out"), mp3)) return Fail(a.Get("--out") + ": cannot be written");
    if (a.Has("--wav") && !Save(a.Get("--wav"), WavWriter::Encode(audio)))
        return Fail(a.Get("--wav") + ": cannot be written");
    if (a.Has("--preview")) {
        // Changed only after the full song is encoded, because both encodings share these options.
        // The clip keeps the song's title and artist.
        o.kbps = 128;
        const std::string clip =
            Mp3Writer::Encode(SongProducer::PreviewClip(audio, SongProducer::PreviewStart(score)), o, err);
        if (clip.empty() || !Save(a.Get("--preview"), clip))
            return Fail(a.Get("--preview") + ": cannot be written");
    }
    // Stays 0 without --chart, and the tile line at the end is then left out.
    size_t notes = 0;
    if (a.Has("--chart")) {
        const Chart chart = ChartGenerator::Generate(ScoreEvents::FromScore(score), difficulty);
        notes = chart.Tiles().size();
        if (!Save(a.Get("--chart"), ChartWriter::ToJson(chart)))
            return Fail(a.Get("--chart") + ": cannot be written");
    }
    // Indexed by score.key directly, so the composed score must hold a key of 0 .. 11.
    static const char* const kKeys[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The floor of 1e-9 keeps log10 away from 0: a silent song prints -180.00 dBFS and not minus
    // infinity. A peak of 0.5 prints -6.02.
    std::printf("%s: %s, %.1f BPM, %s %s, %.1f s, peak %.2f dBFS\n", recipe.title.c_str(),
                StyleProfile::For(recipe.style).name, recipe.bpm, kKeys[score.key],
                MusicTheory::ModeName(score.mode), audio.seconds(),
                20.0 * std::log10(std::max(1e-9f, audio.Peak())));
    std::printf("form:");
    for (const auto& s : score.sections) std::printf(" %s %d", SectionKindName(s.kind), s.bars);
    std::printf(" (bars)\n");
    if (notes) std::printf("chart: %zu tiles\n", notes);
    return 0;
}

}  // namespace ContentTools
