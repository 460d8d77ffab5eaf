#pragma once
#include <array>
#include <vector>

#include "Engine/Platform/InputEvent.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

// Per-frame input state, filled by the App from the platform's events.
class Input {
public:
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static Vector2 mousePosition();
    // Off: only the first finger down counts until it lifts; the others are left out of the
    // touches and of the frame's events, so no one sees them. On at start.
    static bool multiTouchEnabled;
    static int touchCount();
    static Touch GetTouch(int i);
    // This frame's pointer and key events in arrival order, for the interface's event system.
    static const std::vector<InputEvent>& frameEvents();
    // The files dropped on the window this frame, in the order they came.
    static const std::vector<std::string>& droppedFiles();

    // Called by the App once per frame.
    static void BeginFrame(const std::vector<InputEvent>& events);
    static void Reset();
};

}  // namespace Engine
