/*
 * Exercises the panel manager with fake panels that count their show, hide, refresh, pause, resume
 * and back-key calls. Opening a panel builds it from its template once, keeps it in a dictionary
 * and brings it to the front; a stacked type also gains an entry on the back stack with each
 * opening. The back key works on that stack first and turns to the exit dialog or a fallback only
 * when it is empty. Animated closing takes time, so tests settle before reading the active state
 * and age the sounds before listening for the next one.
 */
#include <gtest/gtest.h>

#include "Engine/Core/SceneManager.h"
#include "Engine/Render/Camera.h"
#include "Panel/TipPanel.h"
#include "PanelFixture.h"

using paneltest::FakePanel;
using paneltest::FakeRatePanel;
using paneltest::PanelTest;

namespace {

using T = UIManager::UIType;

TEST_F(PanelTest, APanelIsBuiltOnceFromItsTemplateAndReopened) {
    FakePanel* set = Show(T::SETTING);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->gameObject()->name(), "SetPanel");
    EXPECT_EQ(set->transform()->parent(), ui->transform()) << "a child of the manager";
    EXPECT_TRUE(ui->IsActive(T::SETTING));
    EXPECT_EQ(ui->PanelDict().size(), 1u);
    EXPECT_EQ(set->shows, 1);
    EXPECT_EQ(set->refreshes, 1);
    EXPECT_TRUE(JustPlayed("popIn"));

    Settle();
    ui->HidePanel(T::SETTING, false);
    EXPECT_FALSE(ui->IsActive(T::SETTING));
    EXPECT_EQ(Show(T::SETTING), set) << "built once, then only shown and hidden";
    EXPECT_EQ(set->refreshes, 2) << "redrawn on every opening";
    // Still one child after the second opening, so no copy was built beside the hidden panel.
    EXPECT_EQ(ui->transform()->childCount(), 1);
}

TEST_F(PanelTest, OpeningPutsAPanelOnTopAndClosingSendsItToTheBack) {
    FakePanel* main = Show(T::MAIN);
    FakePanel* shop = Show(T::COINSHOP);
    // Later siblings are drawn over earlier ones, so with two panels index 1 is the front and 0
    // the back.
    EXPECT_EQ(shop->transform()->GetSiblingIndex(), 1);
    Show(T::MAIN);
    EXPECT_EQ(main->transform()->GetSiblingIndex(), 1) << "drawn above the other panels";
    ui->HidePanel(T::MAIN, false);
    EXPECT_EQ(main->transform()->GetSiblingIndex(), 0);
}

TEST_F(PanelTest, ATypeWithoutATemplateLogsAndGivesNoPanel) {
    struct Case {
        T type;
        const char* expect;
    };
    const Case cases[] = {
        {T::MATCH, "UIPanel/MatchPanel"},        // a name with nothing registered under it
        {static_cast<T>(3), "has no template"},  // the reserved values have no name at all
        {static_cast<T>(14), "has no template"},
        {static_cast<T>(99), "has no template"},  // out of range
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a message logged for one type cannot satisfy the check
        // for the next.
        rhtest::LogCapture log;
        EXPECT_EQ(ui->ShowPanel(c.type, true), nullptr);
        EXPECT_TRUE(log.Contains(c.expect)) << c.expect;
        EXPECT_FALSE(ui->IsActive(c.type));
        // Hiding, pausing and resuming a type that has no panel must pass without effect; the two
        // empty containers checked after the loop confirm it.
        ui->HidePanel(c.type, true);
        ui->PausePanel(c.type);
        ui->ResumePanel(c.type);
    }
    EXPECT_TRUE(ui->PanelDict().empty());
    EXPECT_TRUE(ui->PanelStack().empty()) << "nothing pushed for a stacked type that failed";
}

TEST_F(PanelTest, ATemplateWithoutAPanelComponentIsRejected) {
    // The template yields an object with a RectTransform and nothing more, so building succeeds
    // and the search for a panel component is what fails.
    Engine::Resources::RegisterTemplate("UIPanel/ChallengePanel", [](Engine::Transform* parent) {
        return Engine::SceneObject::CreateWith<Engine::RectTransform>("NotAPanel", parent);
    });
    rhtest::LogCapture log;
    EXPECT_EQ(ui->ShowPanel(T::CHALLENGE, true), nullptr);
    EXPECT_TRUE(log.Contains("no panel component"));
    Step(1);
    EXPECT_EQ(ui->transform()->childCount(), 0) << "the stray objects are removed";
    EXPECT_TRUE(ui->PanelStack().empty());
}

