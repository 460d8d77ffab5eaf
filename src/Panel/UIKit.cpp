/*
 * Builds interface elements in code, from bare rectangles up to whole dialogs, screens, headers
 * and list rows. The larger builders rest on the small ones: Node makes an element at one anchor
 * point, Stretch and the strips spread its anchors, and the image and text helpers dress it. Child
 * order matters, since later siblings draw over earlier ones. The composite builders hand back a
 * struct of pointers, and the Wire methods pass the card and canvas group on to a panel.
 */
#include "Panel/UIKit.h"

#include <cmath>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SafeArea.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIBase.h"
#include "Panel/UIButtons.h"

using Engine::Color;
using Engine::Image;
using Engine::RectTransform;
using Engine::Text;
using Engine::Transform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

// Both anchors go on the same point, so `size` is the true size and `position` is measured from
// that point of the parent. Once a caller spreads the anchors, the size becomes a difference from
// the parent's: a height of 0 then means the full height.
RectTransform* UIKit::Node(const std::string& name, Transform* parent, Vector2 anchor, Vector2 position,
                           Vector2 size) {
    auto* rt = static_cast<RectTransform*>(
        Engine::SceneObject::CreateWith<RectTransform>(name, parent)->transform());
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(position);
    return rt;
}

RectTransform* UIKit::Stretch(const std::string& name, Transform* parent, float inset) {
    auto* rt = Node(name, parent, {0, 0}, {}, {});
    rt->setAnchorMax({1, 1});
    // Offsets run from the parent's corners, so the far one is negative: an inset of 10 in a 200 x
    // 100 parent leaves 180 x 80.
    rt->setOffsetMin({inset, inset});
    rt->setOffsetMax({-inset, -inset});
    return rt;
}

RectTransform* UIKit::TopStrip(const std::string& name, Transform* parent, float height, float fromTop,
                               float side) {
    auto* rt = Node(name, parent, {0, 1}, {}, {});
    rt->setAnchorMax({1, 1});
    rt->setPivot({0.5f, 1});
    // Measured from the parent's top edge with y upwards, hence the minus signs: height 30 and
    // fromTop 10 give edges at -40 and -10.
    rt->setOffsetMin({side, -fromTop - height});
    rt->setOffsetMax({-side, -fromTop});
    return rt;
}

RectTransform* UIKit::BottomStrip(const std::string& name, Transform* parent, float height, float fromBottom,
                                  float side) {
    auto* rt = Node(name, parent, {0, 0}, {}, {});
    rt->setAnchorMax({1, 0});
    rt->setPivot({0.5f, 0});
    // Measured up from the parent's bottom edge: height 2 and fromBottom 0 span 0 to 2.
    rt->setOffsetMin({side, fromBottom});
    rt->setOffsetMax({-side, fromBottom + height});
    return rt;
}

void UIKit::Style(Text* text, TextStyle style, Color colour) {
    if (!text) return;
    text->setFont(UIStyle::FontFor(style));
    text->setFontSize(UIStyle::FontSize(style));
    text->setColor(colour);
    // Keeps a caption from taking touches meant for the button under it.
    text->raycastTarget = false;
}

Text* UIKit::Label(Transform* parent, const std::string& name, const std::string& s, TextStyle style,
                   Color colour, Engine::TextAnchor align, Vector2 size) {
    auto* rt = Node(name, parent, {0.5f, 0.5f}, {}, size);
    auto* t = rt->gameObject()->AddComponent<Text>();
    Style(t, style, colour);
    t->setAlignment(align);
    t->setText(s);
    t->setVerticalOverflow(Engine::VerticalWrapMode::Overflow);
    // One missing dimension is enough for the single-line form. A given width is then kept, but
    // the text doesn't wrap to it. Font, size and text have to be set by now, because
    // preferredWidth depends on them.
    if (size.x <= 0 || size.y <= 0) {
        // Fit one line of the text.
        t->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
        const float w = std::ceil(t->preferredWidth()) + 4;
        // Line height follows the font size: 36 gives 46.8, rounded up to 47.
        const float h = std::ceil(UIStyle::FontSize(style) * 1.3f);
        rt->setSizeDelta({size.x > 0 ? size.x : w, size.y > 0 ? size.y : h});
    } else {
        t->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    }
    return t;
}

