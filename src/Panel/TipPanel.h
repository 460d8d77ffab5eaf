#pragma once
#include <map>
#include <string>

#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"
#include "Panel/UIBase.h"

namespace Engine {
class Text;
}

// The toast: a short message on a card that closes itself after a few seconds. Opened through
// UIManager::ShowTip. The card grows with the text up to a width limit, beyond which the text
// wraps and the card grows in height instead.
class TipPanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/TipPanel";
    // The card is this much wider and taller than the text box.
    static constexpr float kCardExtraWidth = 50.0f;
    static constexpr float kCardExtraHeight = 60.0f;
    // The toast's face: the style's raised surface, nearly opaque so it reads over any screen.
    static constexpr Engine::Color kFaceColor = Engine::Color{0.10f, 0.07f, 0.24f, 0.94f};

    Engine::Ref<Engine::Text> tipText;
    int textSizeMinWidth = 200;  // up to this text width the template size stays
    int textSizeMaxWidth = 500;  // widest the text box grows; longer text wraps
    float timeHide = 1.5f;       // seconds left before the toast closes itself
    bool isHide = false;         // closing already: the countdown has stopped

    void Update() override;
    // Every opening restarts the countdown.
    void RefreshUI() override;

    void SetText(const std::string& contentStr, float time);
    // Puts the text in and sizes the text box and the card to it.
    void SetTextSize(Engine::Text* targetText, const std::string& contentStr);
    void Hide();
    // Waits `time` seconds of game time, then closes the toast.
    Engine::Routine DelayHide(float time);

    // Registers the toast's template at kTemplatePath (again replaces it).
    static void RegisterTemplate();
    // `--show TIP`: the reward toast as the shop and the chest show it, held long enough to
    // be looked at (kPreviewSeconds instead of its usual 1.5 s).
    static constexpr float kPreviewSeconds = 10.0f;
    static constexpr const char* kPreviewText = "Got 100 coins.";
    static void RegisterPreview();
    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);

private:
    // Every sizing starts from the template's sizes, so a short message after a long one gets
    // the small card back instead of keeping the long one's.
    Engine::Vector2 TemplateSize(Engine::Transform* t);
    std::map<const Engine::Transform*, Engine::Vector2> templateSizes_;
};