TEST_F(PanelTest, SettingsOpenedTwiceNeedsTwoBackPresses) {
    FakePanel* set = Show(T::SETTING);
    Show(T::SETTING);
    // The stack counts openings and not panels: one panel shown twice holds two entries.
    ASSERT_EQ(ui->PanelStack().size(), 2u);
    Settle();

    // Pops one of the two entries, closes the panel and then resumes the new top, which is the
    // same panel.
    Back();
    EXPECT_EQ(ui->PanelStack().size(), 1u);
    EXPECT_EQ(set->hides, 1);
    EXPECT_EQ(set->keyBacks, 1);
    EXPECT_EQ(set->resumes, 1) << "the entry below is the same panel";
    Settle();
    ASSERT_FALSE(ui->IsActive(T::SETTING));
    // Without this the pop-out sound of the first press could still count as just played and
    // satisfy the check on the second.
    AgeSounds();

    Back();
    EXPECT_TRUE(ui->PanelStack().empty());
    EXPECT_EQ(set->hides, 2) << "closed again although it is closed";
    EXPECT_EQ(set->keyBacks, 2);
    EXPECT_TRUE(JustPlayed("popOut"));
    Settle();
    EXPECT_FALSE(ui->IsActive(T::SETTING));

    Back();  // no main menu open: nothing at all
    EXPECT_EQ(set->hides, 2);
    EXPECT_EQ(ui->GetPanel(T::RATE), nullptr);
}

TEST_F(PanelTest, ClosingALowerStackedPanelPopsTheTopEntryAndLeavesItsOwn) {
    FakePanel* shop = Show(T::COINSHOP);  // A
    FakePanel* task = Show(T::TASK);      // B
    Settle();

    // The named panel is closed, but the entry popped is whichever is on top. The stack goes from
    // shop, task to shop, and shop is then resumed as the new top although it is closing.
    ui->HidePanel(T::COINSHOP, true);
    EXPECT_EQ(shop->hides, 1);
    ASSERT_EQ(ui->PanelStack().size(), 1u);
    EXPECT_EQ(ui->PanelStack().back().get(), shop) << "B's entry went, A's stayed";
    EXPECT_EQ(shop->resumes, 1);
    Settle();
    EXPECT_FALSE(ui->IsActive(T::COINSHOP));
    EXPECT_TRUE(ui->IsActive(T::TASK));

    // The remaining entry belongs to the closed shop, so this press hides shop a second time and
    // leaves task open with no entry of its own.
    Back();
    EXPECT_TRUE(ui->PanelStack().empty());
    EXPECT_EQ(shop->hides, 2);
    EXPECT_EQ(shop->keyBacks, 1);
    EXPECT_EQ(task->hides, 0) << "the back press spent itself on A's stale entry";
    Settle();
    EXPECT_TRUE(ui->IsActive(T::TASK));

    // With the stack empty, hiding a stacked panel leaves it open.
    ui->HidePanel(T::TASK, true);
    Settle();
    EXPECT_TRUE(ui->IsActive(T::TASK));
    EXPECT_EQ(task->hides, 0);
}

TEST_F(PanelTest, HideAllKeepsTheStackSoTheFirstBackPopsSettingsBeforeTheRateDialog) {
    FakePanel* main = Show(T::MAIN);
    FakePanel* set = Show(T::SETTING);
    FakePanel* down = Show(T::DOWNLOAD);
    Settle();

    ui->HideAllPanel(false);
    for (FakePanel* p : {main, set, down}) {
        EXPECT_EQ(p->hides, 1);
        EXPECT_FALSE(p->gameObject()->activeSelf()) << "closed at once without animation";
    }
    // Of the three panels only settings is a stacked type, and its entry outlives the closing of
    // all panels.
    EXPECT_EQ(ui->PanelStack().size(), 1u);

    Show(T::MAIN);
    Settle();
    AgeSounds();
    // The entry left over from before takes this press, even though settings is closed and the
    // main menu is what the player sees.
    Back();
    EXPECT_EQ(set->keyBacks, 1);
    EXPECT_EQ(set->hides, 2);
    EXPECT_TRUE(JustPlayed("popOut"));
    EXPECT_EQ(ui->GetPanel(T::RATE), nullptr) << "no rate dialog on the first press";

    Settle();
    Back();
    // The cast gives null for a panel of another class, so the check after it covers both a
    // missing dialog and one of the wrong type.
    auto* rate = dynamic_cast<FakeRatePanel*>(ui->GetPanel(T::RATE));
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(ui->IsActive(T::RATE));
    EXPECT_EQ(rate->exitCalls, 1);
    EXPECT_TRUE(rate->isExit) << "the rate dialog in its exit form";
    EXPECT_TRUE(ui->PanelStack().empty()) << "the rate dialog is not stacked";
}

