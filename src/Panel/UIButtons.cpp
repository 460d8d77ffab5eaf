/*
 * Builds the interface's buttons from layered nodes. ButtonRoot makes the clickable node, Body
 * adds shadow, lip and face, Content puts icon and caption on a node above them, and Finish
 * collects the pieces for the caller. Make covers the captioned kinds, with Primary, Secondary,
 * Ghost and Video as thin wrappers, while Icon and Pill assemble the same pieces with their own
 * proportions. Children are created from back to front, and the fixed node names are how later
 * steps, SetCaption included, find the caption and icon again.
 */
#include "Panel/UIButtons.h"

#include <algorithm>
#include <cmath>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIKit.h"
#include "Panel/UIPressScale.h"

using Engine::Color;
using Engine::Image;
using Engine::RectTransform;
using Engine::Text;
using Engine::Transform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr float kIconGap = 12;
// Content creates nodes under these names, while Arrange, Finish, Make, Pill and SetCaption look
// them up, so a renamed node would no longer be found.
constexpr const char* kContent = "content";
constexpr const char* kLabel = "Text";
constexpr const char* kIcon = "Icon";

struct KindColours {
    Color face, lip, text;
};

KindColours ColoursOf(UIButtons::Kind kind) {
    switch (kind) {
        case UIButtons::Kind::Primary:
            return {Pal::primary, Pal::primaryDeep, Pal::textPrimary};
        case UIButtons::Kind::Secondary:
            return {Pal::secondary, Pal::secondaryDeep, Pal::textPrimary};
        case UIButtons::Kind::Reward:
            return {Pal::success, Pal::successDeep, Pal::textPrimary};
        case UIButtons::Kind::Ghost:
            // A clear lip stands for no lip; the face colour tints the outline.
            return {Color{1, 1, 1, 0.55f}, Color::clear(), Pal::textPrimary};
    }
    // Reached only by a value outside the enum, which then looks like Primary.
    return {Pal::primary, Pal::primaryDeep, Pal::textPrimary};
}

// The button element itself: a MyButton with the style's press feedback, no picture of its own.
MyButton* ButtonRoot(Transform* parent, const std::string& name, Vector2 size, RectTransform*& root) {
    root = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, size);
    auto* button = root->gameObject()->AddComponent<MyButton>();
    // The press darkens the face; hovering with a mouse leaves it be.
    button->colors.highlightedColor = Color::white();
    button->colors.pressedColor = Color{0.82f, 0.82f, 0.86f, 1};
    button->colors.disabledColor = Color{0.55f, 0.55f, 0.62f, 0.75f};
    root->gameObject()->AddComponent<UIPressScale>();
    return button;
}

// Lip and face of a rounded button; the face is the button's target graphic and catches touches.
Image* Body(RectTransform* root, MyButton* button, Color face, Color lip, int radius, bool shadow) {
    // The order matters: shadow, then lip, then face, so that each later one is drawn over the
    // earlier.
    if (shadow) UIKit::Shadow(root, UIStyle::kButtonShadow, radius);
    if (lip.a > 0) {
        auto* lipRt = UIKit::Stretch("lip", root);
        // Equal offsets shift the lip down without changing its size, so just a strip of it shows
        // below the face.
        lipRt->setOffsetMin({0, -UIStyle::kButtonLip});
        lipRt->setOffsetMax({0, -UIStyle::kButtonLip});
        UIKit::Rounded(lipRt, lip, radius)->raycastTarget = false;
    }
    auto* faceImg = UIKit::Rounded(UIKit::Stretch("face", root), face, radius);
    button->setTargetGraphic(faceImg);
    return faceImg;
}

// A soft sheen over the upper half of the face.
void Gloss(RectTransform* root, int radius, float height) {
    auto* gloss = UIKit::Stretch("gloss", root);
    // For a height of 100 the inset is 8: the sheen runs from the middle to 8 below the top, with
    // 12.8 free at each side. Its radius shrinks by the inset to follow the face's curve, but not
    // below 4.
    const float inset = std::max(4.0f, height * 0.08f);
    gloss->setOffsetMin({inset * 1.6f, height * 0.5f});
    gloss->setOffsetMax({-inset * 1.6f, -inset});
    auto* img = UIKit::Rounded(gloss, Color{1, 1, 1, 0.13f}, std::max(4, radius - static_cast<int>(inset)));
    img->raycastTarget = false;
}