Image* UIKit::Icon(Transform* parent, const std::string& name, const std::string& spritePath, float size,
                   Color tint) {
    auto* rt = Node(name, parent, {0.5f, 0.5f}, {}, {size, size});
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->raycastTarget = false;
    img->setPreserveAspect(true);
    img->setColor(tint);
    auto sprite = Engine::Resources::Load<Engine::Sprite>(spritePath);
    if (!sprite) {
        // A plain rectangle would show where the icon should be: show nothing instead.
        Engine::Log::Warning("UI", "no icon '", spritePath, "'");
        // The Image is still returned, so a caller that recolours it later brings the plain
        // rectangle back.
        img->setColor(Color::clear());
    }
    img->setSprite(std::move(sprite));
    return img;
}

// Adds the Image to `rt` itself. Slicing keeps the corners at their size while the middle
// stretches. raycastTarget is left alone, so callers whose shape should let touches through turn
// it off on the returned image.
Image* UIKit::Rounded(RectTransform* rt, Color colour, int radius) {
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->setSprite(PanelArt::RoundedRect(radius));
    img->setType(Image::Type::Sliced);
    img->setColor(colour);
    return img;
}

Image* UIKit::Shadow(RectTransform* rt, const UIStyle::ShadowStyle& style, int radius) {
    // The same whole number feeds the sprite and the growth below, so the two cannot differ by a
    // fraction.
    const int blur = static_cast<int>(style.blur);
    auto* sh = Stretch("shadow", rt);
    // The soft sprite's shape sits `blur` inside its edge: grow the rectangle to match.
    const float grow = style.spread + static_cast<float>(blur);
    // With spread 2, blur 24 and a y offset of -8, grow is 26: the shadow reaches 34 below `rt`
    // and 18 above it.
    sh->setOffsetMin({-grow + style.offset.x, -grow + style.offset.y});
    sh->setOffsetMax({grow + style.offset.x, grow + style.offset.y});
    // Puts it behind the other children of `rt`. It would still draw over an Image on `rt` itself,
    // which is why Card gives its face a child of its own.
    sh->SetAsFirstSibling();
    auto* img = sh->gameObject()->AddComponent<Image>();
    img->setSprite(PanelArt::SoftRect(radius, blur));
    img->setType(Image::Type::Sliced);
    img->setColor(Pal::shadow.WithAlpha(style.alpha));
    img->raycastTarget = false;
    return img;
}

Image* UIKit::Divider(Transform* parent, float width, float y) {
    auto* rt = Node("divider", parent, {0.5f, 0.5f}, {0, y}, {width, 2});
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->setColor(Color{1, 1, 1, 0.08f});
    img->raycastTarget = false;
    return img;
}

// The root carries no graphic itself, only the layers: shadow, face and edge, from back to front.
// Content added to the root afterwards draws above all three.
UIKit::CardParts UIKit::Card(Transform* parent, const std::string& name, Vector2 size, Vector2 position,
                             Color colour, int radius) {
    CardParts parts;
    parts.root = Node(name, parent, {0.5f, 0.5f}, position, size);
    Shadow(parts.root, UIStyle::kCardShadow, radius);
    auto* face = Stretch("face", parts.root);
    parts.face = Rounded(face, colour, radius);
    // A faint light edge along the top: the card catches the light from above.
    auto* edge = Stretch("edge", parts.root);
    auto* edgeImg = edge->gameObject()->AddComponent<Image>();
    edgeImg->setSprite(PanelArt::RoundedOutline(radius, 2));
    edgeImg->setType(Image::Type::Sliced);
    edgeImg->setColor(Pal::cardEdge);
    edgeImg->raycastTarget = false;
    return parts;
}

