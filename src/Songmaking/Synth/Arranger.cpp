/*
 * Composes a whole song as a list of timed notes from a recipe and a seed. Arranger::Compose hands
 * the recipe to a Composer, whose Run first plans key, form, chords, drum and bass patterns and
 * the melodies, in that order because each plan reads the ones before it. Then it walks the
 * sections from first to last and appends notes for drums, bass, chords and lead to one shared
 * score. The sections must be composed in song order, since the last chord voicing, the count of
 * hook passes and the random streams carry over from one to the next. At the end the notes are
 * sorted by beat.
 */
#include "Songmaking/Synth/Arranger.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Songmaking/Synth/MusicTheory.h"
#include "Songmaking/Synth/Rng.h"

namespace ContentTools {
namespace {

constexpr double kStep = 0.25;  // a sixteenth, in beats

// Strength of one pattern character. Whatever is not one of the four letters counts as silence, so
// '.' needs no case; Pattern and PatternChord skip a step at 0. Bass patterns have their own
// letters and do not come through here.
float Level(char c) {
    switch (c) {
        case 'X':
            return 1.0f;
        case 'x':
            return 0.85f;
        case 'o':
            return 0.6f;
        case 'g':
            return 0.35f;
        default:
            return 0.0f;
    }
}

// One onset of a melody rhythm, in sixteenths from the start of its unit.
struct RhythmNote {
    int step = 0;
    int length = 1;
};

// A melody note in scale degrees, before it meets the chords.
struct MelodyNote {
    // Counted from the start of the line, not of the song: PlayLine adds the start beat, so one
    // line can be played in many places.
    int step = 0;
    int length = 1;
    // Steps of the scale from leadTonic_, which is degree 0. It may be negative or pass 6, each 7
    // being one octave.
    int degree = 0;
    // Strong notes are the ones Refit moves when the line is played over other chords; the rest
    // keep their degree.
    bool strong = false;
    float velocity = 0.8f;
};

// Holds one song in the making. Run appends to score_ and never clears it, so a Composer is good
// for one call.
class Composer {
public:
    // The recipe is kept by reference and must outlive the Composer.
    explicit Composer(const SongRecipe& recipe)
        : recipe_(recipe), prof_(StyleProfile::For(recipe.style)), rng_(recipe.seed ^ 0x5EED5EEDULL) {}

    // PlanHarmony needs the key and the sections' bars, and PlanGroove ends in MakeHooks, which
    // looks up the chords under the first drop and the first break. Moving a plan ahead of what it
    // reads would leave it working on empty data.
    Score Run() {
        score_.title = recipe_.title;
        score_.bpm = recipe_.bpm;
        PlanKey();
        PlanForm();
        PlanHarmony();
        PlanGroove();
        for (size_t i = 0; i < score_.sections.size(); ++i) ComposeSection(i);
        if (!recipe_.loop) Ending();
        if (prof_.swingAll) {
            // The groove swings as a whole: every part's notes on the off sixteenths come late.
            for (auto& e : score_.events) {
                // Beat 1.75 is step 7, odd, so it comes late; beat 2.5 is step 10 and stays on
                // time.
                const double steps = e.beat / kStep;
                const long long k = std::llround(steps);
                // Assigned and not added, so a note Pattern has already swung is not pushed twice.
                // The tolerance leaves a note that lies between sixteenths alone.
                if (std::fabs(steps - k) < 1e-9 && (k % 2) != 0) e.nudgeBeats = prof_.swing * kStep;
            }
        }
        // Notes were appended section by section and voice by voice. A stable sort keeps that
        // order among notes on the same beat, so the result does not depend on the library's sort.
        // The nudge takes no part in the order.
        std::stable_sort(score_.events.begin(), score_.events.end(),
                         [](const NoteEvent& a, const NoteEvent& b) { return a.beat < b.beat; });
        return score_;
    }

private:
    // ---- plan ----------------------------------------------------------------------------------

    void PlanKey() {
        // rng_ itself is never drawn from here, just forked with a different number for each
        // purpose. Within one stream the order of draws matters: adding or dropping one shifts the
        // later ones and changes the song a seed gives.
        Rng r = rng_.Fork(1);
        // A negative key means "choose one"; 13 wraps to 1. A given key skips the draw, so the
        // chance of minor below then falls on an earlier number of the stream.
        score_.key = recipe_.key >= 0 ? recipe_.key % 12 : r.Range(0, 11);
        // Club styles lean minor; pop and chill are brighter more often.
        double pMinor = 0.75;
        // House, Trance and DrumAndBass are not listed and keep 0.75.
        if (prof_.style == Style::SynthPop) pMinor = 0.45;
        if (prof_.style == Style::Chill) pMinor = 0.5;
        if (prof_.style == Style::Funk) pMinor = 0.4;
        if (prof_.style == Style::Chiptune) pMinor = 0.3;
        if (prof_.style == Style::HipHop) pMinor = 0.7;
        if (prof_.style == Style::Garage) pMinor = 0.6;
        score_.minor = r.Chance(pMinor);
        score_.mode = score_.minor ? MusicTheory::kMinor : MusicTheory::kMajor;
        // A third of the songs take a mode instead: dorian or phrygian for the dark ones,
        // mixolydian or lydian for the bright ones.
        if (recipe_.mode >= 0) {
            // A mode from the recipe overrules the drawn major or minor. The flag must follow the
            // mode's third, because PlanHarmony chooses its progressions by it.
            score_.mode = recipe_.mode;
            score_.minor = MusicTheory::MinorThird(score_.mode);
        } else if (r.Chance(0.35)) {
            // Of the minor songs about 0.35 x 0.7 = 24.5% turn dorian and 10.5% phrygian; of the
            // major ones 21% turn mixolydian and 14% lydian.
            score_.mode = score_.minor ? (r.Chance(0.7) ? MusicTheory::kDorian : MusicTheory::kPhrygian)
                                       : (r.Chance(0.6) ? MusicTheory::kMixolydian : MusicTheory::kLydian);
        }
        // Sevenths are fixed for Chill and HipHop and drawn for House, Funk and Garage; the other
        // styles keep triads. The choice holds for every chord of the song, so all voicings have
        // the same number of notes.
        seventh_ =
            prof_.style == Style::Chill || prof_.style == Style::HipHop ||
            ((prof_.style == Style::House || prof_.style == Style::Funk || prof_.style == Style::Garage) &&
             r.Chance(0.6));
        // Lead tonic in the style's register.
        leadTonic_ = score_.key + 60;
        while (leadTonic_ < prof_.leadLow + 3) leadTonic_ += 12;
        while (leadTonic_ > prof_.leadLow + 10) leadTonic_ -= 12;
    }

