// Input scripts played through the real event system: taps, drags and keys go into the headless
// platform, come back as the next frame's events and reach buttons and drag handlers through the
// event system's raycasts, as a player's would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Time.h"
#include "Engine/Platform/Input.h"
#include "Engine/Script/InputScript.h"
#include "Engine/Script/ScriptBuiltins.h"
#include "Engine/Script/ScriptInput.h"
#include "Engine/Script/ScriptRunner.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/EventInterfaces.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/PointerEventData.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/UITestSupport.h"

using namespace Engine;

namespace {

// Records a drag as the event system delivers it, in screen pixels.
class DragPad : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    // The start comes from the press position, not the current one, because the pointer may
    // already have moved by the time a drag is recognised. The drag test compares it with the
    // first point its script names.
    void OnBeginDrag(PointerEventData& e) override {
        began = true;
        start = e.pressPosition;
        beganAt = Time::unscaledTime;
    }
    void OnDrag(PointerEventData& e) override {
        ++drags;
        last = e.position;
    }
    // Overwrites the position left by the last move, so once the drag is over `last` tells where
    // the pointer was released.
    void OnEndDrag(PointerEventData& e) override {
        ended = true;
        last = e.position;
        endedAt = Time::unscaledTime;
    }
    // `began` and `ended` are checked before the positions and times, whose starting values would
    // otherwise pass for a real drag.
    bool began = false, ended = false;
    int drags = 0;
    Vector2 start, last;
    double beganAt = 0, endedAt = 0;
};

// Counts the frames on which a key went down.
class KeyWatch : public Component {
public:
    KeyCode key = KeyCode::Escape;
    int downs = 0;
    void Update() override {
        // GetKeyDown holds only on the frame of the press, so a key held over several frames
        // counts once and a second count needs a release in between.
        if (Input::GetKeyDown(key)) ++downs;
    }
};

class ScriptRunnerTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Launch refuses a script that uses an unknown command, so the built-in ones must be
        // registered before a test runs anything.
        ScriptBuiltins::Register();
        // 720x1280 reference on the 540x960 headless screen: 0.75 pixels to a unit.
        canvas = MakeCanvas("Canvas", true);
    }

    // A button with an image and a text label, centred at an anchored position.
    Button* MakeButton(const std::string& name, const std::string& label, Vector2 pos,
                       Vector2 size = {300, 100}) {
        // The image is what raycasts hit, and the label hangs beneath it as a child of the same
        // size. With an empty label no child is made, which leaves the object's name as the only
        // way for a script to find the button.
        auto* image = Make<Image>(name, canvas->transform(), pos, size);
        auto* button = image->gameObject()->AddComponent<Button>();
        if (!label.empty()) {
            auto* text = Make<Text>("Label", image->transform(), {0, 0}, size);
            text->setText(label);
            // The label covers the whole button, so it is taken out of raycasts and presses land
            // on the button's own image.
            text->raycastTarget = false;
        }
        // The name is captured by value because the parameter is gone by the time a click arrives.
        // Clicks are logged under the object's name, even when the script tapped by label.
        button->onClick.AddListener([this, name] { clicks.push_back(name); });
        return button;
    }

    // Runs a script to its end (or `seconds` of game time); the runner records how it ended
    // instead of quitting.
    ScriptRunner* Run(const std::string& text, double seconds = 30) {
        // Parsing only splits the text into a script; commands and arguments are checked by
        // Launch. A failed launch gives null, so callers assert on the result before they use it.
        // If the time runs out first, the runner comes back unfinished.
        InputScript script;
        std::string error;
        EXPECT_TRUE(InputScript::Parse(text, script, error)) << error;
        ScriptRunner* runner = ScriptRunner::Launch(std::move(script), error);
        // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function;
        // the null check below does the leaving.
        EXPECT_TRUE(runner) << error;
        if (!runner) return nullptr;
        runner->onFinished = [this](int code) { finishedWith = code; };
        // The limit is counted on the platform's clock, which the steps move on, so a script that
        // never finishes ends the loop instead of hanging the test.
        const double end = platform().Now() + seconds;
        while (!runner->finished() && platform().Now() < end) Step();
        return runner;
    }

    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
    // Stays -1 until a runner reports its end, so a callback that never came cannot be mistaken
    // for success, which is 0.
    int finishedWith = -1;
};

