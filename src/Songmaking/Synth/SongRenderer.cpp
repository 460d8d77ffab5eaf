/*
 * Plays a score into a stereo mix. Events that start inside the buffer are synthesized, scaled and
 * added to one of five buses, with sends to echo and reverb taken on the way. Kick hits then duck
 * the bass and chord bus, intros and builds sweep its low-pass, and the buses are summed before
 * echo, reverb, tone filters and optional mastering. Echo must run before reverb, since part of it
 * feeds the room. The randomness here stems from one seeded generator, so the order of its draws
 * and forks shapes the song.
 */
#include "Songmaking/Synth/SongRenderer.h"

#include <algorithm>
#include <cmath>

#include "Songmaking/Synth/Biquad.h"
#include "Songmaking/Synth/DrumSynth.h"
#include "Songmaking/Synth/Mastering.h"
#include "Songmaking/Synth/Reverb.h"
#include "Songmaking/Synth/Rng.h"
#include "Songmaking/Synth/ToneSynth.h"

namespace ContentTools {
namespace {

// Where a part is summed. Ducked is the bus that the kick dips and the sweeps filter; the others
// skip both.
enum class Bus { Kick, Drums, Ducked, Lead, Fx };

// Fixed mix settings of one instrument; reverb and delay are send levels, multiplied by gain but
// not by pan.
struct Channel {
    float gain;
    float pan;  // -1 left .. 1 right
    float reverb;
    float delay;
    Bus bus;
};

Channel ChannelOf(Instrument inst) {
    switch (inst) {
        case Instrument::Kick:
            return {0.85f, 0.0f, 0.0f, 0.0f, Bus::Kick};
        case Instrument::Snare:
            return {0.5f, 0.02f, 0.22f, 0.0f, Bus::Drums};
        case Instrument::Clap:
            return {0.45f, -0.04f, 0.28f, 0.0f, Bus::Drums};
        case Instrument::ClosedHat:
            return {0.2f, 0.28f, 0.04f, 0.0f, Bus::Drums};
        case Instrument::OpenHat:
            return {0.17f, -0.22f, 0.08f, 0.0f, Bus::Drums};
        case Instrument::Crash:
            return {0.2f, -0.12f, 0.12f, 0.0f, Bus::Drums};
        case Instrument::Rim:
            return {0.32f, 0.18f, 0.22f, 0.05f, Bus::Drums};
        case Instrument::Shaker:
            return {0.2f, -0.38f, 0.08f, 0.0f, Bus::Drums};
        case Instrument::Riser:
            return {0.14f, 0.0f, 0.35f, 0.0f, Bus::Fx};
        case Instrument::Bass:
            return {0.85f, 0.0f, 0.0f, 0.0f, Bus::Ducked};
        case Instrument::Pad:
            return {0.62f, 0.0f, 0.38f, 0.0f, Bus::Ducked};
        case Instrument::Chord:
            return {0.58f, 0.0f, 0.24f, 0.1f, Bus::Ducked};
        case Instrument::Arp:
            return {0.38f, 0.3f, 0.2f, 0.22f, Bus::Ducked};
        case Instrument::Keys:
            return {0.62f, 0.0f, 0.3f, 0.1f, Bus::Ducked};
        case Instrument::Lead:
            return {0.56f, 0.0f, 0.24f, 0.24f, Bus::Lead};
        default:
            return {0.0f, 0.0f, 0.0f, 0.0f, Bus::Fx};
    }
}

// Low-pass cutoff of the ducked bus at a beat: closed at the start of an intro or build and
// opening towards its end. 0 means open.
double SweepCutoff(const Score& score, double beat) {
    const Section& s = score.SectionAt(beat);
    // Progress through the section, 0 at its first bar line and 1 at its end; the max avoids
    // dividing by zero bars.
    const double x = (beat / score.beatsPerBar - s.startBar) / std::max(1, s.bars);
    // Exponential, so the cutoff rises by equal ratios: 700 Hz at the start, about 3550 halfway,
    // 18000 at the end.
    if (s.kind == SectionKind::Build) return 700.0 * std::pow(18000.0 / 700.0, std::clamp(x, 0.0, 1.0));
    if (s.kind == SectionKind::Intro) return 450.0 * std::pow(18000.0 / 450.0, std::clamp(x, 0.0, 1.0));
    return 0;
}

}  // namespace

long long SongRenderer::BeatToFrame(double beat, double bpm, int sampleRate) {
    // Rounds each position from the start of the song, so errors do not build up: beat 3 at 120
    // bpm and 44100 Hz is frame 66150.
    return std::llround(beat * 60.0 / bpm * sampleRate);
}

StereoBuffer SongRenderer::Render(const Score& score, Style style, uint64_t seed, bool master) {
    const int sr = kSampleRate;
    const StyleProfile& prof = StyleProfile::For(style);
    // The buses, sends and output share this length, tail included, so one index means the same
    // moment in each.
    const size_t frames = static_cast<size_t>((score.LengthSeconds() + kTailSeconds) * sr);
    Rng rng(seed ^ 0xA0D10ULL);
    // Each Fork takes a draw from rng, so adding, removing or reordering forks or draws changes
    // how existing seeds sound.
    Rng kitRng = rng.Fork(1), patchRng = rng.Fork(2);
    DrumKit kit = DrumKit::For(style, kitRng);
    kit.TuneTo(score.key);
    DrumSynth drums(sr, kit, rng.NextU64());
    // patchRng and rng are separate objects, so the unspecified evaluation order of the arguments
    // cannot change the result.
    ToneSynth tones(sr, TonePatch::For(style, patchRng), rng.NextU64());

    // The song's own balance of its parts, as one mix engineer would set it and another not.
    Rng mixRng = rng.Fork(4);
    const float drumsGain = static_cast<float>(mixRng.Uniform(0.75, 1.25)),
                hatsGain = static_cast<float>(mixRng.Uniform(0.5, 1.6)),
                bassGain = static_cast<float>(mixRng.Uniform(0.7, 1.3)),
                padGain = static_cast<float>(mixRng.Uniform(0.55, 1.5)),
                leadGain = static_cast<float>(mixRng.Uniform(0.75, 1.3)),
                partsGain = static_cast<float>(mixRng.Uniform(0.6, 1.5));
    auto balance = [&](Instrument i) {
        switch (i) {
            case Instrument::Kick:
            case Instrument::Snare:
            case Instrument::Clap:
            case Instrument::Rim:
                return drumsGain;
            case Instrument::ClosedHat:
            case Instrument::OpenHat:
            case Instrument::Shaker:
            case Instrument::Crash:
                return hatsGain;
            case Instrument::Bass:
                return bassGain;
            case Instrument::Pad:
                return padGain;
            case Instrument::Lead:
                return leadGain;
            case Instrument::Chord:
            case Instrument::Arp:
            case Instrument::Keys:
                return partsGain;
            default:
                return 1.0f;
        }
    };
    std::vector<float> kick(frames, 0.0f), lead(frames, 0.0f), delaySend(frames, 0.0f);
    StereoBuffer drumBus(sr, frames), ducked(sr, frames), fx(sr, frames), reverbSend(sr, frames);
    std::vector<float> tl, tr;
    std::vector<long long> kickFrames;
    const double spb = score.SecondsPerBeat();

    for (const auto& e : score.events) {
        const long long start = BeatToFrame(e.beat + e.nudgeBeats, score.bpm, sr);
        // The sign is tested before the cast, which would turn a negative start into a huge index.
        // Notes starting outside the buffer are dropped whole, even one nudged just before frame
        // 0.
        if (start < 0 || static_cast<size_t>(start) >= frames) continue;
        Channel ch = ChannelOf(e.instrument);
        ch.gain *= balance(e.instrument);
        if (IsDrum(e.instrument) || e.instrument == Instrument::Riser) {
            drums.Render(e.instrument, e.velocity, e.length * spb, tl);
            tr = tl;
        } else {
            tones.Render(e, spb, tl, tr);
        }
        if (e.instrument == Instrument::Kick) {
            // One kick voice, as on a drum machine: a new hit cuts the ring of the last one, so a
            // quick second kick is heard as a hit and not lost in the first one's tail.
            const size_t fade = static_cast<size_t>(0.004 * sr);
            // Must run before the new hit is added, or that would be cut too. The old sound fades
            // linearly to zero over 4 ms, 176 frames at 44100 Hz, and the rest of the second is
            // silenced.
            for (size_t i = 0; i < static_cast<size_t>(sr) && static_cast<size_t>(start) + i < frames; ++i)
                kick[static_cast<size_t>(start) + i] *= i < fade ? 1.0f - static_cast<float>(i) / fade : 0.0f;
            kickFrames.push_back(start);
        }
        // Pan only lowers the far side and leaves the near side at full gain: pan 0.28 scales left
        // by 0.72 and right by 1.
        const float gl = ch.gain * std::min(1.0f, 1.0f - ch.pan),
                    gr = ch.gain * std::min(1.0f, 1.0f + ch.pan);
        // Cuts a note that rings past the end of the buffer. tr is read up to the same count, so
        // it must be as long as tl.
        const size_t count = std::min(tl.size(), frames - static_cast<size_t>(start));
        for (size_t i = 0; i < count; ++i) {
            const size_t k = static_cast<size_t>(start) + i;
            const float l = tl[i], r = tr[i];
            switch (ch.bus) {
                // Kick and lead are mono buses fed from tl alone, without pan; both have pan 0 in
                // ChannelOf.
                case Bus::Kick:
                    kick[k] += ch.gain * l;
                    break;
                case Bus::Lead:
                    lead[k] += ch.gain * l;
                    break;
                case Bus::Drums:
                    drumBus.left[k] += gl * l;
                    drumBus.right[k] += gr * r;
                    break;
                case Bus::Ducked:
                    ducked.left[k] += gl * l;
                    ducked.right[k] += gr * r;
                    break;
                case Bus::Fx:
                    fx.left[k] += gl * l;
                    fx.right[k] += gr * r;
                    break;
            }
            // Sends are taken here, ahead of ducking and sweeps, so neither alters what reaches
            // the echo and reverb.
            if (ch.reverb > 0) {
                reverbSend.left[k] += ch.reverb * ch.gain * l;
                reverbSend.right[k] += ch.reverb * ch.gain * r;
            }
            if (ch.delay > 0) delaySend[k] += ch.delay * ch.gain * 0.5f * (l + r);
        }
    }

    // The kick pumps the bass and chords: a quick dip on each hit, back up before the next beat.
    if (prof.sidechainDepth > 0 && !kickFrames.empty()) {
        std::vector<float> duck(frames, 1.0f);
        const size_t att = static_cast<size_t>(0.004 * sr);
        const size_t span = static_cast<size_t>(0.35 * sr);
        const double tau = 0.075 * sr;
        // Each dip reaches full depth after 4 ms and recovers with a 75 ms time constant. At depth
        // 0.5 the gain is 0.5 after 4 ms and about 0.82 after 79 ms; when span ends, about 1% of
        // the dip is left.
        for (long long k : kickFrames) {
            for (size_t i = 0; i < span && static_cast<size_t>(k) + i < frames; ++i) {
                const double shape =
                    i < att ? static_cast<double>(i) / att : std::exp(-static_cast<double>(i - att) / tau);
                const float g = static_cast<float>(1.0 - prof.sidechainDepth * shape);
                float& d = duck[static_cast<size_t>(k) + i];
                // Taking the minimum keeps overlapping dips from multiplying, so the gain never
                // goes below 1 - sidechainDepth.
                d = std::min(d, g);
            }
        }
        for (size_t i = 0; i < frames; ++i) {
            ducked.left[i] *= duck[i];
            ducked.right[i] *= duck[i];
        }
    }

    // Filter sweeps through intros and builds.
    {
        Biquad fl, fr;
        bool active = false;
        // The cutoff is updated once per 64 frames, about 1.5 ms at 44100 Hz.
        for (size_t i = 0; i < frames; i += 64) {
            const double beat = static_cast<double>(i) / sr / spb;
            // Past lengthBeats SectionAt would still return the last section, so the tail is
            // explicitly left open.
            const double c = beat < score.lengthBeats ? SweepCutoff(score, beat) : 0;
            if (c <= 0 || c >= 17500) {
                active = false;
                continue;
            }
            // Reset only on entering a sweep: clearing the filters at every block would break the
            // signal at each block edge.
            if (!active) {
                fl.Reset();
                fr.Reset();
            }
            active = true;
            fl.Set(Biquad::Kind::LowPass, sr, c, 0.9);
            fr.Set(Biquad::Kind::LowPass, sr, c, 0.9);
            const size_t end = std::min(frames, i + 64);
            for (size_t k = i; k < end; ++k) {
                ducked.left[k] = fl.Process(ducked.left[k]);
                ducked.right[k] = fr.Process(ducked.right[k]);
            }
        }
    }

    StereoBuffer out(sr, frames);
    for (size_t i = 0; i < frames; ++i) {
        out.left[i] = kick[i] + lead[i] + drumBus.left[i] + ducked.left[i] + fx.left[i];
        out.right[i] = kick[i] + lead[i] + drumBus.right[i] + ducked.right[i] + fx.right[i];
    }
    // Echo on a dotted eighth, then the room over everything that was sent.
    StereoDelay delay(sr, 0.75 * spb, 0.38, 3500);
    // Kept apart from out because the echoes go to two places: the mix and, at 0.3, the reverb
    // send.
    StereoBuffer echoes(sr, frames);
    delay.Process(delaySend, echoes, static_cast<float>(prof.delayWet * 2.5));
    for (size_t i = 0; i < frames; ++i) {
        out.left[i] += echoes.left[i];
        out.right[i] += echoes.right[i];
        reverbSend.left[i] += 0.3f * echoes.left[i];
        reverbSend.right[i] += 0.3f * echoes.right[i];
    }
    Reverb room(sr, prof.reverbRoom, prof.reverbDamp);
    room.Process(reverbSend, out, static_cast<float>(prof.reverbWet * 4.0));

    // The song's own tone: a mix engineer's tilt of lows and highs, and for hip-hop the dull top
    // of an old sampler.
    {
        Rng toneRng = rng.Fork(3);
        const double lowDb = toneRng.Uniform(-5.0, 4.0), highDb = toneRng.Uniform(-7.0, 4.0);
        // The peak lands between 300 and 3600 Hz, spread evenly over pitch: a draw of 0.5 gives
        // about 1039 Hz.
        const double midHz = 300.0 * std::pow(12.0, toneRng.Uniform()), midDb = toneRng.Uniform(-6.0, 6.0);
        Biquad ll(Biquad::Kind::LowShelf, sr, 140, 0.7, lowDb),
            lr(Biquad::Kind::LowShelf, sr, 140, 0.7, lowDb);
        Biquad hl(Biquad::Kind::HighShelf, sr, 5000, 0.7, highDb),
            hr(Biquad::Kind::HighShelf, sr, 5000, 0.7, highDb);
        Biquad ml(Biquad::Kind::Peak, sr, midHz, 0.8, midDb), mr(Biquad::Kind::Peak, sr, midHz, 0.8, midDb);
        const bool dull = style == Style::HipHop;
        // The cutoff is drawn for every style, dull or not. dr copies dl, so both sides share one
        // cutoff yet run as separate filters.
        Biquad dl(Biquad::Kind::LowPass, sr, 7000 + 3000 * toneRng.Uniform(), 0.7), dr = dl;
        for (size_t i = 0; i < frames; ++i) {
            float l = ml.Process(hl.Process(ll.Process(out.left[i]))),
                  r = mr.Process(hr.Process(lr.Process(out.right[i])));
            if (dull) {
                l = dl.Process(l);
                r = dr.Process(r);
            }
            out.left[i] = l;
            out.right[i] = r;
        }
    }
    if (master) Mastering::Process(out);
    return out;
}

}  // namespace ContentTools
