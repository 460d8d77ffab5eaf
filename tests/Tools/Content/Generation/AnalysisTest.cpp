// The ears of the content build: attacks a player can hear, the colour of a song, and how much
// scores repeat and resemble each other.
#include <gtest/gtest.h>

#include <cmath>

#include "Songmaking/Analysis/AttackEnvelope.h"
#include "Songmaking/Analysis/ScoreVariety.h"
#include "Songmaking/Analysis/TimbreProfile.h"
#include "Songmaking/Synth/Rng.h"

namespace {

using namespace ContentTools;

// A decaying 200 Hz hit, as a kick's body would sound, added at `ms`.
void Hit(StereoBuffer& b, double ms, float level) {
    const size_t at = static_cast<size_t>(ms * 44.1);
    for (size_t i = 0; i < 8820 && at + i < b.frames(); ++i) {
        const double t = i / 44100.0;
        const float v = level * static_cast<float>(std::sin(2 * M_PI * 200 * t) * std::exp(-t / 0.06));
        b.left[at + i] += v;
        b.right[at + i] += v;
    }
}

TEST(AttackEnvelope, HitsAreHeardAndWhatTheMixBuriesIsNot) {
    StereoBuffer b(44100, 44100 * 6);
    for (int k = 0; k < 10; ++k) Hit(b, 500.0 + 500.0 * k, 0.5f);
    // Under a loud hiss from 3.2 s on, a faint hit is buried; a second hit 20 ms after a loud
    // one is inside its attack, not a hit of its own.
    Rng r(3);
    for (size_t i = static_cast<size_t>(3.2 * 44100); i < b.frames(); ++i) {
        const float n = static_cast<float>(0.4 * (r.Uniform() * 2 - 1));
        b.left[i] += n;
        b.right[i] += n;
    }
    Hit(b, 5300, 0.01f);
    const AttackEnvelope env = AttackEnvelope::Of(b);
    for (int k = 0; k < 5; ++k) EXPECT_GE(env.StrengthAt(500.0 + 500.0 * k), 0.5) << k;
    for (double quiet : {750.0, 1250.0, 2250.0})
        EXPECT_LT(env.StrengthAt(quiet), AttackEnvelope::kAudible) << quiet;
    EXPECT_LT(env.StrengthAt(5300), AttackEnvelope::kAudible);
    // The hits under the hiss are louder than it: still heard.
    EXPECT_GE(env.StrengthAt(3500), AttackEnvelope::kAudible);
    // Silence has no attack, and a file too short for a frame has none either.
    EXPECT_EQ(AttackEnvelope::Of(StereoBuffer(44100, 44100)).StrengthAt(500), 0.0);
    EXPECT_EQ(AttackEnvelope::Of(StereoBuffer(44100, 100)).StrengthAt(1), 0.0);
}

StereoBuffer Tone(double hz, double noise, float level, uint64_t seed) {
    StereoBuffer b(44100, 44100 * 4);
    Rng r(seed);
    for (size_t i = 0; i < b.frames(); ++i) {
        const double t = i / 44100.0;
        // A little movement, as music has, so that the spread within the song is not zero.
        const double wobble = 1.0 + 0.3 * std::sin(2 * M_PI * 0.5 * t);
        const float v =
            level * static_cast<float>(wobble * std::sin(2 * M_PI * hz * t) + noise * (r.Uniform() * 2 - 1));
        b.left[i] = b.right[i] = v;
    }
    return b;
}

TEST(TimbreProfile, DistanceIsZeroForTheSameColourAndGrowsWithADifferentOne) {
    const auto a = TimbreProfile::Of(Tone(220, 0.05, 0.3f, 1));
    EXPECT_GT(a.frames, 50);
    EXPECT_NEAR(TimbreProfile::Distance(a, a), 0.0, 1e-12);
    // Louder is not another colour: the loudness coefficient is left out.
    EXPECT_LT(TimbreProfile::Distance(a, TimbreProfile::Of(Tone(220, 0.05, 0.6f, 1))), 0.05);
    // Another noise take of the same sound is nearly the same colour.
    EXPECT_LT(TimbreProfile::Distance(a, TimbreProfile::Of(Tone(220, 0.05, 0.3f, 2))), 0.1);
    // A hiss is another colour altogether.
    const double far = TimbreProfile::Distance(a, TimbreProfile::Of(Tone(220, 1.0, 0.3f, 1)));
    EXPECT_GT(far, 1.0);
    EXPECT_DOUBLE_EQ(far, TimbreProfile::Distance(TimbreProfile::Of(Tone(220, 1.0, 0.3f, 1)), a));
    // Silence is no frame at all.
    EXPECT_EQ(TimbreProfile::Of(StereoBuffer(44100, 44100)).frames, 0);
}

Score Phrases(const std::vector<std::string>& kicksPerPhrase) {
    // One phrase is four bars of the same one-bar kick pattern.
    Score s;
    s.lengthBeats = 16.0 * kicksPerPhrase.size();
    for (size_t p = 0; p < kicksPerPhrase.size(); ++p)
        for (int bar = 0; bar < 4; ++bar)
            for (int step = 0; step < 16; ++step)
                if (kicksPerPhrase[p][static_cast<size_t>(step)] == 'x') {
                    NoteEvent e;
                    e.instrument = Instrument::Kick;
                    e.beat = p * 16.0 + bar * 4.0 + step * 0.25;
                    s.events.push_back(e);
                }
    return s;
}

TEST(ScoreVariety, RepetitionAndDrumCorrelation) {
    const std::string four = "x...x...x...x...", broken = "x.........x.....", other = "x..x..x...x..x..";
    EXPECT_DOUBLE_EQ(ScoreVariety::PhraseRepetition(Phrases({four, four, four, four})), 0.75);
    EXPECT_DOUBLE_EQ(ScoreVariety::PhraseRepetition(Phrases({four, broken, four, other})), 0.25);
    EXPECT_DOUBLE_EQ(ScoreVariety::PhraseRepetition(Phrases({four, broken, other})), 0.0);
    EXPECT_DOUBLE_EQ(ScoreVariety::PhraseRepetition(Score{}), 0.0);
    const auto a = ScoreVariety::DrumGrid(Phrases({four, four}));
    EXPECT_NEAR(ScoreVariety::Correlation(a, a), 1.0, 1e-12);
    // The same grooves at another share of the bars are the same groove.
    EXPECT_NEAR(ScoreVariety::Correlation(a, ScoreVariety::DrumGrid(Phrases({four}))), 1.0, 1e-12);
    EXPECT_LT(ScoreVariety::Correlation(a, ScoreVariety::DrumGrid(Phrases({other}))), 0.5);
    EXPECT_EQ(ScoreVariety::Correlation(a, std::vector<double>(a.size(), 0.0)), 0.0);
}

}  // namespace
