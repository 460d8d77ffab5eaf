/*
 * Forwards vibration requests to the platform layer and remembers how many there were and how long
 * the latest was.
 */
#include "BrindleTools/Vibration.h"

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"

namespace BrindleTools {

void Vibration::Init() {
    if (initialized_) return;
    initialized_ = true;
    Engine::Log::Debug("Vibration", "vibration ready");
}

void Vibration::Vibrate(long milliseconds) {
    if (milliseconds < 10) return;
    // Recorded even when no App exists and nothing is forwarded.
    ++count_;
    last_ = milliseconds;
    if (Engine::App::Exists()) Engine::App::Current().platform().Vibrate(static_cast<int>(milliseconds));
}

}  // namespace BrindleTools
