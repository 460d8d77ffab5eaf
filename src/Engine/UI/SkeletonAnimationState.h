#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Engine/UI/TrackEntry.h"
#include "Engine/UI/UIEvent.h"

namespace Engine {

class SkeletonData;

// Which animations of a skeleton play, on numbered tracks (higher tracks draw over lower ones).
// Each track has a current entry and a queue: a queued entry starts when the one before it has
// played for the queued entry's delay (by default, to its end).
class SkeletonAnimationState {
public:
    explicit SkeletonAnimationState(std::shared_ptr<SkeletonData> data = nullptr) : data_(std::move(data)) {}
    void setData(std::shared_ptr<SkeletonData> data);
    const std::shared_ptr<SkeletonData>& data() const { return data_; }

    // Replaces what the track plays (and its queue). Null, with a log line, for an unknown name.
    std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
    // Queues after the track's last entry; delay <= 0 means "when that entry reaches its end",
    // plus the delay. With nothing playing it starts after the delay.
    std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
    void ClearTracks();
    void ClearTrack(int track);
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;
    int trackCount() const { return static_cast<int>(tracks_.size()); }

    // Every completion on every track, after the entry's own callback.
    UIEvent<TrackEntry&> Complete;
    float timeScale = 1.0f;

    void Update(float deltaTime);

private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::deque<std::shared_ptr<TrackEntry>> queue;
        float idleTime = 0;  // time with no current entry, for entries queued on an empty track
    };
    std::shared_ptr<TrackEntry> Make(int track, const std::string& name, bool loop);
    void FireComplete(const std::shared_ptr<TrackEntry>& e);
    Track& TrackAt(int track);

    std::shared_ptr<SkeletonData> data_;
    std::vector<Track> tracks_;
};

}  // namespace Engine
