#pragma once
#include <cstdint>
#include <string>

#include "Engine/Math/Vector2.h"

namespace Engine {

enum class KeyCode : int32_t {
    None = 0,
    Escape,  // also the device back key
    Return,
    Space,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    F11,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Count
};

// One thing the platform reports. Pointer ids: 0 is the mouse (acting as a finger), others touches.
struct InputEvent {
    enum class Type : int32_t {
        KeyDown,
        KeyUp,
        PointerDown,
        PointerMove,
        PointerUp,
        Focus,
        Pause,
        Resize,
        Quit,
        FileDrop  // a file dropped on the window (path)
    };
    Type type = Type::KeyDown;
    KeyCode key = KeyCode::None;
    int pointerId = 0;
    Vector2 position;           // screen pixels, origin bottom-left as the interface expects
    bool flag = false;          // Focus: gained; Pause: paused
    int width = 0, height = 0;  // Resize
    // When the device saw it, on the platform's clock (Platform::Now); negative when the platform
    // does not say. A frame reads its events a little later than they happened: this tells how
    // much later, for what needs a tap's own moment (timing a tap against the music).
    double time = -1.0;
    std::string path;  // FileDrop: the file's path, as the desktop gave it
};

}  // namespace Engine
