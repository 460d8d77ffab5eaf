#pragma once
#include "Records/NoteType.h"
#include "Run/ScoreConfig.h"

// The run's scoring, combo, fever and star rules, without their pictures: the run controller
// applies each outcome to the interface and the scene. GameManager shows these values under its
// own names (Score, Combo, IsFullCombo, Star, Crown, ExtraCoinNum, IsFever).
class RunScoring {
public:
    static constexpr ScoreConfig Perfect{150, 250, 150, 150};
    static constexpr ScoreConfig Cool{100, 150, 100, 100};
    static constexpr int feverEnergyLimit = 30;
    static constexpr float feverDurationTime = 7.0f;

    int Score = 0;
    int Combo = 0;
    bool IsFullCombo = true;
    int Star = 0;  // stars collected in the run, over all loops
    int Crown = 0;
    int ExtraCoinNum = 0;
    int feverEnergy = 0;
    bool IsFever = false;
    float feverTime = 0.0f;

    // A new run: score, combo, stars, crowns, coins and fever energy back to their start (a fever
    // still on is ended by the controller).
    void Reset();

    // A landing judged `judgement` (Judgement) on a tile of kind `type`: the combo grows, a cool
    // landing breaks the full combo; returns the points it is worth.
    int Land(int judgement, NoteType type);
    void AddScore(int num) { Score += num; }

    // Which icon a star lights: index 0-2 of the three icons, as a star or a crown; -1 for none.
    struct StarIcon {
        int index = -1;
        bool crown = false;
    };
    // A star collected during endless loop `loop` (0: the first pass): crowns in loops 1-3.
    StarIcon AddStar(int loop);

    // Adds fever energy outside a fever; returns the gauge's fill (0..1, 1 and over: full).
    float ChargeFever(int num);
    // When the gauge is full: the fever starts (energy back to 0, seven seconds). True if it did.
    bool TryStartFever();
    // The fever's clock runs `seconds` down; true once it has run out.
    bool TickFever(float seconds);
    // Ends a fever; false when there was none.
    bool EndFever();
};
