/*
 * Turns scripted taps, drags and key presses into input events for the platform. Tap, Drag and Key
 * inject nothing when called: each returns a step that keeps its own progress and sends its next
 * events whenever ScriptRunner calls it, once a frame while it reports Running. A press and its
 * release therefore fall in different frames, and a last call that sends nothing reports Done. The
 * step builders take screen pixels, so script coordinates must go through ReferenceToScreen first.
 */
#include "Engine/Script/ScriptInput.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "Engine/Core/App.h"
#include "Engine/Core/Time.h"

namespace Engine {

namespace {
// Looked up on each use rather than cached, so an App must exist whenever a step runs or a
// coordinate is converted.
Platform& Device() {
    return App::Current().platform();
}

std::string Lower(std::string s) {
    // Passing a negative char to tolower is undefined, so bytes above 127 go through unsigned char
    // first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

Vector2 ScriptInput::ReferenceToScreen(Vector2 r) {
    const float w = static_cast<float>(Device().screenWidth());
    const float h = static_cast<float>(Device().screenHeight());
    // Scales each axis on its own and flips y. On a 1080x1920 screen, (360, 320) gives x = 360 /
    // 720 * 1080 = 540 and y = 1920 - 320 / 1280 * 1920 = 1440.
    return {r.x / kReferenceWidth * w, h - r.y / kReferenceHeight * h};
}

Vector2 ScriptInput::ScreenToReference(Vector2 s) {
    // The screen size is a divisor here, so a size of zero is raised to 1.
    const float w = std::max(1, Device().screenWidth());
    const float h = std::max(1, Device().screenHeight());
    return {s.x / w * kReferenceWidth, (h - s.y) / h * kReferenceHeight};
}

void ScriptInput::Send(InputEvent::Type type, Vector2 screen) {
    InputEvent e;
    e.type = type;
    e.pointerId = kPointerId;
    e.position = screen;
    Device().Inject(e);
}

ScriptStep ScriptInput::Tap(Vector2 screen) {
    // The lambda is not mutable, so its counter lives behind a pointer; copies of the step share
    // the same progress.
    auto frame = std::make_shared<int>(0);
    return [frame, screen]() {
        // The increment happens before the events are sent, so each call moves on by one case:
        // press, release, done.
        switch ((*frame)++) {
            case 0:
                // Over the point first, as a mouse (or a finger's touch-down) would be.
                Send(InputEvent::Type::PointerMove, screen);
                Send(InputEvent::Type::PointerDown, screen);
                return ScriptStatus::Running();
            case 1:
                Send(InputEvent::Type::PointerUp, screen);
                return ScriptStatus::Running();
            default:
                return ScriptStatus::Done();
        }
    };
}

ScriptStep ScriptInput::Drag(Vector2 from, Vector2 to, double seconds) {
    struct State {
        int phase = 0;  // 0 press, 1 moving, 2 lifted
        double start = 0;
    };
    auto st = std::make_shared<State>();
    return [st, from, to, seconds]() {
        switch (st->phase) {
            case 0:
                Send(InputEvent::Type::PointerMove, from);
                Send(InputEvent::Type::PointerDown, from);
                // The clock starts at the press, so time spent before the step's first call does
                // not shorten the drag.
                st->start = Time::unscaledTime;
                st->phase = 1;
                return ScriptStatus::Running();
            case 1: {
                const double elapsed = Time::unscaledTime - st->start;
                // Progress follows the clock, not a frame count: 0.2 s into a 0.5 s drag t is 0.4,
                // which puts a drag from x 100 to x 200 at 140. A late frame is clamped to 1 so
                // the pointer cannot overshoot, and a duration of zero or less jumps to the end
                // without dividing.
                const float t = seconds <= 0 ? 1.0f : static_cast<float>(std::min(1.0, elapsed / seconds));
                Send(InputEvent::Type::PointerMove, from + (to - from) * t);
                if (t >= 1.0f) {
                    // The final move and the release go out in the same call, the release at `to`
                    // itself rather than at an interpolated point.
                    Send(InputEvent::Type::PointerUp, to);
                    st->phase = 2;
                }
                return ScriptStatus::Running();
            }
            default:
                return ScriptStatus::Done();
        }
    };
}

ScriptStep ScriptInput::Key(KeyCode key) {
    auto frame = std::make_shared<int>(0);
    return [frame, key]() {
        InputEvent e;
        e.key = key;
        // Both events carry the same key; only the type differs between the first call and the
        // second.
        switch ((*frame)++) {
            case 0:
                e.type = InputEvent::Type::KeyDown;
                Device().Inject(e);
                return ScriptStatus::Running();
            case 1:
                e.type = InputEvent::Type::KeyUp;
                Device().Inject(e);
                return ScriptStatus::Running();
            default:
                return ScriptStatus::Done();
        }
    };
}

// Leaves `out` untouched when it returns false.
bool ScriptInput::ParseKey(const std::string& name, KeyCode& out) {
    const std::string n = Lower(name);
    // Entries must be lower case, since they are compared with the lowered name.
    static const std::pair<const char*, KeyCode> named[] = {{"escape", KeyCode::Escape},
                                                            {"back", KeyCode::Escape},
                                                            {"return", KeyCode::Return},
                                                            {"enter", KeyCode::Return},
                                                            {"space", KeyCode::Space},
                                                            {"backspace", KeyCode::Backspace},
                                                            {"tab", KeyCode::Tab},
                                                            {"left", KeyCode::LeftArrow},
                                                            {"right", KeyCode::RightArrow},
                                                            {"up", KeyCode::UpArrow},
                                                            {"down", KeyCode::DownArrow},
                                                            {"leftarrow", KeyCode::LeftArrow},
                                                            {"rightarrow", KeyCode::RightArrow},
                                                            {"uparrow", KeyCode::UpArrow},
                                                            {"downarrow", KeyCode::DownArrow},
                                                            {"f11", KeyCode::F11}};
    for (const auto& [text, code] : named)
        if (n == text) {
            out = code;
            return true;
        }
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
        // Counts on the letters being consecutive in KeyCode: "C" is lowered to 'c' and becomes A
        // + 2. The digits below work the same way from Alpha0.
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (n[0] - 'a'));
        return true;
    }
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') {
        out = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (n[0] - '0'));
        return true;
    }
    return false;
}

// Written by hand, so a key added to ParseKey has to be added here too. The "LeftArrow" style
// spellings are accepted but not listed.
std::string ScriptInput::KeyNames() {
    return "Escape (Back), Return (Enter), Space, Backspace, Tab, Left, Right, Up, Down, F11, A-Z, 0-9";
}

}  // namespace Engine
