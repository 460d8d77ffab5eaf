/*
 * Drives the protocol dialog on its real template: the wait before it can be declined, what
 * accepting stores and posts, and where its two links lead. Tests make a panel under the fixture's
 * canvas, step time and press by position or by caption. The outcome is read from the stored
 * acceptance, the app's quit request, the event bus and the list of opened addresses.
 */
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Text.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Records/MainSceneEvent.h"

using namespace dialogtest;

namespace {

class ProtocolPanelTest : public DialogTest {
protected:
    // Null when the template cannot be instantiated or its root lacks the component.
    ProtocolPanel* Make() {
        auto* root = Engine::Resources::Instantiate(ProtocolPanel::kTemplate, canvas);
        return root ? root->GetComponent<ProtocolPanel>() : nullptr;
    }
    // Looks for the caption on an object named "Text" and returns its grandparent, the transform
    // the tests tap. The first match wins; without one the result is null.
    Engine::Transform* Button(ProtocolPanel* p, const std::string& caption) {
        for (Engine::Text* text : p->gameObject()->GetComponentsInChildren<Engine::Text>())
            if (text->text() == caption && text->gameObject()->name() == "Text")
                return text->transform()->parent()->parent();
        return nullptr;
    }
};

TEST_F(ProtocolPanelTest, DeclineCannotBePressedDuringTheFirstTwoAndAHalfSeconds) {
    // Where the decline button stands, from a dialog that has shown it.
    ProtocolPanel* first = Make();
    StepSeconds(2.6);
    ASSERT_TRUE(first->closeBtn->activeInHierarchy());
    const Engine::Vector2 decline = Centre(first->closeBtn->transform());
    // Out of the way before the second dialog opens, or its own visible decline button would stand
    // at the spot pressed below.
    first->gameObject()->SetActive(false);

    ProtocolPanel* panel = Make();
    Step();
    // Checks and presses at about 0, 0.3 and 1.3 s, and leaves the loop at about 2.3 s, still
    // short of 2.5 s. The press goes to a screen position because a hidden button cannot be tapped
    // itself.
    for (double wait : {0.3, 1.0, 1.0}) {
        EXPECT_FALSE(panel->closeBtn->activeSelf());
        Press(decline);
        Release(decline);
        EXPECT_FALSE(app().quitRequested()) << "declined too early";
        StepSeconds(wait);
    }
    StepSeconds(0.3);  // 2.5 s and more since it opened
    EXPECT_TRUE(panel->closeBtn->activeSelf());
    Press(decline);
    Release(decline);
    EXPECT_TRUE(app().quitRequested());
    // Declining quits without storing an acceptance.
    EXPECT_FALSE(PlayerLocalData::IsAcceptProctol());
}

class ProtocolListener : public Engine::Component {
public:
    int heard = 0;
};

TEST_F(ProtocolPanelTest, AcceptingIsStoredPostedOnceAndClosesTheDialog) {
    auto* listener = Engine::SceneObject::Create("title")->AddComponent<ProtocolListener>();
    MainSceneBus::AddListener(MainSceneEvent::Protocol, listener,
                              [listener](Engine::Component*) { ++listener->heard; });
    ProtocolPanel* panel = Make();
    Step();
    Engine::Transform* accept = Button(panel, "Accept");
    ASSERT_TRUE(accept);
    // One tap has to do three things: store the acceptance, hide the dialog and post the event.
    Tap(accept);
    EXPECT_TRUE(PlayerLocalData::IsAcceptProctol());
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_EQ(listener->heard, 1);
    EXPECT_FALSE(app().quitRequested());

    // Accepted before: the next one never shows and posts nothing.
    ProtocolPanel* again = Make();
    EXPECT_FALSE(again->gameObject()->activeSelf());
    Step(5);
    EXPECT_EQ(listener->heard, 1);
}

TEST_F(ProtocolPanelTest, TermsAndPrivacyOpenInTheBrowserFromThePolicyHost) {
    // The host is a static shared by the whole test program, so it is put back at the end. The
    // checks in between do not stop the test, so a failed one still reaches that line.
    const std::string saved = GameConfig::policyHost;
    GameConfig::policyHost = "https://policies.example.org";
    ProtocolPanel* panel = Make();
    Step();
    Tap(Button(panel, "Terms of Service"));
    Tap(Button(panel, "Privacy Policy"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://policies.example.org/protocol/tos.html",
                                                "https://policies.example.org/protocol/privacy.html"}));
    EXPECT_TRUE(panel->gameObject()->activeSelf());  // reading them decides nothing
    GameConfig::policyHost = saved;
}

}  // namespace