// The group comes from Dialog and sits on its root, so it covers the dimmer as well as the card;
// TitledCard alone doesn't set it. A null panel is ignored.
void UIKit::DialogParts::Wire(UIBase* panel) const {
    if (!panel) return;
    panel->bgform = card;
    panel->canvasGroup = group;
}

UIKit::DialogParts UIKit::Dialog(Transform* parent, const std::string& name, Vector2 cardSize,
                                 const std::string& title, bool closeButton) {
    auto* root = Stretch(name, parent);
    auto* group = root->gameObject()->AddComponent<Engine::CanvasGroup>();
    auto* dim = Stretch("dimmer", root);
    auto* dimmer = dim->gameObject()->AddComponent<Image>();
    dimmer->setColor(Pal::dimmer);  // and it catches every touch meant for what is below
    // Made after the dimmer so that it draws above it. The struct comes back without root, group
    // and dimmer, so those are filled in afterwards.
    DialogParts parts = TitledCard(root, "bg", cardSize, title, closeButton);
    parts.root = root;
    parts.group = group;
    parts.dimmer = dimmer;
    return parts;
}

UIKit::DialogParts UIKit::TitledCard(Transform* parent, const std::string& name, Vector2 cardSize,
                                     const std::string& title, bool closeButton, Vector2 position) {
    DialogParts parts;
    // Only the width is capped, and before the card and the title are made, since both are sized
    // from it.
    cardSize.x = std::min(cardSize.x, UIStyle::kCardMaxWidth);
    parts.card = Card(parent, name, cardSize, position).root;
    // Distance from the card's top to the body: a plain margin here, replaced below to clear the
    // title, and raised if the close button reaches lower.
    float top = UIStyle::Space::xl;
    if (!title.empty()) {
        // Clear of the close button on both sides, so the title stays centred on the card; a
        // long title shrinks to fit.
        const float side = closeButton ? UIStyle::kCloseButtonSize + UIStyle::Space::m + UIStyle::Space::xs
                                       : UIStyle::Space::xl;
        parts.title = Label(parts.card, "title", title, TextStyle::Heading, Pal::textPrimary,
                            Engine::TextAnchor::MiddleCenter, {cardSize.x - 2 * side, 64});
        // Label chose wrapping because it was given a full size; this puts the title back on one
        // line. The best fit then works between the body and heading sizes.
        parts.title->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
        parts.title->setResizeTextForBestFit(true);
        parts.title->setResizeTextMinSize(UIStyle::kBodySize);
        parts.title->setResizeTextMaxSize(UIStyle::kHeadingSize);
        auto* trt = parts.title->rectTransform();
        trt->setAnchorMin({0.5f, 1});
        trt->setAnchorMax({0.5f, 1});
        // The box is 64 high and placed by its centre, so 32 on top of the margin puts its upper
        // edge Space::l below the card's.
        trt->setAnchoredPosition({0, -UIStyle::Space::l - 32});
        top = UIStyle::Space::l + 64 + UIStyle::Space::s;
    }
    if (closeButton) {
        parts.close = UIButtons::Close(parts.card);
        auto* crt = static_cast<RectTransform*>(parts.close->transform());
        crt->setAnchorMin({1, 1});
        crt->setAnchorMax({1, 1});
        crt->setAnchoredPosition({-UIStyle::Space::m - UIStyle::kCloseButtonSize / 2,
                                  -UIStyle::Space::m - UIStyle::kCloseButtonSize / 2});
        top = std::max(top, UIStyle::Space::m + UIStyle::kCloseButtonSize + UIStyle::Space::s);
    }
    parts.body = Stretch("body", parts.card, UIStyle::Space::xl);
    // Only the top edge changes; the right one repeats the margin Stretch has set, because both go
    // in one call.
    parts.body->setOffsetMax({-UIStyle::Space::xl, -top});
    return parts;
}