    // Picks a form, swaps it for a shorter one if it cannot be cut down far enough, then grows or
    // shrinks its parts four bars at a time until the total meets the target. Every part stays a
    // multiple of four bars, which the four-bar phrases in ComposeSection count on.
    void PlanForm() {
        // TargetBars gives a multiple of four and at least 24, so the branch for short pieces
        // below is taken at exactly 24.
        const int target = Arranger::TargetBars(recipe_.lengthSeconds, recipe_.bpm);
        using K = SectionKind;
        std::vector<std::pair<K, int>> form;
        // Forms: the club form (a long build into each drop), the pop form (the hook early, a
        // verse-like break between choruses), A A B A (two drops in a row, a break, the drop
        // again) and the slow burn (a long climb, one long drop, a short break, the last drop).
        static const std::vector<std::vector<std::pair<K, int>>> kForms = {
            {{K::Intro, 8},
             {K::Build, 8},
             {K::Drop, 16},
             {K::Break, 8},
             {K::Build, 4},
             {K::Drop, 16},
             {K::Outro, 8}},
            {{K::Intro, 4},
             {K::Build, 4},
             {K::Drop, 8},
             {K::Break, 8},
             {K::Build, 4},
             {K::Drop, 8},
             {K::Break, 4},
             {K::Drop, 8},
             {K::Outro, 4}},
            {{K::Intro, 4},
             {K::Build, 4},
             {K::Drop, 8},
             {K::Drop, 8},
             {K::Break, 8},
             {K::Build, 4},
             {K::Drop, 8},
             {K::Outro, 4}},
            {{K::Intro, 8},
             {K::Build, 8},
             {K::Build, 4},
             {K::Drop, 16},
             {K::Break, 4},
             {K::Drop, 16},
             {K::Outro, 4}},
        };
        // An index past the end wraps: with four forms, 5 gives form 1. A negative one asks for a
        // random form.
        formIndex_ = recipe_.form >= 0
                         ? recipe_.form % static_cast<int>(kForms.size())
                         : static_cast<int>(rng_.Fork(6).Range(0, static_cast<int>(kForms.size()) - 1));
        // The order of these tests decides. A loop comes first whatever its length; it skips the
        // check for a shorter form and the extra drop, but is still grown or shrunk to the target
        // below.
        if (recipe_.loop)
            // A loop has no beginning or end: the calm part, the climb and the full part, round again.
            form = {{K::Break, 8}, {K::Build, 8}, {K::Drop, 16}};
        else if (target <= 24)
            // Short pieces (tests) keep one of every part.
            form = {{K::Intro, 4}, {K::Build, 4}, {K::Drop, 8}, {K::Break, 4}, {K::Outro, 4}};
        else if (prof_.style == Style::Chill && formIndex_ == 0)
            form = {{K::Intro, 4}, {K::Build, 4}, {K::Drop, 8}, {K::Break, 8},
                    {K::Build, 4}, {K::Drop, 8},  {K::Outro, 4}};
        else
            form = kForms[static_cast<size_t>(formIndex_)];
        // A form that cannot shrink to the length gives way to the shortest that can.
        auto shortest = [](const std::vector<std::pair<K, int>>& f) {
            int t = 0;
            // The least the shrink loop can reach, so these minima must agree with minBars there.
            // The first form gives two drops of 8 and five other parts of 4, 36 bars.
            for (auto& [k, b] : f) t += k == K::Drop ? 8 : 4;
            return t;
        };
        // The second form cannot go below 48 bars. For a target of 40 it gives way to the
        // seven-part form, whose least is 36; for 32 that is still too long and the five-part form
        // of 24 bars is used.
        if (!recipe_.loop && target > 24 && shortest(form) > target) {
            form = {{K::Intro, 4}, {K::Build, 4}, {K::Drop, 8}, {K::Break, 8},
                    {K::Build, 4}, {K::Drop, 8},  {K::Outro, 4}};
            if (shortest(form) > target)
                form = {{K::Intro, 4}, {K::Build, 4}, {K::Drop, 8}, {K::Break, 4}, {K::Outro, 4}};
        }
        auto total = [&] {
            int t = 0;
            for (auto& f : form) t += f.second;
            return t;
        };
        // Long songs get a third drop after a second break.
        if (!recipe_.loop && target >= total() + 24)
            form.insert(form.end() - 1, {{K::Break, 8}, {K::Build, 4}, {K::Drop, 8}});
        // Drops stand here twice and so get two of every six turns. For a target of 128 bars the
        // first form's 68 have become 88 with the third drop, and ten turns of four bars supply
        // the other 40.
        const std::vector<K> growOrder = {K::Drop, K::Break, K::Drop, K::Intro, K::Build, K::Outro};
        size_t g = 0;
        while (total() < target) {
            K want = growOrder[g++ % growOrder.size()];
            // The drop or break with the fewest bars grows first.
            int best = -1;
            // The strict comparison lets the earliest of equally short parts grow first. A loop
            // has no intro or outro, so their turns find nothing and pass.
            for (size_t i = 0; i < form.size(); ++i)
                if (form[i].first == want && (best < 0 || form[i].second < form[best].second))
                    best = static_cast<int>(i);
            // No part grows past 32 bars; a turn that meets a full one adds nothing.
            if (best >= 0 && form[best].second < 32) form[best].second += 4;
            // Once all parts are full the target cannot be reached. This ends the loop and the
            // piece stays shorter than asked.
            if (g > 200) break;
        }
        // The drop comes last, so the calm parts give up bars first. Cutting the first form from
        // 68 to 60 takes four bars from the outro and four from the intro and leaves the drops
        // whole.
        const std::vector<K> shrinkOrder = {K::Outro, K::Intro, K::Break, K::Build, K::Drop};
        g = 0;
        while (total() > target && g < 200) {
            K want = shrinkOrder[g++ % shrinkOrder.size()];
            const int minBars = want == K::Drop ? 8 : 4;
            int best = -1;
            // Here the longest part of the kind is cut, so parts of one kind draw level before
            // reaching their minimum.
            for (size_t i = 0; i < form.size(); ++i)
                if (form[i].first == want && form[i].second > minBars &&
                    (best < 0 || form[i].second > form[best].second))
                    best = static_cast<int>(i);
            if (best >= 0) form[best].second -= 4;
        }
        // Sections are laid end to end from bar 0 with no gaps. PlanHarmony and ComposeSection
        // both take their beats from startBar.
        int bar = 0;
        for (auto& [kind, bars] : form) {
            Section s;
            s.kind = kind;
            s.startBar = bar;
            s.bars = bars;
            switch (kind) {
                case K::Intro:
                    s.energy = 0.35f;
                    break;
                case K::Build:
                    s.energy = 0.6f;
                    break;
                case K::Drop:
                    s.energy = 1.0f;
                    break;
                case K::Break:
                    s.energy = 0.3f;
                    break;
                case K::Outro:
                    s.energy = 0.35f;
                    break;
            }
            score_.sections.push_back(s);
            bar += bars;
        }
        // One closing bar: the last hit and its ring (a loop runs straight back to its start).
        totalBars_ = recipe_.loop ? bar : bar + 1;
        // Four beats to the bar throughout: a 60-bar form with its closing bar is 61 bars, 244
        // beats.
        score_.lengthBeats = totalBars_ * 4.0;
    }

    // Fills score_.chords so that the sections, and the closing bar if there is one, are covered
    // without gaps. The progression starts afresh with each section, which lets a hook written
    // over the first drop fit the later ones.
    void PlanHarmony() {
        Rng r = rng_.Fork(2);
        // Progressions in scale degrees; the loops most dance and pop music lives on.
        static const std::vector<std::vector<int>> kMinor = {
            {0, 5, 2, 6}, {0, 3, 5, 4}, {0, 6, 5, 6}, {5, 6, 0, 0}, {0, 5, 3, 4}, {0, 2, 6, 5}, {3, 4, 0, 0}};
        static const std::vector<std::vector<int>> kMajor = {{0, 4, 5, 3}, {5, 3, 0, 4}, {0, 5, 3, 4},
                                                             {3, 4, 2, 5}, {0, 3, 5, 4}, {3, 0, 4, 5}};
        static const std::vector<std::vector<int>> kChillMajor = {{1, 4, 0, 5}, {3, 2, 1, 0}, {0, 5, 1, 4}};
        const bool jazzy = prof_.style == Style::Chill || prof_.style == Style::HipHop;
        // The split between jazzy and plain progressions is for major songs; minor ones share one
        // pool in all styles.
        const auto& pool = score_.minor ? kMinor : (jazzy ? kChillMajor : kMajor);
        progA_ = pool[r.Range(0, static_cast<int>(pool.size()) - 1)];
        // Draws again until the break's progression differs from the main one. It ends because
        // each pool holds several different progressions; a pool of equal entries would spin here
        // for ever.
        do {
            progB_ = pool[r.Range(0, static_cast<int>(pool.size()) - 1)];
        } while (progB_ == progA_ && pool.size() > 1);

        const double chordBeats = prof_.chordBars * 4.0;
        for (const auto& s : score_.sections) {
            // The break alone has its own progression, so coming back to the first one is heard as
            // a return.
            const auto& prog = s.kind == SectionKind::Break ? progB_ : progA_;
            for (int b = 0; b < s.bars; b += prof_.chordBars) {
                Chord c;
                c.beat = (s.startBar + b) * 4.0;
                // The last chord is cut at the section's end if chordBars does not divide it, so
                // it cannot run into the next section.
                c.length = std::min(chordBeats, (s.bars - b) * 4.0);
                // With two bars to a chord, bar 6 gives 6 / 2 = 3, the fourth degree of the
                // progression; bar 8 starts it again.
                const int degree = prog[(b / prof_.chordBars) % prog.size()];
                c.tones = MusicTheory::ChordTones(score_.key, score_.mode, degree, seventh_);
                c.root = 36 + c.tones[0];
                // Keeps the bass low. A first tone of 9 gives 45 and stays, 10 gives 46 and drops
                // to 34, so first tones from 0 to 11 put the root between 34 and 45.
                if (c.root > 45) c.root -= 12;
                score_.chords.push_back(c);
            }
        }
        // The closing bar rests on the tonic (a loop has none).
        if (recipe_.loop) return;
        // Covers the bar PlanForm added after the last section. Ending looks this chord up, and
        // the bass of the last section may look ahead to it.
        Chord last;
        last.beat = (totalBars_ - 1) * 4.0;
        last.length = 4;
        last.tones = MusicTheory::ChordTones(score_.key, score_.mode, 0, seventh_);
        last.root = 36 + last.tones[0];
        if (last.root > 45) last.root -= 12;
        score_.chords.push_back(last);
    }

