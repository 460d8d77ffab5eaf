#pragma once
#include "Art/SceneArtwork.h"
#include "Records/GameConfig.h"

// What the trial offer's video grants: scene theme 5 dressing the player's next run. Themes and
// dressings count alike from one (theme 5 is the fifth dressing, "Deep Space"), so the trial
// dresses a run that would otherwise draw its dressing at random.
//
// The profile's TrialThemeNum holds the runs still owed to the trial: the video sets it to 1, and
// the run controller takes one at the set-up of each run (a restart is a new set-up) until none
// are left.
class TrialTheme {
public:
    static constexpr int kThemeId = GameConfig::trialThemeID;
    static constexpr int kDressing = kThemeId - 1;
    static_assert(kDressing >= 0 && kDressing < SceneArtwork::kDressings,
                  "the trial theme needs its dressing");

    // Runs still owed to the trial.
    static int RunsLeft();
    // The dressing a run being set up must wear: kDressing while a trial run is owed, counted off
    // (and stored) as it is taken; -1 when no trial is owed.
    static int TakeRun();
    // The trial's display name.
    static const char* Name() { return SceneArtwork::Name(kDressing); }
};
