/*
 * Builds small interface marks out of UIKit nodes: word badges, ad tags, red dots, the coin
 * counter and star rows. Each builder makes a root node under the parent, adds its pictures and
 * labels as children, and returns the part that callers go on using. The pictures have
 * raycastTarget turned off, which leaves touches to whatever lies beneath. For the counter and the
 * star row the child references are wired into the component before its first SetAmount or Show,
 * since those calls need something to draw on.
 */
#include "Panel/UIBadges.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIButtons.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIKit.h"
#include "Panel/UIStarRow.h"

using Engine::Color;
using Engine::Image;
using Engine::RectTransform;
using Engine::Text;
using Engine::Transform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

Image* UIBadges::Badge(Transform* parent, const std::string& word, Color fill, Color textColour,
                       const std::string& name) {
    const float h = UIStyle::kBadgeHeight;
    // A provisional width; the real one is set once the label exists and its width can be read.
    auto* rt = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, {h * 2, h});
    auto* pill = UIKit::Rounded(rt, fill, UIStyle::PillRadius(h));
    pill->raycastTarget = false;
    auto* label = UIKit::Label(rt, "Text", word, TextStyle::Badge, textColour);
    // The word plus 0.35 of the height at each end, but never narrower than one and a half
    // heights. At a height of 30, a word 60 wide gives 81, and one 10 wide gives the minimum of
    // 45.
    rt->setSizeDelta({std::max(h * 1.5f, label->rectTransform()->sizeDelta().x + h * 0.7f), h});
    return pill;
}

Image* UIBadges::AdMark(Transform* parent, const std::string& name) {
    const Vector2 size = UIStyle::kAdMarkSize;
    auto* rt = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, size);
    auto* tag = UIKit::Rounded(rt, Pal::adMark, UIStyle::PillRadius(size.y));
    tag->raycastTarget = false;
    auto* label = UIKit::Label(rt, "Text", "AD", TextStyle::Badge, Pal::textPrimary);
    label->setFontSize(16);
    return tag;
}

void UIBadges::SetRedDotCount(const RedDotParts& dot, int count) {
    if (!dot.root) return;
    const float d = UIStyle::kRedDotSize;
    // Zero and negative counts give an empty text, and anything above 99 reads "99+".
    std::string s = count > 0 ? (count > 99 ? std::string("99+") : std::to_string(count)) : std::string();
    if (dot.count) dot.count->setText(s);
    // One digit keeps the dot round; more widen it into a pill.
    const float w = s.size() <= 1 ? d : d + (s.size() - 1) * 11.0f;
    dot.root->setSizeDelta({w + 4, d + 4});
}

UIBadges::RedDotParts UIBadges::RedDot(Transform* parent, int count, const std::string& name) {
    RedDotParts parts;
    const float d = UIStyle::kRedDotSize;
    // On the parent's top-right corner, a little inside it.
    parts.root = UIKit::Node(name, parent, {1, 1}, {-d * 0.3f, -d * 0.3f}, {d + 4, d + 4});
    // A thin light ring keeps the dot clear of whatever colour it sits on.
    UIKit::Rounded(parts.root, Color{1, 1, 1, 0.95f}, UIStyle::PillRadius(d + 4))->raycastTarget = false;
    // The root is 4 larger than the dot, so an inset of 2 on each side brings the red face back to
    // the diameter d.
    auto* face = UIKit::Stretch("dot", parts.root, 2);
    UIKit::Rounded(face, Pal::redDot, UIStyle::PillRadius(d))->raycastTarget = false;
    parts.count = UIKit::Label(parts.root, "Text", "", TextStyle::Badge, Pal::textPrimary);
    parts.count->setFontSize(18);
    auto* crt = parts.count->rectTransform();
    // Stretched over the root, so the number stays centred when SetRedDotCount widens it.
    crt->setAnchorMin({0, 0});
    crt->setAnchorMax({1, 1});
    crt->setSizeDelta({0, 0});
    // Runs last because it writes to both the root and the label; later updates go through the
    // same sizing.
    SetRedDotCount(parts, count);
    return parts;
}