    // Chooses one bar of steps, sixteen characters each a sixteenth, for every voice the style
    // uses. The sections repeat these strings, so a song keeps its groove; the second picks are
    // heard from the second drop on.
    void PlanGroove() {
        Rng r = rng_.Fork(3);
        // Two different picks of a pool: the first drop's pattern and the one later drops vary to.
        auto pick2 = [&](const std::vector<std::string>& v, std::string& a, std::string& b) {
            const int n = static_cast<int>(v.size());
            // The second pick is an offset of 1 to n - 1 from the first, so it cannot be the same
            // entry: with n = 3, i = 2 and offset 2 it is (2 + 2) % 3 = 1. A pool of one gives the
            // same pattern twice.
            const int i = r.Range(0, n - 1);
            a = v[static_cast<size_t>(i)];
            b = n > 1 ? v[static_cast<size_t>((i + r.Range(1, n - 1)) % n)] : a;
        };
        auto pick = [&](const std::vector<std::string>& v) {
            return v[static_cast<size_t>(r.Range(0, static_cast<int>(v.size()) - 1))];
        };
        // Steps 4 and 12, the second and fourth beats, the same in every style.
        clap_ = "....x.......x...";
        // Voices a style does not set below keep this value; Chiptune, for one, sets neither open
        // hat nor shaker.
        ohat_ = shaker_ = perc_ = percB_ = "";
        switch (prof_.style) {
            case Style::House:
                pick2({"x...x...x...x...", "x...x...x...x..x", "x...x...x..xx..."}, kick_, kickB_);
                pick2({"gg.ggg.ggg.ggg.g", "g.g.g.g.g.g.g.gg", "ggogggogggogggog", "..g...g...g...g.",
                       "g.gog.gog.gog.go"},
                      chat_, chatB_);
                ohat_ = pick({"..o...o...o...o.", "..o...o...o..oo.", ""});
                shaker_ = pick({"..g...g...g...g.", "g.gg.g.gg.gg.g.g", "", ""});
                pick2({"", "...x......x.....", "......x.......x.", "x..x..x..x..x..."}, perc_, percB_);
                // Bass letters choose a chord note and not a loudness: R the root, O the octave
                // above, F the fifth. BassPitch reads them.
                bass_ =
                    pick({"..R...R...R...R.", "..R...R..RR...O.", "..R..R....R..R.O", "R..R..R.R..R..O."});
                // Steps on which the whole chord is struck, read by PatternChord with the drum
                // letters.
                stab_ =
                    pick({"...x..x...x..x..", "..x..x....x..x..", "x..x..x...x..x..", "x.x...x.x...x..."});
                break;
            case Style::Trance:
                pick2({"x...x...x...x...", "x...x...x...x.x."}, kick_, kickB_);
                pick2({"gogogogogogogogo", "ggogggogggogggog", "..o...o...o...o.", "g.o.g.o.g.o.g.og"}, chat_,
                      chatB_);
                ohat_ = pick({"..o...o...o...o.", "", "..o...o...o...oo"});
                pick2({"", "............x.x.", "...x...x...x...x"}, perc_, percB_);
                bass_ = pick({".RRR.RRR.RRR.RRR", ".RRO.RRO.RRO.RRO", "..RR..RR..RR..RO"});
                stab_ = pick({"..x...x...x...x.", "x..x..x...x..x..", "..x.....x.x....."});
                break;
            case Style::SynthPop:
                pick2({"x.......x.......", "x.......x.x.....", "x......xx.......", "x..x....x......."}, kick_,
                      kickB_);
                pick2({"x.o.x.o.x.o.x.o.", "xgogxgogxgogxgog", "x...x...x...x...", "x.x.x.x.x.x.x.xx"}, chat_,
                      chatB_);
                ohat_ = pick({"..............o.", "", "......o.......o."});
                shaker_ = pick({"", "g.g.g.g.g.g.g.g."});
                pick2({"", "..x.......x.....", "...x...x...x...x"}, perc_, percB_);
                bass_ =
                    pick({"R.R.R.R.R.R.R.O.", "R.RRR.RRR.RRR.RO", "R...R.R.R...R.O.", "RRO.RRO.RRO.RRO."});
                stab_ = pick({"x.....x.....x...", "x..x..x...x.....", "..x...x...x...x."});
                break;
            case Style::Chill:
                pick2({"x......x..x.....", "x.........x.....", "x......x.x......", "x..x......x..x.."}, kick_,
                      kickB_);
                pick2({"xgogxgogxgogxgog", "x.o.xgo.x.o.xgog", "x.x.x.x.x.x.x.x.", "..x...x...x...x."}, chat_,
                      chatB_);
                shaker_ = pick({"..o...o...o...o.", "g.g.g.g.g.g.g.g.", ""});
                pick2({"", "......x.......x.", "...x......x....."}, perc_, percB_);
                // A marker and not a step pattern: ComposeBassBar compares the whole string before
                // it reads bass_ by steps. "D" below works the same way.
                bass_ = "L";  // long roots with an approach note, composed per bar
                stab_ =
                    pick({"x......x..x.....", "x.....x.....x...", "...x..x....x....", "x...x...x...x..."});
                break;
            case Style::DrumAndBass:
                pick2({"x.........x.....", "x.........x..x..", "x.....x...x.....", "x.........xx...."}, kick_,
                      kickB_);
                pick2({"x.o.x.o.x.o.x.o.", "xgoxxgoxxgoxxgox", "x.oxx.o.x.oxx.og", "x.x.x.x.x.x.x.x."}, chat_,
                      chatB_);
                shaker_ = pick({"", "g.g.g.g.g.g.g.g."});
                pick2({"", ".......x.......x", "..x.......x....."}, perc_, percB_);
                bass_ = "D";  // reese: long notes, composed per bar
                stab_ = pick({"x...............", "x.....x.........", "......x.......x."});
                break;
            case Style::Funk:
                // Disco's open hats on the off-beats over a straight four, the bass in octaves.
                pick2({"x...x...x...x...", "x...x...x..xx...", "x...x..xx...x..."}, kick_, kickB_);
                pick2({"x.x.x.x.x.x.x.x.", "xxoxxxoxxxoxxxox", "x.xxx.xxx.xxx.xx"}, chat_, chatB_);
                ohat_ = pick({"..o...o...o...o.", "..o...o...o...oo"});
                shaker_ = pick({"gggggggggggggggg", ""});
                pick2({"..x..x....x..x..", "", "x..x..x..x......"}, perc_, percB_);
                bass_ = pick({"R..OR.R..R.OR.F.", "R.OR.OR.R.OR.OR.", "R..R.OR.R..RO.F."});
                stab_ = pick({"..x...x...x...x.", ".x.x...x.x.x...x", "x..x..x..x..x..."});
                break;
            case Style::HipHop:
                // Boom bap: a lazy kick, a hard snare on two and four, everything swung.
                pick2({"x......x..x.....", "x.........xx....", "x..x......x..x..", "x.......xx......"}, kick_,
                      kickB_);
                pick2({"x.x.x.x.x.x.x.x.", "x.xxx.xxx.xxx.xx", "x.o.x.o.x.o.x.o."}, chat_, chatB_);
                ohat_ = pick({"", "..............o."});
                pick2({"", ".......x.......x", "...x.......x...."}, perc_, percB_);
                bass_ = "L";
                stab_ = pick({"x.....x...x.....", "x......x......x.", "x...........x..."});
                break;
            case Style::Chiptune:
                // The 8-bit console: a noise channel for drums, octave bass, arpeggiated chords.
                pick2({"x.......x.x.....", "x...x...x...x...", "x.....x.x......."}, kick_, kickB_);
                pick2({"x.x.x.x.x.x.x.x.", "xxxxxxxxxxxxxxxx", "x.xxx.xxx.xxx.xx"}, chat_, chatB_);
                pick2({"", "..x...x...x...x."}, perc_, percB_);
                bass_ = pick({"R.O.R.O.R.O.R.O.", "R.R.O.R.R.R.O.R.", "RROORROORROORROO"});
                stab_ = pick({"x.x...x.x...x...", "x...x...x...x...", "x..x..x..x..x..."});
                break;
            case Style::Garage:
                // Two-step: the kick skips the second and fourth beats, the shuffle is deep.
                pick2({"x.........x.....", "x......x..x.....", "x.........x..x..", "x.....x...x....."}, kick_,
                      kickB_);
                pick2({"..x...x...x...x.", "x.xxx.xxx.xxx.xx", "..xx..x...xx..x."}, chat_, chatB_);
                shaker_ = pick({"g.g.g.g.g.g.g.g.", ""});
                pick2({"...x..x....x..x.", "", "......x.....x..x"}, perc_, percB_);
                bass_ = pick({"R..R...R..R..O..", "R.....R...R.O...", "R..O..R...R..O.R"});
                stab_ = pick({"...x..x....x....", "..x..x....x..x..", "x..x...x..x....."});
                break;
        }
        kickPitch_ = r.Range(0, 2);
        // Which of three arpeggio figures the song starts from; ComposeChordBar turns it on by one
        // with each later drop.
        arpShape_ = r.Range(0, 2);
        // Which drums carry the groove: the hats or a shaker, a clap or a snare on the backbeat.
        hatVoice_ = r.Chance(0.3) ? Instrument::Shaker : Instrument::ClosedHat;
        // Hip-hop comps on an electric piano or on a sampled-sounding stab.
        comp_ = prof_.style == Style::HipHop && r.Chance(0.5) ? Instrument::Chord : Instrument::Keys;
        // The odds come to 35% snare, 0.65 x 0.2 = 13% rim and 52% clap. The drops of the club
        // styles use it; Chill and HipHop play the snare whatever is drawn.
        backbeat_ = r.Chance(0.35) ? Instrument::Snare : (r.Chance(0.2) ? Instrument::Rim : Instrument::Clap);
        MakeHooks();
    }

