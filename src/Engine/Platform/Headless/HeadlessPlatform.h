#pragma once
#include <deque>
#include <vector>

#include "Engine/Platform/Platform.h"

namespace Engine {

// No window, no sound card: a fixed-step virtual clock that runs as fast as the CPU allows,
// and input scripted by tests or autoplay.
class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(double fixedDelta = 1.0 / 60.0, int width = 540, int height = 960);

    const char* name() const override { return "headless"; }
    bool headless() const override { return true; }
    void PollEvents(std::vector<InputEvent>& out) override;
    double NextFrameDelta() override;
    double Now() const override { return now_; }
    void WaitForNextFrame(int) override {}
    int screenWidth() const override { return width_; }
    int screenHeight() const override { return height_; }
    Rect safeArea() const override { return safeArea_; }
    bool networkReachable() const override { return reachable_; }

    void setFixedDelta(double d) { fixedDelta_ = d; }
    double fixedDelta() const { return fixedDelta_; }
    // Delta for the next frame only (a long hitch, say), then back to the fixed step.
    void setNextDelta(double d) { nextDelta_ = d; }
    void setScreenSize(int w, int h);
    void setSafeArea(Rect r) { safeArea_ = r; }
    void setNetworkReachable(bool r) { reachable_ = r; }

    // Delivered at the next PollEvents, in order.
    void Inject(const InputEvent& e) override { queued_.push_back(e); }
    void InjectKey(KeyCode k, bool down);
    void InjectKeyPress(KeyCode k);  // down now, up one frame later
    void InjectPointer(InputEvent::Type t, Vector2 pos, int id = 0);
    void InjectFocus(bool focused);
    void InjectQuit();
    // A file dropped on the window, as a desktop's drag and drop delivers it.
    void InjectFileDrop(const std::string& path);

private:
    double fixedDelta_;
    double nextDelta_ = -1;
    double now_ = 0;
    int width_, height_;
    Rect safeArea_;
    bool reachable_ = true;
    std::deque<InputEvent> queued_;
    std::vector<InputEvent> nextFrame_;
};

}  // namespace Engine
