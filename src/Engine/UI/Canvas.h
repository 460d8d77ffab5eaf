#pragma once
#include <cstdint>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Render/RenderView.h"

namespace Engine {

class Camera;
class RectTransform;

enum class RenderMode {
    ScreenSpaceOverlay,  // over everything, in screen pixels
    ScreenSpaceCamera,   // on a plane in front of a camera (overlay when it has none)
};

// The root of an interface: everything below its object is laid out in its rectangle and drawn
// in hierarchy order (a later sibling over an earlier one). Root canvases are drawn in order of
// sortingOrder, camera canvases before overlay ones; a nested canvas with overrideSorting is
// drawn as a canvas of its own. Disabling the component hides its whole interface.
//
// Put it on an object created with SceneObject::CreateWith<RectTransform>.
class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    float planeDistance = 100.0f;
    int sortingOrder = 0;
    bool overrideSorting = false;
    float referencePixelsPerUnit = 100.0f;

    Camera* worldCamera() const;
    void setWorldCamera(Camera* cam);

    // Canvas units to screen pixels; the canvas scaler sets it on root canvases.
    float scaleFactor() const;
    void setScaleFactor(float s);

    RectTransform* rectTransform() const;
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The camera that shows this canvas; null for overlay canvases (and camera mode without one).
    Camera* eventCamera() const;
    // That camera's view; false for overlay canvases.
    bool GetCameraView(RenderView& out) const;
    // The screen area the root canvas covers, in pixels.
    Rect pixelRect() const;

    // Lays out every canvas now instead of at the next event or draw pass.
    static void ForceUpdateCanvases();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Places a root canvas's rectangle on the screen or its camera plane; the interface system
    // calls it on every layout pass.
    void UpdateRootTransform();
    uint64_t registrationOrder() const { return order_; }

private:
    Ref<Camera> camera_;
    float scaleFactor_ = 1.0f;
    uint64_t order_ = 0;
    bool registered_ = false;
};

}  // namespace Engine
