#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BrindleTools/AESUtils.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/SongData.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/GameManager.h"
#include "Run/RunRandom.h"
#include "Support/LandingWatcher.h"
#include "Support/RunEventCounter.h"
#include "Support/TestSupport.h"

namespace runtest {

// A chart note as JSON: [time, lane, kind code, length, offset, hit interval, move speed, key].
inline std::string Note(int timeMs, NoteType type = NoteType::Normal) {
    return "[" + std::to_string(timeMs) + ",\"0\"," + std::to_string(static_cast<int>(type) + 1) +
           ",0,\"\",0,0,0]";
}

// `count` notes one beat (0.5 s at 120 BPM) apart from 2 s on; `stars` lists indexes of Star notes.
inline std::vector<std::string> Beats(int count, std::vector<int> stars = {}) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        bool star = false;
        for (int s : stars) star = star || s == i;
        out.push_back(Note(2000 + 500 * i, star ? NoteType::Star : NoteType::Normal));
    }
    return out;
}

// Keeps the ball over the tile it flies to, `offset` to the side (0.1 makes every landing cool).
class Steerer : public Engine::Component {
public:
    float offset = 0.0f;
    bool enabledSteering = true;
    void Update() override {
        GameManager* gm = GameManager::Instance();
        if (!enabledSteering || !gm || !gm->BallObj || !gm->BallObj->target) return;
        Engine::Transform* b = gm->BallObj->transform();
        Engine::Vector3 p = b->localPosition();
        p.x = gm->BallObj->target->transform()->localPosition().x + offset;
        b->setLocalPosition(p);
    }
};

// The game scene's controller with a test level: lane pattern, chart file and a silent clip.
class RunTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RunRandom::Seed(11);
        PlayerLocalData::SetSelectBallSkin(1001);
        PlayerLocalData::SetSensitivity(0.0f);
        PlayerLocalData::SetIsFirstPlay(false);
        PlayerLocalData::SetVibration(0);
        gm = Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
        gm->track.pathLookup = [this](const std::string& title) -> std::optional<PathData> {
            if (title != pattern.Title) return std::nullopt;
            return pattern;
        };
        pattern.Title = "steps";
        pattern.CountWeight = {2, 3, 1, 0};
        song.SongName = "RunSong";
        song.SongBPM = 120.0f;
        song.RandomPath = "steps";
        song.StartTime = 0;
        song.EndTime = 60000;
        song.LevelID = 1001;
        steerer = Engine::SceneObject::Create("steerer")->AddComponent<Steerer>();
        landings = 0;
        landing.Set([this](Block*, int) { ++landings; });
    }
    void TearDown() override {
        RunRandom::SetSource(nullptr);
        EngineTest::TearDown();
    }

    void WriteChart(const std::vector<std::string>& notes) {
        std::string json = "[";
        for (size_t i = 0; i < notes.size(); ++i) json += (i ? "," : "") + notes[i];
        json += "]";
        std::filesystem::create_directories(dataDir() + "/Level");
        std::ofstream(dataDir() + "/Level/" + song.SongName + "-hard.json", std::ios::binary)
            << BrindleTools::AESUtils::AESEncrypt(json, BrindleTools::AESUtils::aesKey());
    }

    static std::shared_ptr<Engine::AudioClip> Silence(double seconds) {
        const int rate = 8000;
        return Engine::AudioClip::Create(
            "silence", std::vector<float>(static_cast<size_t>(seconds * rate), 0.0f), 1, rate);
    }

    // Sets up a run of the chart and starts it, as the first drag does.
    void Play(const std::vector<std::string>& notes, const std::string& kind = "normal", bool start = true) {
        WriteChart(notes);
        song.EndTime = notes.empty() ? 2000 : 2000 + 500 * static_cast<int>(notes.size());
        gm->SetUpRun(&song, Silence(120.0), 0, kind);
        Step();
        if (start) GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
    }

    // Runs frames until `pred` holds or `seconds` have passed; whether it held.
    template <class Pred>
    bool RunUntil(Pred pred, double seconds) {
        for (double t = 0; t < seconds; t += platform().fixedDelta()) {
            if (pred()) return true;
            Step();
        }
        return pred();
    }

    GameManager* gm = nullptr;
    rhtest::LandingWatcher landing;  // the run's landings, as a listener sees them
    Steerer* steerer = nullptr;
    PathData pattern;
    SongData song;
    int landings = 0;
};

using rhtest::EventCounter;

}  // namespace runtest
