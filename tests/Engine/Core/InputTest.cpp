// Touch input with multi-touch off: the first finger down is the only one anyone sees.
#include <gtest/gtest.h>

#include "Engine/Platform/Input.h"
#include "Support/TestSupport.h"

using Engine::Input;
using Engine::InputEvent;

namespace {

// Counts this frame's down, move and up events, each true comparison adding 1. It reads the event
// list, not the touch list, so a test can tell that a left-out finger is hidden from both.
int PointerEvents() {
    int n = 0;
    for (const InputEvent& e : Input::frameEvents())
        n += e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
             e.type == InputEvent::Type::PointerUp;
    return n;
}

}  // namespace

class InputTest : public rhtest::EngineTest {};

TEST_F(InputTest, WithMultiTouchOffOnlyTheFirstFingerCounts) {
    struct Case {
        bool multi;
        int touchesWithTwoDown;
    };
    // The same script runs with multi-touch on and then off; with two fingers down the touch list
    // must hold 2 and then 1.
    for (Case c : {Case{true, 2}, Case{false, 1}}) {
        SCOPED_TRACE(c.multi);
        Input::multiTouchEnabled = c.multi;
        platform().InjectPointer(InputEvent::Type::PointerDown, {10, 10}, 1);
        Step();
        platform().InjectPointer(InputEvent::Type::PointerDown, {50, 50}, 2);
        platform().InjectPointer(InputEvent::Type::PointerMove, {60, 50}, 2);
        Step();
        EXPECT_EQ(Input::touchCount(), c.touchesWithTwoDown);
        // Finger 2 sent a down and a move before this step: both show with multi-touch on, neither
        // with it off.
        EXPECT_EQ(PointerEvents(), c.multi ? 2 : 0) << "the event system sees no second finger";
        platform().InjectPointer(InputEvent::Type::PointerMove, {20, 10}, 1);
        Step();
        ASSERT_GE(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
        EXPECT_EQ(Input::GetTouch(0).position.x, 20.0f);

        // The first finger lifts: the one still down stays left out, a new one counts.
        platform().InjectPointer(InputEvent::Type::PointerUp, {20, 10}, 1);
        platform().InjectPointer(InputEvent::Type::PointerUp, {60, 50}, 2);
        Step();
        // A lifted finger may still be listed in the frame it ends in, so a second frame passes
        // before the count must be 0.
        Step();
        EXPECT_EQ(Input::touchCount(), 0);
        platform().InjectPointer(InputEvent::Type::PointerDown, {30, 30}, 3);
        Step();
        EXPECT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(PointerEvents(), 1);
        platform().InjectPointer(InputEvent::Type::PointerUp, {30, 30}, 3);
        Step();
        Step();
    }
}

TEST_F(InputTest, AFingerDownBeforeMultiTouchWentOffIsFollowedToItsEnd) {
    platform().InjectPointer(InputEvent::Type::PointerDown, {10, 10}, 1);
    platform().InjectPointer(InputEvent::Type::PointerDown, {50, 50}, 2);
    Step();
    Input::multiTouchEnabled = false;
    // Finger 2 was already being followed when the setting changed, so its lift must still get
    // through; otherwise its touch would stay in the list for good.
    platform().InjectPointer(InputEvent::Type::PointerUp, {50, 50}, 2);
    Step();
    Step();
    EXPECT_EQ(Input::touchCount(), 1) << "the second finger's touch ended, none is left hanging";
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    // A mouse moves and clicks as ever.
    platform().InjectPointer(InputEvent::Type::PointerUp, {10, 10}, 1);
    Step();
    // Pointer id 0 is read back through the mouse calls here, with multi-touch still off.
    platform().InjectPointer(InputEvent::Type::PointerMove, {5, 5}, 0);
    platform().InjectPointer(InputEvent::Type::PointerDown, {5, 5}, 0);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition().x, 5.0f);
}

// Files dropped on the window are there for the frame they arrive in, in order; empty paths are not.
TEST_F(InputTest, DroppedFilesLastOneFrame) {
    EXPECT_TRUE(Input::droppedFiles().empty());
    platform().InjectFileDrop("/music/one.mp3");
    platform().InjectFileDrop("");
    platform().InjectFileDrop("/music/two words.mp3");
    Step();
    // The empty path is dropped, the space in the second name is kept and the order is that of
    // arrival.
    EXPECT_EQ(Input::droppedFiles(), (std::vector<std::string>{"/music/one.mp3", "/music/two words.mp3"}));
    Step();
    EXPECT_TRUE(Input::droppedFiles().empty());
}
