#pragma once
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Math/Color.h"
#include "Engine/Math/Matrix4x4.h"
#include "Engine/Math/Quaternion.h"
#include "Engine/Math/Vector3.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Render/Ray.h"
#include "Engine/Render/RenderView.h"

namespace Engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// Looks along its object's forward (+z) axis. Screen points are in pixels with the origin at the
// bottom left; a screen point's z is the distance in front of the camera along its view axis.
// Cameras draw in order of `depth`; the interface is drawn after every camera.
//
// An interface camera is usually orthographic and clears depth only. A canvas drawn "by a camera"
// lies on the plane planeDistance in front of it: ScreenSpaceCanvasPlane gives that plane's
// pose and the world size of one screen pixel on it, and ScreenToWorldPoint with
// z = planeDistance gives the point under a pointer.
class Camera : public Component {
public:
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    Color backgroundColor = Color::FromBytes(49, 77, 121);
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;  // no sky here: drawn as SolidColor
    float depth = 0.0f;
    int cullingMask = ~0;   // bit per object layer
    Rect rect{0, 0, 1, 1};  // viewport, as fractions of the screen

    void OnEnable() override;
    void OnDisable() override;

    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    // World size of one screen pixel at a distance in front of the camera.
    float WorldUnitsPerPixel(float distance) const;
    struct CanvasPlane {
        Vector3 position;     // the viewport's centre on the plane
        Quaternion rotation;  // the camera's
        float unitsPerPixel = 1;
    };
    CanvasPlane ScreenSpaceCanvasPlane(float planeDistance) const;

    RenderView MakeView() const;

    // The first enabled camera tagged "MainCamera", or null.
    static Camera* main();
    // Enabled cameras on active objects, in the order they draw.
    static std::vector<Camera*> allCameras();

private:
    Vector3 ViewPointFromNdc(float nx, float ny, float z) const;
    bool registered_ = false;
    friend class RenderSystem;
};

}  // namespace Engine
