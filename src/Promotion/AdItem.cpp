/*
 * Builds and fills a list row that promotes an app: icon, name, short description and a "GET"
 * chip. Build and the registered template differ only in how the root is sized; both hand it to
 * Fill, which creates the children and stores the icon and text pointers on the item. The texts
 * start empty, so RereshData has to run before the row shows an app. Taps go through
 * LinkToAppStore to the icon, which holds the current app.
 */
#include "Promotion/AdItem.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIButtons.h"
#include "Panel/UIKit.h"
#include "Panel/UIPressScale.h"
#include "Panel/UIStyle.h"
#include "Promotion/AppIcon.h"

using Engine::RectTransform;
using Pal = UIStyle::Palette;

// The icon refreshes before GetCurApp is read; the other way round, the texts could describe the
// previous app. With no current app both texts are cleared.
void AdItem::RereshData() {
    if (!appIcon) return;
    appIcon->RereshData();
    const auto& app = appIcon->GetCurApp();
    if (nameText) nameText->setText(app ? app->name : "");
    if (descripText) descripText->setText(app ? app->description : "");
}

void AdItem::LinkToAppStore() {
    if (appIcon) appIcon->LinkToAppStore();
}

// The root stretches to its parent, but Fill still computes its layout from kRowHeight, so a
// parent of another height does not rescale the icon or texts.
AdItem* AdItem::Build(Engine::Transform* parent, const std::string& name) {
    return Fill(UIKit::Stretch(name, parent));
}

AdItem* AdItem::Fill(RectTransform* root) {
    // The proportions of the style's list row, so the ad sits among the songs as one of them.
    const float height = UIStyle::kRowHeight;
    auto* item = root->gameObject()->AddComponent<AdItem>();
    auto* bg = UIKit::Stretch("bg", root);
    bg->setOffsetMin({0, UIStyle::Space::xs / 2});
    bg->setOffsetMax({0, -UIStyle::Space::xs / 2});
    auto* face = UIKit::Rounded(bg, Pal::surfaceRaised, UIStyle::Radius::medium);
    auto* button = root->gameObject()->AddComponent<MyButton>();
    button->setTargetGraphic(face);
    button->colors.highlightedColor = Engine::Color::white();
    root->gameObject()->AddComponent<UIPressScale>();
    button->onClick.AddListener([item] { item->LinkToAppStore(); });

    const float pad = UIStyle::Space::m;
    // The background is xs shorter than the row, so taking off xs and two pads leaves a margin of
    // pad above and below the icon.
    const float thumb = height - UIStyle::Space::xs - 2 * pad;
    AppIcon* icon = AppIcon::BuildIcon(root, thumb, "appIcon");
    icon->isShowName = false;
    // The row loads its app when its list gives it one (RereshData), so the texts and the icon
    // always show the same app.
    icon->isInitData = false;
    auto* irt = static_cast<RectTransform*>(icon->transform());
    irt->setAnchorMin({0, 0.5f});
    irt->setAnchorMax({0, 0.5f});
    irt->setSizeDelta({thumb, thumb});
    irt->setAnchoredPosition({pad + thumb / 2, 0});
    if (auto* frame = static_cast<RectTransform*>(irt->Find("frame"))) {
        frame->setSizeDelta({thumb, thumb});
        frame->setAnchorMin({0.5f, 0.5f});
        frame->setAnchorMax({0.5f, 0.5f});
        frame->setAnchoredPosition({0, 0});
    }
    item->appIcon = icon;

    const float textLeft = pad + thumb + UIStyle::Space::l;
    const float textRight = 150;
    // Both anchors lie on the row's middle line, so top and bottom count from there, upwards
    // positive. Offsets are relative to the anchors and are therefore set last.
    auto place = [&](Engine::Text* t, float top, float bottom) {
        auto* r = t->rectTransform();
        r->setAnchorMin({0, 0.5f});
        r->setAnchorMax({1, 0.5f});
        r->setPivot({0, 0.5f});
        r->setOffsetMin({textLeft, bottom});
        r->setOffsetMax({-textRight, top});
    };
    auto* title = UIKit::Label(root, "nameText", "", TextStyle::Body, Pal::textPrimary,
                               Engine::TextAnchor::MiddleLeft, {100, 44});
    title->setFont(UIStyle::BoldFont());
    title->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    title->setResizeTextForBestFit(true);
    title->setResizeTextMinSize(UIStyle::kCaptionSize);
    title->setResizeTextMaxSize(UIStyle::kBodySize);
    place(title, height * 0.2f + 22, height * 0.2f - 22);
    auto* info = UIKit::Label(root, "descripText", "", TextStyle::Caption, Pal::textSecondary,
                              Engine::TextAnchor::UpperLeft, {100, 60});
    info->setFontSize(20);
    info->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    info->setVerticalOverflow(Engine::VerticalWrapMode::Truncate);
    // The title's band ends at height * 0.2 - 22, so starting at - 26 leaves a gap of 4 units.
    place(info, height * 0.2f - 26, -height * 0.5f + pad);
    item->nameText = title;
    item->descripText = info;

    // A chip rather than a button of its own: the whole row is the button.
    auto chip = UIButtons::Pill(root, "GET", "", Pal::accent, 56);
    if (chip.label) chip.label->setColor(Pal::textOnLight);
    // The pill brings its own button, which needs the row's action as well.
    chip.button->onClick.AddListener([item] { item->LinkToAppStore(); });
    auto* crt = chip.root;
    crt->setAnchorMin({1, 0.5f});
    crt->setAnchorMax({1, 0.5f});
    // With the pivot on the right edge, the margin stays the same whatever the chip's width.
    crt->setPivot({1, 0.5f});
    crt->setAnchoredPosition({-UIStyle::Space::l, 0});
    return item;
}

void AdItem::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplate, [](Engine::Transform* parent) {
        auto* root = UIKit::Node("AdItem", parent, {0.5f, 0.5f}, {},
                                 {UIStyle::kColumnWidth - 2 * UIStyle::kScreenPadding, UIStyle::kRowHeight});
        return Fill(root)->gameObject();
    });
}