void UIKit::ScreenParts::Wire(UIBase* panel) const {
    if (!panel) return;
    // A whole screen fades; it has no card to pop.
    panel->bgform.reset();
    panel->canvasGroup = group;
}

UIKit::ScreenParts UIKit::Screen(Transform* parent, const std::string& name, bool backdrop) {
    ScreenParts parts;
    parts.root = Stretch(name, parent);
    parts.group = parts.root->gameObject()->AddComponent<Engine::CanvasGroup>();
    if (backdrop) {
        // On the root rather than in the safe area, so it fills the whole screen, and made first
        // so that the content draws over it.
        auto* bg = Stretch("backdrop", parts.root);
        parts.backdrop = bg->gameObject()->AddComponent<Image>();
        parts.backdrop->setSprite(PanelArt::VerticalGradient(Pal::backgroundTop, Pal::backgroundBottom));
    }
    parts.safe = Stretch("safeArea", parts.root);
    parts.safe->gameObject()->AddComponent<Engine::SafeArea>();
    // Once the upper anchor moves to the top, the column has a fixed width and, with a height of
    // 0, the full height of the safe area.
    parts.column = Node("column", parts.safe, {0.5f, 0}, {}, {UIStyle::kColumnWidth, 0});
    parts.column->setAnchorMax({0.5f, 1});
    return parts;
}

UIKit::HeaderParts UIKit::HeaderBar(const ScreenParts& screen, const std::string& title, bool back) {
    HeaderParts parts;
    Transform* host = screen.safe ? static_cast<Transform*>(screen.safe) : screen.root;
    parts.strip = TopStrip("headerBar", host, UIStyle::kHeaderHeight);
    // The backdrop runs on up under the status bar, above the safe area.
    auto* fill = Stretch("fill", parts.strip);
    // Moves only the fill's top edge, to 240 above the strip; the strip keeps its height.
    fill->setOffsetMax({0, 240});
    auto* fillImg = fill->gameObject()->AddComponent<Image>();
    fillImg->setColor(Pal::surface.WithAlpha(0.72f));
    fillImg->raycastTarget = false;
    auto* line = BottomStrip("line", parts.strip, 2);
    auto* lineImg = line->gameObject()->AddComponent<Image>();
    lineImg->setColor(Color{1, 1, 1, 0.08f});
    lineImg->raycastTarget = false;

    // The same centred, fixed-width column as in Screen, so the header's content lines up with the
    // screen's.
    parts.root = Node("content", parts.strip, {0.5f, 0}, {}, {UIStyle::kColumnWidth, 0});
    parts.root->setAnchorMax({0.5f, 1});
    if (back) {
        parts.back = UIButtons::Back(parts.root);
        auto* brt = static_cast<RectTransform*>(parts.back->transform());
        brt->setAnchorMin({0, 0.5f});
        brt->setAnchorMax({0, 0.5f});
        brt->setAnchoredPosition({UIStyle::Space::l + UIStyle::kIconButtonSize / 2, 0});
    }
    // 180 is kept free on both sides whether or not there is a back button, so the title stays
    // centred at the same width.
    parts.title = Label(parts.root, "title", title, TextStyle::Heading, Pal::textPrimary,
                        Engine::TextAnchor::MiddleCenter, {UIStyle::kColumnWidth - 2 * 180.0f, 64});
    parts.title->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    parts.title->setResizeTextForBestFit(true);
    parts.title->setResizeTextMinSize(UIStyle::kBodySize);
    parts.title->setResizeTextMaxSize(UIStyle::kHeadingSize);
    parts.right = Node("right", parts.root, {1, 0.5f}, {}, {220, UIStyle::kIconButtonSize});
    // With the pivot on the right edge, that edge stays Space::l from the side even if the slot's
    // width changes.
    parts.right->setPivot({1, 0.5f});
    parts.right->setAnchoredPosition({-UIStyle::Space::l, 0});
    return parts;
}