TEST_F(ScriptRunnerTest, TapPressesTheButtonByLabelOrNameThroughTheEventSystem) {
    MakeButton("PlayButton", "Play now", {0, 300});
    MakeButton("Settings", "", {0, -300});
    // The first tap finds its button by label, quoted because of the space. Settings has no label
    // and is found by name, and the last tap reaches the first button again by name although it
    // shows other text.
    ScriptRunner* r = Run("tap \"Play now\"\ntap Settings\ntap PlayButton\n");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->finished());
    EXPECT_EQ(r->exitCode(), 0) << r->failure();
    EXPECT_EQ(finishedWith, 0);
    EXPECT_EQ(clicks, (std::vector<std::string>{"PlayButton", "Settings", "PlayButton"}));
    // A tap is a press and a release on later frames: the event system saw the pointer go up.
    const PointerEventData* p = app().GetSystem<EventSystem>().GetPointer(ScriptInput::kPointerId);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->pressed());
}

TEST_F(ScriptRunnerTest, TapFailsOnWhatAPlayerCouldNotPress) {
    // Each case makes a working button, spoils it in one way and expects the tap to be refused
    // with a message, not silently ignored.
    struct Case {
        const char* name;
        std::function<void(Button*)> spoil;
        const char* message;
    } cases[] = {
        {"not interactable", [](Button* b) { b->setInteractable(false); },
         "no visible, interactable button \"Go\""},
        {"inactive", [](Button* b) { b->gameObject()->SetActive(false); },
         "no visible, interactable button \"Go\""},
        {"faded out", [](Button* b) { b->gameObject()->AddComponent<CanvasGroup>()->setAlpha(0.0f); },
         "no visible, interactable button \"Go\""},
        {"off the screen",
         [](Button* b) {
             // 2000 units at 0.75 pixels each put the centre 1500 pixels right of the middle, at x
             // 1770 on a screen 540 wide, so no part of the button shows.
             static_cast<RectTransform*>(b->transform())->setAnchoredPosition({2000, 0});
         },
         "no visible, interactable button \"Go\""},
        {"group forbids it",
         [](Button* b) { b->gameObject()->AddComponent<CanvasGroup>()->interactable = false; },
         "no visible, interactable button \"Go\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        Button* b = MakeButton("Go", "Go", {0, 0});
        c.spoil(b);
        ScriptRunner* r = Run("wait 0.1\ntap Go\n");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->exitCode(), ScriptRunner::kFailureExitCode);
        // rfind with position 0 looks only at the start of the string, so this is a "begins with"
        // test.
        EXPECT_EQ(r->failure().rfind("script line 2: tap: ", 0), 0u) << r->failure();
        EXPECT_NE(r->failure().find(c.message), std::string::npos) << r->failure();
        EXPECT_TRUE(clicks.empty());
        // The next round makes another button called Go, so this one and its runner are removed
        // and a frame is run before it.
        Destroy(b->gameObject());
        Destroy(r->gameObject());
        Step();
    }
}

