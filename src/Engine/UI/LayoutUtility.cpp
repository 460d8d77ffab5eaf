/*
 * Answers how small an element may be, how large it would like to be and how far it may stretch,
 * one axis at a time. The public calls pass a kind and an axis to Get, which takes the
 * LayoutElement's wish if there is one; for a preferred size without a wish it measures the text
 * and sprite on the same object. No result is kept here between calls.
 */
#include "Engine/UI/LayoutUtility.h"

#include <algorithm>

#include "Engine/Core/SceneObject.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/LayoutElement.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"

namespace Engine {

namespace {
enum class Kind { Min, Preferred, Flexible };

LayoutElement* Wishes(const RectTransform* rt) {
    if (!rt || !rt->gameObject()) return nullptr;
    auto* le = rt->gameObject()->GetComponent<LayoutElement>();
    // A LayoutElement that is inactive or set to ignoreLayout counts as having no wishes.
    return le && le->isActiveAndEnabled() && !le->ignoreLayout ? le : nullptr;
}

float ContentSize(const RectTransform* rt, bool horizontal) {
    if (!rt || !rt->gameObject()) return 0;
    float v = 0;
    if (auto* t = rt->gameObject()->GetComponent<Text>(); t && t->isActiveAndEnabled())
        v = std::max(v, horizontal ? t->preferredWidth() : t->preferredHeight());
    if (auto* img = rt->gameObject()->GetComponent<Image>();
        img && img->isActiveAndEnabled() && img->sprite()) {
        // Turns sprite pixels into canvas units. A sliced sprite asks only for its two borders
        // along the axis: 12 and 12 at 2 pixels per unit give 24 / 2 = 12.
        const float ppu = img->pixelsPerUnit();
        if (img->type() == Image::Type::Simple || img->type() == Image::Type::Filled)
            v = std::max(v, (horizontal ? img->sprite()->width : img->sprite()->height) / ppu);
        else if (img->type() == Image::Type::Sliced)
            v = std::max(v, horizontal ? (img->sprite()->border.x + img->sprite()->border.z) / ppu
                                       : (img->sprite()->border.y + img->sprite()->border.w) / ppu);
    }
    return v;
}

float Get(const RectTransform* rt, Kind k, bool horizontal) {
    LayoutElement* le = Wishes(rt);
    float wish = -1;
    if (le) {
        switch (k) {
            case Kind::Min:
                wish = horizontal ? le->minWidth : le->minHeight;
                break;
            case Kind::Preferred:
                wish = horizontal ? le->preferredWidth : le->preferredHeight;
                break;
            case Kind::Flexible:
                wish = horizontal ? le->flexibleWidth : le->flexibleHeight;
                break;
        }
    }
    // No wish (-1) becomes 0; content and minimum play no part in flexibility.
    if (k == Kind::Flexible) return std::max(0.0f, wish);
    // Zero is a wish too; only negative values fall through to the content.
    if (wish >= 0) {
        // A preferred size is never below the minimum.
        if (k == Kind::Preferred) return std::max(wish, std::max(0.0f, Get(rt, Kind::Min, horizontal)));
        return wish;
    }
    if (k == Kind::Min) return 0;
    // The minimum also binds measured content: a text 60 wide with minWidth 100 gives 100. The
    // inner call asks for Min, which never calls Get again, so the recursion ends there.
    return std::max(ContentSize(rt, horizontal), Get(rt, Kind::Min, horizontal));
}
}  // namespace

float LayoutUtility::GetMinWidth(const RectTransform* r) {
    return Get(r, Kind::Min, true);
}
float LayoutUtility::GetMinHeight(const RectTransform* r) {
    return Get(r, Kind::Min, false);
}
float LayoutUtility::GetPreferredWidth(const RectTransform* r) {
    return Get(r, Kind::Preferred, true);
}
float LayoutUtility::GetPreferredHeight(const RectTransform* r) {
    return Get(r, Kind::Preferred, false);
}
float LayoutUtility::GetFlexibleWidth(const RectTransform* r) {
    return Get(r, Kind::Flexible, true);
}
float LayoutUtility::GetFlexibleHeight(const RectTransform* r) {
    return Get(r, Kind::Flexible, false);
}

}  // namespace Engine