// Centres the icon and caption as one group.
void Arrange(RectTransform* content) {
    if (!content) return;
    auto* labelT = content->Find(kLabel);
    auto* iconT = content->Find(kIcon);
    Text* label = labelT ? labelT->gameObject()->GetComponent<Text>() : nullptr;
    auto* iconRt = iconT ? static_cast<RectTransform*>(iconT) : nullptr;
    // A missing or empty caption counts as zero width and drops the gap as well, so a lone icon
    // lands at 0.
    const float textW = label && !label->text().empty() ? std::ceil(label->preferredWidth()) : 0.0f;
    const float iconW = iconRt ? iconRt->sizeDelta().x : 0.0f;
    const float gap = textW > 0 && iconW > 0 ? kIconGap : 0.0f;
    // With text 100 wide and an icon of 40 the total is 152: the icon's centre goes to -56 and the
    // text's to 26, so the group spans -76 to 76.
    const float total = textW + gap + iconW;
    if (iconRt) iconRt->setAnchoredPosition({-total / 2 + iconW / 2, 0});
    if (label) {
        auto* lrt = label->rectTransform();
        // The 4 spare units are not part of the total, so they do not shift the centring.
        lrt->setSizeDelta({textW + 4, lrt->sizeDelta().y});
        lrt->setAnchoredPosition({-total / 2 + iconW + gap + textW / 2, 0});
    }
}

// Caption and icon on a content node over the face, lifted a little off the lip.
RectTransform* Content(RectTransform* root, const std::string& caption, const std::string& iconPath,
                       float iconSize, TextStyle style, Color textColour) {
    auto* content = UIKit::Stretch(kContent, root);
    // An empty path or caption creates no node at all, and Arrange and Finish both cope with the
    // missing one.
    if (!iconPath.empty()) UIKit::Icon(content, kIcon, iconPath, iconSize);
    if (!caption.empty()) {
        auto* label = UIKit::Label(content, kLabel, caption, style, textColour);
        // Keeps the caption on one line even where the label's box is narrower than the text.
        label->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    }
    Arrange(content);
    return content;
}

UIButtons::Parts Finish(RectTransform* root, MyButton* button, Image* face) {
    UIButtons::Parts parts;
    parts.root = root;
    parts.button = button;
    parts.face = face;
    // Looks the parts up by name, so one that was never created leaves its field in Parts as it
    // was.
    if (auto* c = root->Find(kContent)) {
        if (auto* l = c->Find(kLabel)) parts.label = l->gameObject()->GetComponent<Text>();
        if (auto* i = c->Find(kIcon)) parts.icon = i->gameObject()->GetComponent<Image>();
    }
    return parts;
}

}  // namespace

UIButtons::Parts UIButtons::Make(Transform* parent, Kind kind, const std::string& caption, Vector2 size,
                                 const std::string& iconPath, const std::string& name) {
    // Each axis falls back on its own, so a caller can give a width and keep the standard height.
    if (size.x <= 0) size.x = UIStyle::kButtonWidth;
    if (size.y <= 0) size.y = UIStyle::kButtonHeight;
    RectTransform* root = nullptr;
    MyButton* button = ButtonRoot(parent, name.empty() ? caption : name, size, root);
    const KindColours c = ColoursOf(kind);
    const int radius = UIStyle::PillRadius(size.y);
    Image* face = nullptr;
    if (kind == Kind::Ghost) {
        // A ghost is an outline only, without shadow, lip or sheen; the outline image still serves
        // as the target graphic, so the press tint works on it.
        auto* faceRt = UIKit::Stretch("face", root);
        face = faceRt->gameObject()->AddComponent<Image>();
        face->setSprite(PanelArt::RoundedOutline(radius, 3));
        face->setType(Image::Type::Sliced);
        face->setColor(c.face);
        button->setTargetGraphic(face);
    } else {
        face = Body(root, button, c.face, c.lip, radius, true);
        Gloss(root, radius, size.y);
    }
    // Half the button's height, capped at the style's icon size.
    const float iconSize = std::min(UIStyle::kIconSize, size.y * 0.5f);
    // Below 80% of the standard height the caption shrinks. This value only decides that; the
    // label is created in the Button style either way.
    const TextStyle style = size.y < UIStyle::kButtonHeight * 0.8f ? TextStyle::Badge : TextStyle::Button;
    auto* content = Content(root, caption, iconPath, iconSize, TextStyle::Button, c.text);
    if (style == TextStyle::Badge) {
        // Small buttons take a smaller caption, still bold.
        if (auto* l = content->Find(kLabel)) {
            auto* t = l->gameObject()->GetComponent<Text>();
            t->setFontSize(std::max(UIStyle::kBadgeSize, static_cast<int>(size.y * 0.4f)));
        }
        // The smaller font changes the caption's width, so the group has to be centred again.
        Arrange(content);
    }
    return Finish(root, button, face);
}

