#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Routine.h"
#include "Profile/RunHistory.h"

namespace Engine {
class AudioClip;
}
struct SongData;

// Plays a stored run again from its recording: the run is set up with the stored seed (so the
// same tiles, decoys and colours are laid), the stored audio offset and mode, and each piece of
// its steering is fed to the run at its place on the run clock, where a finger's input would have
// arrived. The player's own input does not steer a replay, and a replay is not stored again.
class RunReplay : public Engine::Component {
public:
    // Sets up `run` of `song` (with its music, may be null) on the current run controller and
    // starts feeding its steering. False (logged) when the run cannot be replayed: no run
    // controller, or a run recorded without a seed.
    bool Play(const RunHistory::Run& run, SongData* song, std::shared_ptr<Engine::AudioClip> clip);

    // Every piece of the steering has been fed.
    bool fed() const { return next_ >= steering_.size(); }
    // The replayed run has ended (cleared or failed).
    bool over() const { return over_; }

    void OnDestroy() override;

private:
    Engine::Routine FeedAtFrameEnds();
    void Feed();
    void Apply(const RunHistory::Steer& s);

    std::vector<RunHistory::Steer> steering_;
    size_t next_ = 0;
    bool over_ = false;
    bool playing_ = false;
    bool byFrame_ = false;  // due by run frame (headless) rather than by clock time
};
