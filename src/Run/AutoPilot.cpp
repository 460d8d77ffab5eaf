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

const char* KindName(NoteType t) {
    switch (t) {
        case NoteType::Normal:
            return "Normal";
        case NoteType::Star:
            return "Star";
        case NoteType::Slider:
            return "Slider";
        case NoteType::MoreHit:
            return "MoreHit";
        case NoteType::Boom:
            return "Boom";
        case NoteType::Coin:
            return "Coin";
    }
    return "Normal";
}

}  // namespace

void AutoPilot::Start() {
    rng_.seed(seed);
    GameManager* gm = GameManager::Instance();
    if (!gm) {
        Engine::Log::Error(kLog, "no run controller in the scene");
        return;
    }
    if (gm->hud.canvas)
        if (Engine::Transform* t = gm->hud.canvas->transform()->FindDeep("TouchArea"))
            touch_ = t->gameObject()->GetComponent<TouchLogic>();
    if (!touch_) Engine::Log::Error(kLog, "no steering area in the run's interface");
    LandingBus::AddListener(
        RunEvent::Landing, Engine::Ref<Engine::Component>(this),
        [this](Engine::Component*, Block* const& tile, const int& result) { OnLanding(tile, result); });
    GameSceneBus::AddListener(GameSceneEvent::Death, Engine::Ref<Engine::Component>(this),
                              [this](Engine::Component*) { ++deaths; });
    // Revive offers are answered through the offer's own buttons.
    reviver_ = gameObject()->AddComponent<AutoReviver>();
    reviver_->answerRevives = answerRevives;
    reviver_->landingCount = [this] { return static_cast<int>(landings.size()); };
    const auto& p = Engine::App::Current().platform();
    pointer_ = {p.screenWidth() / 2.0f, p.screenHeight() / 3.0f};
}

float AutoPilot::PixelsPerWorldUnit() const {
    if (!touch_) return 1.0f;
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
    if (endlessLoops >= 0 && gm->IsEndlessMode && gm->endlessLoopCount > endlessLoops) {
        finished = true;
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
        if (down_ && !pressedToStart_) {
            Release();  // the finger of the last stretch of play
            return;
        }
        if (!down_) {
            Press({p.screenWidth() / 2.0f, p.screenHeight() / 3.0f});
            pressedToStart_ = true;
            return;
        }
        MoveTo({pointer_.x + 16.0f, pointer_.y});
        return;
    }
    pressedToStart_ = false;
    if (!gm->BallObj) return;
    if (!down_) {
        // Put on a run already under way (an input script's `autoplay on`): a finger goes down
        // and moves past the drag threshold before it steers.
        Press(pointer_);
        MoveTo({pointer_.x + 16.0f, pointer_.y});
        return;
    }
    const Block* target = gm->BallObj->target.get();
    if (gm->jumpIndex >= 0 && gm->jumpIndex < static_cast<int>(gm->track.normalBlocks.size()))
        target = gm->track.normalBlocks[gm->jumpIndex].get();
    if (!target) return;
    if (target != aimedAt_) {
        aimedAt_ = target;
        aimOffset_ = 0.0f;
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        if (errorRate > 0.0f && u(rng_) < errorRate) {
            // Mostly cool landings, one in ten beside the tile.
            const float side = u(rng_) < 0.5f ? -1.0f : 1.0f;
            aimOffset_ = side * (u(rng_) < 0.1f ? 0.45f : 0.1f + 0.2f * u(rng_));
        }
    }
    const float want = std::clamp(target->transform()->localPosition().x + aimOffset_,
                                  -TouchLogic::kHalfTrack, TouchLogic::kHalfTrack);
    const float have = gm->BallObj->transform()->localPosition().x;
    const float gain = TouchLogic::kBaseGain * (1.0f + PlayerLocalData::Sensitivity());
    const float dx = (want - have) / gain * PixelsPerWorldUnit();
    if (std::fabs(dx) > 1e-4f) MoveTo({pointer_.x + dx, pointer_.y});
}

