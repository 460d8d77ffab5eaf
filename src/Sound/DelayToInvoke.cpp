/*
 * Suspends first and calls the action after resuming; an empty action is skipped, since calling it
 * would throw.
 */
#include "Sound/DelayToInvoke.h"

Engine::Routine DelayToInvoke::DelayToInvokeDo(std::function<void()> action, float delaySeconds) {
    co_await Engine::WaitForSeconds(delaySeconds);
    if (action) action();
}

Engine::Routine DelayToInvoke::DelayToInvokeDoFrame(std::function<void()> action) {
    co_await Engine::EndOfFrame();
    if (action) action();
}
