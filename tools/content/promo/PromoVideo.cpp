/*
 * Makes a short clip by composing a song, drawing each picture as a function of time and tempo,
 * and encoding both into one file. Write runs the song on its own thread and the pictures on a
 * small pool, and feeds the encoder from the calling thread in picture order. The tempo links the
 * two halves: Soundtrack reports it, and no picture is drawn before it is known. Drawing threads
 * and encoder share a ring of canvases, guarded by one mutex and one condition variable. DrawFrame
 * keeps no state between calls, so pictures can be drawn in any order.
 */
#include "promo/PromoVideo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Engine/UI/Font.h"
#include "Engine/Video/VideoWriter.h"
#include "Songmaking/Synth/Arranger.h"
#include "Songmaking/Synth/SongRenderer.h"
#include "promo/PromoArt.h"

namespace ContentTools {

namespace {

constexpr float kTau = 6.2831853f;
const Paint kWhite{1, 1, 1, 1};

float Clamp01(double v) {
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}
float OutCubic(float t) {
    t = 1 - t;
    return 1 - t * t * t;
}
// Runs from 0 to 1 but overshoots on the way, which gives the pop: at t = 0.5 it is already about
// 1.09, and it settles back to 1 at t = 1.
float OutBack(float t) {
    const float c1 = 1.70158f, c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
}
// 0 before `from`, rising over `fade` seconds to 1, falling to 0 over the `fade` before `to`.
float Window(double t, double from, double to, double fade = 0.4) {
    return std::min(Clamp01((t - from) / fade), Clamp01((to - t) / fade));
}

// A small deterministic generator for star positions.
struct Lcg {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits over 2^24 give a value from 0 up to but not including 1, which a float
        // holds exactly.
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
};

// Planets of the play scene, and the order the ball visits them.
struct Planet {
    float x, y, r, hue;
};
constexpr Planet kPlanets[] = {
    {92, 330, 34, 20}, {262, 250, 42, 180}, {250, 460, 30, 90}, {110, 520, 26, 300}};
// Indexes into kPlanets. DrawFrame wraps this modulo 8, so the length must match that number.
// Neighbours, the last and first included, must differ or the ball would hop on the spot.
constexpr int kRoute[] = {0, 1, 2, 3, 0, 2, 1, 3};

std::string Thousands(int n) {
    std::string s = std::to_string(n);
    // Goes from the right so that an insertion doesn't shift the positions still to come: 1234567
    // gets a comma at 4, then at 1, giving 1,234,567.
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
    return s;
}

}  // namespace

StereoBuffer PromoVideo::Soundtrack(double& bpm) {
    SongRecipe recipe;
    recipe.title = "Orbit Hop theme";
    recipe.artist = "Rhythmora";
    recipe.style = Style::SynthPop;
    recipe.seed = 7001;
    recipe.bpm = 120;
    recipe.lengthSeconds = 40;
    const Score score = Arranger::Compose(recipe);
    bpm = score.bpm;
    const StereoBuffer song = SongRenderer::Render(score, recipe.style, recipe.seed);
    // From the build-up: the intro is too quiet for a short ad.
    double start = 0;
    // If the score has no build-up, start stays 0 and the excerpt opens with the song.
    for (const auto& s : score.sections)
        if (s.kind == SectionKind::Build) {
            start = score.BeatToSeconds(static_cast<double>(s.startBar) * score.beatsPerBar);
            break;
        }
    const auto frames = static_cast<size_t>(kSeconds * song.sampleRate);
    StereoBuffer out = song.Slice(static_cast<size_t>(start * song.sampleRate), frames);
    out.Resize(frames);
    const size_t fadeIn = static_cast<size_t>(0.01 * out.sampleRate),
                 fadeOut = static_cast<size_t>(1.5 * out.sampleRate);
    for (size_t i = 0; i < frames; ++i) {
        float g = 1.0f;
        if (i < fadeIn) g = static_cast<float>(i) / fadeIn;
        // Written as a sum because frames - fadeOut would wrap around if the clip were shorter
        // than the fade. The last frame is scaled by 1 / fadeOut, so it is nearly silent.
        if (i + fadeOut > frames) g = std::min(g, static_cast<float>(frames - i) / fadeOut);
        out.left[i] *= g;
        out.right[i] *= g;
    }
    return out;
}

void PromoVideo::DrawFrame(PromoCanvas& c, const PromoApp& app, Fonts fonts, double t, double bpm) {
    const double spb = 60.0 / bpm;
    // At 120 bpm and t = 1.25, beats is 2.5 and the phase 0.5, so the pulse has dropped to about
    // 0.08.
    const double beats = t / spb;
    const float beatPhase = static_cast<float>(beats - std::floor(beats));
    const float pulse = std::exp(-beatPhase * 5.0f);  // 1 on each beat, fading
    const float h = app.hue;

    // Sky: deep gradient, slow nebulae, twinkling stars drifting down.
    c.VerticalGradient(Paint::Hsv(h + 20, 0.75f, 0.16f + 0.03f * pulse), Paint::Hsv(h - 35, 0.8f, 0.42f));
    for (int i = 0; i < 3; ++i) {
        const float x = 180 + 140 * std::sin(static_cast<float>(t) * 0.11f + i * 2.1f);
        const float y = 120 + i * 200 + 40 * std::cos(static_cast<float>(t) * 0.07f + i);
        c.Circle(x, y, 150.0f + 30 * i, Paint::Hsv(h + 40 + 50 * i, 0.6f, 1.0f, 0.05f));
    }
    // Seeding afresh for each picture gives a star the same random numbers every time, so only t
    // moves it. A star takes five numbers in a fixed order; one more draw would rearrange the sky.
    Lcg rng{12345};
    for (int i = 0; i < 70; ++i) {
        const float x = rng.Next() * kWidth;
        const float speed = 6 + rng.Next() * 18;
        const float y =
            std::fmod(rng.Next() * kHeight + static_cast<float>(t) * speed, static_cast<float>(kHeight));
        const float size = 0.7f + rng.Next() * 1.6f;
        const float twinkle =
            0.45f + 0.55f * (0.5f + 0.5f * std::sin(static_cast<float>(t) * (1 + rng.Next() * 3) + i));
        c.Circle(x, y, size, kWhite.WithAlpha(twinkle));
    }

    // Intro: the tile pops in on the first beats, the title slides down to it.
    if (const float a = Window(t, -1, kPlayStarts + 0.2); a > 0) {
        const float grow = OutBack(Clamp01(t / 0.8));
        const float size = 150 * grow * (1 + 0.04f * pulse);
        if (size > 1)
            PromoArt::DrawTile(c, app, fonts.bold, kWidth / 2.0f, 250, size,
                               static_cast<float>(std::fmod(t / 2, 1.0)));
        // The title's baseline travels from -40, above the picture, to 400 between 0.4 s and 1.2
        // s; the line under it starts to fade in only then.
        const float slide = OutCubic(Clamp01((t - 0.4) / 0.8));
        c.TextCentred(fonts.bold, app.title, kWidth / 2.0f, -40 + slide * 440, 46, kWhite.WithAlpha(a));
        c.TextCentred(fonts.regular, "a game by Brindle", kWidth / 2.0f, 440, 20,
                      kWhite.WithAlpha(a * Clamp01((t - 1.2) / 0.6) * 0.8f));
    }

    // Play: the ball hops from planet to planet, one hop a beat, each landing rings out.
    if (const float a = Window(t, kPlayStarts, kEndCardStarts + 0.2); a > 0) {
        for (const auto& p : kPlanets) {
            c.Circle(p.x, p.y, p.r + 10, Paint::Hsv(p.hue, 0.6f, 1.0f, 0.12f * a));
            c.Circle(p.x, p.y, p.r, Paint::Hsv(p.hue, 0.55f, 0.95f, a));
            c.Circle(p.x - p.r * 0.3f, p.y - p.r * 0.3f, p.r * 0.35f, Paint{1, 1, 1, 0.25f * a});
        }
        // Hops are counted from the start of the scene, while the pulse counts from 0. At 120 bpm
        // the scene starts exactly on beat 7, so landings and pulse coincide; at 100 bpm it would
        // start at beat 5.83 and they would drift apart.
        const double playBeats = (t - kPlayStarts) / spb;
        const int hop = std::max(0, static_cast<int>(std::floor(playBeats)));
        const float f = static_cast<float>(std::max(0.0, playBeats - hop));
        const Planet& from = kPlanets[kRoute[hop % 8]];
        const Planet& to = kPlanets[kRoute[(hop + 1) % 8]];
        const float x = from.x + (to.x - from.x) * f;
        // A straight line between the planets' tops, 9 higher for the ball's radius, less an arc
        // that peaks at 90 pixels halfway. From planet 0 to 1 the ball goes from 287 to 199 and
        // passes 153 in the middle.
        const float y =
            from.y - from.r - 9 + (to.y - to.r - from.y + from.r) * f - std::sin(f * kTau / 2) * 90;
        c.Circle(x, y, 16, Paint::Hsv(h + 180, 0.3f, 1.0f, 0.25f * a));
        c.Circle(x, y, 9, kWhite.WithAlpha(a));
        if (f < 0.35f && playBeats >= 0) {
            // The ball has just landed on `from`, so the ring belongs there. It grows from 8 to 50
            // pixels outside the planet and has faded out when f reaches 0.35.
            const float r = from.r + 8 + f * 120;
            c.Ring(from.x, from.y, r, 3, kWhite.WithAlpha(a * (1 - f / 0.35f)));
        }
        c.TextCentred(fonts.bold, app.title, kWidth / 2.0f, 70, 30, kWhite.WithAlpha(a));
        // Each hop scores 120 and every fourth adds 500: after 9 hops it shows 2,080.
        c.TextCentred(fonts.regular, "SCORE " + Thousands(hop * 120 + (hop / 4) * 500), kWidth / 2.0f, 110,
                      20, Paint::Hsv(h + 180, 0.3f, 1.0f, a * 0.9f));
        const struct {
            double from, to;
            const char* text;
        } lines[] = {{kPlayStarts + 0.3, 8.0, "Hop from planet to planet"},
                     {8.0, 12.3, "Ride the gravity to the beat"},
                     {12.3, kEndCardStarts, "One finger. Endless sky."}};
        // Neighbouring windows share an end point, so one line has faded out before the next
        // appears. The factor a ties them to the scene's own fade.
        for (const auto& l : lines)
            if (const float la = Window(t, l.from, l.to, 0.35) * a; la > 0)
                c.TextCentred(fonts.bold, l.text, kWidth / 2.0f, 600, 23, kWhite.WithAlpha(la));
    }

    // End card: the tile, the name, and a button that beats with the music.
    if (const float a = Window(t, kEndCardStarts, kSeconds + 1); a > 0) {
        // The window ends a second after the clip, so its closing fade would begin at 24.6 s and
        // the card stays fully visible to the last picture.
        const float in = OutBack(Clamp01((t - kEndCardStarts) / 0.7));
        PromoArt::DrawTile(c, app, fonts.bold, kWidth / 2.0f, 215, 170 * in,
                           static_cast<float>(std::fmod(t / 2, 1.0)));
        c.TextCentred(fonts.bold, app.title, kWidth / 2.0f, 375, 44, kWhite.WithAlpha(a));
        c.TextCentred(fonts.regular, "Free to play", kWidth / 2.0f, 410, 22, kWhite.WithAlpha(a * 0.85f));
        const float s = 1 + 0.06f * pulse;
        c.RoundedRect(kWidth / 2.0f, 490, 230 * s, 64 * s, 32 * s, Paint::Hsv(h + 170, 0.75f, 1.0f, a));
        c.TextCentred(fonts.bold, "PLAY NOW", kWidth / 2.0f, 500, static_cast<int>(std::lround(27 * s)),
                      Paint::Hsv(h, 0.8f, 0.25f, a));
        c.TextCentred(fonts.regular, "Brindle Games", kWidth / 2.0f, 610, 16, kWhite.WithAlpha(a * 0.6f));
    }
}

bool PromoVideo::Write(const std::string& path, const PromoApp& app, const FontFiles& fontFiles,
                       std::string* error) {
    // The sound is made while the first pictures are drawn.
    double bpm = 120;
    StereoBuffer sound;
    std::thread synth([&] { sound = Soundtrack(bpm); });
    const int frames = static_cast<int>(kSeconds * kFps);
    // hardware_concurrency may return 0 when the count is unknown; the clamp then leaves one
    // thread.
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kDrawThreads);

