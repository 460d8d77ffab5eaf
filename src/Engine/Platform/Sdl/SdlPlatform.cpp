/*
 * Runs the game in an SDL window with an OpenGL context and translates SDL's events into the
 * engine's own. Create builds the window, context and clock in a fixed order and returns nothing
 * if a needed step fails. After that the loop takes input from PollEvents and the elapsed time
 * from NextFrameDelta, reports drawing through FrameDrawn, swaps in Present and paces itself in
 * WaitForNextFrame. The stored drawable size links these parts, since pointer positions are scaled
 * to it and resize events are detected by comparing with it.
 */
#include "Engine/Platform/Sdl/SdlPlatform.h"

#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

namespace Engine {
namespace {
// Letters and digits are mapped by offset, so KeyCode must keep A to Z and Alpha0 to Alpha9
// contiguous and in order: SDLK_c is A + 2, which is C. Keys without a mapping give None, which
// PollEvents drops.
KeyCode MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_F11:
            return KeyCode::F11;
        default:
            return KeyCode::None;
    }
}

// The attributes apply to the next context created, so they are set again on each try. On failure
// *ctx is null and the call can be repeated with the other profile.
bool MakeContext(SDL_Window* w, bool gles, void** ctx) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    *ctx = SDL_GL_CreateContext(w);
    return *ctx != nullptr;
}
}  // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const Options& o, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<SdlPlatform> {
        if (error) *error = why;
        Log::Error("Platform", why);
        return nullptr;
    };
    // Needed because SDL_MAIN_HANDLED leaves the entry point to the program instead of SDL.
    SDL_SetMainReady();
    // A finger must not also arrive as a mouse, nor the mouse as a finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Otherwise a fullscreen window could minimise itself when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("cannot open a window: ") + SDL_GetError());

    // Made only after the init succeeded, since its destructor quits those subsystems. From here
    // on an early return cleans up whatever exists so far.
    std::unique_ptr<SdlPlatform> p(new SdlPlatform());
    p->vsyncWanted_ = o.vsync;

    int w = std::max(64, o.width), h = std::max(64, o.height);
    SDL_Rect usable;
    // A hidden window keeps the requested size even on a small screen, because its pixels are read
    // back rather than looked at.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 && !o.hidden) {
        // Keep the portrait shape on screens too small for the full size.
        float fit = std::min({1.0f, 0.95f * usable.w / w, 0.95f * usable.h / h});
        // For 540x960 on a usable area of 1366x728 the height decides: 0.95 * 728 / 960 is about
        // 0.72, giving 389x692. The factor is capped at 1, so a large screen does not enlarge the
        // window.
        w = static_cast<int>(std::lround(w * fit));
        h = static_cast<int>(std::lround(h * fit));
    }
    // These describe the window's pixel format and must be set before the window is created.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Hidden until a frame with something on it is ready: no black window while the first frame
    // is built and its shaders compiled.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    p->showPending_ = !o.hidden;
    // The context profile is part of the window's pixel format on some drivers: set it first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        o.preferGles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    p->window_ =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!p->window_) {
        return fail(std::string("cannot create the window: ") +
                    SDL_GetError());  // the destructor undoes the init
    }
    // Files dragged onto the window arrive as events (the player's own songs).
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    bool gles = o.preferGles;
    // If the preferred profile is refused, the other one is tried on the same window, and gles_
    // records which one worked.
    if (!MakeContext(p->window_, gles, &p->context_)) {
        gles = !gles;
        if (!MakeContext(p->window_, gles, &p->context_)) {
            std::string why = std::string("no OpenGL ES 3.0 or OpenGL 3.3 context: ") + SDL_GetError();
            return fail(why);  // the destructor closes the window
        }
    }
    p->gles_ = gles;
    SDL_GL_MakeCurrent(p->window_, p->context_);
    p->UpdateDrawableSize();

    int display = SDL_GetWindowDisplayIndex(p->window_);
    float ddpi = 0;
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) {
        // The reported DPI is scaled from window points to drawable pixels: 110 DPI with 540
        // points over 1080 pixels becomes 220.
        float scale = p->windowWidth() > 0 ? static_cast<float>(p->drawableW_) / p->windowWidth() : 1.0f;
        p->dpi_ = ddpi * scale;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        p->refreshRate_ = mode.refresh_rate;
    // Needs both the current context and refreshRate_, so it follows them. The 60 holds until
    // WaitForNextFrame passes the real target.
    p->UpdateSwapInterval(60);
    if (o.fullscreen) p->SetFullscreen(true);

    // Now counts from this moment, not from the launch of the process.
    p->freq_ = SDL_GetPerformanceFrequency();
    p->start_ = p->last_ = SDL_GetPerformanceCounter();
    // A window still to be shown takes the focus when it appears; focus events report changes.
    p->focused_ =
        (SDL_GetWindowFlags(p->window_) & SDL_WINDOW_INPUT_FOCUS) != 0 || o.hidden || p->showPending_;
    if (const char* t = std::getenv("RHYTHMORA_STARTUP_TRACE"); t && std::strcmp(t, "0") != 0)
        Log::Info("Startup", "window made at ", Application::msSinceLaunch(), " ms",
                  o.hidden ? " (hidden)" : "");
    Log::Info("Platform", "window ", p->windowWidth(), "x", p->windowHeight(), " (", p->drawableW_, "x",
              p->drawableH_, " pixels), ", gles ? "OpenGL ES" : "OpenGL core", " context");
    return p;
}

