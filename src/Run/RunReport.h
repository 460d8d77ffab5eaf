#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Records/NoteType.h"

class Block;
class GameManager;

// The record of one run, as the autopilot keeps it: every landing (what was landed on, how it was
// judged, what it scored, where the ball and the tile stood, how far the ball was from the music),
// every death and its answer, every endless loop, and what the run was. It is written as JSON by
// the JSON library: one member per line and one landing, death or loop per line.
//
// The score recomputes from the landings alone: each landing's points are the table value of its
// note kind and judgement, and their running sum is its `score`.
class RunReport {
public:
    using Document = nlohmann::ordered_json;

    struct Landing {
        int index = 0;          // landing number in the run, from 0
        int loop = 0;           // endless loop, 0 on the first pass
        int noteIndex = -1;     // the note in the chart (-1: a lead-in tile)
        double noteTimeMs = 0;  // its time in the song (lead-in tiles: their beat)
        std::string noteType;   // the chart note's kind: Normal, Star, Slider, MoreHit, Coin, Boom
        std::string tileForm;   // the tile's: leadIn, normal, colorChange
        int judgement = 0;      // Judgement::Perfect or Judgement::Cool
        int points = 0;         // what the landing scored
        int score = 0;          // the run's score after it
        double ballX = 0;       // signed, as the floats stood
        double tileX = 0;
        int decoys = 0;              // decoys beside the tile
        std::vector<double> decoyX;  // their columns
        bool fever = false;          // landed in fever (an extra coin)
        bool feverStarted = false;   // this landing filled the gauge
        std::string award;           // "star", "crown" or empty
        double errorMs = 0;     // heard music time at the instant the ball crossed the tile minus the note's
        double frameLagMs = 0;  // how far past that instant the frame that judged it ran
    };
    struct Death {
        int index = 0;
        double playTimeS = 0;   // the run's clock
        double musicTimeS = 0;  // the music as heard
        int landingsBefore = 0;
        int tileIndex = 0;  // in the track's landing order (the lead-in tiles first)
        int noteIndex = -1;
        std::string noteType;
        double ballX = 0;
        double tileX = 0;
        bool onDecoy = false;
        std::string answer = "none";  // revived, declined, or none (the run ended without one)
        // How the autopilot answered the offer: "video" or "coins" for a revive (throughShop: the
        // coins were earned in the coin shop first), empty otherwise; seconds from the offer
        // opening to the answer.
        std::string revivedBy;
        bool throughShop = false;
        double offerSeconds = 0;
    };
    struct Loop {
        int loop = 0;
        double speed = 0;         // of ball, camera and music against the first pass
        int firstLanding = 0;     // index of the loop's first landing
        double calledAtS = 0;     // the run's clock when the loop began
        double trackZ = 0;        // where along the track the loop's time 0 lies
        double musicStartS = -1;  // the run's clock when its music started (-1: not yet)
    };

    // What the run was.
    uint32_t seed = 0;
    Document options = Document::object();
    std::string chartMd5;
    std::string buildId;
    std::string ending = "unfinished";  // finished, failed, loopsDone, unfinished

    std::vector<Landing> landings;
    std::vector<Death> deaths;
    std::vector<Loop> loops;

    // Recording, from the run's notices. A landing is taken when it is announced (before the run
    // reacts) and completed once it is scored.
    void LandingAnnounced(GameManager& gm, const Block& tile, int judgement);
    void LandingScored(const GameManager& gm);
    void Died(GameManager& gm);
    void Answered(bool revived);
    void LoopStarted(const GameManager& gm);
    void LoopMusicStarted(const GameManager& gm);

    // The record with its summary (score, counts, error figures) as a document.
    Document ToDocument(const GameManager* gm) const;

    // The text of `doc`: an object whose members are scalars, objects or arrays; each array
    // element goes on a line of its own.
    static std::string Write(const Document& doc);

    // The chart note's kind by name.
    static const char* NoteTypeName(NoteType type);

private:
    struct Before {
        bool open = false;
        int score = 0, star = 0, crown = 0;
        bool fever = false;
    } before_;
};