    // A ring of canvases: thread t draws pictures t, t + threads, ... into slot (picture % ring)
    // once the encoder has taken the picture that held the slot before.
    const int ring = threads * 2;
    struct Slot {
        std::unique_ptr<PromoCanvas> canvas;
        int picture = -1;  // the picture it holds, ready to encode
    };
    std::vector<Slot> slots(static_cast<size_t>(ring));
    for (auto& s : slots) s.canvas = std::make_unique<PromoCanvas>(kWidth, kHeight);
    std::mutex lock;
    std::condition_variable changed;
    int encoded = 0;  // pictures the encoder has taken
    bool stop = false, bpmKnown = false;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            auto regular = Engine::Font::FromBytes(fontFiles.regular, "regular");
            auto bold = Engine::Font::FromBytes(fontFiles.bold, "bold");
            // The ring is twice the thread count, so no two threads share a slot: with 4 threads,
            // thread 1 draws 1, 5, 9, 13 into slots 1, 5, 1, 5. If a font failed to load, the
            // thread ends without a picture and the encoder's wait runs out.
            for (int i = t; i < frames && regular && bold; i += threads) {
                Slot& s = slots[static_cast<size_t>(i % ring)];
                double tempo = 0;
                {
                    std::unique_lock g(lock);
                    // With a ring of 8, picture 9 needs slot 1 and waits until encoded is at least
                    // 2, when picture 1 has been taken. The first 8 pictures wait only for the
                    // tempo.
                    changed.wait(g, [&] { return stop || (bpmKnown && encoded > i - ring); });
                    if (stop) return;
                    tempo = bpm;
                }
                // Drawn without the lock: the slot is this thread's alone until s.picture is set,
                // and the encoder's from then until encoded passes it.
                DrawFrame(*s.canvas, app, {*bold, *regular}, static_cast<double>(i) / kFps, tempo);
                std::lock_guard g(lock);
                s.picture = i;
                changed.notify_all();
            }
        });
    // Every return below goes through here, because destroying a thread that hasn't been joined
    // ends the program, and the pool uses this function's locals. Setting stop under the lock
    // keeps a thread about to wait from missing it.
    auto finish = [&](bool ok) {
        {
            std::lock_guard g(lock);
            stop = true;
            bpmKnown = true;
        }
        changed.notify_all();
        for (auto& th : pool) th.join();
        if (synth.joinable()) synth.join();
        return ok;
    };
    // The synth thread writes bpm and sound without a lock, so they may be read only after this
    // join. Until bpmKnown is set the pool gets no further than loading its fonts.
    synth.join();
    {
        std::lock_guard g(lock);
        bpmKnown = true;
    }
    changed.notify_all();

    Engine::VideoWriter::Options o;
    o.width = kWidth;
    o.height = kHeight;
    o.framesPerSecond = kFps;
    o.videoKbps = kVideoKbps;
    o.keyFrameInterval = kFps * 2;
    o.audioChannels = 2;
    o.audioRate = sound.sampleRate;
    o.audioKbps = kAudioKbps;
    auto w = Engine::VideoWriter::Create(path, o, error);
    if (!w) return finish(false);
    std::vector<float> interleaved(sound.frames() * 2);
    for (size_t i = 0; i < sound.frames(); ++i) {
        interleaved[i * 2] = sound.left[i];
        interleaved[i * 2 + 1] = sound.right[i];
    }
    w->WriteAudio(interleaved.data(), static_cast<int64_t>(sound.frames()));
    for (int i = 0; i < frames; ++i) {
        Slot& s = slots[static_cast<size_t>(i % ring)];
        {
            std::unique_lock g(lock);
            // The test is for this exact picture, since the slot may still hold the one from a
            // round earlier, i - ring.
            if (!changed.wait_for(g, std::chrono::seconds(30), [&] { return s.picture == i; })) {
                if (error) *error = "a drawing thread stopped (font not loaded?)";
                return finish(false);
            }
        }
        const bool ok = w->WriteFrame(s.canvas->pixels().data());
        {
            std::lock_guard g(lock);
            // Hands the slot back to its drawing thread, so it must come after WriteFrame has read
            // the pixels.
            encoded = i + 1;
        }
        changed.notify_all();
        if (!ok) break;
    }
    return finish(w->Finish(error));
}

}  // namespace ContentTools