UIKit::ListRowParts UIKit::ListRow(Transform* parent, const std::string& name, float y, float height,
                                   float side) {
    ListRowParts parts;
    // `y` goes negative down the list while TopStrip takes a positive distance: y = -240 puts the
    // row's top 240 below the parent's.
    parts.root = TopStrip(name, parent, height, -y, side);
    // The row's face leaves a gap to the next row.
    auto* bg = Stretch("bg", parts.root);
    // Half the gap above and half below, so two touching rows show a full Space::xs between their
    // faces.
    bg->setOffsetMin({0, UIStyle::Space::xs / 2});
    bg->setOffsetMax({0, -UIStyle::Space::xs / 2});
    parts.background = Rounded(bg, Pal::surfaceRaised, UIStyle::Radius::medium);

    const float pad = UIStyle::Space::m;
    // A square as high as the row's face less the padding above and below. Its centre goes at pad
    // + thumb / 2, which leaves `pad` to its left too.
    const float thumb = height - UIStyle::Space::xs - 2 * pad;
    auto* trt = Node("thumb", parts.root, {0, 0.5f}, {pad + thumb / 2, 0}, {thumb, thumb});
    parts.thumb = trt->gameObject()->AddComponent<Image>();
    parts.thumb->setColor(Pal::surface);
    parts.thumb->raycastTarget = false;
    // Laid over the thumb in the same colour as the row's face, so a square picture seems to have
    // round corners without a mask. If the background is recoloured, this has to follow.
    auto* corners = Stretch("corners", trt);
    auto* cornerImg = corners->gameObject()->AddComponent<Image>();
    cornerImg->setSprite(PanelArt::RoundedCorners(UIStyle::Radius::small));
    cornerImg->setType(Image::Type::Sliced);
    cornerImg->setColor(Pal::surfaceRaised);
    cornerImg->raycastTarget = false;

    const float textLeft = pad + thumb + UIStyle::Space::l;
    // Spans from the thumb's right to 220 short of the row's end, leaving room for the trailing
    // slot, in a band 44 high. It replaces the size passed to Label, which only keeps the empty
    // text from being measured.
    auto place = [&](Text* t, float yFromCentre) {
        auto* r = t->rectTransform();
        r->setAnchorMin({0, 0.5f});
        r->setAnchorMax({1, 0.5f});
        r->setPivot({0, 0.5f});
        r->setOffsetMin({textLeft, yFromCentre - 22});
        r->setOffsetMax({-220, yFromCentre + 22});
    };
    parts.title = Label(parts.root, "title", "", TextStyle::Body, Pal::textPrimary,
                        Engine::TextAnchor::MiddleLeft, {100, 44});
    parts.title->setFont(UIStyle::BoldFont());
    parts.title->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    // Heights are shares of the row's, from its centre: at 160 the title sits at 32, the subtitle
    // at -6.4 and the info line at -46.4.
    place(parts.title, height * 0.2f);
    parts.subtitle = Label(parts.root, "subtitle", "", TextStyle::Caption, Pal::textSecondary,
                           Engine::TextAnchor::MiddleLeft, {100, 44});
    parts.subtitle->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    place(parts.subtitle, -height * 0.04f);
    parts.info = Node("info", parts.root, {0, 0.5f}, {}, {200, 36});
    parts.info->setPivot({0, 0.5f});
    parts.info->setAnchoredPosition({textLeft, -height * 0.29f});
    parts.trailing = Node("trailing", parts.root, {1, 0.5f}, {}, {200, height - 2 * pad});
    // Pinned by its right edge, so a wider slot grows leftwards, towards the text.
    parts.trailing->setPivot({1, 0.5f});
    parts.trailing->setAnchoredPosition({-pad, 0});
    return parts;
}