// Also runs on a half-built object when Create fails, hence the null checks. The context goes
// before its window, and the subsystems last.
SdlPlatform::~SdlPlatform() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int SdlPlatform::windowWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int SdlPlatform::windowHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

// Never stores less than one pixel, so a window without any area cannot give a zero width or
// height to those who divide by it.
void SdlPlatform::UpdateDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    drawableW_ = std::max(1, w);
    drawableH_ = std::max(1, h);
}

void SdlPlatform::UpdateSwapInterval(int target) {
    // Vsync would hold a higher target down to the display's rate.
    int want = (vsyncWanted_ && (target <= 0 || target <= refreshRate_ + 1)) ? 1 : 0;
    // swapInterval_ starts at -100, a value never wanted, so the first call always reaches the
    // driver. The wish is stored even if the driver refuses it, which keeps WaitForNextFrame from
    // asking and logging again every frame.
    if (want == swapInterval_) return;
    swapInterval_ = want;
    if (SDL_GL_SetSwapInterval(want) != 0 && want == 1)
        Log::Debug("Platform", "vsync unavailable: ", SDL_GetError());
}

void* SdlPlatform::GetProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

// On failure fullscreen_ keeps its old value, so the next toggle tries the same switch again. The
// desktop variant of fullscreen leaves the display mode alone.
void SdlPlatform::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning("Platform", "fullscreen switch failed: ", SDL_GetError());
        return;
    }
    fullscreen_ = on;
    UpdateDrawableSize();
}

// In a 540x960 window with a 1080x1920 drawable, the top-left point (0, 0) becomes (1, 1919). A
// window size of zero falls back to a scale of 1 rather than dividing by it.
Vector2 SdlPlatform::FromWindowPoint(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(drawableW_) / ww : 1.0f;
    float sy = wh > 0 ? static_cast<float>(drawableH_) / wh : 1.0f;
    // Pixel centres, with y flipped so the origin is the bottom-left corner.
    return {(static_cast<float>(x) + 0.5f) * sx,
            static_cast<float>(drawableH_) - (static_cast<float>(y) + 0.5f) * sy};
}

// Maps SDL's arbitrary finger ids to small pointer ids. An unknown finger gets an id only when
// create is set, otherwise the result is -1.
int SdlPlatform::TouchId(int64_t finger, bool create) {
    if (auto it = touchIds_.find(finger); it != touchIds_.end()) return it->second;
    if (!create) return -1;
    // The lowest id not held by another finger.
    auto taken = [&](int id) {
        for (auto& [f, i] : touchIds_)
            if (i == id) return true;
        return false;
    };
    // Starts at 1 because 0 is the mouse. With 1, 2 and 3 held, lifting 2 frees that id and the
    // next finger takes it.
    int id = 1;
    while (taken(id)) ++id;
    touchIds_[finger] = id;
    return id;
}

