/*
 * Builds the mesh for a sprite drawn whole, as nine slices or partly filled. Setters store a value
 * and mark the vertices dirty; the base class later calls OnPopulateMesh, which takes the
 * rectangle and the sprite's texture coordinates and passes them to the builder for the type.
 * Positions are in canvas units and sprite measures in pixels, with pixelsPerUnit converting
 * between them.
 */
#include "Engine/UI/Image.h"

#include <algorithm>
#include <cmath>

#include "Engine/Math/Mathf.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/RectTransform.h"

namespace Engine {

void Image::setSprite(std::shared_ptr<Sprite> s) {
    // Clearing a sprite that was there is a choice; setting none on a plain image is a load that
    // came back empty.
    if (s)
        spriteAskedFor_ = false;
    else if (!sprite_)
        spriteAskedFor_ = true;
    // Assigned last, because the test above needs the sprite that was there before.
    sprite_ = std::move(s);
    SetVerticesDirty();
}
void Image::setType(Type t) {
    type_ = t;
    SetVerticesDirty();
}
void Image::setFillMethod(FillMethod m) {
    fillMethod_ = m;
    SetVerticesDirty();
}
void Image::setFillAmount(float f) {
    // NaN and infinities become 0, which keeps the comparison below and the angles in AddFilled
    // meaningful.
    f = std::isfinite(f) ? Mathf::Clamp01(f) : 0.0f;
    if (f == fillAmount_) return;
    fillAmount_ = f;
    SetVerticesDirty();
}
void Image::setFillOrigin(int o) {
    fillOrigin_ = o;
    SetVerticesDirty();
}
void Image::setFillClockwise(bool c) {
    fillClockwise_ = c;
    SetVerticesDirty();
}
void Image::setFillCenter(bool c) {
    fillCenter_ = c;
    SetVerticesDirty();
}
void Image::setPreserveAspect(bool p) {
    preserveAspect_ = p;
    SetVerticesDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const {
    return sprite_ ? sprite_->texture : nullptr;
}

// Sprite pixels per canvas unit. A sprite at 200 on a canvas at 100 gives 2, so 64 pixels cover 32
// units. Missing or non-positive values count as 100, so the result is above zero and can be
// divided by.
float Image::pixelsPerUnit() const {
    float spritePpu = sprite_ && sprite_->pixelsPerUnit > 0 ? sprite_->pixelsPerUnit : 100.0f;
    Canvas* c = canvas();
    float ref = c && c->referencePixelsPerUnit > 0 ? c->referencePixelsPerUnit : 100.0f;
    return spritePpu / ref;
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite_) return;
    float ppu = pixelsPerUnit();
    // Both anchors are brought to one point before the sprite's size in canvas units is written as
    // the size delta.
    rt->setAnchorMax(rt->anchorMin());
    rt->setSizeDelta({sprite_->width / ppu, sprite_->height / ppu});
}

// Turns the sprite's pixel rectangle into fractions of its texture: x 32 and width 64 in a
// 256-wide texture give 0.125 to 0.375. Without a texture the full range from 0 to 1 is used.
void Image::GetUv(Vector2& uv0, Vector2& uv1) const {
    uv0 = {0, 0};
    uv1 = {1, 1};
    if (!sprite_ || !sprite_->texture) return;
    float tw = static_cast<float>(sprite_->texture->width()),
          th = static_cast<float>(sprite_->texture->height());
    uv0 = {sprite_->x / tw, sprite_->y / th};
    uv1 = {(sprite_->x + sprite_->width) / tw, (sprite_->y + sprite_->height) / th};
}

void Image::OnPopulateMesh(std::vector<UIVertex>& out, float) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Vector2 uv0, uv1;
    GetUv(uv0, uv1);
    switch (type_) {
        case Type::Sliced:
            AddSliced(out, r, uv0, uv1);
            break;
        case Type::Filled:
            AddFilled(out, r, uv0, uv1);
            break;
        case Type::Simple:
        default:
            AddSimple(out, r, uv0, uv1);
            break;
    }
}

