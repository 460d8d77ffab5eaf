#pragma once
#include <functional>

namespace Engine {

// Where mixed audio goes: a sound device, or nothing at all. Output is always interleaved stereo
// float. A device pulls from its own thread; a frame-pulled backend (no device) is pulled by the
// audio system once per frame for exactly the frame's time.
class AudioBackend {
public:
    // Fills `frames` stereo frames at `rate` Hz; `startTime` is the backend clock at the block's start.
    using RenderFn = std::function<void(float* out, int frames, int rate, double startTime)>;

    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Begins pulling through `render`. False when no output could be opened.
    virtual bool Start(RenderFn render) = 0;
    // Stops pulling; `render` is not called after this returns.
    virtual void Stop() = 0;
    virtual int sampleRate() const = 0;
    // Frames per device callback (the block the mixer renders at a time).
    virtual int bufferFrames() const = 0;
    // Seconds between rendering a sample and hearing it.
    virtual double outputLatency() const = 0;
    // Monotonic seconds: the time base of position reports and of the music clock.
    virtual double Now() const = 0;
    // True once a device has gone away (unplugged, server gone).
    virtual bool lost() const { return false; }

    // Backends without a device thread are pulled by the audio system each frame.
    virtual bool framePulled() const { return false; }
    virtual void Pull(double /*seconds*/) {}
};

}  // namespace Engine
