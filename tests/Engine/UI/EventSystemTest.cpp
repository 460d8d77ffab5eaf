/*
 * Feeds pointer input to the event system and checks which object is hit, which handlers run and
 * in what order. Input injected by Down, Move and Up is handled during the next Step, so several
 * calls before one Step belong to the same frame and keep their order. Recorder components write
 * what they receive into one log owned by the fixture, and tests compare the whole log with the
 * expected sequence, so an extra event fails as surely as a lost one. Top asks the raycaster
 * directly and sends no events.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/ScrollRect.h"
#include "UITestSupport.h"

using namespace Engine;
using uitest::UITest;

namespace {

// Writes every pointer event it receives as "<tag>:<event>".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // The log is borrowed, not owned, and must outlive the component. Several recorders can share
    // one, which puts their entries in the order of delivery across objects.
    Recorder(std::vector<std::string>* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    void OnPointerEnter(PointerEventData& e) override { Add("enter", e); }
    void OnPointerExit(PointerEventData& e) override { Add("exit", e); }
    void OnPointerDown(PointerEventData& e) override { Add("down", e); }
    void OnPointerUp(PointerEventData& e) override { Add("up", e); }
    void OnPointerClick(PointerEventData& e) override { Add("click", e); }
    void OnInitializePotentialDrag(PointerEventData& e) override { Add("init", e); }
    void OnBeginDrag(PointerEventData& e) override { Add("begin", e); }
    void OnDrag(PointerEventData& e) override {
        Add("drag", e);
        // Keeps a copy, so a test can look at the position and delta of each drag after later
        // events have arrived.
        drags.push_back(e);
    }
    void OnEndDrag(PointerEventData& e) override { Add("end", e); }
    std::vector<PointerEventData> drags;
    // Adds the pointer id to each entry, as in "L:down#1", for tests with more than one finger.
    bool withIds = false;

private:
    void Add(const char* what, PointerEventData& e) {
        log_->push_back(tag_ + ":" + what + (withIds ? "#" + std::to_string(e.pointerId) : ""));
    }
    std::vector<std::string>* log_;
    std::string tag_;
};

// Only clicks.
class ClickOnly : public Component, public IPointerClickHandler {
public:
    // The counter belongs to the test and is only borrowed here. Having no down handler matters
    // too: a press on this object looks further up the hierarchy for one.
    explicit ClickOnly(int* n) : n_(n) {}
    void OnPointerClick(PointerEventData&) override { ++*n_; }
    int* n_;
};

// Fails on each press, to show what becomes of the other handlers on the same object.
class Thrower : public Component, public IPointerDownHandler {
public:
    void OnPointerDown(PointerEventData&) override { throw std::runtime_error("handler broke"); }
};

class EventSystemTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        canvas = MakeCanvas();
    }
    Image* Box(const std::string& name, Transform* parent, Vector2 pos, Vector2 size) {
        return Make<Image>(name, parent, pos, size);
    }
    // Returns the name of the frontmost object under a screen point, or an empty string when
    // nothing is hit. It runs a frame, so queued input is handled as a side effect.
    std::string Top(Vector2 screen) {
        Step();  // a frame so the raycast list reflects the hierarchy
        std::vector<RaycastResult> hits;
        App::Current().GetSystem<EventSystem>().RaycastAll(screen, hits);
        return hits.empty() ? "" : hits.front().gameObject->name();
    }
    Canvas* canvas = nullptr;
    std::vector<std::string> log;
    // The middle of the 540x960 screen. The fixture's canvas is unscaled, so an offset in pixels
    // from here equals an offset in canvas units.
    const Vector2 centre{270, 480};
};

TEST_F(EventSystemTest, RaycastFindsTheTopmostElementThatCatchesRays) {
    auto* back = Box("back", canvas->transform(), {0, 0}, {300, 300});
    auto* front = Box("front", canvas->transform(), {0, 0}, {100, 100});
    // The back box reaches 150 px from the centre and the front one 50. An offset of 0 therefore
    // hits both, 100 just the back one and 200 neither.
    EXPECT_EQ(Top(centre), "front");
    EXPECT_EQ(Top(centre + Vector2{100, 0}), "back");  // outside the front one
    EXPECT_EQ(Top(centre + Vector2{200, 0}), "");

    front->setColor(Color::clear());  // invisible elements still catch rays
    EXPECT_EQ(Top(centre), "front");
    front->raycastTarget = false;
    EXPECT_EQ(Top(centre), "back");
    front->raycastTarget = true;
    front->transform()->SetAsFirstSibling();  // now drawn under the back one
    EXPECT_EQ(Top(centre), "back");

    auto* group = back->gameObject()->AddComponent<CanvasGroup>();
    // At this point back is drawn on top, yet a group that lets rays through takes it out of the
    // search, and the hit falls to the box beneath.
    group->blocksRaycasts = false;
    EXPECT_EQ(Top(centre), "front");
    group->blocksRaycasts = true;
    back->gameObject()->SetActive(false);
    EXPECT_EQ(Top(centre), "front");
    back->gameObject()->SetActive(true);

    // A canvas with a higher sorting order lies over everything of the first one.
    Canvas* popup = MakeCanvas("popup");
    popup->sortingOrder = 10;
    Box("dialog", popup->transform(), {0, 0}, {50, 50});
    EXPECT_EQ(Top(centre), "dialog");
    // A negative order puts the popup under the first canvas, so its dialog is covered by the back
    // box although it was created later.
    popup->sortingOrder = -1;
    EXPECT_EQ(Top(centre), "back");
    popup->sortingOrder = 10;
    popup->setEnabled(false);
    EXPECT_EQ(Top(centre), "back");
}

TEST_F(EventSystemTest, CameraCanvasesAreHitThroughTheirCamera) {
    // Takes the fixture's canvas out of play, leaving the camera canvas as the only one in the
    // test.
    canvas->setEnabled(false);
    auto* cam = SceneObject::Create("UICamera")->AddComponent<Camera>();
    // The camera stands off the axis, with its own field of view and plane distance. The expected
    // pixels are the same as for an overlay, because the canvas is laid out to fill the camera's
    // view.
    cam->transform()->setPosition({5, 0, -20});
    cam->fieldOfView = 40;
    Canvas* world = MakeCanvas("Canvas3D", true);
    world->renderMode = RenderMode::ScreenSpaceCamera;
    world->setWorldCamera(cam);
    world->planeDistance = 12;
    auto* target = Box("target", world->transform(), {200, -300}, {100, 100});  // 0.75 px per unit
    target->gameObject()->AddComponent<Recorder>(&log, "t");
    // The target's centre is at (200, -300) units, or (150, -225) px from the middle. Half its
    // side is 50 * 0.75 = 37.5 px, so an offset of 30 hits and one of 40 misses.
    EXPECT_EQ(Top({270 + 150 + 30, 480 - 225 - 30}), "target");
    EXPECT_EQ(Top({270 + 150 + 40, 480 - 225}), "");
    Down({270 + 150, 480 - 225}, 1);
    Up({270 + 150, 480 - 225}, 1);
    Step();
    // Press and release in one frame still give the full sequence. The exit at the end comes from
    // the finger leaving the screen.
    EXPECT_EQ(log, (std::vector<std::string>{"t:enter", "t:down", "t:init", "t:up", "t:click", "t:exit"}));
}

TEST_F(EventSystemTest, MasksCutRaysOutsideTheirRectangle) {
    auto* view = Make<RectMask2D>("view", canvas->transform(), {0, 0}, {100, 100});
    Box("long item", view->transform(), {0, 0}, {100, 400});
    // The item reaches 200 px up from the centre but the mask only 50, so 40 is inside both and
    // 120 is inside the item alone.
    EXPECT_EQ(Top(centre + Vector2{0, 40}), "long item");
    EXPECT_EQ(Top(centre + Vector2{0, 120}), "");  // drawn part of the item is clipped away there
}

TEST_F(EventSystemTest, PressMoveReleaseDeliversTheDragSequence) {
    auto* img = Box("pad", canvas->transform(), {0, 0}, {400, 400});
    auto* rec = img->gameObject()->AddComponent<Recorder>(&log, "pad");
    Down(centre, 3);
    Step();
    Move(centre + Vector2{5, 0}, 3);  // under the drag threshold
    Step();
    // A small move produces no drag entry, but the potential drag was announced at the press
    // already, before it is known whether one will follow.
    EXPECT_EQ(log, (std::vector<std::string>{"pad:enter", "pad:down", "pad:init"}));
    Move(centre + Vector2{30, 0}, 3);
    Step();
    Move(centre + Vector2{40, 10}, 3);
    Step();
    Up(centre + Vector2{40, 10}, 3);
    Step();
    // The first move past the threshold gives begin and drag in the same frame. The click still
    // arrives after the drag because the pad takes both the press and the drag; the scroll list
    // further down shows the case where these are different objects.
    EXPECT_EQ(log, (std::vector<std::string>{"pad:enter", "pad:down", "pad:init", "pad:begin", "pad:drag",
                                             "pad:drag", "pad:up", "pad:click", "pad:end", "pad:exit"}));
    ASSERT_EQ(rec->drags.size(), 2u);
    EXPECT_EQ(rec->drags[0].pointerId, 3);
    EXPECT_EQ(rec->drags[0].pressPosition, centre);
    EXPECT_EQ(rec->drags[0].position, centre + Vector2(30, 0));
    // Delta counts from the previous pointer position, not from the press: the unreported move to
    // 5 was still tracked, so 30 - 5 = 25.
    EXPECT_EQ(rec->drags[0].delta, Vector2(25, 0));
    EXPECT_TRUE(rec->drags[0].dragging);
    EXPECT_EQ(rec->drags[1].delta, Vector2(10, 10));
    // A lifted finger is forgotten.
    EXPECT_EQ(App::Current().GetSystem<EventSystem>().GetPointer(3), nullptr);
}

// A handler can tell how long ago the device saw the event it is handed, when the platform says.
TEST_F(EventSystemTest, HandlersSeeWhenTheDeviceSawTheEvent) {
    auto* img = Box("pad", canvas->transform(), {0, 0}, {400, 400});
    // Handles the press and the drag alone, so each injected event adds exactly one time, provided
    // the moves pass the drag threshold.
    struct Times : Component, IPointerDownHandler, IDragHandler {
        std::vector<double> seen;
        void OnPointerDown(PointerEventData& e) override { seen.push_back(e.eventTime); }
        void OnDrag(PointerEventData& e) override { seen.push_back(e.eventTime); }
    };
    auto* times = img->gameObject()->AddComponent<Times>();
    InputEvent down;
    down.type = InputEvent::Type::PointerDown;
    down.position = centre;
    // Quarters and halves are exact in binary, so the times can be compared for equality at the
    // end.
    down.time = 12.25;
    platform().Inject(down);
    Step();
    // Copying the press keeps its pointer id, which makes the move part of the same gesture.
    InputEvent move = down;
    move.type = InputEvent::Type::PointerMove;
    move.position = centre + Vector2{40, 0};
    move.time = 12.5;
    platform().Inject(move);
    Step();
    Move(centre + Vector2{80, 0});  // a platform that does not say
    Step();
    // An event without a device time reports -1, so a handler has to test for a negative value
    // before working out an age.
    EXPECT_EQ(times->seen, (std::vector<double>{12.25, 12.5, -1.0}));
}

TEST_F(EventSystemTest, EventsGoToTheNearestHandlerUpTheHierarchy) {
    auto* parent = Box("parent", canvas->transform(), {0, 0}, {400, 400});
    parent->gameObject()->AddComponent<Recorder>(&log, "parent");
    auto* child = Box("child", parent->transform(), {0, 0}, {100, 100});
    int clicks = 0;
    child->gameObject()->AddComponent<ClickOnly>(&clicks);
    Down(centre);
    Up(centre);
    Step();
    // The child takes the click (it is the first click handler); the press goes to the parent's
    // down handler, which is not the click target, so the parent gets no click.
    EXPECT_EQ(clicks, 0);
    // The log ends without an exit: the default pointer is the mouse, which stays over the parent
    // after its button is released.
    EXPECT_EQ(log, (std::vector<std::string>{"parent:enter", "parent:down", "parent:init", "parent:up"}));
}

TEST_F(EventSystemTest, ADragPastTheThresholdCancelsTheClickOfAButtonInAList) {
    auto* view = Box("view", canvas->transform(), {0, 0}, {300, 300});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    // The content hangs from the top edge of the view and is 1000 units high in a 300 unit window,
    // which leaves 700 units to scroll.
    auto* content = MakeRect("content", view->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
    scroll->setContent(content);
    // With sideways scrolling off, only the vertical part of a drag can move the content.
    scroll->horizontal = false;
    // Fills the content, so a press at the centre lands on the button first, while the drag goes
    // to the scroll view above it in the hierarchy.
    auto* item = Box("item", content, {0, 0}, {300, 1000});
    auto* button = item->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    // A tap that wobbles less than the threshold is a click.
    Down(centre);
    Step();
    Move(centre + Vector2{0, 9});
    Step();
    Up(centre + Vector2{0, 9});
    Step();
    EXPECT_EQ(clicks, 1);
    // Below the threshold no drag begins, so the wobble of 9 px must not have moved the list
    // either.
    EXPECT_EQ(content->anchoredPosition().y, 0);

    // A longer move is a scroll: the list moves and the button never clicks.
    Down(centre);
    Step();
    EXPECT_EQ(button->currentSelectionState(), Button::SelectionState::Pressed);
    // The default threshold lies between the 9 px of the tap above and these 12, so this move
    // begins the drag and takes the press away from the button.
    Move(centre + Vector2{0, 12});
    Step();
    EXPECT_NE(button->currentSelectionState(), Button::SelectionState::Pressed);
    Move(centre + Vector2{0, 60});
    Step();
    Up(centre + Vector2{0, 60});
    Step();
    EXPECT_EQ(clicks, 1);
    // The list follows the finger from where the drag began (12 px up), then coasts on.
    EXPECT_GE(content->anchoredPosition().y, 60 - 12);

    // The threshold is a setting.
    App::Current().GetSystem<EventSystem>().pixelDragThreshold = 100;
    // Ends the coasting left over from the last scroll, so the next press meets a list at rest.
    scroll->StopMovement();
    Down(centre);
    Step();
    Move(centre + Vector2{0, 60});
    Step();
    // A 60 px move scrolled the list before; under a threshold of 100 it counts as a wobble, and
    // the release is a click.
    Up(centre + Vector2{0, 60});
    Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, FingersAreTrackedApart) {
    auto* left = Box("left", canvas->transform(), {-150, 0}, {200, 400});
    auto* right = Box("right", canvas->transform(), {150, 0}, {200, 400});
    auto* l = left->gameObject()->AddComponent<Recorder>(&log, "L");
    auto* r = right->gameObject()->AddComponent<Recorder>(&log, "R");
    // Both recorders write to the same log, so the ids show that each finger's events reach the
    // right object.
    l->withIds = r->withIds = true;
    Down(centre + Vector2{-150, 0}, 1);
    Down(centre + Vector2{150, 0}, 2);
    Step();
    // Both moves are 50 px, enough to start a drag for each finger in the same frame.
    Move(centre + Vector2{-150, 50}, 1);
    Move(centre + Vector2{150, -50}, 2);
    Step();
    Up(centre + Vector2{-150, 50}, 1);
    Step();
    Move(centre + Vector2{150, -80}, 2);
    Step();
    // Within a frame, events come out in the order of input: everything for finger 1, then finger
    // 2. Lifting finger 1 ends its own gesture alone, and finger 2 goes on dragging.
    EXPECT_EQ(log, (std::vector<std::string>{"L:enter#1", "L:down#1", "L:init#1", "R:enter#2", "R:down#2",
                                             "R:init#2", "L:begin#1", "L:drag#1", "R:begin#2", "R:drag#2",
                                             "L:up#1", "L:click#1", "L:end#1", "L:exit#1", "R:drag#2"}));
    // Measured from this finger's own last position: -80 - (-50) = -30.
    EXPECT_EQ(r->drags.back().delta, Vector2(0, -30));
}

TEST_F(EventSystemTest, TheMouseHoversAndActsAsAFinger) {
    auto* a = Box("a", canvas->transform(), {-100, 0}, {100, 100});
    auto* b = Box("b", canvas->transform(), {100, 0}, {100, 100});
    a->gameObject()->AddComponent<Recorder>(&log, "a");
    b->gameObject()->AddComponent<Recorder>(&log, "b");
    // No id is given, so this is pointer 0, the mouse. It enters and leaves objects without a
    // button being held, and the old object gets its exit before the new one gets its enter.
    Move(centre + Vector2{-100, 0});
    Step();
    Move(centre + Vector2{100, 0});
    Step();
    Down(centre + Vector2{100, 0});
    Up(centre + Vector2{100, 0});
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a:enter", "a:exit", "b:enter", "b:down", "b:init", "b:up",
                                             "b:click"}));
    // After the release the mouse is still over b, unlike a finger, which is forgotten once it is
    // lifted.
    EXPECT_TRUE(App::Current().GetSystem<EventSystem>().IsPointerOverGameObject(0));
}

TEST_F(EventSystemTest, ButtonsClickOnlyWhenInteractable) {
    auto* img = Box("btn", canvas->transform(), {0, 0}, {100, 50});
    auto* button = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Press and release share one frame, which is enough for a click.
    auto tap = [&] {
        Down(centre, 1);
        Up(centre, 1);
        Step();
    };
    tap();
    EXPECT_EQ(clicks, 1);
    button->setInteractable(false);
    tap();
    EXPECT_EQ(clicks, 1);
    button->setInteractable(true);
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    // The group sits on the canvas object, so it blocks the button from above even though the
    // button's own flag is on.
    group->interactable = false;
    tap();
    EXPECT_EQ(clicks, 1);
    group->interactable = true;
    tap();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, ButtonTintFadesBetweenStateColours) {
    auto* img = Box("btn", canvas->transform(), {0, 0}, {100, 50});
    auto* button = img->gameObject()->AddComponent<Button>();
    button->colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
    // The waits of 0.2 s below are twice the fade, so each fade has finished when its end colour
    // is checked.
    button->colors.fadeDuration = 0.1f;
    Step();
    EXPECT_EQ(img->tintColor(), Color::white());
    Down(centre, 1);
    StepSeconds(0.2);
    EXPECT_NEAR(img->tintColor().r, 0.5f, 1e-4f);
    Up(centre, 1);
    // A single frame is shorter than the 0.1 s fade, so the tint has left the pressed colour but
    // not reached white.
    Step();
    EXPECT_GT(img->tintColor().r, 0.5f);
    EXPECT_LT(img->tintColor().r, 1.0f);  // on its way back
    StepSeconds(0.2);
    EXPECT_NEAR(img->tintColor().r, 1.0f, 1e-4f);
    button->setInteractable(false);
    StepSeconds(0.2);
    EXPECT_NEAR(img->tintColor().a, button->colors.disabledColor.a, 1e-4f);
    // A group that refuses interaction shows the disabled colour too.
    button->setInteractable(true);
    StepSeconds(0.2);
    canvas->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
    StepSeconds(0.2);
    EXPECT_NEAR(img->tintColor().a, button->colors.disabledColor.a, 1e-4f);
}

TEST_F(EventSystemTest, AFailingHandlerDoesNotStopTheOthers) {
    auto* img = Box("pad", canvas->transform(), {0, 0}, {100, 100});
    // Added before the recorder on the same object, so the exception is thrown while another
    // handler for the same press is still to be called.
    img->gameObject()->AddComponent<Thrower>();
    img->gameObject()->AddComponent<Recorder>(&log, "pad");
    // Has to exist before the input is handled, since it collects the message that the event
    // system logs for the caught exception.
    rhtest::LogCapture capture;
    Down(centre, 1);
    Up(centre, 1);
    Step();
    EXPECT_TRUE(capture.Contains("handler broke"));
    EXPECT_EQ(log, (std::vector<std::string>{"pad:enter", "pad:down", "pad:init", "pad:up", "pad:click",
                                             "pad:exit"}));
}

TEST_F(EventSystemTest, DestroyedTargetsAreSkippedMidGesture) {
    auto* img = Box("pad", canvas->transform(), {0, 0}, {200, 200});
    img->gameObject()->AddComponent<Recorder>(&log, "pad");
    Down(centre, 1);
    Step();
    Move(centre + Vector2{50, 0}, 1);
    Step();
    // Destroys the object while a drag on it is under way. The step that follows lets the
    // destruction take effect before more input arrives.
    Destroy(img->gameObject());
    Step();
    Move(centre + Vector2{60, 0}, 1);
    Up(centre + Vector2{60, 0}, 1);
    Step();
    // Nothing follows the drag: no up, click, end or exit is sent to an object that is gone, and
    // the later input for that pointer passes without harm.
    EXPECT_EQ(log, (std::vector<std::string>{"pad:enter", "pad:down", "pad:init", "pad:begin", "pad:drag"}));
}

}  // namespace
