/*
 * Stands in for a window and a real clock: injected events wait in queued_ until PollEvents hands
 * them out in order, and time moves only when NextFrameDelta is called. Events meant for one poll
 * later wait in nextFrame_.
 */
#include "Engine/Platform/Headless/HeadlessPlatform.h"

namespace Engine {

HeadlessPlatform::HeadlessPlatform(double fixedDelta, int width, int height)
    : fixedDelta_(fixedDelta), width_(width), height_(height), safeArea_{0, 0, float(width), float(height)} {}

void HeadlessPlatform::PollEvents(std::vector<InputEvent>& out) {
    while (!queued_.empty()) {
        out.push_back(queued_.front());
        queued_.pop_front();
    }
    // Moved over only after queued_ has been emptied: a key press gives KeyDown at this poll and
    // KeyUp at the next, never both in one frame.
    for (auto& e : nextFrame_) queued_.push_back(e);
    nextFrame_.clear();
}

double HeadlessPlatform::NextFrameDelta() {
    // A negative value means no override, so a delta of 0 can be set for one frame.
    double d = nextDelta_ >= 0 ? nextDelta_ : fixedDelta_;
    nextDelta_ = -1;
    now_ += d;
    return d;
}

void HeadlessPlatform::setScreenSize(int w, int h) {
    width_ = w;
    height_ = h;
    // Resets the safe area to the full screen; a custom one has to be set again after resizing.
    safeArea_ = {0, 0, float(w), float(h)};
    InputEvent e;
    e.type = InputEvent::Type::Resize;
    e.width = w;
    e.height = h;
    queued_.push_back(e);
}

void HeadlessPlatform::InjectKey(KeyCode k, bool down) {
    InputEvent e;
    e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    e.key = k;
    queued_.push_back(e);
}

void HeadlessPlatform::InjectKeyPress(KeyCode k) {
    InjectKey(k, true);
    InputEvent up;
    up.type = InputEvent::Type::KeyUp;
    up.key = k;
    nextFrame_.push_back(up);
}

void HeadlessPlatform::InjectPointer(InputEvent::Type t, Vector2 pos, int id) {
    InputEvent e;
    e.type = t;
    e.position = pos;
    e.pointerId = id;
    queued_.push_back(e);
}

void HeadlessPlatform::InjectFocus(bool focused) {
    InputEvent e;
    e.type = InputEvent::Type::Focus;
    e.flag = focused;
    queued_.push_back(e);
}

void HeadlessPlatform::InjectFileDrop(const std::string& path) {
    InputEvent e;
    e.type = InputEvent::Type::FileDrop;
    e.path = path;
    queued_.push_back(e);
}

void HeadlessPlatform::InjectQuit() {
    InputEvent e;
    e.type = InputEvent::Type::Quit;
    queued_.push_back(e);
}

}  // namespace Engine
