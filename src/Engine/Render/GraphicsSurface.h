#pragma once

namespace Engine {

// What a platform with a GL context offers the renderer: the context's size in pixels and its
// entry points. SdlPlatform is one; the RenderSystem draws through GL when the platform is.
class GraphicsSurface {
public:
    virtual ~GraphicsSurface() = default;
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    // OpenGL ES (true) or desktop core profile (false): picks the shaders' version line.
    virtual bool isGles() const = 0;
    virtual void* GetProcAddress(const char* name) = 0;
    // Told before each frame is presented whether anything was drawn into it: a window can stay
    // hidden until its first frame has something to show, instead of showing black meanwhile.
    virtual void FrameDrawn(bool /*anything*/) {}
};

}  // namespace Engine
