#pragma once
#include <string>
#include <vector>

#include "Engine/Math/Vector2.h"
#include "Engine/Platform/InputEvent.h"
#include "Engine/Script/ScriptCommands.h"

namespace Engine {

// The scripted player's hands: presses, drags and keys injected into the platform, so they
// arrive at the start of the next frame like a device's events, go through Input and the event
// system's raycasts, and fire what a player's would. The pointer is pointer 0, the one the mouse
// drives (it acts as a finger).
//
// Positions in scripts are reference coordinates: a 720x1280 frame stretched over the screen,
// x from the left edge and y down from the top edge, as a screenshot of a portrait screen reads.
class ScriptInput {
public:
    static constexpr float kReferenceWidth = 720.0f;
    static constexpr float kReferenceHeight = 1280.0f;
    static constexpr int kPointerId = 0;

    // Reference coordinates to screen pixels (origin bottom-left) and back.
    static Vector2 ReferenceToScreen(Vector2 reference);
    static Vector2 ScreenToReference(Vector2 screen);

    // A finger down at a screen point, lifted the next frame; done the frame after, once the
    // event system has handled the release.
    static ScriptStep Tap(Vector2 screen);
    // Down at `from`, moved every frame along the line to `to` over `seconds` of game time,
    // lifted there; done once the release has been handled.
    static ScriptStep Drag(Vector2 from, Vector2 to, double seconds);
    // A key down, up the next frame; done once the release has been handled.
    static ScriptStep Key(KeyCode key);

    // Key names, case-insensitive: Escape (or Back), Return (or Enter), Space, Backspace, Tab,
    // Left, Right, Up, Down, F11, A..Z, 0..9.
    static bool ParseKey(const std::string& name, KeyCode& out);
    static std::string KeyNames();

private:
    static void Send(InputEvent::Type type, Vector2 screen);
};

}  // namespace Engine