void SdlPlatform::PollEvents(std::vector<InputEvent>& out) {
    SDL_Event ev;
    auto push = [&](InputEvent e) { out.push_back(e); };
    const double now = Now();
    while (SDL_PollEvent(&ev)) {
        InputEvent e;
        // SDL stamps every event in milliseconds of SDL_GetTicks: how long ago, on our clock.
        const Uint32 ticks = SDL_GetTicks();
        // With ticks at 5000 and a stamp of 4988 the event is 12 ms old. A stamp ahead of the tick
        // count is treated as just now, since the unsigned difference would wrap to a huge age.
        const double age = ev.common.timestamp <= ticks ? (ticks - ev.common.timestamp) / 1000.0 : 0.0;
        // Held at 0 because events from before the clock started would come out negative, and a
        // negative time means unknown.
        e.time = std::max(0.0, now - age);
        switch (ev.type) {
            case SDL_QUIT:
                e.type = InputEvent::Type::Quit;
                push(e);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERFOREGROUND:
                e.type = InputEvent::Type::Pause;
                e.flag = ev.type == SDL_APP_WILLENTERBACKGROUND;
                push(e);
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_FOCUS_LOST: {
                        bool f = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                        // Reports real changes alone. A window still waiting to be shown already
                        // counts as focused, so gaining the focus when it appears sends nothing.
                        if (f != focused_) {
                            focused_ = f;
                            e.type = InputEvent::Type::Focus;
                            e.flag = f;
                            push(e);
                        }
                        break;
                    }
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // SDL can send both events for a single resize. Comparing with the stored size
                    // lets the first one through and drops the second.
                    case SDL_WINDOWEVENT_RESIZED: {
                        int oldW = drawableW_, oldH = drawableH_;
                        UpdateDrawableSize();
                        if (oldW != drawableW_ || oldH != drawableH_) {
                            e.type = InputEvent::Type::Resize;
                            e.width = drawableW_;
                            e.height = drawableH_;
                            push(e);
                        }
                        break;
                    }
                    // SDL may also send SDL_QUIT when the last window closes, so one close can
                    // deliver two Quit events.
                    case SDL_WINDOWEVENT_CLOSE:
                        e.type = InputEvent::Type::Quit;
                        push(e);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat is dropped here, so holding a key yields one KeyDown.
                if (ev.key.repeat) break;
                KeyCode k = MapKey(ev.key.keysym.sym);
                if (k == KeyCode::None) break;
                bool down = ev.type == SDL_KEYDOWN;
                // The switch happens right away, and F11 is still passed on as an ordinary key.
                if (down && k == KeyCode::F11) SetFullscreen(!fullscreen_);
                e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = k;
                push(e);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                bool down = ev.type == SDL_MOUSEBUTTONDOWN;
                // Keeps presses and releases strictly alternating: a second press or a release
                // without a press is ignored.
                if (down == mouseDown_) break;
                mouseDown_ = down;
                e.type = down ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
                e.pointerId = 0;
                e.position = FromWindowPoint(ev.button.x, ev.button.y);
                push(e);
                break;
            }
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                e.type = InputEvent::Type::PointerMove;
                e.pointerId = 0;
                e.position = FromWindowPoint(ev.motion.x, ev.motion.y);
                push(e);
                break;
            case SDL_DROPFILE:
                // SDL hands over the string: it is ours to free.
                if (ev.drop.file) {
                    e.type = InputEvent::Type::FileDrop;
                    // The string copies the path, so this has to come before the free.
                    e.path = ev.drop.file;
                    SDL_free(ev.drop.file);
                    push(e);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Only a finger going down may claim an id. A move or lift of a finger that was
                // never registered gives -1 and is dropped.
                int id = TouchId(static_cast<int64_t>(ev.tfinger.fingerId), ev.type == SDL_FINGERDOWN);
                if (id < 0) break;
                e.type = ev.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                         : ev.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                   : InputEvent::Type::PointerMove;
                e.pointerId = id;
                // SDL gives finger positions as fractions of the window with y pointing down. On
                // 1080x1920, (0.5, 0.25) becomes (540, 1440).
                e.position = {ev.tfinger.x * static_cast<float>(drawableW_),
                              (1.0f - ev.tfinger.y) * static_cast<float>(drawableH_)};
                // The id is released once the event holds it, so the next finger down can reuse
                // it, even within this poll.
                if (ev.type == SDL_FINGERUP) touchIds_.erase(static_cast<int64_t>(ev.tfinger.fingerId));
                push(e);
                break;
            }
            default:
                break;
        }
    }
    AppendInjected(out);
}