TEST_F(ScriptRunnerTest, ACoveredButtonIsNotTappedThroughWhatCoversIt) {
    MakeButton("Behind", "Behind", {0, 0});
    // A dialog's full-screen shade over it catches presses.
    auto* shade = Make<Image>("Shade", canvas->transform(), {0, 0}, {720, 1280});
    // Half transparent on purpose: the button can still be seen through the shade, yet the press
    // would land on the shade, so the tap must fail and name what is in the way.
    shade->setColor({0, 0, 0, 0.5f});
    ScriptRunner* r = Run("tap Behind\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), ScriptRunner::kFailureExitCode);
    EXPECT_NE(r->failure().find("covered by 'Shade'"), std::string::npos) << r->failure();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ScriptRunnerTest, TapAnyTakesTheFirstThatIsThere) {
    MakeButton("Second", "Second", {0, 300});
    MakeButton("Third", "Third", {0, -300});
    // Missing is passed over and Second is taken. Third is there too but gets no click, as the
    // command stops at its first match.
    ScriptRunner* r = Run("tap-any Missing Second Third\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), 0) << r->failure();
    EXPECT_EQ(clicks, std::vector<std::string>{"Second"});

    r = Run("tap-any Nope Neither\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), ScriptRunner::kFailureExitCode);
    EXPECT_NE(r->failure().find("none of \"Nope\", \"Neither\""), std::string::npos) << r->failure();
    EXPECT_NE(r->failure().find("\"Second\""), std::string::npos) << "the message lists what is there";
}

TEST_F(ScriptRunnerTest, TapAtUsesReferenceCoordinatesFromTheTopLeft) {
    // Centred 300 units above the middle: x 360, y 640 - 300 = 340 in reference coordinates.
    MakeButton("High", "High", {0, 300});
    MakeButton("Low", "Low", {0, -300});
    // Low is centred at y 640 + 300 = 940. The last tap, near the top left corner, hits no button
    // and still succeeds: unlike tap, tap-at needs no target.
    ScriptRunner* r = Run("tap-at 360 340\ntap-at 360 940\ntap-at 20 20\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), 0) << r->failure();
    EXPECT_EQ(clicks, (std::vector<std::string>{"High", "Low"}));
    // Reference y runs down from the top and screen y runs up from the bottom: x is 360 * 0.75 =
    // 270, and y is 960 - 340 * 0.75 = 705.
    EXPECT_EQ(ScriptInput::ReferenceToScreen({360, 340}), (Vector2{270, 705}));
    EXPECT_EQ(ScriptInput::ScreenToReference({270, 705}), (Vector2{360, 340}));
}

TEST_F(ScriptRunnerTest, DragMovesOverItsTimeAndEndsWhereItWasSent) {
    auto* pad =
        Make<Image>("Pad", canvas->transform(), {0, 0}, {720, 1280})->gameObject()->AddComponent<DragPad>();
    // The pad fills the reference frame, so the whole path from x 100 to x 600 at mid-height stays
    // on it.
    ScriptRunner* r = Run("wait 0.25\ndrag 100 640 600 640 0.5\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), 0) << r->failure();
    ASSERT_TRUE(pad->began);
    ASSERT_TRUE(pad->ended);
    EXPECT_EQ(pad->start, ScriptInput::ReferenceToScreen({100, 640}));
    EXPECT_EQ(pad->last, ScriptInput::ReferenceToScreen({600, 640}));
    // Moved on every frame of the half second, not in one jump.
    EXPECT_GE(pad->drags, 25);
    EXPECT_NEAR(pad->endedAt - pad->beganAt, 0.5, 0.1);
}

TEST_F(ScriptRunnerTest, KeysArePressedOnceAndReleased) {
    auto* watch = SceneObject::Create("watch")->AddComponent<KeyWatch>();
    // Both words must reach the one watch on Escape, so "back" is another name for that key. The
    // wait leaves frames after the last press before the check that the key is up.
    ScriptRunner* r = Run("key Escape\nkey back\nwait 0.1\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), 0) << r->failure();
    EXPECT_EQ(watch->downs, 2);
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(ScriptRunnerTest, WaitAndUntilRunOnTheGameClock) {
    // Shown 2 s into the run.
    auto* label = Make<Text>("Status", canvas->transform(), {0, 0}, {400, 80});
    label->setText("Loading");
    struct Later : Component {
        Text* label = nullptr;
        void Update() override {
            if (Time::unscaledTime >= 2.0 && label->text() != "Ready") label->setText("Ready to go");
        }
    };
    SceneObject::Create("later")->AddComponent<Later>()->label = label;
    // Text conditions match a part of what is shown: "Ready" and "to go" both hold for "Ready to
    // go". The until here has no limit of its own and goes on when the label changes at 2 s.
    ScriptRunner* r = Run("wait 0.5\nexpect text Loading\nuntil text Ready\nexpect text \"to go\"\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), 0) << r->failure();
    EXPECT_NEAR(Time::unscaledTime, 2.0, 0.05);

    // A limit that runs out: status 3, the line, what was there, after the limit's game time.
    const double before = Time::unscaledTime;
    r = Run("# waiting for what never comes\nwait 0.1\nuntil object Nowhere 1.5\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), ScriptRunner::kFailureExitCode);
    EXPECT_EQ(finishedWith, ScriptRunner::kFailureExitCode);
    EXPECT_EQ(
        r->failure(),
        "script line 3: until object Nowhere: did not hold within 1.5 s; no active object named \"Nowhere\"");
    EXPECT_NEAR(Time::unscaledTime - before, 1.6, 0.05);
}

TEST_F(ScriptRunnerTest, AFailedExpectStopsTheScriptAtItsLine) {
    auto* label = Make<Text>("Status", canvas->transform(), {0, 0}, {400, 80});
    label->setText("Score 10");
    MakeButton("After", "After", {0, 400});
    ScriptRunner* r = Run("expect text Score\n\n# next one fails\nexpect text Victory\ntap After\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), ScriptRunner::kFailureExitCode);
    EXPECT_EQ(r->lineNumber(), 4);
    // Only the start is compared, since the list of texts that follows also depends on what else
    // is on the screen.
    EXPECT_EQ(
        r->failure().rfind("script line 4: expect text Victory: does not hold; texts on the screen: ", 0), 0u)
        << r->failure();
    EXPECT_NE(r->failure().find("\"Score 10\""), std::string::npos);
    EXPECT_TRUE(clicks.empty()) << "nothing after the failed line runs";
}

TEST_F(ScriptRunnerTest, ExpectPrefReadsEveryTypeAsText) {
    PlayerPrefs::SetInt("coins", 120);
    // 0.25 is exact in binary, so its text form carries no rounding digits.
    PlayerPrefs::SetFloat("volume", 0.25f);
    PlayerPrefs::SetString("name", "Ada Lovelace");
    ScriptRunner* r =
        Run("expect pref coins 120\nexpect pref volume 0.25\nexpect pref name \"Ada Lovelace\"\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode(), 0) << r->failure();

    // Stored values are compared whole, unlike texts on the screen: "Ada" does not match "Ada
    // Lovelace". A missing key fails even against 0 instead of reading as a default.
    struct Case {
        const char* line;
        const char* seen;
    } cases[] = {
        {"expect pref coins 121", "\"coins\" holds \"120\""},
        {"expect pref volume 0.3", "\"volume\" holds \"0.25\""},
        {"expect pref name Ada", "\"name\" holds \"Ada Lovelace\""},
        {"expect pref missing 0", "no value is stored at \"missing\""},
    };
    for (const Case& c : cases) {
        r = Run(std::string(c.line) + "\n");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->exitCode(), ScriptRunner::kFailureExitCode) << c.line;
        EXPECT_NE(r->failure().find(c.seen), std::string::npos) << r->failure();
    }
}

TEST_F(ScriptRunnerTest, EveryLineIsCheckedBeforeTheScriptStarts) {
    // The until and expect cases differ in the optional limit: until reads a further argument as
    // seconds, so "soon" is a bad time, while expect takes no limit and counts the 3 as one
    // argument too many.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait 1\njump 3\n", "script line 2: unknown command 'jump'"},
        {"wait soon\n", "script line 1: wait: takes a time in seconds: wait S"},
        {"tap\n", "script line 1: tap: takes 1 argument: tap \"T\""},
        {"until weather sunny\n", "script line 1: until: unknown condition 'weather'"},
        {"until text\n", "script line 1: until: takes 1 argument: until text \"T\" [S]"},
        {"until text hi soon\n", "script line 1: until: bad time limit 'soon': until text \"T\" [S]"},
        {"expect text hi 3\n", "script line 1: expect: takes 1 argument: expect text \"T\""},
        {"tap-at 360\n", "script line 1: tap-at: takes 2 arguments: tap-at X Y"},
        {"tap-at 800 100\n",
         "script line 1: tap-at: '800' lies outside the 720x1280 reference frame: tap-at X Y"},
        {"drag 0 0 10 10 -1\n", "script line 1: drag: bad time '-1': drag X1 Y1 X2 Y2 S"},
        {"key Hyper\n", "script line 1: key: unknown key 'Hyper'"},
        {"quit now\n", "script line 1: quit: takes 0 arguments: quit"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        // Parsing accepts all of these texts. The errors come from Launch, which returns null even
        // when the bad line is the second, so the valid wait before it never starts.
        ASSERT_TRUE(InputScript::Parse(c.text, script, error));
        EXPECT_EQ(ScriptRunner::Launch(script, error), nullptr) << c.text;
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    }
}

TEST_F(ScriptRunnerTest, QuitEndsCleanlyAndScreenshotsAreSkippedHeadless) {
    MakeButton("Never", "Never", {0, 0});
    ScriptRunner* r = Run("screenshot shot.png\nquit\ntap Never\n");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->finished());
    EXPECT_EQ(r->exitCode(), 0);
    EXPECT_EQ(r->lineNumber(), 2);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ScriptRunnerTest, ModulesAddConditionsAndCommands) {
    int lights = 0;
    // The condition fills `seen` whether or not it holds, and a failed expect puts that text at
    // the end of its message. The count is compared as text with the script's argument.
    ScriptCommands::RegisterCondition(
        "lights", {"lights N", 1, nullptr, [&lights](const ScriptArgs& a, std::string& seen) {
                       seen = std::to_string(lights) + " lights";
                       return std::to_string(lights) == a[0];
                   }});
    // The work is done in the call itself, and the null step returned leaves nothing to run on
    // later frames.
    ScriptCommands::Register("light", {"light", nullptr, [&lights](const ScriptArgs&) -> ScriptStep {
                                           ++lights;
                                           return nullptr;
                                       }});
    // Two light commands bring the count to 2. In "until lights 2 1" the 2 is the condition's
    // argument and the 1 its limit in seconds; the last line fails with the count seen.
    ScriptRunner* r = Run("light\nlight\nexpect lights 2\nuntil lights 2 1\nexpect lights 3\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->failure(), "script line 5: expect lights 3: does not hold; 2 lights");
    const auto usages = ScriptCommands::Usages();
    // One registration serves both commands: until shows the condition's usage with an optional
    // limit added, and expect shows it without.
    EXPECT_NE(std::find(usages.begin(), usages.end(), "until lights N [S]"), usages.end());
    EXPECT_NE(std::find(usages.begin(), usages.end(), "expect lights N"), usages.end());
    ScriptCommands::Unregister("light");
}

}  // namespace
