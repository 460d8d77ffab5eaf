#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Platform/Platform.h"
#include "Engine/Render/GraphicsSurface.h"

struct SDL_Window;

namespace Engine {

// The desktop platform: one resizable SDL window with a GL context (OpenGL ES 3.0 where the
// driver offers it, else desktop 3.3 core), real time, and input.
//  - Portrait 540x960 by default, shrunk to fit smaller screens; F11 toggles fullscreen.
//  - High-DPI aware: screen size, pointer positions and the GL drawable are all in pixels, with
//    the origin at the bottom left.
//  - Frame pacing: vsync, plus a sleep to Application::targetFrameRate when that is lower than
//    the display's rate; vsync is dropped when the target is higher.
//  - Input: Escape (and a device back key) arrive as KeyCode::Escape; the left mouse button is
//    pointer 0, acting as a finger; touches are pointers 1, 2, ... while they last.
//  - Focus changes arrive as Focus events (OnApplicationFocus); closing the window quits.
class SdlPlatform : public Platform, public GraphicsSurface {
public:
    struct Options {
        int width = 540;
        int height = 960;
        std::string title = "Rhythmora";
        bool fullscreen = false;
        bool hidden = false;  // for tools that only read pixels back
        bool vsync = true;
        bool preferGles = true;
    };
    // Null, with the reason in `error`, when there is no display or no usable GL context.
    static std::unique_ptr<SdlPlatform> Create(const Options& options, std::string* error = nullptr);
    ~SdlPlatform() override;

    // Platform
    const char* name() const override { return "sdl"; }
    bool headless() const override { return false; }
    void PollEvents(std::vector<InputEvent>& out) override;
    double NextFrameDelta() override;
    double Now() const override;
    void WaitForNextFrame(int targetFrameRate) override;
    int screenWidth() const override { return drawableW_; }
    int screenHeight() const override { return drawableH_; }
    float dpi() const override { return dpi_; }
    void Present() override;
    // Rumbles the first connected game controller that can.
    bool Vibrate(int milliseconds) override;

    // GraphicsSurface
    int drawableWidth() const override { return drawableW_; }
    int drawableHeight() const override { return drawableH_; }
    bool isGles() const override { return gles_; }
    void* GetProcAddress(const char* name) override;
    void FrameDrawn(bool anything) override;

    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    SDL_Window* window() const { return window_; }
    // Window size in screen points (not pixels) and the display's refresh rate.
    int windowWidth() const;
    int windowHeight() const;
    int refreshRate() const { return refreshRate_; }

private:
    SdlPlatform() = default;
    void UpdateDrawableSize();
    void UpdateSwapInterval(int targetFrameRate);
    Vector2 FromWindowPoint(int x, int y) const;
    int TouchId(int64_t finger, bool create);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = true;
    bool fullscreen_ = false;
    bool vsyncWanted_ = true;
    int swapInterval_ = -100;
    int drawableW_ = 0, drawableH_ = 0;
    float dpi_ = 160.0f;
    int refreshRate_ = 60;
    uint64_t start_ = 0, last_ = 0, freq_ = 1;
    double nextDeadline_ = -1;
    bool firstFrame_ = true;
    bool focused_ = true;
    bool mouseDown_ = false;
    std::unordered_map<int64_t, int> touchIds_;
    bool controllersReady_ = false;
    // The window is made hidden and shown with its first frame that has something on it (or
    // after kShowAnywayFrames, should nothing ever be drawn).
    bool showPending_ = false;
    bool showNow_ = false;
    int framesHidden_ = 0;
    static constexpr int kShowAnywayFrames = 120;
};

}  // namespace Engine
