#pragma once

namespace BrindleTools {

// Device vibration. On desktop a connected game controller rumbles; without one nothing happens.
class Vibration {
public:
    static void Init();
    // Below 10 ms nothing happens: a vibration slider under 0.1 means "off".
    static void Vibrate(long milliseconds);
    static bool initialized() { return initialized_; }
    static int count() { return count_; }  // vibrations asked of the device so far
    static long lastMilliseconds() { return last_; }

private:
    static inline bool initialized_ = false;
    static inline int count_ = 0;
    static inline long last_ = 0;
};

}  // namespace BrindleTools
