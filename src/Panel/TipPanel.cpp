#include "Panel/TipPanel.h"

#include <cmath>

#include "Art/PanelArt.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIManager.h"

using Engine::RectTransform;
using Engine::Vector2;

namespace {

void SetSize(RectTransform* rt, Vector2 size) {
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
}

}  // namespace

void TipPanel::Update() {
    if (isHide) return;
    timeHide -= Engine::Time::deltaTime;
    if (timeHide <= 0) Hide();
}

void TipPanel::RefreshUI() {
    isHide = false;
}

void TipPanel::SetText(const std::string& contentStr, float time) {
    timeHide = time;
    SetTextSize(tipText.get(), contentStr);
}

Vector2 TipPanel::TemplateSize(Engine::Transform* t) {
    auto* rt = static_cast<RectTransform*>(t);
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
    SetSize(box, boxTemplate);
    SetSize(card, cardTemplate);

    targetText->setText(contentStr);
    const float width = targetText->preferredWidth();
    if (width <= textSizeMinWidth) return;
    Vector2 size{width, boxTemplate.y};
    if (width > textSizeMaxWidth) {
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

void TipPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &TipPanel::BuildTemplate);
}

Engine::SceneObject* TipPanel::BuildTemplate(Engine::Transform* parent) {
    // Full-screen root that catches no touches: the toast never blocks the screen below it.
    auto* root = Engine::SceneObject::CreateWith<RectTransform>("TipPanel", parent);
    auto* rootRt = static_cast<RectTransform*>(root->transform());
    rootRt->setAnchorMin({0, 0});
    rootRt->setAnchorMax({1, 1});
    rootRt->setSizeDelta({0, 0});
    auto* group = root->AddComponent<Engine::CanvasGroup>();
    auto* tip = root->AddComponent<TipPanel>();

    // The card sits low on the screen, below where the panels put their cards and buttons.
    const Vector2 textSize{200, 44};
    auto* cardObj = Engine::SceneObject::CreateWith<RectTransform>("bg", rootRt);
    auto* card = static_cast<RectTransform*>(cardObj->transform());
    card->setAnchorMin({0.5f, 0.2f});
    card->setAnchorMax({0.5f, 0.2f});
    card->setSizeDelta({textSize.x + kCardExtraWidth, textSize.y + kCardExtraHeight});
    auto* cardImage = cardObj->AddComponent<Engine::Image>();
    cardImage->setSprite(PanelArt::RoundedRect(26));
    cardImage->setType(Engine::Image::Type::Sliced);
    cardImage->setColor(Engine::Color::FromBytes(24, 26, 38, 235));
    cardImage->raycastTarget = false;

    auto* textObj = Engine::SceneObject::CreateWith<RectTransform>("tipText", card);
    auto* textRt = static_cast<RectTransform*>(textObj->transform());
    textRt->setSizeDelta(textSize);
    auto* text = textObj->AddComponent<Engine::Text>();
    text->setFontSize(30);
    text->setAlignment(Engine::TextAnchor::MiddleCenter);
    text->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    text->setVerticalOverflow(Engine::VerticalWrapMode::Overflow);
    text->setColor(Engine::Color::FromBytes(250, 246, 236));
    text->raycastTarget = false;

    tip->bgform = card;
    tip->canvasGroup = group;
    tip->tipText = text;
    return root;
}