void AutoPilot::OnLanding(Block* tile, int result) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !tile) return;
    Landing l;
    l.index = static_cast<int>(landings.size());
    l.loop = gm->endlessLoopCount;
    const int note = gm->jumpIndex - GameManager::preNoteNum;
    if (note >= 0 && note < static_cast<int>(gm->track.noteList.size())) {
        l.noteTimeMs = gm->track.noteList[note].Time;
    } else {
        const float bpm = gm->CurrentSong && gm->CurrentSong->SongBPM > 0 ? gm->CurrentSong->SongBPM : 120.0f;
        l.noteTimeMs = (gm->jumpIndex + 1) * 60000.0 / bpm;
    }
    l.kind = tile->IsChangeColorBlock ? "ColorChange" : KindName(tile->Type);
    l.judgement = result;
    Ball* ball = gm->BallObj.get();
    if (ball) {
        l.lateral = std::fabs(ball->transform()->localPosition().x - tile->transform()->localPosition().x);
        const double pitch = gm->music ? gm->music->pitch() : 1.0;
        const double overshoot = std::max(0.0, static_cast<double>(ball->passTime - ball->jumpTime));
        l.frameLagMs = overshoot * 1000.0;
        l.errorMs = (gm->HeardMusicTime() - overshoot * pitch) * 1000.0 - l.noteTimeMs;
    }
    landings.push_back(l);
}

std::string AutoPilot::ReportJson() const {
    GameManager* gm = GameManager::Instance();
    int perfect = 0, cool = 0;
    double sum = 0, sumAbs = 0, maxAbs = 0, sumLag = 0, maxLag = 0;
    for (const Landing& l : landings) {
        (l.judgement == Judgement::Perfect ? perfect : cool)++;
        sum += l.errorMs;
        sumAbs += std::fabs(l.errorMs);
        maxAbs = std::max(maxAbs, std::fabs(l.errorMs));
        sumLag += l.frameLagMs;
        maxLag = std::max(maxLag, l.frameLagMs);
    }
    const double n = landings.empty() ? 1.0 : static_cast<double>(landings.size());
    RunReport::Document doc;
    doc["song"] = gm && gm->CurrentSong ? gm->CurrentSong->SongName : "";
    doc["kind"] = gm ? gm->CurSongDiff : "";
    doc["score"] = gm ? gm->Score : 0;
    doc["stars"] = gm ? gm->Star : 0;
    doc["crowns"] = gm ? gm->Crown : 0;
    doc["extraCoins"] = gm ? gm->ExtraCoinNum : 0;
    doc["fullCombo"] = gm && gm->IsFullCombo;
    doc["landingCount"] = landings.size();
    doc["perfect"] = perfect;
    doc["cool"] = cool;
    doc["deaths"] = deaths;
    doc["videoRevives"] = reviver_ ? reviver_->videoRevives() : 0;
    doc["coinRevives"] = reviver_ ? reviver_->coinRevives() : 0;
    doc["revives"] = RunReport::Document::array();
    if (reviver_) {
        for (const AutoReviver::Record& r : reviver_->records) {
            RunReport::Document entry;
            entry["death"] = r.death;
            entry["landing"] = r.landing;
            entry["loop"] = r.loop;
            entry["answer"] = AutoReviver::Name(r.answer);
            entry["revived"] = r.revived;
            entry["throughShop"] = r.throughShop;
            entry["offerSeconds"] = r.offerSeconds;
            doc["revives"].push_back(std::move(entry));
        }
    }
    doc["meanErrorMs"] = sum / n;
    doc["meanAbsErrorMs"] = sumAbs / n;
    doc["maxAbsErrorMs"] = maxAbs;
    doc["meanFrameLagMs"] = sumLag / n;
    doc["maxFrameLagMs"] = maxLag;
    doc["landings"] = RunReport::Document::array();
    for (const Landing& l : landings) {
        RunReport::Document entry;
        entry["noteTimeMs"] = l.noteTimeMs;
        entry["loop"] = l.loop;
        entry["kind"] = l.kind;
        entry["judgement"] = l.judgement == Judgement::Perfect ? "perfect" : "cool";
        entry["lateral"] = static_cast<double>(l.lateral);
        entry["musicMinusNoteMs"] = l.errorMs;
        entry["frameLagMs"] = l.frameLagMs;
        doc["landings"].push_back(std::move(entry));
    }
    return RunReport::Write(doc);
}

bool AutoPilot::WriteReport(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) {
        Engine::Log::Error(kLog, "cannot write the report to ", path);
        return false;
    }
    f << ReportJson();
    f.flush();
    if (!f) {
        Engine::Log::Error(kLog, "writing the report to ", path, " failed");
        return false;
    }
    return true;
}
