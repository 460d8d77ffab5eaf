/*
 * Draws a texture, or the uvRect part of it, as one rectangle; both setters mark the vertices
 * dirty so the mesh is rebuilt.
 */
#include "Engine/UI/RawImage.h"

#include "Engine/UI/RectTransform.h"

namespace Engine {

void RawImage::setTexture(std::shared_ptr<Texture> t) {
    texture_ = std::move(t);
    SetVerticesDirty();
}

void RawImage::setUvRect(Rect r) {
    uvRect_ = r;
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !texture_) return;
    // With the anchors together, the size delta is the size itself: a 512x256 texture with a
    // uvRect 0.5 wide and 1 high gives 256x256.
    rt->setAnchorMax(rt->anchorMin());
    rt->setSizeDelta({texture_->width() * uvRect_.width, texture_->height() * uvRect_.height});
}

void RawImage::OnPopulateMesh(std::vector<UIVertex>& out, float) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    AddRect(out, {r.x, r.y}, {r.x + r.width, r.y + r.height}, {uvRect_.x, uvRect_.y},
            {uvRect_.x + uvRect_.width, uvRect_.y + uvRect_.height});
}

}  // namespace Engine
