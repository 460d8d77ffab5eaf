#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BrindleTools/AESUtils.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Resources/Resources.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/SongData.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/GameManager.h"
#include "Run/GameResources.h"
#include "Run/RunRandom.h"
#include "Support/LandingWatcher.h"
#include "Support/RunEventCounter.h"
#include "Support/TestSupport.h"

namespace tracktest {

// Scripted random draws, queued per requested range; an exhausted queue falls back to a seeded
// generator so retry loops still end.
class ScriptedRandom {
public:
    ScriptedRandom() {
        RunRandom::SetSource([this](int lo, int hi) { return Draw(lo, hi); });
    }
    ~ScriptedRandom() { RunRandom::SetSource(nullptr); }
    void Queue(int lo, int hi, std::vector<int> values) {
        auto& q = queues_[{lo, hi}];
        q.insert(q.end(), values.begin(), values.end());
    }
    int calls(int lo, int hi) const {
        auto it = calls_.find({lo, hi});
        return it == calls_.end() ? 0 : it->second;
    }

private:
    int Draw(int lo, int hi) {
        ++calls_[{lo, hi}];
        auto& q = queues_[{lo, hi}];
        if (!q.empty()) {
            int v = q.front();
            q.pop_front();
            return v;
        }
        return std::uniform_int_distribution<int>(lo, hi - 1)(rng_);
    }
    std::map<std::pair<int, int>, std::deque<int>> queues_;
    std::map<std::pair<int, int>, int> calls_;
    std::mt19937 rng_{12345};
};

// A chart note as JSON: [time, lane, kind code, length, offset, hit interval, move speed, key].
inline std::string Note(int timeMs, const std::string& lane = "0", NoteType type = NoteType::Normal,
                        const std::string& offset = "", float moveSpeed = 0.0f, int key = 0) {
    return "[" + std::to_string(timeMs) + ",\"" + lane + "\"," + std::to_string(static_cast<int>(type) + 1) +
           ",0,\"" + offset + "\",0," + std::to_string(moveSpeed) + "," + std::to_string(key) + "]";
}

inline std::string Chart(const std::vector<std::string>& notes) {
    std::string s = "[";
    for (size_t i = 0; i < notes.size(); ++i) s += (i ? "," : "") + notes[i];
    return s + "]";
}

// A run's scene: the controller with a lane pattern of its own, and a level whose chart is a
// downloaded file in the test's data folder.
class TrackTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RunRandom::Seed(7);
        Engine::SceneObject* o = Engine::SceneObject::Create("GameManager");
        gm = o->AddComponent<GameManager>();
        gm->track.pathLookup = [this](const std::string& title) -> std::optional<PathData> {
            if (title != pattern.Title) return std::nullopt;
            return pattern;
        };
        pattern.Title = "steps";
        pattern.CountWeight = {2, 3, 1, 0};
        song.SongName = "TestSong";
        song.SongBPM = 120.0f;
        song.RandomPath = "steps";
        song.StartTime = 0;
        song.EndTime = 60000;
        song.LevelID = 1001;
        gm->CurrentSong = &song;
        gm->ballSkinId = 1001;
    }
    void TearDown() override {
        RunRandom::SetSource(nullptr);
        EngineTest::TearDown();
    }

    std::string ChartPath(const std::string& stem) const { return dataDir() + "/Level/" + stem + ".json"; }

    void WriteChart(const std::string& json, const std::string& stem = "TestSong-hard") {
        std::filesystem::create_directories(dataDir() + "/Level");
        std::ofstream(ChartPath(stem), std::ios::binary)
            << BrindleTools::AESUtils::AESEncrypt(json, BrindleTools::AESUtils::aesKey());
    }

    // Chart, start tile, lead-in tiles and ball, as a run's set-up lays them out.
    void StartRun(const std::vector<std::string>& notes) {
        WriteChart(Chart(notes));
        gm->track.createNoteCount = 20;
        gm->track.currentColor = GameManager::ColorType::Blue;
        gm->SetNoteList(&song, 0);
    }

    // Places the next chart note, as the run's per-frame update does.
    Block* PlaceNext() {
        size_t before = gm->track.normalBlocks.size();
        gm->CreateNote();
        ++gm->track.noteTimeIndex;
        return gm->track.normalBlocks.size() > before ? gm->track.normalBlocks.back().get() : nullptr;
    }

    Block* MakeTile(Engine::Vector3 at, const char* path = GameResources::kBlockTemplate) {
        Engine::SceneObject* o = Engine::Resources::Instantiate(path, gm->track.noteVector.get());
        o->transform()->setLocalPosition(at);
        return o->GetComponent<Block>();
    }

    Ball* MakeBall(const char* path = GameResources::kBallTemplate, float x = 0.0f) {
        Engine::SceneObject* o = Engine::Resources::Instantiate(path, gm->track.noteVector.get());
        o->transform()->setLocalPosition({x, gm->track.noteInitialPos.y + GameManager::ballHigh, 0});
        Ball* b = o->GetComponent<Ball>();
        b->Init(gm->track.GameSpeed, 1001);
        gm->BallObj = b;
        return b;
    }

    GameManager* gm = nullptr;
    rhtest::LandingWatcher landing;  // the run's landings, as a listener sees them
    PathData pattern;
    SongData song;
};

using rhtest::EventCounter;

}  // namespace tracktest
