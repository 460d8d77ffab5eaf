/*
 * Builds the toast's object tree and runs its life: SetText sets the seconds and fits the card to
 * the message, RefreshUI lets the countdown run, Update counts down, and Hide asks UIManager to
 * close the panel. The sizes the template was built with are remembered per transform, and each
 * new message is measured from them.
 */
#include "Panel/TipPanel.h"

#include <cmath>

#include "Art/PanelArt.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"

using Engine::RectTransform;
using Engine::Vector2;

namespace {

void SetSize(RectTransform* rt, Vector2 size) {
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
}

}  // namespace

void TipPanel::Update() {
    // Once closing has begun the countdown stands still, so the manager is not asked to hide the
    // toast again on every frame of the close animation.
    if (isHide) return;
    timeHide -= Engine::Time::deltaTime;
    if (timeHide <= 0) Hide();
}

void TipPanel::RefreshUI() {
    // Only lets the countdown run again; UIBase::OnShow calls it on each opening. The seconds
    // themselves come from SetText.
    isHide = false;
}

void TipPanel::SetText(const std::string& contentStr, float time) {
    timeHide = time;
    SetTextSize(tipText.get(), contentStr);
}

Vector2 TipPanel::TemplateSize(Engine::Transform* t) {
    auto* rt = static_cast<RectTransform*>(t);
    // The first call for a transform records its current size and later calls return that record,
    // so it has to come before anything resizes the transform. SetTextSize keeps to this order.
    auto it = templateSizes_.find(t);
    if (it == templateSizes_.end()) it = templateSizes_.emplace(t, rt->size()).first;
    return it->second;
}

void TipPanel::SetTextSize(Engine::Text* targetText, const std::string& contentStr) {
    auto* card = dynamic_cast<RectTransform*>(bgform.get());
    if (!targetText || !card) return;
    auto* box = targetText->rectTransform();
    if (!box) return;
    const Vector2 boxTemplate = TemplateSize(box);
    const Vector2 cardTemplate = TemplateSize(card);
    // Back to the template sizes before measuring, so that the previous message's box has no
    // influence on this one.
    SetSize(box, boxTemplate);
    SetSize(card, cardTemplate);

    targetText->setText(contentStr);
    const float width = targetText->preferredWidth();
    // Short text keeps the template sizes just restored: a 200 by 44 box on a 250 by 104 card.
    if (width <= textSizeMinWidth) return;
    Vector2 size{width, boxTemplate.y};
    if (width > textSizeMaxWidth) {
        // The box gets its final width before the height is read, because the height of wrapped
        // text depends on the width it wraps at. A measured width of 320 skips this and gives a
        // 320 by 44 box on a 370 by 104 card; one of 700 gives a box 500 wide on a card 550 wide,
        // as tall as its lines need.
        box->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, static_cast<float>(textSizeMaxWidth));
        size = {static_cast<float>(textSizeMaxWidth), std::ceil(targetText->preferredHeight())};
    }
    SetSize(box, size);
    SetSize(card, {size.x + kCardExtraWidth, size.y + kCardExtraHeight});
}

void TipPanel::Hide() {
    isHide = true;
    UIManager::Instance()->HidePanel(UIManager::UIType::TIP, true);
}

Engine::Routine TipPanel::DelayHide(float time) {
    co_await Engine::WaitForSeconds(time);
    Hide();
}

void TipPanel::RegisterPreview() {
    ScreenPreviews::Register(
        "TIP", [](Engine::App&) { UIManager::Instance()->ShowTip(kPreviewText, kPreviewSeconds); });
}

void TipPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &TipPanel::BuildTemplate);
}

Engine::SceneObject* TipPanel::BuildTemplate(Engine::Transform* parent) {
    // Full-screen root that catches no touches: the toast never blocks the screen below it.
    auto* rootRt = UIKit::Stretch("TipPanel", parent);
    auto* root = rootRt->gameObject();
    auto* group = root->AddComponent<Engine::CanvasGroup>();
    group->blocksRaycasts = false;
    auto* tip = root->AddComponent<TipPanel>();

    // The card sits low on the screen, below where the panels put their cards and buttons: a
    // dark pill with a soft shadow, sized to the text by SetTextSize.
    const Vector2 textSize{200, 44};
    const Vector2 cardSize{textSize.x + kCardExtraWidth, textSize.y + kCardExtraHeight};
    auto* card = UIKit::Node("bg", rootRt, {0.5f, 0.2f}, {}, cardSize);
    // Taken from the template height of 104. Face and edge share the radius and stretch with the
    // card, so their corners stay aligned when it grows.
    const int radius = UIStyle::PillRadius(cardSize.y);
    UIKit::Shadow(card, UIStyle::kFloatShadow, radius);
    auto* face = UIKit::Rounded(UIKit::Stretch("face", card), kFaceColor, radius);
    face->raycastTarget = false;
    auto* edge = UIKit::Stretch("edge", card)->gameObject()->AddComponent<Engine::Image>();
    edge->setSprite(PanelArt::RoundedOutline(radius, 2));
    edge->setType(Engine::Image::Type::Sliced);
    edge->setColor(UIStyle::Palette::cardEdge);
    edge->raycastTarget = false;

    auto* text = UIKit::Label(card, "tipText", "", TextStyle::Body, UIStyle::Palette::textPrimary,
                              Engine::TextAnchor::MiddleCenter, textSize);
    text->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    text->setVerticalOverflow(Engine::VerticalWrapMode::Overflow);

    // These references drive the rest: UIBase animates the card and the group, and SetTextSize
    // resizes the card and the text.
    tip->bgform = card;
    tip->canvasGroup = group;
    tip->tipText = text;
    return root;
}
