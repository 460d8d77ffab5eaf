// The panel manager's part in the development tools (the `panel` conditions of input scripts,
// the `--show` registry) and its ownership of the back key.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Engine/Script/InputScript.h"
#include "Engine/Script/ScriptBuiltins.h"
#include "Engine/Script/ScriptRunner.h"
#include "Engine/UI/Text.h"
#include "Panel/PanelScriptCommands.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/TipPanel.h"
#include "PanelFixture.h"

using paneltest::FakePanel;
using paneltest::FakeRatePanel;
using paneltest::PanelTest;

namespace {

class PanelToolsTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        Engine::ScriptBuiltins::Register();
        PanelScriptCommands::Register();
        TipPanel::RegisterPreview();
    }
    Engine::ScriptRunner* Run(const std::string& text, double seconds = 30) {
        Engine::InputScript script;
        std::string error;
        EXPECT_TRUE(Engine::InputScript::Parse(text, script, error)) << error;
        Engine::ScriptRunner* r = Engine::ScriptRunner::Launch(std::move(script), error);
        EXPECT_TRUE(r) << error;
        if (!r) return nullptr;
        r->onFinished = [](int) {};
        const double end = platform().Now() + seconds;
        while (!r->finished() && platform().Now() < end) Step();
        return r;
    }
};

TEST_F(PanelToolsTest, ShowTipOpensTheToastAsItsCallersDo) {
    EXPECT_EQ(ScreenPreviews::Check("TIP"), "");
    EXPECT_EQ(ScreenPreviews::Open("TIP", app()), "");
    auto* tip = dynamic_cast<TipPanel*>(ui->GetPanel(T::TIP));
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(ui->IsActive(T::TIP));
    EXPECT_EQ(tip->tipText->text(), TipPanel::kPreviewText);
    // Looked at by a script as a player would see it, then gone by itself.
    Engine::ScriptRunner* r =
        Run("until panel TIP\n"
            "# fading in: seen once it shows at all\n"
            "until text \"Got 100 coins.\" 0.5\n"
            "wait 5\n"
            "expect panel TIP\n"
            "until nopanel TIP 6\n"
            "expect nopanel TIP\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), 0) << r->failure();
}

TEST_F(PanelToolsTest, ScreensNotBuiltYetAndUnknownNamesAreClearErrors) {
    EXPECT_EQ(ScreenPreviews::Check("GAMEOVER").rfind("no such screen yet: GAMEOVER", 0), 0u)
        << ScreenPreviews::Check("GAMEOVER");
    for (const char* later : {"ADS", "LOADING", "TITLE", "REVIVE"})
        EXPECT_EQ(ScreenPreviews::Check(later).rfind("no such screen yet: ", 0), 0u) << later;
    EXPECT_EQ(ScreenPreviews::Check("Tip").rfind("unknown screen: Tip (screens: SETTING, ", 0), 0u)
        << ScreenPreviews::Check("Tip");
    EXPECT_EQ(ScreenPreviews::Open("GAMEOVER", app()), ScreenPreviews::Check("GAMEOVER"));

    // A later screen registers itself; a preview that throws is reported, not fatal.
    ScreenPreviews::Register("SETTING", [this](Engine::App&) { ui->ShowPanel(T::SETTING, true); });
    EXPECT_EQ(ScreenPreviews::Open("SETTING", app()), "");
    EXPECT_TRUE(ui->IsActive(T::SETTING));
    ScreenPreviews::Register("RATE", [](Engine::App&) { throw std::runtime_error("no sample rating"); });
    EXPECT_EQ(ScreenPreviews::Open("RATE", app()), "showing RATE failed: no sample rating");
}

TEST_F(PanelToolsTest, PanelConditionsNameWhatIsOpen) {
    Show(T::MAIN);
    Show(T::SETTING);
    Engine::ScriptRunner* r = Run("expect panel MAIN\nexpect nopanel GAMEOVER\nexpect panel GAMEOVER\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), Engine::ScriptRunner::kFailureExitCode);
    EXPECT_EQ(r->failure(),
              "script line 3: expect panel GAMEOVER: does not hold; open panels: SETTING, MAIN");

    Engine::InputScript script;
    std::string error;
    ASSERT_TRUE(Engine::InputScript::Parse("until panel Main\n", script, error));
    EXPECT_EQ(Engine::ScriptRunner::Launch(script, error), nullptr);
    EXPECT_EQ(error.rfind("script line 1: until: unknown panel type 'Main' (types: SETTING, GRADE,", 0), 0u)
        << error;
}

TEST_F(PanelToolsTest, TheCurrentManagerIsTheBackKeysOnlyOwner) {
    FakePanel* set = Show(T::SETTING);
    Settle();
    int fallbacks = 0;
    auto* owner = Engine::SceneObject::Create("run")->AddComponent<FakePanel>();
    ui->SetBackKeyFallback(Engine::Ref<Engine::Component>(owner), [&fallbacks] { ++fallbacks; });

    // A panel to close takes the key; the run underneath does not also pause.
    Back();
    EXPECT_EQ(set->keyBacks, 1);
    EXPECT_EQ(fallbacks, 0);
    // Nothing to close and no main menu: the run's action.
    Back();
    EXPECT_EQ(fallbacks, 1);
    // On the main menu the exit dialog, not the run.
    Show(T::MAIN);
    Back();
    EXPECT_EQ(fallbacks, 1);
    EXPECT_TRUE(ui->IsActive(T::RATE));
    ui->HidePanel(T::MAIN, false);
    ui->HidePanel(T::RATE, false);
    // The action goes with its owner.
    Engine::Destroy(owner->gameObject());
    Step();
    Back();
    EXPECT_EQ(fallbacks, 1);

    // A second manager (one placed in a later scene) takes over: one press, one answer.
    Show(T::SETTING);
    Settle();
    auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>("Canvas2");
    go->AddComponent<Engine::Canvas>();
    UIManager* second = go->AddComponent<UIManager>();
    ASSERT_EQ(UIManager::Current(), second);
    ASSERT_EQ(ui->PanelStack().size(), 1u);
    Back();
    EXPECT_EQ(ui->PanelStack().size(), 1u) << "the older manager left the key alone";
    EXPECT_EQ(set->keyBacks, 1);
}

}  // namespace
