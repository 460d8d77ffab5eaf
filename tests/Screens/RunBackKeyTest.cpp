/*
 * Drives a run started over the event buses and checks who answers Escape when no panel is open.
 * The fixture puts a UIManager on a canvas beside the run's own objects, and the tests read its
 * fallback owner before and after the run ends. Starting, pausing and ending take effect over
 * frames, so each action is followed by a step before anything is checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Input.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Run/RunController/RunTestSupport.h"

namespace {

// Has no behaviour of its own; it only gives the fallback an owner that is not the run.
class Bystander : public Engine::Component {};

// A run started the way the menu's download screen starts one (the level posted on the event
// bus, no command line), under the app's panel manager.
class RunBackKeyTest : public runtest::RunTest {
protected:
    void SetUp() override {
        runtest::RunTest::SetUp();
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas");
        UIStyle::MakeCanvas(go);
        ui = go->AddComponent<UIManager>();
        Step(1);
    }
    void StartFromMenu() {
        const std::vector<std::string> notes = runtest::Beats(40);
        WriteChart(notes);
        // The end time grows with the chart: 40 notes give 2000 + 500 * 40 = 22000.
        song.EndTime = 2000 + 500 * static_cast<int>(notes.size());
        GamePlayBus::PostNotification(MainSceneEvent::GamePlay, nullptr, &song, Silence(120.0), 0,
                                      std::string("normal"));
        Step(1);
        GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
        Step(2);
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(gm->IsPlay);
    }
    void Back() {
        platform().InjectKeyPress(Engine::KeyCode::Escape);
        Step(2);
    }
    UIManager* ui = nullptr;
};

TEST_F(RunBackKeyTest, EscapePausesARunStartedFromTheMenuUntilTheRunEnds) {
    struct Ending {
        const char* name;
        std::function<void(GameManager&)> end;
    };
    const Ending endings[] = {
        {"home from the settings",
         [](GameManager&) { GameSceneBus::PostNotification(GameSceneEvent::OverGame, nullptr); }},
        {"failed", [](GameManager& run) { run.GameFail(); }},
        {"finished", [](GameManager& run) { run.GameFinish(); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        StartFromMenu();
        EXPECT_EQ(ui->BackKeyFallbackOwner(), gm);
        Back();
        EXPECT_FALSE(gm->IsPlay) << "with no panel to close, Escape pauses the run";
        // The same notification that began the run resumes it from the pause, so that each ending
        // meets a run in play.
        GameSceneFlagBus::PostNotification(GameSceneEvent::GameStart, nullptr, false);
        Step(2);
        ASSERT_TRUE(gm->IsPlay);
        e.end(*gm);
        Step(1);
        EXPECT_EQ(ui->BackKeyFallbackOwner(), nullptr) << "the pause lapses with the run";
        StepSeconds(2.5);  // the finish's exit and the results
        // A panel left open would take the next round's Escape ahead of the fallback.
        ui->HideAllPanel(false);
        Step(1);
    }
}

TEST_F(RunBackKeyTest, ARunEndingLeavesAFallbackSetSinceByAnotherOwnerAlone) {
    StartFromMenu();
    auto* other = Engine::SceneObject::Create("other")->AddComponent<Bystander>();
    int pressed = 0;
    // Takes the fallback over while the run is still going, so the run's end must compare owners
    // before clearing it.
    ui->SetBackKeyFallback(Engine::Ref<Engine::Component>(other), [&pressed] { ++pressed; });
    GameSceneBus::PostNotification(GameSceneEvent::OverGame, nullptr);
    Step(1);
    EXPECT_EQ(ui->BackKeyFallbackOwner(), other);
    // The owner alone does not prove the callback survived; one press must reach it exactly once.
    Back();
    EXPECT_EQ(pressed, 1);
}

}  // namespace
