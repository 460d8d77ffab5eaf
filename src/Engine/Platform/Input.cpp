/*
 * Turns one frame's events into state that game code can poll: keys, the mouse, live touches and
 * dropped files. BeginFrame clears what lasts a single frame, passes the new events through
 * Counts, keeps the accepted ones for frameEvents and folds them in arrival order into one shared
 * InputState. The getters read that state, so they answer for the frame last begun. No lock guards
 * it, so BeginFrame, Reset and the getters must not run at the same time on different threads.
 */
#include "Engine/Platform/Input.h"

#include <map>

namespace Engine {
namespace {
constexpr int kKeys = static_cast<int>(KeyCode::Count);
struct InputState {
    std::array<bool, kKeys> held{}, down{}, up{};
    bool mouseHeld = false, mouseDown = false, mouseUp = false;
    Vector2 mouse;
    std::map<int, Touch> touches;
    std::vector<InputEvent> events;
    std::vector<std::string> dropped;  // this frame's dropped files
    int firstFinger = -1;              // with multi-touch off: the pointer that counts, -1 when none is down
};
InputState& S() {
    static InputState s;
    return s;
}
// A code outside 0 to kKeys - 1, Count included, falls back to slot 0, the slot of KeyCode::None,
// so the arrays are not indexed out of bounds.
int K(KeyCode k) {
    int i = static_cast<int>(k);
    return (i >= 0 && i < kKeys) ? i : 0;
}
}  // namespace

bool Input::GetKey(KeyCode k) {
    return S().held[K(k)];
}
bool Input::GetKeyDown(KeyCode k) {
    return S().down[K(k)];
}
bool Input::GetKeyUp(KeyCode k) {
    return S().up[K(k)];
}
bool Input::GetMouseButton(int b) {
    return b == 0 && S().mouseHeld;
}
bool Input::GetMouseButtonDown(int b) {
    return b == 0 && S().mouseDown;
}
bool Input::GetMouseButtonUp(int b) {
    return b == 0 && S().mouseUp;
}
Vector2 Input::mousePosition() {
    return S().mouse;
}
int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}
// The index follows ascending pointer id, not the id itself: with pointers 0 and 2 live,
// GetTouch(1) returns pointer 2. An index out of range gives a default Touch whose phase reads
// Began, so check it against touchCount first.
Touch Input::GetTouch(int i) {
    int n = 0;
    for (auto& [id, t] : S().touches)
        if (n++ == i) return t;
    return {};
}
// The next BeginFrame or Reset replaces the contents behind this reference; copy what must outlive
// the frame.
const std::vector<InputEvent>& Input::frameEvents() {
    return S().events;
}

bool Input::multiTouchEnabled = true;

// Held keys and live touches vanish without a KeyUp or an Ended phase being reported.
void Input::Reset() {
    S() = InputState{};
    multiTouchEnabled = true;
}

namespace {
// Whether a pointer event counts. The first finger down is tracked always; with multi-touch off
// a finger that went down while another was held is left out until it lifts. A pointer already
// counted (down before multi-touch went off) is followed to its end.
bool Counts(InputState& s, const InputEvent& e, bool multi) {
    const int id = e.pointerId;
    // Reads the touches as they stood before this frame, because filtering ends before the first
    // event is applied. A finger that goes down and moves within one frame is recognised through
    // firstFinger instead.
    const bool known = s.touches.count(id) > 0;
    switch (e.type) {
        case InputEvent::Type::PointerDown:
            if (s.firstFinger < 0) s.firstFinger = id;
            // With multi-touch off, pointer 1 goes down and is taken, then pointer 2 is refused.
            // When 1 lifts, 2 stays ignored, and the next press becomes the first finger.
            return multi || s.firstFinger == id;
        case InputEvent::Type::PointerMove:
            // The mouse also moves without a press.
            return multi || known || id == s.firstFinger || (s.firstFinger < 0 && id == 0);
        case InputEvent::Type::PointerUp: {
            const bool first = id == s.firstFinger;
            if (first) s.firstFinger = -1;
            return multi || known || first || id == 0;
        }
        default:
            return true;
    }
}
}  // namespace

void Input::BeginFrame(const std::vector<InputEvent>& frame) {
    auto& s = S();
    s.down.fill(false);
    s.up.fill(false);
    s.mouseDown = s.mouseUp = false;
    // Touches that ended last frame are gone; the rest are stationary until they move.
    for (auto it = s.touches.begin(); it != s.touches.end();) {
        if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled) {
            it = s.touches.erase(it);
        } else {
            it->second.phase = TouchPhase::Stationary;
            it->second.deltaPosition = {};
            ++it;
        }
    }
    std::vector<InputEvent> events;
    events.reserve(frame.size());
    // Counts changes firstFinger, so it must see each event exactly once and in arrival order.
    for (const InputEvent& e : frame)
        if (Counts(s, e, multiTouchEnabled)) events.push_back(e);
    s.events = std::move(events);
    s.dropped.clear();
    for (const InputEvent& e : s.events) {
        switch (e.type) {
            case InputEvent::Type::KeyDown:
                // A repeated KeyDown on a held key does not count as a new press. A press and
                // release within one frame leave down and up both true and held false.
                if (!s.held[K(e.key)]) s.down[K(e.key)] = true;
                s.held[K(e.key)] = true;
                break;
            case InputEvent::Type::KeyUp:
                s.held[K(e.key)] = false;
                s.up[K(e.key)] = true;
                break;
            case InputEvent::Type::PointerDown: {
                Touch t;
                t.fingerId = e.pointerId;
                t.position = e.position;
                t.phase = TouchPhase::Began;
                s.touches[e.pointerId] = t;
                if (e.pointerId == 0) {
                    s.mouseHeld = s.mouseDown = true;
                    s.mouse = e.position;
                }
                break;
            }
            case InputEvent::Type::PointerMove: {
                if (auto it = s.touches.find(e.pointerId); it != s.touches.end()) {
                    // Several moves in a frame add up: from x 10 to 13 and then 18 gives 3 + 5 =
                    // 8. The old position is needed here, so it is overwritten afterwards.
                    it->second.deltaPosition = it->second.deltaPosition + (e.position - it->second.position);
                    it->second.position = e.position;
                    // A finger that lands and moves in the same frame stays Began, so the start of
                    // the touch is not missed.
                    if (it->second.phase != TouchPhase::Began) it->second.phase = TouchPhase::Moved;
                }
                if (e.pointerId == 0) s.mouse = e.position;
                break;
            }
            case InputEvent::Type::PointerUp: {
                if (auto it = s.touches.find(e.pointerId); it != s.touches.end()) {
                    it->second.position = e.position;
                    // The entry stays readable for this frame and is erased by the next
                    // BeginFrame. A tap that fits in one frame shows up as Ended, never as Began.
                    it->second.phase = TouchPhase::Ended;
                }
                if (e.pointerId == 0) {
                    s.mouseHeld = false;
                    s.mouseUp = true;
                    s.mouse = e.position;
                }
                break;
            }
            case InputEvent::Type::FileDrop:
                if (!e.path.empty()) s.dropped.push_back(e.path);
                break;
            default:
                break;
        }
    }
}

const std::vector<std::string>& Input::droppedFiles() {
    return S().dropped;
}

}  // namespace Engine
