#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Math/Color.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/UIDrawList.h"
#include "Engine/Tween/IColorOwner.h"

namespace Engine {

class Canvas;
class RectTransform;

// Base of everything the interface draws: a colour, whether it catches pointer rays, and a
// mesh in its rect transform's local space that the interface system transforms to the screen.
//
// Two colours multiply: `color`, which game code and colour tweens set, and the tint, which
// buttons cross-fade between their state colours.
class Graphic : public Component, public IColorOwner {
public:
    bool raycastTarget = true;

    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }

    RectTransform* rectTransform() const;
    // The nearest canvas on this object or above it.
    Canvas* canvas() const;

    // Texture to draw with; null draws untextured (white).
    virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
    // Glyph atlases carry coverage in alpha only.
    virtual bool usesAlphaTexture() const { return false; }

    // Fades the tint to `target` over `duration` seconds (0: at once).
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    Color tintColor() const { return tint_; }
    // Advances a running tint fade; the interface system calls it once per frame.
    void StepTint(float deltaTime, float unscaledDeltaTime);

    // Triangles (three vertices each) in local space, with colours before `color` and the tint.
    // Rebuilt when the rectangle or a drawing property has changed.
    const std::vector<UIVertex>& GetMesh(float pixelScale);
    // The same for a rectangle the caller has just computed (the interface's walk).
    const std::vector<UIVertex>& GetMesh(float pixelScale, const Rect& rect);
    void SetVerticesDirty() { meshDirty_ = true; }

    // Whether a point in local space hits this graphic (its rectangle; shapes may refine it).
    virtual bool IsRaycastLocationValid(Vector2 localPoint) const;

protected:
    // Fills `out` with triangles; the default is the rectangle in white.
    virtual void OnPopulateMesh(std::vector<UIVertex>& out, float pixelScale);
    // Subclasses whose mesh depends on more than their properties and rectangle (text: the
    // glyph atlas and the pixel scale) say so here.
    virtual bool MeshOutdated(float /*pixelScale*/) const { return false; }

    // Two triangles covering [min, max] with texture coordinates [uvMin, uvMax].
    static void AddRect(std::vector<UIVertex>& out, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                        Color c = Color::white());
    static void AddTriangle(std::vector<UIVertex>& out, const UIVertex& a, const UIVertex& b,
                            const UIVertex& c);

private:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    Color tintFrom_ = Color::white();
    Color tintTo_ = Color::white();
    float fadeElapsed_ = 0, fadeDuration_ = 0;
    bool fadeIgnoreTimeScale_ = true;
    bool fading_ = false;

    std::vector<UIVertex> mesh_;
    bool meshDirty_ = true;
    Rect meshRect_{};
};

}  // namespace Engine
