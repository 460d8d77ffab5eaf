/*
 * Checks the path from recipe to sound. Arranger tests compose scores in several styles and test
 * them as music: form, harmony, recurring hook, swing, grooves and looping. The later tests follow
 * the samples: a rendered note must start on its exact frame, the master and the limiter must hold
 * their ceilings, and MP3 coding must keep length and timing. Scores depend only on their recipes,
 * so the tests state rules that hold for the fixed seeds and store no expected output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "ContentTestSupport.h"
#include "Songmaking/Charts/ScoreEvents.h"
#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/Mastering.h"
#include "Songmaking/Synth/Mp3Reader.h"
#include "Songmaking/Synth/Mp3Writer.h"
#include "Songmaking/Synth/MusicTheory.h"
#include "Songmaking/Synth/SongRenderer.h"

namespace {

using namespace ContentTools;

// Fields that aren't passed keep the defaults of SongRecipe; tests that need a given form, mode or
// loop set it on the result.
SongRecipe Recipe(Style style, uint64_t seed, double bpm, double seconds) {
    SongRecipe s;
    s.title = "Test";
    s.style = style;
    s.seed = seed;
    s.bpm = bpm;
    s.lengthSeconds = seconds;
    return s;
}

// Built once and shared. Tests pick recipes by position, index 1 for SynthPop and index 2 for
// House, so a new recipe belongs at the end.
const std::vector<SongRecipe>& Recipes() {
    static const std::vector<SongRecipe> recipes = {
        Recipe(Style::Chill, 11, 90, 100),        Recipe(Style::SynthPop, 12, 112, 120),
        Recipe(Style::House, 13, 124, 130),       Recipe(Style::Trance, 14, 138, 150),
        Recipe(Style::DrumAndBass, 15, 170, 170), Recipe(Style::Funk, 16, 114, 120),
        Recipe(Style::HipHop, 17, 88, 110),       Recipe(Style::Chiptune, 18, 150, 120),
        Recipe(Style::Garage, 19, 132, 130)};
    return recipes;
}

// The order of events counts, and beats, lengths and velocities are compared exactly: the same
// recipe has to repeat the same arithmetic, so no tolerance is needed. The swing nudge isn't part
// of the comparison.
bool SameEvents(const Score& a, const Score& b) {
    if (a.events.size() != b.events.size()) return false;
    for (size_t i = 0; i < a.events.size(); ++i) {
        const auto &x = a.events[i], &y = b.events[i];
        if (x.instrument != y.instrument || x.beat != y.beat || x.pitch != y.pitch || x.length != y.length ||
            x.velocity != y.velocity)
            return false;
    }
    return true;
}

TEST(Arranger, SameRecipeSameScoreOtherSeedOtherSong) {
    const Score a = Arranger::Compose(Recipes()[2]);
    EXPECT_TRUE(SameEvents(a, Arranger::Compose(Recipes()[2])));
    // Only the seed changes, so any difference in the events comes from it.
    SongRecipe other = Recipes()[2];
    other.seed = 99;
    EXPECT_FALSE(SameEvents(a, Arranger::Compose(other)));
}

TEST(Arranger, FormHasEverySectionInOrderAndFitsTheLength) {
    for (const auto& recipe : Recipes()) {
        SCOPED_TRACE(StyleProfile::For(recipe.style).name);
        const Score s = Arranger::Compose(recipe);
        ASSERT_GE(s.sections.size(), 5u);
        EXPECT_EQ(s.sections.front().kind, SectionKind::Intro);
        EXPECT_EQ(s.sections.back().kind, SectionKind::Outro);
        std::set<SectionKind> kinds;
        // Counts the bars covered so far. Each section must start exactly where the one before it
        // ended.
        int bar = 0;
        for (const auto& sec : s.sections) {
            kinds.insert(sec.kind);
            EXPECT_EQ(sec.startBar, bar);  // no gaps, no overlaps; a drop always follows a build
            EXPECT_EQ(sec.bars % 4, 0);
            bar += sec.bars;
        }
        // The first drop is climbed to.
        for (size_t i = 1; i < s.sections.size(); ++i) {
            if (s.sections[i].kind == SectionKind::Drop) {
                EXPECT_EQ(s.sections[i - 1].kind, SectionKind::Build);
                // Only the first drop is held to this rule. Some forms put two drops in a row, so
                // a later drop may follow another drop.
                break;
            }
        }
        EXPECT_EQ(kinds.size(), 5u);
        // Sections come in multiples of four bars, so a requested length can rarely be met
        // exactly. At 90 bpm four bars last about 10.7 s, and a request for 100 s accepts 88 to
        // 112 s.
        EXPECT_NEAR(s.LengthSeconds(), recipe.lengthSeconds, recipe.lengthSeconds * 0.12);
    }
}

TEST(Arranger, EveryPitchIsInTheKeyAndTheBassPlaysTheChords) {
    for (const auto& recipe : Recipes()) {
        SCOPED_TRACE(StyleProfile::For(recipe.style).name);
        const Score s = Arranger::Compose(recipe);
        std::set<int> scale;
        // Reduces the scale to pitch classes, so notes in any octave can be looked up: with key 7,
        // a step of 5 gives 12 and becomes 0.
        for (int st : MusicTheory::ScaleSteps(s.mode)) scale.insert((s.key + st) % 12);
        int bassOnChord = 0, bass = 0, strongLead = 0, strongOnChord = 0;
        for (const auto& e : s.events) {
            // Drums and risers carry no note of the harmony, so their pitch field isn't held to
            // the key.
            if (IsDrum(e.instrument) || e.instrument == Instrument::Riser) continue;
            EXPECT_TRUE(scale.count(e.pitch % 12)) << InstrumentName(e.instrument) << " pitch " << e.pitch;
            const Chord* c = s.ChordAt(e.beat);
            ASSERT_NE(c, nullptr);
            if (e.instrument == Instrument::Bass) {
                ++bass;
                const int pc = e.pitch % 12;
                // The chord that begins where this one ends. At the end of the song there may be
                // none, or the same chord again, and both are ruled out below. For a chord at beat
                // 4 lasting 4, a bass note from beat 7 on may be a passing step if it lies within
                // two semitones of the next root.
                const Chord* next = s.ChordAt(c->beat + c->length);
                // Roots and fifths, or a passing step into the next chord's root.
                const bool approach = next && next != c && e.beat >= c->beat + c->length - 1 &&
                                      std::abs(e.pitch - next->root) <= 2;
                if (pc == c->tones[0] || (c->tones.size() > 2 && pc == c->tones[2]) || approach)
                    ++bassOnChord;
            }
            if (e.instrument == Instrument::Pad || e.instrument == Instrument::Chord ||
                e.instrument == Instrument::Keys) {
                EXPECT_TRUE(MusicTheory::InChord(e.pitch, c->tones)) << "beat " << e.beat;
            }
            // Beats are counted from 0, so multiples of 2 are beats 1 and 3 of a bar. Notes on
            // them are stored as whole numbers, which makes the exact comparison sound.
            const bool onHalfBar = std::fmod(e.beat, 2.0) == 0.0;
            if (e.instrument == Instrument::Lead && onHalfBar) {
                ++strongLead;
                if (MusicTheory::InChord(e.pitch, c->tones)) ++strongOnChord;
            }
        }
        EXPECT_EQ(bassOnChord, bass);
        // The melody is built on the chords: its notes on beats 1 and 3 are chord tones.
        ASSERT_GT(strongLead, 0);
        // Must be more than eight tenths: with 30 strong lead notes, 30 * 8 / 10 is 24, so at
        // least 25 have to be chord tones.
        EXPECT_GT(strongOnChord, strongLead * 8 / 10);
    }
}

TEST(Arranger, HookComesBackInEveryDropAndDropsAreTheFullestPart) {
    const Score s = Arranger::Compose(Recipes()[2]);
    std::vector<std::vector<int>> hooks;
    std::map<SectionKind, std::set<Instrument>> playing;
    for (const auto& sec : s.sections) {
        // The hook is read from the first two bars of a drop, 8 beats, while the set of playing
        // instruments is gathered over the whole section.
        const double from = sec.startBar * 4.0, to = from + 8.0;
        std::vector<int> hook;
        for (const auto& e : s.events) {
            if (e.beat >= sec.startBar * 4.0 && e.beat < (sec.startBar + sec.bars) * 4.0)
                playing[sec.kind].insert(e.instrument);
            // Softer lead notes, at velocity 0.5 or below, are left out, so they may differ
            // between drops without breaking the rule that the hook returns.
            if (sec.kind == SectionKind::Drop && e.instrument == Instrument::Lead && e.beat >= from &&
                e.beat < to && e.velocity > 0.5f)
                hook.push_back(e.pitch);
        }
        if (sec.kind == SectionKind::Drop) hooks.push_back(hook);
    }
    // Two drops at least, and a first hook with notes in it; otherwise the comparison of hooks
    // would pass without showing anything.
    ASSERT_GE(hooks.size(), 2u);
    EXPECT_FALSE(hooks[0].empty());
    for (const auto& h : hooks) EXPECT_EQ(h, hooks[0]);
    EXPECT_TRUE(playing[SectionKind::Drop].count(Instrument::Kick));
    EXPECT_TRUE(playing[SectionKind::Drop].count(Instrument::Bass));
    EXPECT_TRUE(playing[SectionKind::Drop].count(Instrument::Lead));
    EXPECT_FALSE(playing[SectionKind::Break].count(Instrument::Kick));  // the break breathes
    EXPECT_TRUE(playing[SectionKind::Build].count(Instrument::Riser));
    EXPECT_GT(playing[SectionKind::Drop].size(), playing[SectionKind::Break].size());
}

TEST(Arranger, FormsAndModesDiffer) {
    std::set<std::vector<int>> forms;
    std::set<int> modes;
    for (int f = 0; f < 4; ++f) {
        SongRecipe r = Recipes()[1];
        r.form = f;
        // Gives modes 2 to 5 to forms 0 to 3, so four forms and four modes are covered in four
        // scores.
        r.mode = f + 2;
        const Score s = Arranger::Compose(r);
        std::vector<int> shape;
        for (const auto& sec : s.sections) shape.push_back(static_cast<int>(sec.kind));
        forms.insert(shape);
        modes.insert(s.mode);
        EXPECT_EQ(s.minor, MusicTheory::MinorThird(r.mode));
    }
    EXPECT_EQ(forms.size(), 4u);
    EXPECT_EQ(modes.size(), 4u);
}

// A swung style swings as a band does: every part's off sixteenths come late, not the hats alone,
// and the chart's hops are where the notes are heard.
TEST(Arranger, SwingMovesEveryPartAndTheChartFollowsIt) {
    for (const auto& recipe : Recipes()) {
        const StyleProfile& prof = StyleProfile::For(recipe.style);
        SCOPED_TRACE(prof.name);
        const Score s = Arranger::Compose(recipe);
        std::set<Instrument> swungParts;
        for (const auto& e : s.events) {
            // Position counted in sixteenths: beat 1.75 is step 7, odd and so an off sixteenth,
            // while beat 1.5 is step 6 and stays straight. Notes that fall between sixteenths
            // don't count as off sixteenths either and must have no nudge.
            const double steps = e.beat / 0.25;
            const bool offSixteenth =
                std::fabs(steps - std::round(steps)) < 1e-9 && std::llround(steps) % 2 != 0;
            if (!offSixteenth) {
                EXPECT_EQ(e.nudgeBeats, 0.0) << InstrumentName(e.instrument) << " at " << e.beat;
                continue;
            }
            if (e.nudgeBeats > 0) swungParts.insert(e.instrument);
            // When the whole band swings, the delay is the same for every part: the swing share of
            // a sixteenth, so a swing of 0.2 would move a note by 0.05 of a beat.
            if (prof.swingAll) {
                EXPECT_DOUBLE_EQ(e.nudgeBeats, prof.swing * 0.25);
            }
        }
        if (prof.swingAll) {
            EXPECT_TRUE(swungParts.count(Instrument::Lead) || swungParts.count(Instrument::Bass));
            EXPECT_GT(swungParts.size(), 2u);
        } else if (prof.swing == 0) {
            EXPECT_TRUE(swungParts.empty());
        }
        // Times are rounded to whole milliseconds so that they can be looked up in a set. The
        // check goes one way: every chart event must match a sound, but the chart may leave sounds
        // out.
        std::set<long long> heard;
        for (const auto& e : s.events)
            heard.insert(std::llround(ScoreEvents::BeatToMs(e.beat + e.nudgeBeats, s.bpm)));
        for (const auto& h : ScoreEvents::FromScore(s).events)
            EXPECT_TRUE(heard.count(std::llround(h.timeMs))) << h.timeMs;
    }
}

// Every style is a song of its own: groove, tempo range and sounds.
TEST(Arranger, EveryStyleHasItsOwnGroove) {
    std::set<std::string> names;
    std::set<std::vector<int>> kicks;
    for (Style st : StyleProfile::All()) {
        const StyleProfile& p = StyleProfile::For(st);
        EXPECT_TRUE(names.insert(p.name).second);
        EXPECT_EQ(StyleProfile::Parse(p.name), st);
        EXPECT_LT(p.bpmMin, p.bpmMax);
        // The middle of the style's own tempo range, with the same seed and length for each style,
        // so the groove differs because of the style.
        SongRecipe r = Recipe(st, 5, (p.bpmMin + p.bpmMax) / 2, 100);
        const Score s = Arranger::Compose(r);
        // One bar as 16 slots, each set if a kick falls there in any bar of a drop. A kick at beat
        // 5.5 is 1.5 into its bar and sets slot 6. The remainder by 16 brings a kick just before
        // the bar line, which rounds to 16, back to slot 0.
        std::vector<int> grid(16, 0);
        for (const auto& e : s.events)
            if (e.instrument == Instrument::Kick && s.SectionAt(e.beat).kind == SectionKind::Drop)
                grid[static_cast<size_t>(std::llround(std::fmod(e.beat, 4.0) * 4)) % 16] = 1;
        kicks.insert(grid);
    }
    EXPECT_EQ(names.size(), StyleProfile::All().size());
    EXPECT_FALSE(StyleProfile::Parse("polka").has_value());
    EXPECT_GE(kicks.size(), 4u);  // four on the floor, broken, two-step, boom bap ...
}

// The menu music loops: no intro, no ending, and its last bar leads straight back into its first.
TEST(Arranger, ALoopHasNoEnds) {
    SongRecipe r = Recipe(Style::Chill, 20240901, 88, 66);
    r.loop = true;
    const Score s = Arranger::Compose(r);
    EXPECT_NE(s.sections.front().kind, SectionKind::Intro);
    EXPECT_NE(s.sections.back().kind, SectionKind::Outro);
    const auto& last = s.sections.back();
    // The length must end with the last bar, since any extra beats would be heard as a gap when
    // the loop starts again.
    EXPECT_DOUBLE_EQ(s.lengthBeats, (last.startBar + last.bars) * 4.0);
}

TEST(SongRenderer, NotesStartOnTheirSampleAndTheMasterNeverClips) {
    SongRecipe recipe = Recipe(Style::House, 3, 120, 24);
    Score score = Arranger::Compose(recipe);
    // One kick alone at beat 8: its first sample is where the beat falls.
    Score one = score;
    // Only the notes are removed; tempo and length stay, so the kick is placed on the same time
    // grid as in the full song.
    one.events.clear();
    NoteEvent k;
    k.instrument = Instrument::Kick;
    k.beat = 8;
    k.velocity = 1;
    one.events.push_back(k);
    const StereoBuffer dry = SongRenderer::Render(one, recipe.style, recipe.seed, false);
    const long long at = SongRenderer::BeatToFrame(8, 120);
    // At 120 bpm, 8 beats last 4 s, and 4 * 44100 is 176400 frames.
    EXPECT_EQ(at, 176400);
    size_t first = 0;
    while (first < dry.frames() && std::fabs(dry.left[first]) < 1e-6f) ++first;
    EXPECT_EQ(static_cast<long long>(first), at);

    const StereoBuffer full = SongRenderer::Render(score, recipe.style, recipe.seed);
    EXPECT_NEAR(full.seconds(), score.LengthSeconds() + SongRenderer::kTailSeconds, 0.01);
    // Checked before the level, because comparisons with a value that is not a number are false
    // and could hide it from a search for the peak.
    for (size_t i = 0; i < full.frames(); ++i)
        ASSERT_TRUE(std::isfinite(full.left[i]) && std::isfinite(full.right[i]));
    // A ceiling of -1.2 dB is about 0.871 of full scale, with a small allowance for rounding.
    EXPECT_LE(full.Peak(), std::pow(10.0, -1.2 / 20.0) + 1e-4);
    EXPECT_GT(Mastering::LoudestRmsDb(full, 5.0), -18.0);  // mastered to a real level, not just quiet
}

TEST(Mastering, LimiterHoldsTheCeilingAndLeavesQuietPartsAlone) {
    StereoBuffer b(44100, 44100);
    for (size_t i = 0; i < b.frames(); ++i) {
        const float quiet = 0.1f * static_cast<float>(std::sin(i * 0.05));
        b.left[i] = b.right[i] = quiet;
    }
    for (size_t i = 22050; i < 22100; ++i) b.left[i] = 2.5f;  // a wild peak
    // Sample 1000 lies almost half a second before the loud stretch, so the limiter must give it
    // back unchanged; a gain applied to the whole buffer would fail here.
    const float before = b.left[1000];
    Mastering::Limit(b, 0.8, 0.004, 0.1);
    EXPECT_LE(b.Peak(), 0.8f + 1e-6f);
    EXPECT_FLOAT_EQ(b.left[1000], before);
}

TEST(Mp3, RoundTripKeepsLengthAndTiming) {
    // An impulse at a known sample must come back at that sample (the encoder's delay is removed).
    StereoBuffer b(44100, 44100 * 3);
    for (int i = 0; i < 200; ++i)
        b.left[66150 + i] = b.right[66150 + i] = 0.7f * static_cast<float>(std::exp(-i / 30.0));
    std::string err;
    Mp3Writer::Options o;
    o.title = "Impulse";
    const std::string mp3 = Mp3Writer::Encode(b, o, err);
    ASSERT_FALSE(mp3.empty()) << err;
    EXPECT_EQ(mp3.substr(0, 3), "ID3");
    EXPECT_EQ(mp3, Mp3Writer::Encode(b, o, err));  // same samples, same bytes
    StereoBuffer back;
    ASSERT_TRUE(Mp3Reader::Decode(mp3, back, err)) << err;
    // The length must match to the frame, so the padding that MP3 coding adds at both ends has to
    // be trimmed.
    EXPECT_EQ(back.frames(), b.frames());
    // Finds the loudest sample of the decoded left channel. The impulse is loudest at its first
    // sample, frame 66150 or 1.5 s, so this position shows any shift in time.
    size_t peak = 0;
    for (size_t i = 0; i < back.frames(); ++i)
        if (std::fabs(back.left[i]) > std::fabs(back.left[peak])) peak = i;
    EXPECT_NEAR(static_cast<double>(peak), 66150.0, 44.0);  // within 1 ms
}

TEST(Mp3, ReaderAndWriterRefuseBadInput) {
    StereoBuffer out;
    std::string err;
    EXPECT_FALSE(Mp3Reader::Decode("this is not audio at all, just some words in a file", out, err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(Mp3Reader::Decode("", out, err));
    StereoBuffer nan(44100, 100);
    // A single bad sample among 100 frames is enough to refuse the whole buffer. Failure shows as
    // an empty string, with the reason in err.
    nan.left[50] = std::nanf("");
    EXPECT_TRUE(Mp3Writer::Encode(nan, Mp3Writer::Options{}, err).empty());
    EXPECT_NE(err.find("not a number"), std::string::npos);
}

}  // namespace
