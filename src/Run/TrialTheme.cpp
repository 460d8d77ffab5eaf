/*
 * Counts off the runs owed to the trial theme: RunsLeft reads the stored number, taking a negative
 * one as none, and TakeRun lowers it by one.
 */
#include "Run/TrialTheme.h"

#include "Engine/Core/Log.h"
#include "Profile/PlayerLocalData.h"

int TrialTheme::RunsLeft() {
    return PlayerLocalData::TrialThemeNum() > 0 ? PlayerLocalData::TrialThemeNum() : 0;
}

int TrialTheme::TakeRun() {
    const int left = RunsLeft();
    if (left <= 0) return -1;
    PlayerLocalData::SetTrialThemeNum(left - 1);
    Engine::Log::Info("TrialTheme", "this run wears the trial theme (", Name(), "); ", left - 1,
                      " trial runs left");
    return kDressing;
}
