/*
 * Drives a run by choosing, each frame, where a finger should be and sending that as pointer
 * input, while bus listeners fill the report. Start finds the steering area, subscribes and adds
 * the reviver. LateUpdate then handles the end of the run, the press that starts play, and
 * steering toward the next tile. Press, MoveTo and Release inject events on a headless platform
 * and otherwise drive TouchLogic themselves, sharing the pointer position and the drag state.
 */
#include "Run/AutoPilot.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/Judgement.h"
#include "Records/RunEvent.h"
#include "Records/SongData.h"
#include "Run/AutoReviver.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/GameManager.h"
#include "Run/RunReport.h"
#include "Run/TouchLogic.h"

namespace {

constexpr const char* kLog = "AutoPilot";

}  // namespace

void AutoPilot::Start() {
    rng_.seed(seed);
    GameManager* gm = GameManager::Instance();
    // Returning here leaves no listeners and no reviver, so the report gathers nothing.
    if (!gm) {
        Engine::Log::Error(kLog, "no run controller in the scene");
        return;
    }
    if (gm->hud.canvas)
        if (Engine::Transform* t = gm->hud.canvas->transform()->FindDeep("TouchArea"))
            touch_ = t->gameObject()->GetComponent<TouchLogic>();
    if (!touch_) Engine::Log::Error(kLog, "no steering area in the run's interface");
    const Engine::Ref<Engine::Component> self(this);
    LandingBus::AddListener(RunEvent::Landing, self,
                            [this](Engine::Component*, Block* const& tile, const int& result) {
                                if (GameManager* g = GameManager::Instance(); g && tile)
                                    report.LandingAnnounced(*g, *tile, result);
                            });
    NoteTriggerBus::AddListener(GameSceneEvent::NoteTrigger, self, [this](Engine::Component*, Block* const&) {
        if (GameManager* g = GameManager::Instance()) report.LandingScored(*g);
    });
    GameSceneBus::AddListener(GameSceneEvent::Death, self, [this](Engine::Component*) {
        if (GameManager* g = GameManager::Instance()) report.Died(*g);
    });
    GameSceneFlagBus::AddListener(
        GameSceneEvent::Resurrect, self,
        [this](Engine::Component*, const bool& revived) { report.Answered(revived); });
    RunIndexBus::AddListener(RunEvent::LoopStarted, self, [this](Engine::Component*, const int&) {
        if (GameManager* g = GameManager::Instance()) report.LoopStarted(*g);
    });
    RunIndexBus::AddListener(RunEvent::LoopMusicStarted, self, [this](Engine::Component*, const int&) {
        if (GameManager* g = GameManager::Instance()) report.LoopMusicStarted(*g);
    });
    // Revive offers are answered through the offer's own buttons; how each was answered goes into
    // the death's record.
    reviver_ = gameObject()->AddComponent<AutoReviver>();
    reviver_->answerRevives = answerRevives;
    reviver_->onAnswered = [this](const AutoReviver::Record& r) {
        // Deaths count from 1 and the report's list from 0, so death 2 updates entry 1; a number
        // with no entry is dropped.
        if (r.death < 1 || r.death > static_cast<int>(report.deaths.size())) return;
        RunReport::Death& d = report.deaths[r.death - 1];
        d.revivedBy = r.revived ? AutoReviver::Name(r.answer) : "";
        d.throughShop = r.throughShop;
        d.offerSeconds = r.offerSeconds;
    };
    RunNoticeBus::AddListener(RunEvent::RunFinished, self, [this](Engine::Component*) {
        if (report.ending == "unfinished") report.ending = "finished";
    });
    RunNoticeBus::AddListener(RunEvent::RunFailed, self, [this](Engine::Component*) {
        if (report.ending == "unfinished") report.ending = "failed";
    });
    const auto& p = Engine::App::Current().platform();
    pointer_ = {p.screenWidth() / 2.0f, p.screenHeight() / 3.0f};
}

float AutoPilot::PixelsPerWorldUnit() const {
    if (!touch_) return 1.0f;
    // The world distance covered by one pixel is inverted: 0.005 units per pixel gives 200 pixels
    // per unit. A distance near zero falls back to 1 to avoid dividing by it.
    const float perPixel = touch_->WorldX({1, 0}) - touch_->WorldX({0, 0});
    return std::fabs(perPixel) > 1e-9f ? 1.0f / perPixel : 1.0f;
}

void AutoPilot::Press(Engine::Vector2 at) {
    pointer_ = at;
    down_ = true;
    Engine::InputEvent e;
    e.type = Engine::InputEvent::Type::PointerDown;
    e.position = at;
    if (auto* h = dynamic_cast<Engine::HeadlessPlatform*>(&Engine::App::Current().platform())) {
        h->Inject(e);
        return;
    }
    pressAt_ = at;  // a window's own pointer owns the event system: drive the steering directly
}

