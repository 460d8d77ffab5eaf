#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Math/Vector2.h"

namespace Engine {

class Canvas;

// Sets the scale factor of the canvas on the same object from the screen size, so an interface
// designed at one resolution fills other screens.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode {
        MatchWidthOrHeight,  // blend of width and height fit by matchWidthOrHeight (0 width, 1 height)
        Expand,              // the whole reference area stays visible
        Shrink,              // the reference area covers the screen
    };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{720.0f, 1280.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;
    float scaleFactor = 1.0f;  // for ConstantPixelSize
    float referencePixelsPerUnit = 100.0f;

    // The scale factor for a screen (or camera viewport) of this size.
    float ComputeScaleFactor(Vector2 screenSize) const;
    // Applies the scale to the canvas on this object; the interface system calls it each layout.
    void Handle();
};

}  // namespace Engine