double SdlPlatform::Now() const {
    // The counters are subtracted as integers before the conversion, so a large counter value
    // costs no precision.
    return static_cast<double>(SDL_GetPerformanceCounter() - start_) / static_cast<double>(freq_);
}

double SdlPlatform::NextFrameDelta() {
    uint64_t now = SDL_GetPerformanceCounter();
    double d = static_cast<double>(now - last_) / static_cast<double>(freq_);
    last_ = now;
    // The first delta would cover all the loading since Create, so a nominal 1/60 is returned
    // instead. last_ is already updated, so the second delta is measured from this call.
    if (firstFrame_) {
        firstFrame_ = false;
        return 1.0 / 60.0;
    }
    return d;
}

void SdlPlatform::WaitForNextFrame(int target) {
    UpdateSwapInterval(target);
    if (target <= 0) {
        // Forgets the schedule, so a later positive target starts afresh instead of from an old
        // deadline.
        nextDeadline_ = -1;
        return;
    }
    double period = 1.0 / target;
    double now = Now();
    // At 60 the period is 16.7 ms. Arriving 5 ms late keeps the old schedule and the next wait
    // shrinks to 11.7 ms; arriving 20 ms late restarts the schedule from now.
    if (nextDeadline_ < 0 || now - nextDeadline_ > period)
        nextDeadline_ = now;  // fell behind: do not catch up
    nextDeadline_ += period;
    // Sleep most of the wait, then spin the last millisecond for an even pace.
    for (double left = nextDeadline_ - Now(); left > 0; left = nextDeadline_ - Now()) {
        // SDL_Delay may overshoot, so the sleep aims short: with 10.5 ms left it asks for 9. At 2
        // ms or less the loop just rereads the clock.
        if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    }
}

// Only marks the window as ready; Present shows it. It must therefore be called before the Present
// of the same frame for the window to appear with that frame. Empty frames are counted, and the
// 120th shows the window anyway.
void SdlPlatform::FrameDrawn(bool anything) {
    if (showPending_ && (anything || ++framesHidden_ >= kShowAnywayFrames)) showNow_ = true;
}

void SdlPlatform::Present() {
    // Shown just before the swap, so the finished frame goes to a window that is already visible.
    // Both flags are cleared, which makes this happen once.
    if (showNow_ && showPending_) {
        showPending_ = showNow_ = false;
        SDL_ShowWindow(window_);
        if (const char* t = std::getenv("RHYTHMORA_STARTUP_TRACE"); t && std::strcmp(t, "0") != 0)
            Log::Info("Startup", "window shown at ", Application::msSinceLaunch(), " ms");
    }
    SDL_GL_SwapWindow(window_);
}

// Returns true at the first controller that accepts the rumble; the ones after it are not tried.
bool SdlPlatform::Vibrate(int milliseconds) {
    if (milliseconds <= 0) return false;
    if (!controllersReady_) {
        // Opened on first use: most players have no controller, and the subsystem costs a scan.
        controllersReady_ = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            Log::Debug("Platform", "no game controller support: ", SDL_GetError());
            return false;
        }
    }
    // After a failed init controllersReady_ stays set, so later calls do not repeat the attempt
    // and end here.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return false;
    // The list is walked on every call, so a controller connected later can still be found.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (!pad) continue;
        // Kept open for the app's life: closing it would cut the rumble short.
        if (SDL_GameControllerRumble(pad, 0xC000, 0xC000, static_cast<Uint32>(milliseconds)) == 0)
            return true;
    }
    return false;
}

}  // namespace Engine
