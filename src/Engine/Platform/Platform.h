#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Engine/Platform/InputEvent.h"

namespace Engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

// The one seam between the engine and the machine. SdlPlatform drives a window, GL and an audio
// device; HeadlessPlatform runs on a virtual clock with scripted input.
class Platform {
public:
    virtual ~Platform() = default;
    virtual const char* name() const = 0;
    virtual bool headless() const = 0;

    // Appends the events that arrived since the last call.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    // Seconds of the frame about to run (unscaled, before the engine's cap).
    virtual double NextFrameDelta() = 0;
    // Monotonic seconds since start: real time on a device, virtual time headless.
    virtual double Now() const = 0;
    // Paces the loop to the target frame rate (0 or less: as fast as possible). Headless never sleeps.
    virtual void WaitForNextFrame(int targetFrameRate) = 0;

    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    virtual float dpi() const { return 160.0f; }
    virtual Rect safeArea() const { return {0, 0, float(screenWidth()), float(screenHeight())}; }
    virtual bool networkReachable() const { return true; }

    // Rumble of a connected game controller; false when there is none.
    virtual bool Vibrate(int /*milliseconds*/) { return false; }

    // Rendering and audio backends attach here in their own modules.
    virtual void Present() {}

    // Input made inside the app (a scripted player, a test), delivered by the next PollEvents
    // after the device's own events, exactly as if the device had sent it: the event system
    // raycasts it and the buttons under it answer. Main thread only.
    virtual void Inject(const InputEvent& e) { injected_.push_back(e); }

protected:
    // Backends call this at the end of PollEvents.
    void AppendInjected(std::vector<InputEvent>& out) {
        out.insert(out.end(), injected_.begin(), injected_.end());
        injected_.clear();
    }

private:
    std::vector<InputEvent> injected_;
};

}  // namespace Engine
