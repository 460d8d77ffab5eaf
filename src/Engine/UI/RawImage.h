#pragma once
#include <memory>

#include "Engine/UI/Graphic.h"

namespace Engine {

// A whole texture (or the part of it in uvRect, as fractions) on the interface: downloaded
// covers and pictures that never become sprites.
class RawImage : public Graphic {
public:
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void setTexture(std::shared_ptr<Texture> t);
    Rect uvRect() const { return uvRect_; }
    void setUvRect(Rect r);
    // Sizes the rectangle to the texture's pixels (anchors collapse to anchorMin).
    void SetNativeSize();

    std::shared_ptr<Texture> mainTexture() const override { return texture_; }

protected:
    void OnPopulateMesh(std::vector<UIVertex>& out, float pixelScale) override;

private:
    std::shared_ptr<Texture> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace Engine