    // ---- melody --------------------------------------------------------------------------------

    std::vector<RhythmNote> RhythmFor(Rng& r, int beats, bool sparse) {
        // Cells of one beat (onset and length in sixteenths); -1 marks a two-beat note.
        struct Cell {
            std::vector<std::pair<int, int>> notes;
            // Relative weights, not percentages; they need not add up to anything.
            double weight;
        };
        // The code below names these cells by index: the weight changes, 0 as the quarter and 7 as
        // the rest on the last beat. Add new cells at the end and keep the order.
        std::vector<Cell> cells = {
            {{{0, 4}}, 3},                  // quarter
            {{{0, 2}, {2, 2}}, 3},          // two eighths
            {{{0, 3}, {3, 1}}, 2},          // dotted eighth, sixteenth
            {{{0, 1}, {1, 1}, {2, 2}}, 1},  // two sixteenths, eighth
            {{{0, 2}, {2, 1}, {3, 1}}, 1},  // eighth, two sixteenths
            {{{2, 2}}, 2},                  // off-beat eighth
            {{{1, 2}, {3, 1}}, 1.5},        // syncopation
            {{}, 1},                        // rest
            {{{0, 8}}, 1.5},                // half note
        };
        // Fast tempos and calm parts want fewer, longer notes.
        auto& w = cells;
        // Tested first, so calm parts have the same odds in every style. The half note rises from
        // 1.5 of 16 (about 9%) to 3 of 13.4 (about 22%). In the other branches, weights not named
        // keep the values above, and SynthPop keeps them all.
        if (sparse || prof_.style == Style::DrumAndBass) {
            w[0].weight = 4;
            w[1].weight = 1.5;
            w[2].weight = 1;
            w[3].weight = 0.2;
            w[4].weight = 0.2;
            w[5].weight = 1.5;
            w[6].weight = 0.5;
            w[7].weight = 1.5;
            w[8].weight = 3;
        } else if (prof_.style == Style::Chill || prof_.style == Style::HipHop) {
            w[2].weight = 3;
            w[5].weight = 3;
            w[6].weight = 2.5;
            w[3].weight = 0.5;
        } else if (prof_.style == Style::House || prof_.style == Style::Funk ||
                   prof_.style == Style::Garage) {
            w[5].weight = 3;
            w[6].weight = 2.5;
            w[1].weight = 3;
        } else if (prof_.style == Style::Trance || prof_.style == Style::Chiptune) {
            w[1].weight = 4;
            w[3].weight = 2;
            w[4].weight = 2;
            w[8].weight = 0.8;
        }
        std::vector<double> weights;
        for (auto& c : cells) weights.push_back(c.weight);
        std::vector<RhythmNote> out;
        int beat = 0;
        while (beat < beats) {
            size_t ci = r.Weighted(weights);
            if (cells[ci].notes.size() == 1 && cells[ci].notes[0].second == 8 && beat + 2 > beats) ci = 0;
            // The phrase breathes: its last beat is a rest or the tail of a long note.
            if (beat == beats - 1) ci = r.Chance(0.6) ? 7 : 0;
            // On beat 3 the dotted cell gives steps 12 and 15. Onsets come out in rising order,
            // which PlayLine needs to stop early.
            for (auto [on, len] : cells[ci].notes) out.push_back({beat * 4 + on, len});
            // A half note takes two beats. One drawn on the last beat but one fills the phrase to
            // its end, and the rule for the last beat is then not reached.
            beat += cells[ci].notes.size() == 1 && cells[ci].notes[0].second == 8 ? 2 : 1;
        }
        // When every draw was a rest, one half note stands in, so a phrase is never empty. It fits
        // even the shortest phrase asked for, two beats.
        if (out.empty()) out.push_back({0, 8});
        return out;
    }

    // Pitches for a rhythm over its chords, as scale degrees walking an arch, chord tones on
    // the strong beats.
    std::vector<MelodyNote> Melody(Rng& r, const std::vector<RhythmNote>& rhythm, double startBeat,
                                   int& degree) {
        std::vector<MelodyNote> out;
        // One degree inside the lead's range at each end, as room for the chord-tone search below,
        // which may step past the limit.
        const int lowDeg = MusicTheory::NearestDegree(leadTonic_, score_.mode, prof_.leadLow) + 1;
        const int highDeg = MusicTheory::NearestDegree(leadTonic_, score_.mode, prof_.leadHigh) - 1;
        // The arch turns halfway to the last onset, not halfway through the bars: with the last
        // note on step 28 it is 29 / 2 = 14, so notes before step 14 rise and the rest fall.
        int lastStep = rhythm.empty() ? 1 : rhythm.back().step + 1;
        for (size_t i = 0; i < rhythm.size(); ++i) {
            const auto& rn = rhythm[i];
            const double beat = startBeat + rn.step * kStep;
            const Chord* chord = score_.ChordAt(beat);
            // Strong means the first or third beat of a bar, or a note of six sixteenths or more:
            // a long note off the chord would be heard as wrong.
            const bool strong = (rn.step % 8 == 0) || rn.length >= 6;
            const bool onBeat = rn.step % 4 == 0;
            // Up through the first half, down through the second.
            const int dir = rn.step < lastStep / 2 ? 1 : -1;
            int target;
            // Weaker notes on a beat take a chord tone about six times in ten. The chance is not
            // drawn for strong notes, so the rhythm also decides how many numbers the stream uses.
            if (strong || (onBeat && r.Chance(0.6))) {
                target = degree + dir * r.Range(0, 2);
                target = NearestChordDegree(target, chord);
            } else {
                const double roll = r.Uniform();
                // Between the beats the line moves by one degree in 70% of cases, by two in 20%
                // and repeats in 10%, with no regard to the chord: these are passing notes.
                const int move = roll < 0.7 ? 1 : (roll < 0.9 ? 2 : 0);
                target = degree + dir * move;
            }
            // Turns back two degrees inside the limit. The search moves three degrees at most, so
            // the note ends no more than one past highDeg, which is the degree nearest leadHigh.
            // The low end mirrors this.
            if (target > highDeg) target = NearestChordDegree(highDeg - 2, chord);
            if (target < lowDeg) target = NearestChordDegree(lowDeg + 2, chord);
            // Also the caller's variable: on return it holds the last degree, from which the
            // caller may let the next phrase go on.
            degree = target;
            MelodyNote m;
            m.step = rn.step;
            m.length = rn.length;
            m.degree = degree;
            m.strong = strong;
            m.velocity =
                static_cast<float>((strong ? 0.92 : (onBeat ? 0.84 : 0.74)) + r.Uniform(-0.04, 0.04));
            out.push_back(m);
        }
        return out;
    }

    // Looks outwards up to three degrees and returns the input unchanged when there is no chord or
    // no chord tone that near.
    int NearestChordDegree(int degree, const Chord* chord) const {
        if (!chord) return degree;
        for (int d = 0; d <= 3; ++d) {
            // The lower neighbour is tried first and wins a tie: over a tonic triad, degree 1 goes
            // to 0 and not to 2.
            for (int s : {degree - d, degree + d})
                if (MusicTheory::InChord(MusicTheory::DegreePitch(leadTonic_, score_.mode, s), chord->tones))
                    return s;
        }
        return degree;
    }

    // The same line over other chords: strong notes move to the nearest chord tone.
    std::vector<MelodyNote> Refit(const std::vector<MelodyNote>& line, double startBeat) const {
        std::vector<MelodyNote> out = line;
        for (auto& m : out) {
            const Chord* chord = score_.ChordAt(startBeat + m.step * kStep);
            // Weak notes stay put, so the line keeps its shape while the notes that carry it
            // follow the harmony.
            if (m.strong) m.degree = NearestChordDegree(m.degree, chord);
        }
        return out;
    }