UICoinCounter* UIBadges::CoinCounter(Transform* parent, bool plusButton, const std::string& name) {
    const float h = UIStyle::kPillHeight;
    const float w = plusButton ? 248 : 204;
    auto* rt = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, {w, h});
    auto* counter = rt->gameObject()->AddComponent<UICoinCounter>();
    // The pill starts under the coin's middle, so the coin overlaps its rounded end.
    auto* pill = UIKit::Stretch("pill", rt);
    // The 4 units taken off above and below leave a pill of height h - 8, which is the height its
    // radius is computed from.
    pill->setOffsetMin({h * 0.5f, 4});
    pill->setOffsetMax({0, -4});
    UIKit::Rounded(pill, Pal::well, UIStyle::PillRadius(h - 8))->raycastTarget = false;
    auto* coin = UIKit::Icon(rt, "coin", UIIcons::kCoin, h);
    auto* coinRt = coin->rectTransform();
    coinRt->setAnchorMin({0, 0.5f});
    coinRt->setAnchorMax({0, 0.5f});
    coinRt->setAnchoredPosition({h * 0.5f, 0});
    auto* amount =
        UIKit::Label(rt, "Text", "0", TextStyle::Number, Pal::textPrimary, Engine::TextAnchor::MiddleLeft);
    // Large balances shrink to fit rather than run under the plus.
    amount->setFontSize(32);
    amount->setResizeTextForBestFit(true);
    amount->setResizeTextMinSize(18);
    amount->setResizeTextMaxSize(32);
    auto* art = amount->rectTransform();
    art->setAnchorMin({0, 0});
    art->setAnchorMax({1, 1});
    // The coin is h wide, so the number starts just past it. On the right a full h is kept free
    // for the plus button, or only a margin when there is none.
    art->setOffsetMin({h + UIStyle::Space::xs, 0});
    art->setOffsetMax({plusButton ? -h : -UIStyle::Space::m, 0});
    counter->icon = coinRt;
    counter->amount = amount;
    if (plusButton) {
        auto plus = UIButtons::Icon(rt, "", h - 12, Pal::success, "plusBtn");
        auto* prt = plus.root;
        prt->setAnchorMin({1, 0.5f});
        prt->setAnchorMax({1, 0.5f});
        // Half the button's width plus 4 puts its right edge 4 units inside the counter's end.
        prt->setAnchoredPosition({-(h - 12) / 2 - 4, 0});
        // A plus drawn from two bars: crisper at this size than a scaled glyph.
        auto* v = UIKit::Node("plusV", prt, {0.5f, 0.5f}, {}, {6, 24});
        UIKit::Rounded(v, Pal::textPrimary, 3)->raycastTarget = false;
        auto* hz = UIKit::Node("plusH", prt, {0.5f, 0.5f}, {}, {24, 6});
        UIKit::Rounded(hz, Pal::textPrimary, 3)->raycastTarget = false;
        counter->plus = plus.button;
    }
    counter->SetAmount(0);
    return counter;
}

UIStarRow* UIBadges::StarRow(Transform* parent, float iconSize, int count, float gap,
                             const std::string& name) {
    // At least one slot, so the row's width stays positive for a count of zero or less.
    count = std::max(count, 1);
    // Three icons of 40 with gaps of 4 make 128, and the loop places their centres at -44, 0 and
    // 44.
    const float w = count * iconSize + (count - 1) * gap;
    auto* rt = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, {w, iconSize});
    auto* row = rt->gameObject()->AddComponent<UIStarRow>();
    for (int i = 0; i < count; ++i) {
        auto* img = UIKit::Icon(rt, "star" + std::to_string(i), UIIcons::kStarDark, iconSize);
        img->rectTransform()->setAnchoredPosition({-w / 2 + iconSize / 2 + i * (iconSize + gap), 0});
        row->icons.push_back(img);
    }
    row->Show(0, false);
    return row;
}