void AutoPilot::MoveTo(Engine::Vector2 at) {
    pointer_ = at;
    Engine::InputEvent e;
    e.type = Engine::InputEvent::Type::PointerMove;
    e.position = at;
    if (auto* h = dynamic_cast<Engine::HeadlessPlatform*>(&Engine::App::Current().platform())) {
        h->Inject(e);
        return;
    }
    if (!touch_) return;
    // The press alone starts no drag here: the pointer must first be 10 pixels to the side of the
    // press. That move begins the drag, and later ones continue it.
    if (!dragging_ && std::fabs(at.x - pressAt_.x) >= 10.0f) {
        dragging_ = true;
        touch_->BeginDragAt(at);
    } else if (dragging_) {
        touch_->DragTo(at);
    }
}

void AutoPilot::Release() {
    down_ = false;
    Engine::InputEvent e;
    e.type = Engine::InputEvent::Type::PointerUp;
    e.position = pointer_;
    if (auto* h = dynamic_cast<Engine::HeadlessPlatform*>(&Engine::App::Current().platform())) {
        h->Inject(e);
        return;
    }
    if (dragging_ && touch_) touch_->EndDrag();
    dragging_ = false;
}

void AutoPilot::LateUpdate() {
    GameManager* gm = GameManager::Instance();
    if (!gm || finished) return;
    // A negative endlessLoops turns this off; with 2, the run stops when the count reaches 3.
    if (endlessLoops >= 0 && gm->IsEndlessMode && gm->endlessLoopCount > endlessLoops) {
        finished = true;
        if (report.ending == "unfinished") report.ending = "loopsDone";
        if (down_) Release();
        return;
    }
    if (!gm->IsPlay) {
        if (!gm->IsCanTouch) {
            if (down_) Release();
            // Finished or failed: the track is gone and nothing will bring touch back.
            if (gm->track.normalBlocks.empty() && !(reviver_ && reviver_->busy())) finished = true;
            return;
        }
        // Waiting: lift, press at the middle, then move past the drag threshold to start.
        const auto& p = Engine::App::Current().platform();
        // Starting again takes several frames: the held finger lifts in this one, a new press
        // follows in the next, and the moves after that start play.
        if (down_ && !pressedToStart_) {
            Release();  // the finger of the last stretch of play
            return;
        }
        if (!down_) {
            Press({p.screenWidth() / 2.0f, p.screenHeight() / 3.0f});
            pressedToStart_ = true;
            return;
        }
        // Sixteen pixels passes the 10-pixel threshold in MoveTo in one step; the move repeats
        // each frame until play begins.
        MoveTo({pointer_.x + 16.0f, pointer_.y});
        return;
    }
    // Cleared during play so that the next wait treats the held finger as an old one and lifts it.
    pressedToStart_ = false;
    if (!gm->BallObj) return;
    if (!down_) {
        // Put on a run already under way (an input script's `autoplay on`): a finger goes down
        // and moves past the drag threshold before it steers.
        Press(pointer_);
        MoveTo({pointer_.x + 16.0f, pointer_.y});
        return;
    }
    // The ball's own target serves only when jumpIndex lies outside the track's list of tiles.
    const Block* target = gm->BallObj->target.get();
    if (gm->jumpIndex >= 0 && gm->jumpIndex < static_cast<int>(gm->track.normalBlocks.size()))
        target = gm->track.normalBlocks[gm->jumpIndex].get();
    if (!target) return;
    if (target != aimedAt_) {
        // The offset is drawn once per target and kept until the target changes; drawing it each
        // frame would make the aim shake.
        aimedAt_ = target;
        aimOffset_ = 0.0f;
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        if (errorRate > 0.0f && u(rng_) < errorRate) {
            // Mostly cool landings, one in ten beside the tile.
            const float side = u(rng_) < 0.5f ? -1.0f : 1.0f;
            // Beside the tile means 0.45 units off; the rest fall from 0.1 up to 0.3, so a draw of
            // 0.5 gives 0.2. At an errorRate of 0.2, about 2 in 100 targets get the wide offset.
            aimOffset_ = side * (u(rng_) < 0.1f ? 0.45f : 0.1f + 0.2f * u(rng_));
        }
    }
    const float want = std::clamp(target->transform()->localPosition().x + aimOffset_,
                                  -TouchLogic::kHalfTrack, TouchLogic::kHalfTrack);
    const float have = gm->BallObj->transform()->localPosition().x;
    const float gain = TouchLogic::kBaseGain * (1.0f + PlayerLocalData::Sensitivity());
    // Undoes the steering gain to find the finger travel. With 0.6 units to go, a gain of 2 and
    // 200 pixels per unit, the finger moves 60 pixels. The gap is measured again each frame, so
    // what remains is corrected in the next.
    const float dx = (want - have) / gain * PixelsPerWorldUnit();
    if (std::fabs(dx) > 1e-4f) MoveTo({pointer_.x + dx, pointer_.y});
}

std::string AutoPilot::ReportJson() const {
    return RunReport::Write(report.ToDocument(GameManager::Instance()));
}

bool AutoPilot::WriteReport(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) {
        Engine::Log::Error(kLog, "cannot write the report to ", path);
        return false;
    }
    f << ReportJson();
    // Flushing first brings buffered write errors to the check below instead of losing them when
    // the stream closes.
    f.flush();
    if (!f) {
        Engine::Log::Error(kLog, "writing the report to ", path, " failed");
        return false;
    }
    return true;
}