// To keep the aspect, the rectangle shrinks along one axis and the pivot shares out the spare
// room. A 200 by 100 sprite in a 100 by 100 rectangle becomes 50 high; pivot y 0.5 moves it up by
// 25, pivot y 0 leaves it at the bottom. Zero sizes skip this step, which avoids dividing by them.
void Image::AddSimple(std::vector<UIVertex>& out, Rect r, Vector2 uv0, Vector2 uv1) const {
    if (preserveAspect_ && sprite_ && sprite_->width > 0 && sprite_->height > 0 && r.width > 0 &&
        r.height > 0) {
        const float spriteRatio = sprite_->width / sprite_->height;
        const float rectRatio = r.width / r.height;
        Vector2 piv = rectTransform()->pivot();
        if (spriteRatio > rectRatio) {
            float h = r.width / spriteRatio;
            r.y += (r.height - h) * piv.y;
            r.height = h;
        } else {
            float w = r.height * spriteRatio;
            r.x += (r.width - w) * piv.x;
            r.width = w;
        }
    }
    AddRect(out, {r.x, r.y}, {r.x + r.width, r.y + r.height}, uv0, uv1);
}

// Cuts the rectangle into a 3 by 3 grid: corners keep their border size, edges stretch along one
// axis and the centre along both. Without a sprite or a border it falls back to AddSimple.
void Image::AddSliced(std::vector<UIVertex>& out, Rect r, Vector2 uv0, Vector2 uv1) const {
    const Vector4 b = sprite_ ? sprite_->border : Vector4{};
    if (!sprite_ || (b.x <= 0 && b.y <= 0 && b.z <= 0 && b.w <= 0)) {
        AddSimple(out, r, uv0, uv1);
        return;
    }
    const float ppu = pixelsPerUnit();
    // Borders in canvas units (l, b, r, t); shrunk together when the rectangle is too small.
    float l = b.x / ppu, bo = b.y / ppu, rr = b.z / ppu, t = b.w / ppu;
    // Both sides shrink by the same factor: borders of 20 and 40 in a width of 30 get k = 0.5 and
    // become 10 and 20. The middle column then has no width and is skipped below.
    if (l + rr > r.width && l + rr > 0) {
        float k = std::max(r.width, 0.0f) / (l + rr);
        l *= k;
        rr *= k;
    }
    if (bo + t > r.height && bo + t > 0) {
        float k = std::max(r.height, 0.0f) / (bo + t);
        bo *= k;
        t *= k;
    }
    const float tw = sprite_->texture ? static_cast<float>(sprite_->texture->width()) : sprite_->width;
    const float th = sprite_->texture ? static_cast<float>(sprite_->texture->height()) : sprite_->height;
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
    const float ys[4] = {r.y, r.y + bo, r.y + r.height - t, r.y + r.height};
    // Texture cuts use the unshrunk pixel borders, so a shrunk corner shows its whole artwork,
    // squeezed, and not a cropped part.
    const float us[4] = {uv0.x, uv0.x + b.x / tw, uv1.x - b.z / tw, uv1.x};
    const float vs[4] = {uv0.y, uv0.y + b.y / th, uv1.y - b.w / th, uv1.y};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            if (xi == 1 && yi == 1 && !fillCenter_) continue;
            if (xs[xi + 1] <= xs[xi] || ys[yi + 1] <= ys[yi]) continue;
            AddRect(out, {xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}, {us[xi], vs[yi]},
                    {us[xi + 1], vs[yi + 1]});
        }
}

