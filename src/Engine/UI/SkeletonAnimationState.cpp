/*
 * Runs the clocks of a skeleton's tracks and decides which entry is current on each. SetAnimation
 * and AddAnimation build their entries through Make, then put them in the current slot or at the
 * back of the track's queue. Update moves time on, fires completions and promotes queued entries,
 * carrying over surplus time. Completion callbacks run in the middle of Update and may change the
 * tracks, so the track is looked up afresh after them.
 */
#include "Engine/UI/SkeletonAnimationState.h"

#include <algorithm>
#include <exception>

#include "Engine/Core/Log.h"
#include "Engine/UI/SkeletonData.h"

namespace Engine {

namespace {
constexpr int kMaxTracks = 64;
// Limits the completions one entry fires per update. The rest stay due: a 0.01 s loop given a 1 s
// step owes about 100, fires 64 and leaves the others to later updates.
constexpr int kMaxCompletionsPerUpdate = 64;
}  // namespace

void SkeletonAnimationState::setData(std::shared_ptr<SkeletonData> data) {
    data_ = std::move(data);
    // Entries hold names and durations looked up in the old data, so they go with it.
    tracks_.clear();
}

SkeletonAnimationState::Track& SkeletonAnimationState::TrackAt(int track) {
    // Growing the vector can move every track, so a Track& taken earlier must not be used after
    // this call. The number must already have passed the range check in Make.
    if (static_cast<int>(tracks_.size()) <= track) tracks_.resize(track + 1);
    return tracks_[track];
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::Make(int track, const std::string& name, bool loop) {
    if (track < 0 || track >= kMaxTracks) {
        Log::Warning("UI", "skeleton track ", track, " out of range");
        return nullptr;
    }
    const SkeletonData::Animation* a = data_ ? data_->FindAnimation(name) : nullptr;
    if (!a) {
        Log::Warning("UI", "skeleton '", data_ ? data_->name() : std::string("(none)"),
                     "' has no animation '", name, "'");
        return nullptr;
    }
    auto e = std::make_shared<TrackEntry>();
    e->trackIndex = track;
    e->animationName = name;
    e->loop = loop;
    e->duration = a->duration;
    e->nextComplete_ = a->duration;
    return e;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::SetAnimation(int track, const std::string& name,
                                                                 bool loop) {
    auto e = Make(track, name, loop);
    if (!e) return nullptr;
    Track& t = TrackAt(track);
    // Entries dropped here get no completion call.
    t.queue.clear();
    t.current = e;
    t.idleTime = 0;
    return e;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::AddAnimation(int track, const std::string& name,
                                                                 bool loop, float delay) {
    auto e = Make(track, name, loop);
    if (!e) return nullptr;
    Track& t = TrackAt(track);
    // A queued delay counts from the start of the entry just ahead: the last in the queue, or the
    // current one when the queue is empty.
    const TrackEntry* last = !t.queue.empty() ? t.queue.back().get() : t.current.get();
    if (!last) {
        e->delay = std::max(0.0f, delay);
        if (e->delay <= 0) {
            t.current = e;
            t.idleTime = 0;
        } else {
            t.queue.push_back(e);
        }
        return e;
    }
    // After a 2 s entry, a delay of -0.5 becomes 1.5 and a delay of -3 becomes 0; a positive delay
    // is kept as given.
    e->delay = delay <= 0 ? std::max(0.0f, last->duration + delay) : delay;
    t.queue.push_back(e);
    return e;
}

void SkeletonAnimationState::ClearTracks() {
    tracks_.clear();
}

void SkeletonAnimationState::ClearTrack(int track) {
    if (track >= 0 && track < static_cast<int>(tracks_.size())) tracks_[track] = Track{};
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::GetCurrent(int track) const {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[track].current;
}

void SkeletonAnimationState::FireComplete(const std::shared_ptr<TrackEntry>& e) {
    // An exception from the entry's own callback is logged and goes no further, so the shared
    // event still fires and the other tracks still advance.
    if (e->Complete) {
        try {
            e->Complete(*e);
        } catch (const std::exception& ex) {
            Log::Error("UI", "animation completion callback failed: ", ex.what());
        } catch (...) {
            Log::Error("UI", "animation completion callback failed");
        }
    }
    Complete.Invoke(*e);
}

void SkeletonAnimationState::Update(float dt) {
    dt *= timeScale;
    // Written as a negation so that NaN stops here along with zero and negative steps.
    if (!(dt > 0)) return;
    // Index loop: callbacks may add tracks or clear them.
    for (size_t i = 0; i < tracks_.size(); ++i) {
        // This copy keeps the entry alive even if a callback clears its track.
        std::shared_ptr<TrackEntry> e = tracks_[i].current;
        if (!e) {
            // An entry queued on an empty track waits out its delay.
            Track& t = tracks_[i];
            if (t.queue.empty()) continue;
            t.idleTime += dt;
            if (t.idleTime < t.queue.front()->delay) continue;
            t.current = t.queue.front();
            t.queue.pop_front();
            // The wait's surplus counts as played: a 0.5 s delay noticed at 0.6 s starts the entry
            // at 0.1 s.
            t.current->trackTime = t.idleTime - t.current->delay;
            t.idleTime = 0;
            continue;
        }
        e->trackTime += dt;
        int fired = 0;
        while (i < tracks_.size() && tracks_[i].current == e && fired < kMaxCompletionsPerUpdate) {
            if (e->loop) {
                // A loop of zero length would be due again at once, as adding its duration moves
                // nothing, so it does not complete.
                if (e->duration <= 0 || e->trackTime < e->nextComplete_) break;
                e->nextComplete_ += e->duration;
            } else {
                if (e->completed_ || e->trackTime < e->duration) break;
                e->completed_ = true;
            }
            ++fired;
            FireComplete(e);
        }
        if (i >= tracks_.size() || tracks_[i].current != e) continue;  // a callback changed the track
        Track& t = tracks_[i];
        // trackTime is not wrapped here for loops, so a delay can span several passes. One entry
        // at most is promoted per update.
        if (!t.queue.empty() && e->trackTime >= t.queue.front()->delay) {
            auto next = t.queue.front();
            t.queue.pop_front();
            next->trackTime = e->trackTime - next->delay;
            t.current = next;
        }
    }
}

}  // namespace Engine