TEST_F(PanelTest, HideAllReachesPanelsThatAreAlreadyClosed) {
    FakePanel* main = Show(T::MAIN);
    ui->HidePanel(T::MAIN, false);
    ASSERT_EQ(main->hides, 1);
    ui->HideAllPanel(false);
    // The second hide shows that closing all panels walks every built panel it is tested with
    // here, open or not.
    EXPECT_EQ(main->hides, 2);
    EXPECT_FALSE(ui->IsActive(T::MAIN));
}

TEST_F(PanelTest, BackOnTheMainMenuWithTheDownloadScreenOpenDoesNothing) {
    Show(T::MAIN);
    FakePanel* down = Show(T::DOWNLOAD);
    Settle();
    Back();
    EXPECT_EQ(ui->GetPanel(T::RATE), nullptr);
    EXPECT_EQ(down->hides, 0);
    EXPECT_TRUE(ui->IsActive(T::DOWNLOAD));

    // Once the download screen has closed, back asks about leaving.
    ui->HidePanel(T::DOWNLOAD, false);
    Back();
    ASSERT_NE(ui->GetPanel(T::RATE), nullptr);
    EXPECT_TRUE(ui->IsActive(T::RATE));
}

TEST_F(PanelTest, ARateDialogWithoutAnExitFormIsOpenedWithAWarning) {
    // Replaces the template registered under this name. The last line of the test puts the version
    // with an exit form back for the tests that follow.
    paneltest::RegisterFake("RatePanel");  // a plain panel this time
    Show(T::MAIN);
    rhtest::LogCapture log;
    ui->OnBackKey();
    EXPECT_TRUE(ui->IsActive(T::RATE));
    EXPECT_TRUE(log.Contains("no exit form"));
    paneltest::RegisterFake<FakeRatePanel>("RatePanel");
}

TEST_F(PanelTest, IsActiveStaysTrueUntilTheCloseAnimationEnds) {
    FakePanel* set = Show(T::SETTING);
    Settle();
    ui->HidePanel(T::SETTING, true);
    EXPECT_TRUE(ui->IsActive(T::SETTING));
    StepSeconds(0.25);
    EXPECT_TRUE(ui->IsActive(T::SETTING)) << "still playing its pop-out";
    EXPECT_TRUE(set->animating());
    // Brings the total to 0.4 seconds. The close must still be running at 0.25 and be over by now,
    // which brackets the length of the pop-out.
    StepSeconds(0.15);
    EXPECT_FALSE(ui->IsActive(T::SETTING));
    EXPECT_FALSE(set->animating());
}

TEST_F(PanelTest, PauseAndResumeSwitchThePanelsInput) {
    FakePanel* shop = Show(T::COINSHOP);
    ui->PausePanel(T::COINSHOP);
    EXPECT_EQ(shop->pauses, 1);
    // Both flags are switched together: one stops the controls from reacting, the other stops the
    // panel from catching touches.
    EXPECT_FALSE(shop->canvasGroup->interactable);
    EXPECT_FALSE(shop->canvasGroup->blocksRaycasts);
    ui->ResumePanel(T::COINSHOP);
    EXPECT_EQ(shop->resumes, 1);
    EXPECT_TRUE(shop->canvasGroup->interactable);
    EXPECT_TRUE(shop->canvasGroup->blocksRaycasts);
    ui->PausePanel(T::TASK);  // not made yet: nothing to do
    EXPECT_EQ(ui->GetPanel(T::TASK), nullptr);
}

TEST_F(PanelTest, ClosingTheTopPanelResumesTheOneBelow) {
    FakePanel* shop = Show(T::COINSHOP);
    FakePanel* task = Show(T::TASK);
    // Paused by hand so that its input is off beforehand; otherwise the last check would pass even
    // if closing task resumed nothing.
    shop->OnPause();
    ui->HidePanel(T::TASK, true);
    EXPECT_EQ(task->hides, 1);
    EXPECT_EQ(shop->resumes, 1);
    EXPECT_TRUE(shop->canvasGroup->interactable);
}

TEST_F(PanelTest, StackedTypesAreTheOnesTheBackKeyCloses) {
    for (int v = 0; v < UIManager::kTypeCount; ++v) {
        // Spelled out by number so that reordering the enum fails here. Values 3 and 14 count as
        // stacked even though they have no template, which is why a failed opening must push
        // nothing.
        const bool stacked = v <= 3 || v == 10 || v == 11 || v == 14 || v == 15 || v == 19;
        EXPECT_EQ(ui->IsCloseByBack(static_cast<T>(v)), stacked) << v;
        EXPECT_FALSE(ui->IsAlwaysPanel(static_cast<T>(v))) << v;
    }
    // Non-stacked panels never enter the stack.
    Show(T::MAIN);
    Show(T::DOWNLOAD);
    EXPECT_TRUE(ui->PanelStack().empty());
}