    // Writes each two-bar unit once, over the chords of the first drop or the first break.
    // ComposeLead later strings the units together and refits them to wherever they sound.
    void MakeHooks() {
        // The drop hook: eight bars as A A' A A'' (call and response, then an ending that settles).
        Rng r = rng_.Fork(4);
        const double dropStart = FirstBeatOf(SectionKind::Drop);
        auto a = RhythmFor(r, 8, false);
        // The line starts on the third, fourth or fifth of the scale. Melody leaves its last
        // degree here, and the endings below set out from it.
        int degree = r.Range(2, 4);
        hookA_ = Melody(r, a, dropStart, degree);
        // A': the first bar kept, the second answered.
        std::vector<RhythmNote> a2;
        for (auto& n : a)
            if (n.step < 16) a2.push_back(n);
        // A new bar of rhythm, moved 16 steps on to follow the bar that was kept.
        for (auto& n : RhythmFor(r, 4, false)) a2.push_back({n.step + 16, n.length});
        int d2 = hookA_.empty() ? degree : hookA_.front().degree;
        hookA2_ = Melody(r, a2, dropStart + 8, d2);
        // Melody has drawn fresh pitches for the kept bar too. Both lists begin with the same
        // rhythm notes, so copying by index restores the call exactly; velocities keep their small
        // differences.
        for (size_t i = 0; i < hookA2_.size() && i < hookA_.size() && hookA2_[i].step < 16; ++i)
            hookA2_[i].degree = hookA_[i].degree;
        // A'': ends on a long note near the tonic.
        std::vector<RhythmNote> a3;
        // Keeps the first bar and one more beat, leaves a gap before step 24, and closes on a
        // two-beat note.
        for (auto& n : a)
            if (n.step < 20) a3.push_back(n);
        a3.push_back({24, 8});
        int d3 = degree;
        hookA3_ = Melody(r, a3, dropStart + 24, d3);
        for (size_t i = 0; i < hookA3_.size() && i < hookA_.size() && hookA3_[i].step < 20; ++i)
            hookA3_[i].degree = hookA_[i].degree;
        if (!hookA3_.empty()) {
            // 6 x 4 x 0.25 is 6 beats, the place of step 24, so this is the chord under the
            // closing note.
            const Chord* c = score_.ChordAt(dropStart + 24 + 6 * 4 * kStep);
            // Rounds to the nearest tonic, for degrees from 0 up: 3 gives (3 + 3) / 7 = 0 and
            // stays at the low one, 4 or 5 gives 1 and goes to degree 7. The chord then has the
            // last word, as the tonic may not belong to it.
            hookA3_.back().degree = NearestChordDegree(7 * ((hookA3_.back().degree + 3) / 7), c);
            hookA3_.back().strong = true;
        }
        // The break melody: long notes, half the motion.
        Rng rb = rng_.Fork(5);
        const double breakStart = FirstBeatOf(SectionKind::Break);
        auto b = RhythmFor(rb, 8, true);
        // Drawn from r and not from rb, so the break's starting note depends on the hook's draws
        // as well.
        int db = r.Range(0, 2);
        breakLine_ = Melody(rb, b, breakStart, db);
        auto b2 = RhythmFor(rb, 8, true);
        // The second break line goes on from the note on which the first one stopped.
        int db2 = db;
        breakLine2_ = Melody(rb, b2, breakStart + 8, db2);
        // The variants: another answer to the call, another way to the settled ending.
        Rng rv = rng_.Fork(8);
        // Keeps the first bar, so the ear knows the hook, and draws a new answer. The variants
        // have a stream of their own, apart from the one the main hook is drawn from.
        std::vector<RhythmNote> v2;
        for (auto& n : a)
            if (n.step < 16) v2.push_back(n);
        for (auto& n : RhythmFor(rv, 4, false)) v2.push_back({n.step + 16, n.length});
        int dv = hookA_.empty() ? degree : hookA_.front().degree;
        hookB2_ = Melody(rv, v2, dropStart + 8, dv);
        for (size_t i = 0; i < hookB2_.size() && i < hookA_.size() && hookB2_[i].step < 16; ++i)
            hookB2_[i].degree = hookA_[i].degree;
        std::vector<RhythmNote> v3;
        for (auto& n : a)
            if (n.step < 16) v3.push_back(n);
        // Two beats of new rhythm fill steps 16 to 23, right up to the closing note at 24.
        for (auto& n : RhythmFor(rv, 2, false)) v3.push_back({n.step + 16, n.length});
        v3.push_back({24, 8});
        // Starts two degrees above the other ending, so that the two come down by different ways.
        int dv3 = degree + 2;
        hookB3_ = Melody(rv, v3, dropStart + 24, dv3);
        for (size_t i = 0; i < hookB3_.size() && i < hookA_.size() && hookB3_[i].step < 16; ++i)
            hookB3_[i].degree = hookA_[i].degree;
        if (!hookB3_.empty()) {
            const Chord* c = score_.ChordAt(dropStart + 24 + 6 * 4 * kStep);
            // The same rounding as for the main ending, then two degrees up: it aims for the third
            // above the tonic, so degree 5 gives 7 + 2 = 9 before the chord is asked.
            hookB3_.back().degree = NearestChordDegree(7 * ((hookB3_.back().degree + 3) / 7) + 2, c);
            hookB3_.back().strong = true;
        }
    }

    // 0 when the form has no such section. Every form in PlanForm has a drop and a break, the two
    // kinds asked for.
    double FirstBeatOf(SectionKind k) const {
        for (const auto& s : score_.sections)
            if (s.kind == k) return s.startBar * 4.0;
        return 0;
    }

    // Plays a line until untilBeat and cuts the last note there. It can stop at the first note
    // past the end because the steps rise. It appends directly and not through Add, so velocity
    // times gain must stay within 0 to 1.
    void PlayLine(const std::vector<MelodyNote>& line, double startBeat, double untilBeat, float gain,
                  int octave, Instrument inst) {
        for (const auto& m : line) {
            const double beat = startBeat + m.step * kStep;
            if (beat >= untilBeat) break;
            NoteEvent e;
            e.instrument = inst;
            e.beat = beat;
            const double len = m.length * kStep;
            // Short notes sound for 85% of their length and notes of a beat or more for 97%, which
            // leaves a gap before the next: an eighth lasts 0.425 beats, a quarter 0.97.
            e.length = std::min(len >= 1.0 ? len * 0.97 : len * 0.85, untilBeat - beat);
            e.pitch = MusicTheory::DegreePitch(leadTonic_, score_.mode, m.degree) + 12 * octave;
            e.velocity = m.velocity * gain;
            score_.events.push_back(e);
        }
    }

    // ---- sections ------------------------------------------------------------------------------

    void Add(Instrument inst, double beat, double length, int pitch, float velocity, double nudge = 0) {
        // A silent note makes no event, so callers may pass a level that has come down to 0.
        if (velocity <= 0.0f) return;
        NoteEvent e;
        e.instrument = inst;
        e.beat = beat;
        e.length = length;
        e.pitch = pitch;
        e.velocity = std::clamp(velocity, 0.0f, 1.0f);
        e.nudgeBeats = nudge;
        score_.events.push_back(e);
    }

    // Plays one bar of a drum pattern. The gain scales the letters' levels, and steps beyond the
    // end of a short pattern stay silent.
    void Pattern(Instrument inst, int bar, const std::string& pat, float gain, bool swing = false,
                 double length = kStep, int fromStep = 0, int toStep = 16) {
        if (pat.empty()) return;
        // One stream for all drum patterns, drawn once for each hit that sounds. A changed pattern
        // therefore also shifts the small loudness differences of the hits composed after it.
        Rng& r = humanise_;
        for (int s = fromStep; s < toStep && s < static_cast<int>(pat.size()); ++s) {
            const float v = Level(pat[s]);
            if (v <= 0) continue;
            // Swing delays the odd sixteenths and is kept apart from the beat, which stays exactly
            // on the grid for sorting and for the test in Run.
            const double nudge = swing && (s % 2 == 1) ? prof_.swing * kStep : 0.0;
            Add(inst, bar * 4.0 + s * kStep, length, 0, v * gain * static_cast<float>(r.Uniform(0.94, 1.0)),
                nudge);
        }
    }

    // Dance kits play claps on the backbeat and a kick from the first bar; chill and hip-hop
    // play a snare kit that comes in gradually.
    bool ClubDrums() const { return prof_.style != Style::Chill && prof_.style != Style::HipHop; }

