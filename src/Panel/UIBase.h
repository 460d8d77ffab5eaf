#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"

namespace Engine {
class CanvasGroup;
class Tween;
}  // namespace Engine

// Base of every panel: the shared open and close behaviour (sound, fade, card pop, fading of the
// 3D decorations), an input block while paused, and the hooks panels override.
//
// Open and close animations run on unscaled time, so a panel opened while the game's time stands
// still still finishes its animation. A new open or close cuts the running one short, so a panel
// reopened during its close animation stays open.
class UIBase : public Engine::Component {
public:
    // Set by the panel's template; every one may be absent or empty.
    Engine::Ref<Engine::Transform> bgform;                 // the card that scales in and out
    Engine::Ref<Engine::CanvasGroup> canvasGroup;          // overall opacity and input
    std::vector<Engine::Ref<Engine::SceneObject>> objs3D;  // decorations drawn outside the interface
    int32_t PanelID = 0;
    // A full screen the back key does not close by itself (not stacked) but that has a way back of
    // its own, a header's back button: the back key does the same while it is open. So has a
    // screen built on the panel manager's canvas outside its panel table.
    std::function<void()> backAction;

    static constexpr float kPopInFadeSeconds = 0.3f;
    static constexpr float kPopInScaleSeconds = 0.35f;
    static constexpr float kPopInStartScale = 0.5f;
    static constexpr float kFadeInSeconds = 0.2f;
    static constexpr float kPopOutSeconds = 0.35f;
    static constexpr float kPopOutEndScale = 0.3f;
    static constexpr float kFadeOutSeconds = 0.2f;
    static constexpr float kDecorationPopSeconds = 0.3f;  // decorations in pop-in and pop-out
    static constexpr float kDecorationGraphicFadeOutSeconds = 0.3f;

    // Called by the panel manager (and by overrides calling the base).
    virtual void OnShow(bool animation);
    virtual void OnHide(bool animation);
    virtual void OnPause();
    virtual void OnResume();
    // Redraws the panel; runs on every opening.
    virtual void RefreshUI() {}
    // Extra work when the back key closes the panel.
    virtual void KeyBackAction() {}

    // True while an open or close animation runs.
    bool animating() const;

private:
    void Close();
    void CutAnimation();
    // Tweens (or, with seconds <= 0, sets) each decoration's colour. Particle decorations are
    // stopped and cleared when `stopParticles`.
    void FadeDecorations(Engine::Color target, float modelSeconds, float graphicSeconds, bool stopParticles);
    void Keep(std::shared_ptr<Engine::Tween> t);

    std::vector<std::shared_ptr<Engine::Tween>> animation_;
};