UIButtons::Parts UIButtons::Primary(Transform* parent, const std::string& caption, Vector2 size,
                                    const std::string& iconPath) {
    return Make(parent, Kind::Primary, caption, size, iconPath);
}

UIButtons::Parts UIButtons::Secondary(Transform* parent, const std::string& caption, Vector2 size,
                                      const std::string& iconPath) {
    return Make(parent, Kind::Secondary, caption, size, iconPath);
}

UIButtons::Parts UIButtons::Ghost(Transform* parent, const std::string& caption, Vector2 size) {
    return Make(parent, Kind::Ghost, caption, size);
}

UIButtons::Parts UIButtons::Video(Transform* parent, const std::string& caption, Vector2 size) {
    return Make(parent, Kind::Reward, caption, size, UIIcons::kVideo);
}

UIButtons::Parts UIButtons::Icon(Transform* parent, const std::string& iconPath, float size, Color faceColour,
                                 const std::string& name) {
    RectTransform* root = nullptr;
    MyButton* button = ButtonRoot(parent, name.empty() ? "iconButton" : name, {size, size}, root);
    const int radius = UIStyle::PillRadius(size);
    // A translucent face floats; a solid one stands on a lip like the big buttons.
    const bool solid = faceColour.a >= 0.99f;
    // The lip is the face colour moved 45% towards the shadow colour. For a translucent face a
    // clear lip is passed, which Body skips, and the shadow is dropped too.
    Image* face = Body(root, button, faceColour,
                       solid ? Color::Lerp(faceColour, Pal::shadow, 0.45f) : Color::clear(), radius, solid);
    // No caption is created, so SetCaption has nothing to change on such a button. With an empty
    // icon path the content stays bare and the caller can draw its own sign, as the coin counter
    // does with its plus.
    Content(root, "", iconPath, std::round(size * 0.56f), TextStyle::Button, Pal::textPrimary);
    return Finish(root, button, face);
}

UIButtons::Parts UIButtons::Pill(Transform* parent, const std::string& caption, const std::string& iconPath,
                                 Color faceColour, float height) {
    RectTransform* root = nullptr;
    // The width of two heights is provisional, until the content has been measured.
    MyButton* button = ButtonRoot(parent, caption, {height * 2, height}, root);
    const int radius = UIStyle::PillRadius(height);
    Image* face = Body(root, button, faceColour, Color::Lerp(faceColour, Pal::shadow, 0.45f), radius, false);
    auto* content =
        Content(root, caption, iconPath, std::round(height * 0.7f), TextStyle::Button, Pal::textPrimary);
    if (auto* l = content->Find(kLabel))
        l->gameObject()->GetComponent<Text>()->setFontSize(
            std::max(UIStyle::kBadgeSize, static_cast<int>(height * 0.48f)));
    // Has to follow the font change and precede the sum below, because it writes the label's new
    // width into the size that is added up.
    Arrange(content);
    // As wide as its content, with room at both ends.
    float w = 0;
    // For a height of 50 with an icon of 35 and a label of 84, the sum is 119, and 131 with the
    // gap. Adding 30 for the ends gives 161, well above the minimum of 80.
    for (int i = 0; i < content->childCount(); ++i)
        w += static_cast<RectTransform*>(content->GetChild(i))->sizeDelta().x;
    if (content->childCount() > 1) w += kIconGap;
    root->setSizeDelta({std::max(height * 1.6f, w + height * 0.6f), height});
    return Finish(root, button, face);
}

MyButton* UIButtons::Close(Transform* parent) {
    // An alpha of 0.12 counts as translucent in Icon, so this button has neither lip nor shadow.
    auto parts = Icon(parent, UIIcons::kClose, UIStyle::kCloseButtonSize, Color{1, 1, 1, 0.12f}, "closeBtn");
    if (parts.icon) parts.icon->setColor(Pal::textSecondary);
    return parts.button;
}

MyButton* UIButtons::Back(Transform* parent) {
    return Icon(parent, UIIcons::kBack, UIStyle::kIconButtonSize, Color{1, 1, 1, 0.10f}, "backBtn").button;
}

void UIButtons::SetCaption(MyButton* button, const std::string& caption) {
    if (!button) return;
    // Finds the caption through the button's own children, so it works on buttons from this
    // builder and does nothing when there is no content node.
    auto* content = static_cast<RectTransform*>(button->transform()->Find(kContent));
    if (!content) return;
    if (auto* l = content->Find(kLabel)) l->gameObject()->GetComponent<Text>()->setText(caption);
    // Centres the icon and the new text again. The button keeps its width, so a pill does not grow
    // with a longer caption.
    Arrange(content);
}
