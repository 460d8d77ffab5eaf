/*
 * Computes how many screen pixels one canvas unit covers and writes it to the canvas on the same
 * object. Handle passes the canvas's pixel area to ComputeScaleFactor.
 */
#include "Engine/UI/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/Log.h"
#include "Engine/Math/Mathf.h"
#include "Engine/UI/Canvas.h"

namespace Engine {

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    // The negated tests catch NaN as well as zero, so both ratios are positive for the logarithms
    // below.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(screen.x > 0) || !(screen.y > 0))
        return 1.0f;
    const float wr = screen.x / referenceResolution.x;
    const float hr = screen.y / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            // For a 1440 by 1920 screen and a 720 by 1280 reference the ratios are 2 and 1.5:
            // Expand gives 1.5, Shrink 2, and an even blend about 1.73.
            return std::min(wr, hr);
        case ScreenMatchMode::Shrink:
            return std::max(wr, hr);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            // Blend in log space so that a weight of 0.5 treats halving and doubling alike.
            const float w = Mathf::Clamp01(matchWidthOrHeight);
            const float lw = std::log2(wr), lh = std::log2(hr);
            return std::exp2(lw + (lh - lw) * w);
        }
    }
}

void CanvasScaler::Handle() {
    Canvas* canvas = GetComponent<Canvas>();
    // Nested canvases are skipped because they read the root's scale factor.
    if (!canvas || !canvas->isRootCanvas()) return;
    Rect px = canvas->pixelRect();
    canvas->setScaleFactor(ComputeScaleFactor({px.width, px.height}));
    canvas->referencePixelsPerUnit = referencePixelsPerUnit;
}

}  // namespace Engine
