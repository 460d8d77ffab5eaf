#pragma once
#include <memory>

#include "Engine/Render/Sprite.h"
#include "Engine/UI/Graphic.h"

namespace Engine {

// A sprite on the interface: whole (Simple), nine-sliced by the sprite's borders (Sliced), or
// partly drawn as a progress bar or countdown ring (Filled). Without a sprite it is a plain
// coloured rectangle.
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values by method.
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };
    enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void setSprite(std::shared_ptr<Sprite> s);
    // A sprite was asked for and none came (a resource that failed to load): the image draws a
    // plain rectangle where a picture belongs. An image never given a sprite is a plain one.
    bool spriteMissing() const { return spriteAskedFor_ && !sprite_; }
    Type type() const { return type_; }
    void setType(Type t);
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m);
    // 0..1; values outside are clamped.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f);
    int fillOrigin() const { return fillOrigin_; }
    void setFillOrigin(int o);
    bool fillClockwise() const { return fillClockwise_; }
    void setFillClockwise(bool c);
    bool fillCenter() const { return fillCenter_; }
    void setFillCenter(bool c);
    // Simple images keep the sprite's proportions inside the rectangle.
    bool preserveAspect() const { return preserveAspect_; }
    void setPreserveAspect(bool p);

    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const;
    // Sizes the rectangle to the sprite's own size (anchors collapse to anchorMin).
    void SetNativeSize();

    std::shared_ptr<Texture> mainTexture() const override;

protected:
    void OnPopulateMesh(std::vector<UIVertex>& out, float pixelScale) override;

private:
    void GetUv(Vector2& uv0, Vector2& uv1) const;
    void AddSimple(std::vector<UIVertex>& out, Rect r, Vector2 uv0, Vector2 uv1) const;
    void AddSliced(std::vector<UIVertex>& out, Rect r, Vector2 uv0, Vector2 uv1) const;
    void AddFilled(std::vector<UIVertex>& out, Rect r, Vector2 uv0, Vector2 uv1) const;

    std::shared_ptr<Sprite> sprite_;
    bool spriteAskedFor_ = false;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1.0f;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    bool fillCenter_ = true;
    bool preserveAspect_ = false;
};

}  // namespace Engine