    // Composes drums, bass and chords bar by bar, then the lead over the whole section, because
    // its phrases are longer than a bar.
    void ComposeSection(size_t index) {
        const Section& s = score_.sections[index];
        const bool dance = ClubDrums();
        const bool lastSection = index + 1 == score_.sections.size();
        const bool nextIsDrop = !lastSection && score_.sections[index + 1].kind == SectionKind::Drop;
        // In a drop, dropNumber is its own number, from 1; elsewhere it counts the drops gone by.
        // pass counts the earlier sections of the same kind.
        int dropNumber = 0, pass = 0;
        for (size_t i = 0; i <= index; ++i) {
            if (score_.sections[i].kind == SectionKind::Drop) ++dropNumber;
            if (i < index && score_.sections[i].kind == s.kind) ++pass;
        }
        // Later drops vary the groove: another kick, hat and percussion pattern of the song's own.
        const bool later = dropNumber >= 2;
        const std::string& kick = later ? kickB_ : kick_;
        const std::string& hats = later ? chatB_ : chat_;
        const std::string& perc = later ? percB_ : perc_;
        const bool dnb = prof_.style == Style::DrumAndBass;
        const bool snareToo = prof_.style == Style::SynthPop || dnb || prof_.style == Style::Garage ||
                              prof_.style == Style::Chiptune;

        for (int b = 0; b < s.bars; ++b) {
            const int bar = s.startBar + b;
            const double beat0 = bar * 4.0;
            const bool lastBar = b == s.bars - 1;
            const bool phraseEnd = (b % 8) == 7;
            // In an eight-bar outro this falls from 1 to 1 - 0.5 x 7 / 8 = 0.56; the outro gets
            // quieter but does not fade to nothing.
            const float fadeOut = s.kind == SectionKind::Outro ? 1.0f - 0.5f * b / std::max(1, s.bars) : 1.0f;
            switch (s.kind) {
                case SectionKind::Intro: {
                    // The intro builds up a phrase at a time: the beat, then the hats, then the rest.
                    const int phrase = b / 4;
                    if (dnb)
                        Pattern(Instrument::Kick, bar, "x.......x.......", 0.9f);
                    else if (dance || b >= 2)
                        Pattern(Instrument::Kick, bar, kick_, 0.95f);
                    // Intros of four bars have no second phrase, so their hats play from the
                    // start.
                    if (phrase >= 1 || s.bars <= 4) Pattern(hatVoice_, bar, chat_, 0.7f, true);
                    // In intros of up to eight bars the open hats enter at the half: from bar 2 of
                    // four, from bar 4 of eight, counting from 0.
                    if (phrase >= 2 || (s.bars <= 8 && b >= s.bars / 2)) {
                        Pattern(Instrument::OpenHat, bar, ohat_, 0.6f);
                        if (!dance) Pattern(Instrument::Rim, bar, clap_, 0.7f);
                    }
                    if (phrase >= 3) Pattern(Instrument::Rim, bar, perc_, 0.5f, true);
                    if (b == 0) Add(Instrument::Crash, beat0, 4, 0, 0.5f);
                    break;
                }
                case SectionKind::Build: {
                    // The kick drops out for the last bar before a drop: the drop lands harder.
                    const bool holdBack = nextIsDrop && lastBar && dance;
                    // Without the kick this bar is left to the hats and the snare roll.
                    // ComposeBassBar rests the club styles' bass in the same bar.
                    if (!holdBack) {
                        if (dnb)
                            Pattern(Instrument::Kick, bar,
                                    b < s.bars / 2 ? "x.......x......." : "x...x...x...x...", 0.9f);
                        else
                            Pattern(Instrument::Kick, bar, kick_, 0.95f);
                    }
                    Pattern(hatVoice_, bar, chat_, 0.75f, true);
                    // A later build climbs with a shaker too.
                    if (pass >= 1) Pattern(Instrument::Shaker, bar, "g.g.g.g.g.g.g.g.", 0.45f, true);
                    // Club claps stop halfway. In an eight-bar build that is just where SnareRoll
                    // takes over.
                    if (!dance)
                        Pattern(Instrument::Snare, bar, clap_, 0.7f);
                    else if (b < s.bars / 2)
                        Pattern(Instrument::Clap, bar, clap_, 0.8f);
                    SnareRoll(s, b, bar);
                    break;
                }
                case SectionKind::Drop: {
                    Pattern(Instrument::Kick, bar, kick, 1.0f);
                    if (dance) {
                        Pattern(backbeat_, bar, clap_, 0.9f);
                        // Lays a snare under the clap or rim in the styles that want it, and skips
                        // it when the backbeat is a snare already, which would sound the same hit
                        // twice.
                        if (snareToo && backbeat_ != Instrument::Snare)
                            Pattern(Instrument::Snare, bar, clap_, 0.95f);
                    } else {
                        Pattern(Instrument::Snare, bar, clap_, 0.85f);
                    }
                    Pattern(hatVoice_, bar, hats, 0.85f, true);
                    Pattern(Instrument::OpenHat, bar, ohat_, 0.7f);
                    Pattern(Instrument::Shaker, bar, shaker_, 0.6f, true);
                    Pattern(Instrument::Rim, bar, perc, 0.65f, true);
                    if (dnb) {
                        // Ghost snares keep the break rolling.
                        Pattern(Instrument::Snare, bar, b % 2 ? ".......g.g.....g" : ".......g......g.",
                                1.0f);
                    }
                    if (b % 8 == 0) Add(Instrument::Crash, beat0, 4, 0, b == 0 ? 0.85f : 0.6f);
                    // A 16-bar drop has one fill, in bar 7 counting from 0; its last bar gets
                    // none, as the next section brings its own change.
                    if (phraseEnd && !lastBar) Fill(bar);
                    break;
                }
                case SectionKind::Break: {
                    // The break thins out and comes back: hats only from its second phrase.
                    if (b >= 4 || s.bars <= 4) Pattern(hatVoice_, bar, chat_, 0.45f, true, kStep, 0, 16);
                    if (b >= s.bars / 2 && !dance) Pattern(Instrument::Rim, bar, clap_, 0.6f);
                    // Heard only in breaks longer than eight bars, which come from long targets.
                    if (b >= 8) Pattern(Instrument::Shaker, bar, "..g...g...g...g.", 0.5f, true);
                    if (b == 0) Add(Instrument::Crash, beat0, 4, 0, 0.55f);
                    break;
                }
                case SectionKind::Outro: {
                    Pattern(Instrument::Kick, bar, dnb ? "x.......x......." : kick_, 0.95f * fadeOut);
                    Pattern(hatVoice_, bar, chat_, 0.6f * fadeOut, true);
                    if (b < s.bars / 2)
                        Pattern(dance ? Instrument::Clap : Instrument::Rim, bar, clap_, 0.7f * fadeOut);
                    break;
                }
            }
            ComposeBassBar(s, b, bar, fadeOut);
            ComposeChordBar(s, b, bar, fadeOut, dropNumber);
        }
        ComposeLead(s, dropNumber, pass);
        if (s.kind == SectionKind::Build) {
            // The riser ends exactly where the next section starts: for a build of eight bars from
            // bar 8 it begins at beat 48 and lasts 16.
            const double len = std::min(s.bars, 4) * 4.0;
            Add(Instrument::Riser, (s.startBar + s.bars) * 4.0 - len, len, 0, 0.7f);
        }
        if (s.kind == SectionKind::Intro && s.bars >= 4 && nextIsDrop) {
            Add(Instrument::Riser, (s.startBar + s.bars) * 4.0 - 8.0, 8.0, 0, 0.5f);
        }
    }

    // Does nothing until the last four bars of the build, then adds snares that grow denser and
    // louder up to its end.
    void SnareRoll(const Section& s, int b, int bar) {
        const int rollBars = std::min(4, s.bars);
        const int fromBar = s.bars - rollBars;
        if (b < fromBar) return;
        const int k = b - fromBar;  // 0 .. rollBars-1
        // Quarters, then eighths, then sixteenths: the classic climb into a drop.
        int every = 4;
        // In a four-bar roll, bars 0 and 1 are quarters, bar 2 eighths and bar 3 sixteenths. The
        // next test must come second, since it overrules this one for the last bar.
        if (k >= rollBars - 2) every = 2;
        if (k == rollBars - 1) every = 1;
        for (int step = 0; step < 16; step += every) {
            // Rises evenly over the whole roll, not bar by bar: from 0.35 on the first step to
            // 0.35 + 0.6 x 63 / 64 = 0.94 on the last of four bars.
            const float ramp = 0.35f + 0.6f * (k * 16 + step) / (rollBars * 16.0f);
            Add(Instrument::Snare, bar * 4.0 + step * kStep, kStep, 0, ramp);
        }
    }

    // A drummer's fill into the next phrase; which one comes is the song's own.
    void Fill(int bar) {
        const double b0 = bar * 4.0;
        // One draw for each fill, in the order the bars are composed. The fill is laid over the
        // bar's normal pattern, which goes on beneath it.
        switch (fillRng_.Range(0, 3)) {
            case 0:
                for (int step = 12; step < 16; ++step)
                    Add(Instrument::Snare, b0 + step * kStep, kStep, 0, 0.55f + 0.1f * (step - 12));
                break;
            case 1:
                for (int step : {10, 12, 13, 14, 15})
                    Add(Instrument::Snare, b0 + step * kStep, kStep, 0, 0.5f + 0.03f * step);
                break;
            case 2:
                for (int step = 12; step < 16; ++step)
                    Add(step % 2 ? Instrument::Snare : Instrument::Kick, b0 + step * kStep, kStep, 0, 0.8f);
                break;
            default:
                Add(Instrument::Snare, b0 + 12 * kStep, kStep, 0, 0.8f);
                Add(Instrument::OpenHat, b0 + 14 * kStep, 2 * kStep, 0, 0.75f);
                Add(Instrument::Snare, b0 + 15 * kStep, kStep, 0, 0.9f);
                break;
        }
    }

    bool InScale(int pitch) const {
        // Adding 12 before the second remainder keeps the result within 0 to 11 for a pitch below
        // the key as well, where C++ gives a negative remainder.
        const int pc = ((pitch - score_.key) % 12 + 12) % 12;
        for (int st : MusicTheory::ScaleSteps(score_.mode))
            if (st == pc) return true;
        return false;
    }

