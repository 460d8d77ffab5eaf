#pragma once
#include <vector>

#include "Engine/Math/Color.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Render/DrawItem.h"
#include "Engine/Render/PixelBuffer.h"
#include "Engine/Render/RenderView.h"

namespace Engine {

class UIDrawList;

// Scene-wide lighting and fog for one frame.
struct LightingState {
    Vector3 lightDirection{0, -1, 0};  // the way the light travels, unit length
    Color lightColor = Color::white();
    Color ambient{0.4f, 0.4f, 0.4f, 1};
    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 300;
};

// How a camera pass starts.
struct ClearState {
    bool color = true;
    bool depth = true;
    Color background;
};

// Where the render system's sorted draw lists go. The GL backend draws them; with no backend
// (headless) the lists are built and counted but nothing is drawn.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void BeginFrame(int width, int height) = 0;
    // Items arrive sorted: opaque front to back, then transparent back to front.
    virtual void DrawCamera(const RenderView& view, const ClearState& clear, const LightingState& light,
                            const std::vector<DrawItem>& items) = 0;
    virtual void DrawUI(const std::vector<const UIDrawList*>& lists, int width, int height) = 0;
    // The frame as drawn so far, before it is shown.
    virtual bool ReadPixels(PixelBuffer& out) = 0;
    // Triangles and vertices of dynamic geometry built this frame (for the frame statistics).
    virtual int dynamicVertices() const = 0;
};

}  // namespace Engine
