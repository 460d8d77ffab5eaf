#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace Engine {
class Text;
}

// Counts a figure up on a text, in "N0" format unless told otherwise: the figure climbs in
// about a hundred equal steps, one per frame (steps of 1 when the climb is under 100, else the
// climb / 100), and ends on the exact figure with a pop. A climb of nothing shows the figure
// with the pop at once.
//
//   text->gameObject()->AddComponent<UICountUp>()->Play(score);
class UICountUp : public Engine::Component {
public:
    Engine::Ref<Engine::Text> text;              // the Text on this object when left empty
    std::function<std::string(int64_t)> format;  // TextFormat::FormatN0 when left empty
    std::function<void()> onComplete;            // after the last step

    // Starts counting from `from` to `target`; the first step shows at once.
    void Play(int64_t target, int64_t from = 0);
    // Jumps to the end now (a tap that skips the count), with the pop and onComplete.
    void Finish();
    bool running() const { return running_; }
    int64_t shown() const { return shown_; }
    int64_t target() const { return target_; }
    // The step of a climb from `from` to `target`.
    static int64_t StepFor(int64_t from, int64_t target);

    void Update() override;

private:
    void Advance();
    void Show(int64_t v);
    Engine::Text* Target();

    int64_t target_ = 0, shown_ = 0, next_ = 0, step_ = 1;
    bool running_ = false;
};