    // 'R' and unknown letters give the root. Without a chord it is 36, the same note
    // ComposeBassBar falls back on in a break.
    int BassPitch(const Chord* c, char which) const {
        if (!c) return 36;
        switch (which) {
            case 'O':
                return c->root + 12;
            case 'F': {
                // The chord's own fifth: a perfect fifth above a diminished chord's root is out of the key.
                const int fifth = c->tones.size() > 2 ? ((c->tones[2] - c->tones[0]) % 12 + 12) % 12 : 7;
                // For the tones 11, 2, 5 the fifth is 5 - 11 = -6, which wraps to 6, a diminished
                // fifth; for 0, 4, 7 it is 7. Chords with fewer than three tones take 7.
                return c->root + fifth;
            }
            default:
                return c->root;
        }
    }

    void ComposeBassBar(const Section& s, int b, int bar, float fade) {
        const bool dance = ClubDrums();
        const double beat0 = bar * 4.0;
        // Chords begin on bar lines, so the one at the first beat holds for the whole bar.
        const Chord* c = score_.ChordAt(beat0);
        bool on = false;
        float gain = 0.9f;
        switch (s.kind) {
            case SectionKind::Intro:
                on = !dance && b >= s.bars / 2;
                gain = 0.7f;
                break;
            case SectionKind::Build:
                // Club styles rest the bass in the last bar of a build, whatever section follows.
                on = b < s.bars - 1 || !dance;
                gain = 0.8f;
                break;
            case SectionKind::Drop:
                on = true;
                gain = 1.0f;
                break;
            case SectionKind::Break:
                on = false;
                break;
            case SectionKind::Outro:
                on = b < s.bars / 2;
                gain = 0.8f * fade;
                break;
        }
        // Played in every other bar and held for 7.5 beats, just short of the next one two bars
        // later.
        if (s.kind == SectionKind::Break && (b % 2 == 0)) {
            // A low held root keeps the break grounded.
            Add(Instrument::Bass, beat0, 7.5, c ? c->root : 36, 0.45f);
            return;
        }
        if (!on) return;
        if (bass_ == "L") {
            const Chord* next = score_.ChordAt(beat0 + 4.0);
            // Compares entries of score_.chords by address, so the same harmony written twice in a
            // row still counts as a change. The pointers hold because no chord is added once the
            // plans are done.
            const bool changeAhead = next && next != c;
            Add(Instrument::Bass, beat0, 2.4, BassPitch(c, 'R'), 0.9f * gain);
            // Shortened to end at 3.4 when the approach note follows at 3.5.
            Add(Instrument::Bass, beat0 + 2.5, changeAhead ? 0.9 : 1.4, BassPitch(c, 'F'), 0.75f * gain);
            if (changeAhead) {
                // A passing tone of the scale, one step from the next root on the side we come from.
                const int dir = next->root > c->root ? -1 : 1;
                // Going from 36 to 41 the note comes from below: 40, or 39 if 40 is not in the
                // scale, as in C minor. When the next root is lower or the same it comes from
                // above.
                int approach = next->root + dir;
                if (!InScale(approach)) approach += dir;
                Add(Instrument::Bass, beat0 + 3.5, 0.45, approach, 0.7f * gain);
            }
            return;
        }
        if (bass_ == "D") {
            // The three notes end at 1.6, 2.45 and 3.9 beats, each just before the next begins.
            // The second is the fifth in odd bars, and the third jumps an octave in every fourth
            // bar.
            Add(Instrument::Bass, beat0, 1.6, BassPitch(c, 'R'), 0.95f * gain);
            Add(Instrument::Bass, beat0 + 1.75, 0.7, BassPitch(c, b % 2 ? 'F' : 'R'), 0.8f * gain);
            Add(Instrument::Bass, beat0 + 2.5, 1.4, BassPitch(c, b % 4 == 3 ? 'O' : 'R'), 0.85f * gain);
            return;
        }
        for (int step = 0; step < 16 && step < static_cast<int>(bass_.size()); ++step) {
            const char ch = bass_[step];
            if (ch == '.') continue;
            // A note reaches over one following '.' at most, so "R.." lasts 2 x 0.25 x 0.9 = 0.45
            // beats and the second dot is a rest. The look-ahead runs to step 16, so a pattern has
            // to be sixteen characters long.
            int len = 1;
            while (step + len < 16 && bass_[step + len] == '.' && len < 2) ++len;
            Add(Instrument::Bass, beat0 + step * kStep, len * kStep * 0.9, BassPitch(c, ch),
                (step % 4 == 2 ? 0.95f : 0.82f) * gain);
        }
    }

    void ComposeChordBar(const Section& s, int b, int bar, float fade, int dropNumber) {
        const double beat0 = bar * 4.0;
        const Chord* c = score_.ChordAt(beat0);
        if (!c) return;
        // Pads last as long as their chord, so they are struck only in the bar where it begins;
        // otherwise a two-bar chord would sound twice over itself.
        const bool chordStart = std::abs(c->beat - beat0) < 1e-9;
        // Called in every bar, even where nothing below plays, so lastVoicing_ follows the harmony
        // through the quiet sections too.
        const auto voicing = Voice(*c);
        const Style st = prof_.style;
        // Pads: the bed of the calm parts, under the drop at a lower level.
        float pad = 0;
        switch (s.kind) {
            case SectionKind::Intro:
                pad = 0.6f;
                break;
            case SectionKind::Build:
                pad = 0.55f;
                break;
            case SectionKind::Drop:
                pad = st == Style::House || st == Style::Funk || st == Style::Garage || st == Style::Chiptune
                          ? 0.0f
                          : 0.35f;
                break;
            case SectionKind::Break:
                pad = 0.75f;
                break;
            case SectionKind::Outro:
                pad = 0.55f * fade;
                break;
        }
        if (st == Style::Chiptune) pad *= 0.6f;
        if (pad > 0 && chordStart)
            for (int p : voicing) Add(Instrument::Pad, c->beat, c->length, p, pad);

        const bool drop = s.kind == SectionKind::Drop;
        const bool build = s.kind == SectionKind::Build;
        // Stabs, keys and arpeggios give the drop its motion.
        if (st == Style::Chill || st == Style::HipHop) {
            if (drop || build || (s.kind == SectionKind::Break && b >= s.bars / 2) ||
                s.kind == SectionKind::Intro) {
                const float g = drop ? 0.85f : 0.6f;
                PatternChord(comp_, bar, stab_, voicing, g, comp_ == Instrument::Keys ? 1.2 : 0.9);
            }
        } else if (drop || (build && b >= s.bars / 2)) {
            const float g = build ? 0.6f : 0.85f;
            if (st == Style::DrumAndBass) {
                // Every second bar only, since these chords ring for 1.5 beats at a fast tempo.
                if (b % 2 == 0) PatternChord(Instrument::Chord, bar, stab_, voicing, g * 0.8f, 1.5);
            } else {
                const double len = st == Style::SynthPop ? 0.45 : (st == Style::Garage ? 0.5 : 0.3);
                PatternChord(Instrument::Chord, bar, stab_, voicing, g, len);
            }
            // Funk answers its stabs with the electric piano in the later drops.
            if (st == Style::Funk && drop && dropNumber >= 2)
                PatternChord(Instrument::Keys, bar, "x.......x.......", voicing, 0.55f, 1.6);
        } else if (st == Style::Funk && s.kind == SectionKind::Break) {
            PatternChord(Instrument::Keys, bar, b % 2 ? "......x...x....." : "x.........x.....", voicing,
                         0.6f, 1.4);
        }
        const bool arpStyle = st == Style::SynthPop || st == Style::Trance || st == Style::Chiptune;
        if (arpStyle && (drop || build || s.kind == SectionKind::Break)) {
            // Up and down the chord in sixteenths over two octaves; later drops turn the figure.
            std::vector<int> notes;
            // A triad gives six notes and a seventh chord eight, one and two octaves above the
            // voicing.
            for (int o = 0; o < 2; ++o)
                for (int p : voicing) notes.push_back(p + 12 + 12 * o);
            // The figures below take the list as rising from the lowest note to the top one.
            std::sort(notes.begin(), notes.end());
            // Builds, breaks and the first drop share the song's own figure. With arpShape_ 2 the
            // second drop plays (2 + 1) % 3 = 0.
            const int shape = (arpShape_ + (drop ? dropNumber - 1 : 0)) % 3;
            const float g = drop ? 0.6f : 0.45f;
            const int n = static_cast<int>(notes.size());
            for (int step = 0; step < 16; ++step) {
                int i;
                if (shape == 0) {
                    // The turning notes are not repeated. With six notes the cycle is 10: steps 0
                    // to 5 climb, step 6 gives 10 - 6 = 4, step 9 gives 1 and step 10 is the root
                    // position again. It needs at least two notes.
                    const int cyc = 2 * n - 2;
                    i = step % cyc;
                    if (i >= n) i = cyc - i;
                } else if (shape == 1) {
                    i = n - 1 - step % n;
                } else {
                    // Leaps: root, top, second, next to the top ...
                    const int k = step % n;
                    // With six notes the order is 0, 5, 1, 4, 2, 3, closing in on the middle from
                    // both ends.
                    i = k % 2 ? n - 1 - k / 2 : k / 2;
                }
                Add(Instrument::Arp, beat0 + step * kStep, kStep * 0.8, notes[static_cast<size_t>(i)],
                    g * (step % 4 == 0 ? 1.0f : 0.8f));
            }
        }
    }