TEST_F(PanelTest, TheManagerAndItsPanelsSurviveSceneSwitches) {
    FakePanel* main = Show(T::MAIN);
    EXPECT_TRUE(ui->gameObject()->scene()->persistent());
    EXPECT_EQ(UIManager::Instance(), ui);
    Engine::SceneManager::RegisterScene("PanelTest.Next", [](Engine::Scene&) {});
    ASSERT_TRUE(Engine::SceneManager::LoadScene("PanelTest.Next"));
    Step(2);
    Engine::Ref<FakePanel> alive(main);
    EXPECT_TRUE(alive);
    EXPECT_TRUE(ui->IsActive(T::MAIN));
    // Getting the same pointer back shows that the panel was carried over the scene switch and not
    // built again.
    EXPECT_EQ(Show(T::MAIN), main);
}

TEST_F(PanelTest, TheCanvasGetsTheUICameraOnTheFirstOpening) {
    auto* camObj = Engine::SceneObject::Create("UICamera");
    auto* cam = camObj->AddComponent<Engine::Camera>();
    // Makes sure that no camera was assigned beforehand, so the one found after Show can only come
    // from the opening.
    ASSERT_EQ(canvas->worldCamera(), nullptr);
    Show(T::MAIN);
    EXPECT_EQ(canvas->worldCamera(), cam);
}

// Derives from the plain engine fixture and not from PanelTest, so the manager comes from Instance
// itself, along with its canvas and the real tip panel.
class PanelInstanceTest : public rhtest::EngineTest {};

TEST_F(PanelInstanceTest, AManagerMadeOnFirstUseBringsACanvasAndCanShowTheToast) {
    UIManager* ui = UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->gameObject()->name(), "UIManager");
    EXPECT_TRUE(ui->gameObject()->scene()->persistent());
    EXPECT_NE(ui->GetComponent<Engine::Canvas>(), nullptr);
    EXPECT_EQ(UIManager::Instance(), ui);
    ui->ShowTip("Hello", 1.0f);
    EXPECT_TRUE(ui->IsActive(T::TIP));
    EXPECT_NE(dynamic_cast<TipPanel*>(ui->GetPanel(T::TIP)), nullptr);
}

TEST_F(PanelTest, EscapeIsTheBackKeyOnlyOnTheFrameItGoesDown) {
    FakePanel* set = Show(T::SETTING);
    // Opened twice on purpose: with a second entry waiting, a key that fired again while held
    // would pop it too and show up in the counts.
    Show(T::SETTING);
    Settle();
    platform().InjectKey(Engine::KeyCode::Escape, true);
    Step(5);  // held down: one press
    platform().InjectKey(Engine::KeyCode::Escape, false);
    Step(1);
    EXPECT_EQ(set->keyBacks, 1);
    EXPECT_EQ(ui->PanelStack().size(), 1u);
}

TEST_F(PanelTest, WhileAFullScreenAdHoldsTheBackKeyNothingUnderItCloses) {
    FakePanel* set = Show(T::SETTING);
    int fallbacks = 0;
    auto* runner = Engine::SceneObject::Create("run")->AddComponent<FakePanel>();
    // The fallback is registered together with a component, and it is what back reaches once the
    // stack is empty.
    ui->SetBackKeyFallback(Engine::Ref<Engine::Component>(runner), [&] { ++fallbacks; });
    auto* ad = Engine::SceneObject::Create("ad")->AddComponent<FakePanel>();
    ui->HoldBackKey(Engine::Ref<Engine::Component>(ad));
    ui->HoldBackKey(Engine::Ref<Engine::Component>(ad));  // held once, however often asked
    ui->OnBackKey();
    EXPECT_EQ(set->keyBacks, 0);
    EXPECT_EQ(ui->PanelStack().size(), 1u);
    // Released by its holder: the key is the panels' again.
    ui->ReleaseBackKey(ad);
    ui->OnBackKey();
    EXPECT_EQ(set->keyBacks, 1);
    // A holder that goes away without releasing lets go too.
    auto* second = Engine::SceneObject::Create("ad2")->AddComponent<FakePanel>();
    ui->HoldBackKey(Engine::Ref<Engine::Component>(second));
    ui->OnBackKey();
    // The stack is already empty here, so only the second holder keeps the key from reaching the
    // fallback.
    EXPECT_EQ(fallbacks, 0);
    // Destroyed on the spot and not at the end of a frame, so the very next key press must find
    // the holder gone.
    Engine::DestroyImmediate(second->gameObject());
    ui->OnBackKey();
    EXPECT_EQ(fallbacks, 1);
}

}  // namespace
