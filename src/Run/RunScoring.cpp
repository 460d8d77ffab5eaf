/*
 * Keeps a run's tallies as plain arithmetic. Land returns points without adding them to Score, and
 * charging, starting, ticking and ending a fever are separate calls that the caller puts in order.
 */
#include "Run/RunScoring.h"

#include "Records/Judgement.h"

void RunScoring::Reset() {
    Star = Crown = feverEnergy = ExtraCoinNum = Score = Combo = 0;
    IsFullCombo = true;
}

int RunScoring::Land(int judgement, NoteType type) {
    ++Combo;
    const ScoreConfig* table = &Perfect;
    if (judgement == Judgement::Cool) {
        IsFullCombo = false;
        table = &Cool;
    }
    return (*table)[type];
}

RunScoring::StarIcon RunScoring::AddStar(int loop) {
    StarIcon icon;
    if (loop == 0) {
        if (Star <= 2) icon.index = Star;
    } else if (loop <= 3) {
        // Star still holds the count before this one: with Star 5 in loop 1, 5 % 3 is 2, so the
        // sixth star earns a crown on icon 0.
        if (Star % 3 == 2) {
            ++Crown;
            icon = {loop - 1, true};
        }
    }
    ++Star;
    return icon;
}

float RunScoring::ChargeFever(int num) {
    feverEnergy += num;
    return static_cast<float>(feverEnergy) / feverEnergyLimit;
}

bool RunScoring::TryStartFever() {
    if (IsFever || feverEnergy < feverEnergyLimit) return false;
    IsFever = true;
    feverEnergy = 0;
    feverTime = feverDurationTime;
    return true;
}

bool RunScoring::TickFever(float seconds) {
    feverTime -= seconds;
    return feverTime <= 0.0f;
}

bool RunScoring::EndFever() {
    if (!IsFever) return false;
    IsFever = false;
    return true;
}