    // One event for each note of the chord on each hit. Unlike Pattern it adds no loudness
    // variation and no swing; in styles that swing as a whole, Run adds that later.
    void PatternChord(Instrument inst, int bar, const std::string& pat, const std::vector<int>& voicing,
                      float gain, double length) {
        for (int s = 0; s < 16 && s < static_cast<int>(pat.size()); ++s) {
            const float v = Level(pat[s]);
            if (v <= 0) continue;
            for (int p : voicing) Add(inst, bar * 4.0 + s * kStep, length, p, v * gain);
        }
    }

    // A close voicing around middle C that moves as little as possible from the last one.
    std::vector<int> Voice(const Chord& c) {
        // Lists every inversion of the chord and takes the cheapest, the cost being the semitones
        // the voices move in all.
        std::vector<std::vector<int>> candidates;
        for (int base = 48; base <= 59; ++base) {
            // Twelve neighbouring pitches hold each pitch class once, so exactly one base passes.
            // The list is therefore never empty for a chord with tones, and front() below relies
            // on that.
            if ((base % 12) != c.tones[0] % 12) continue;
            std::vector<int> v;
            for (size_t i = 0; i < c.tones.size(); ++i) {
                // Stacks the tones upwards from the base: 9, 0, 4 on base 57 gives 57, 60, 64. The
                // 12 added keeps the remainder positive when a tone lies below the first.
                int p = base + ((c.tones[i] - c.tones[0] + 12) % 12);
                v.push_back(p);
            }
            for (size_t inv = 0; inv < v.size(); ++inv) {
                std::vector<int> w = v;
                // Moves the lowest notes up an octave, one more for each inversion: 57, 60, 64
                // becomes 60, 64, 69.
                for (size_t k = 0; k < inv; ++k) w[k] += 12;
                std::sort(w.begin(), w.end());
                candidates.push_back(w);
            }
        }
        std::vector<int> best = candidates.front();
        double bestCost = 1e9;
        for (auto& cand : candidates) {
            double cost = 0;
            if (lastVoicing_.empty()) {
                // The first chord has nothing to follow and aims for a span of 55 to 67. For C
                // major, 55, 60, 64 costs 3 and beats 52, 55, 60 at 10.
                cost = std::abs(cand.front() - 55) + std::abs(cand.back() - 67);
            } else {
                // Voices are compared in order from the lowest. If this chord had more notes than
                // the last one, the extra ones would be measured against its top note.
                for (size_t i = 0; i < cand.size(); ++i)
                    cost += std::abs(cand[i] - lastVoicing_[std::min(i, lastVoicing_.size() - 1)]);
            }
            // A penalty and not a ban: outside 50 to 72 a voicing can still win if all the others
            // cost more, so there is always a result.
            if (cand.front() < 50 || cand.back() > 72) cost += 20;
            if (cost < bestCost) {
                bestCost = cost;
                best = cand;
            }
        }
        // The next chord is measured against this one, so the order of calls shapes the whole
        // song's voicings.
        lastVoicing_ = best;
        return best;
    }

    // Drops sing the hook in passes of eight bars, breaks alternate their two lines, long builds
    // hint at the hook, and the other sections have no lead.
    void ComposeLead(const Section& s, int dropNumber, int pass) {
        int drops = 0;
        for (const auto& sec : score_.sections) drops += sec.kind == SectionKind::Drop;
        const double start = s.startBar * 4.0;
        const double end = (s.startBar + s.bars) * 4.0;
        if (s.kind == SectionKind::Drop) {
            for (int p = 0; p * 8 < s.bars; ++p) {
                const double ps = start + p * 32.0;
                // The hook doubled an octave up in the last drop, for lift; over its second half in
                // a middle one.
                const bool lift = dropNumber >= 2 && (dropNumber == drops || p % 2 == 1);
                // Each pass of the hook answers or ends a little differently, as a singer would.
                const int variant = hookPass_++ % 3;
                // Units one and three are always the call. Over three passes the second and fourth
                // units are A' and A'', then the new answer with A'', then A' with the new ending.
                // The count runs on across drops, so a later drop need not begin like the first.
                const std::vector<MelodyNote>* parts[4] = {&hookA_, variant == 1 ? &hookB2_ : &hookA2_,
                                                           &hookA_, variant == 2 ? &hookB3_ : &hookA3_};
                for (int u = 0; u < 4; ++u) {
                    const double us = ps + u * 8.0;
                    // A 12-bar drop ends in the middle of its second pass, after two of the four
                    // units.
                    if (us >= end) break;
                    // Refitted from the stored unit each time, so shifts made for one set of
                    // chords do not pile up on the next.
                    const auto line = Refit(*parts[u], us);
                    PlayLine(line, us, std::min(end, us + 8.0), 1.0f, 0, Instrument::Lead);
                    if (lift) PlayLine(line, us, std::min(end, us + 8.0), 0.45f, 1, Instrument::Lead);
                }
            }
        } else if (s.kind == SectionKind::Break) {
            // Starting from the number of earlier breaks makes the second break open with the
            // other line.
            int k = pass;
            for (double us = start; us < end; us += 8.0) {
                const auto line = Refit(k++ % 2 ? breakLine2_ : breakLine_, us);
                PlayLine(line, us, std::min(end, us + 8.0), 0.75f, 0, Instrument::Lead);
            }
        } else if (s.kind == SectionKind::Build && s.bars >= 8) {
            // A hint of the hook, quieter, in the second half of a long build.
            const double us = start + (s.bars - 4) * 4.0;
            // The two-bar call fills bars 4 and 5 of an eight-bar build, counting from 0, and
            // leaves the last two bars without a lead before the next section.
            PlayLine(Refit(hookA_, us), us, std::min(end - 4.0, us + 8.0), 0.55f, 0, Instrument::Lead);
        }
    }

    // Fills the closing bar, which belongs to no section. A loop has no such bar: called for one,
    // this would write over the end of its last drop.
    void Ending() {
        const double beat0 = (totalBars_ - 1) * 4.0;
        const Chord* c = score_.ChordAt(beat0);
        Add(Instrument::Kick, beat0, kStep, 0, 1.0f);
        Add(Instrument::Crash, beat0, 4, 0, 0.8f);
        if (c) {
            Add(Instrument::Bass, beat0, 3.5, c->root, 0.8f);
            for (int p : Voice(*c)) Add(Instrument::Pad, beat0, 4.0, p, 0.6f);
        }
        // The lead's last word: the tonic.
        Add(Instrument::Lead, beat0, 3.0, leadTonic_, 0.7f);
    }

    const SongRecipe& recipe_;
    const StyleProfile& prof_;
    Rng rng_;
    // Seeded with a constant and not from the recipe, unlike the other streams.
    Rng humanise_{0x0DDBA11ULL};
    // Members are initialised in the order they are declared, so this has to stay below rng_,
    // which it forks.
    Rng fillRng_{rng_.Fork(7)};
    Score score_;
    int formIndex_ = 0;
    int totalBars_ = 0;
    // PlanKey replaces this with the key's tonic between leadLow - 1 and leadLow + 10, twelve
    // pitches, so one for each key. With leadLow 60 and key 0, the tonic 60 is raised to 72, is
    // then above 70, and comes back to 60.
    int leadTonic_ = 72;
    bool seventh_ = false;
    int kickPitch_ = 0;
    int arpShape_ = 0;
    Instrument hatVoice_ = Instrument::ClosedHat, backbeat_ = Instrument::Clap, comp_ = Instrument::Keys;
    int hookPass_ = 0;
    std::vector<int> progA_, progB_;
    std::string kick_, kickB_, clap_, chat_, chatB_, ohat_, shaker_, perc_, percB_, bass_, stab_;
    std::vector<MelodyNote> hookA_, hookA2_, hookA3_, hookB2_, hookB3_, breakLine_, breakLine2_;
    // Empty until the first chord is voiced, which is how Voice knows to use its starting range.
    std::vector<int> lastVoicing_;
};

}  // namespace

// Seconds x bpm / 60 are beats and four beats make a bar, hence 240. The result is rounded to the
// nearest four bars, with a floor of 24: 90 seconds at 100 bpm are 37.5 bars and give 36, while 30
// seconds at 120 are 15 bars and give 24.
int Arranger::TargetBars(double lengthSeconds, double bpm) {
    const double bars = lengthSeconds * bpm / 240.0;
    int t = static_cast<int>(std::lround(bars / 4.0)) * 4;
    return std::max(t, 24);
}

// A new Composer for each call, so nothing carries over from one song to the next.
Score Arranger::Compose(const SongRecipe& recipe) {
    Composer c(recipe);
    return c.Run();
}

}  // namespace ContentTools