// Draws the share fillAmount_ of the image. Positions and texture coordinates are cut by the same
// fraction, so the picture is cropped and not squeezed: at 0.25 from the right, a width of 100
// shows its last 25 units with the last quarter of the texture.
void Image::AddFilled(std::vector<UIVertex>& out, Rect r, Vector2 uv0, Vector2 uv1) const {
    const float f = fillAmount_;
    if (f <= 0.0f) return;
    if (fillMethod_ == FillMethod::Horizontal) {
        Vector2 mn{r.x, r.y}, mx{r.x + r.width, r.y + r.height};
        Vector2 t0 = uv0, t1 = uv1;
        if (fillOrigin_ == static_cast<int>(OriginHorizontal::Right)) {
            mn.x = mx.x - r.width * f;
            t0.x = uv1.x - (uv1.x - uv0.x) * f;
        } else {
            mx.x = mn.x + r.width * f;
            t1.x = uv0.x + (uv1.x - uv0.x) * f;
        }
        AddRect(out, mn, mx, t0, t1);
        return;
    }
    if (fillMethod_ == FillMethod::Vertical) {
        Vector2 mn{r.x, r.y}, mx{r.x + r.width, r.y + r.height};
        Vector2 t0 = uv0, t1 = uv1;
        if (fillOrigin_ == static_cast<int>(OriginVertical::Top)) {
            mn.y = mx.y - r.height * f;
            t0.y = uv1.y - (uv1.y - uv0.y) * f;
        } else {
            mx.y = mn.y + r.height * f;
            t1.y = uv0.y + (uv1.y - uv0.y) * f;
        }
        AddRect(out, mn, mx, t0, t1);
        return;
    }

    // Radial: a pie slice from the centre, measured in the rectangle's own square space
    // (-1..1 on both axes) so a quarter of the fill always reaches a corner-to-edge quarter.
    constexpr float kTwoPi = 2.0f * Mathf::PI;
    // Angles run counterclockwise from the right-hand side, with y up. The mask wraps the origin
    // into 0 to 3, so 5 acts as 1.
    float start = 0;
    switch (static_cast<Origin360>(fillOrigin_ & 3)) {
        case Origin360::Bottom:
            start = -0.5f * Mathf::PI;
            break;
        case Origin360::Right:
            start = 0.0f;
            break;
        case Origin360::Top:
            start = 0.5f * Mathf::PI;
            break;
        case Origin360::Left:
            start = Mathf::PI;
            break;
    }
    const float dir = fillClockwise_ ? -1.0f : 1.0f;
    const float sweep = kTwoPi * f;
    // Pushes a direction out to the edge of the square by dividing by its larger component: 30
    // degrees, about (0.87, 0.5), becomes (1, 0.58). That component is at least about 0.7, so the
    // division is sound.
    auto boundary = [](float a) {
        Vector2 d{std::cos(a), std::sin(a)};
        float m = std::max(std::fabs(d.x), std::fabs(d.y));
        return Vector2{d.x / m, d.y / m};
    };
    struct Pt {
        float along;
        Vector2 p;
    };
    // Outline points ordered by the angle travelled from the start. For half a fill, clockwise
    // from the bottom, they are (0, -1), the corners (-1, -1) at 45 degrees and (-1, 1) at 135,
    // then (0, 1), which covers the left half.
    std::vector<Pt> pts;
    pts.push_back({0.0f, boundary(start)});
    const Vector2 corners[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const float cornerAngles[4] = {0.25f * Mathf::PI, 0.75f * Mathf::PI, 1.25f * Mathf::PI,
                                   1.75f * Mathf::PI};
    constexpr float kEps = 1e-5f;
    for (int i = 0; i < 4; ++i) {
        float rel = std::fmod((cornerAngles[i] - start) * dir, kTwoPi);
        // fmod keeps the sign of its input, so negative angles are moved into the range from 0 to
        // a full turn.
        if (rel < 0) rel += kTwoPi;
        // Corners at the very start or end of the sweep are left out, as they would add slivers
        // without area.
        if (rel > kEps && rel < sweep - kEps) pts.push_back({rel, corners[i]});
    }
    // Corners were gathered in fixed order, not in sweep order. The start point stays first and
    // the end point is added after sorting.
    std::sort(pts.begin() + 1, pts.end(), [](const Pt& a, const Pt& b) { return a.along < b.along; });
    pts.push_back({sweep, boundary(start + dir * sweep)});

    // Maps square space to the rectangle and the texture together, so (0, 0) is the middle of
    // both.
    auto vertex = [&](Vector2 sq) {
        Vector2 n{(sq.x + 1.0f) * 0.5f, (sq.y + 1.0f) * 0.5f};
        return UIVertex{{r.x + r.width * n.x, r.y + r.height * n.y},
                        {uv0.x + (uv1.x - uv0.x) * n.x, uv0.y + (uv1.y - uv0.y) * n.y},
                        Color::white()};
    };
    const UIVertex centre = vertex({0, 0});
    // Each neighbouring pair of outline points forms one triangle with the centre; a full fill has
    // six points and so five triangles.
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        AddTriangle(out, centre, vertex(pts[i].p), vertex(pts[i + 1].p));
}

}  // namespace Engine
