#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Ref.h"

namespace Engine {
class Button;
class Canvas;
class Component;
class Image;
class ParticleSystem;
class SceneObject;
class Sprite;
class Text;
class Transform;
}  // namespace Engine

// The in-run interface as the run controller drives it: score, song progress, the three star or
// crown icons, fever gauge and badge, start hint, pause and skin buttons, skin view and the loop
// banner. Bind finds each part by name in the interface (instantiated from Art's template when
// none was given); parts set beforehand are kept.
class RunHud {
public:
    Engine::Ref<Engine::SceneObject> canvas;
    Engine::Ref<Engine::Canvas> gameCanvas;
    Engine::Ref<Engine::Text> scoreText;
    Engine::Ref<Engine::Image> progressImg;
    std::array<Engine::Ref<Engine::Image>, 3> starImages;
    Engine::Ref<Engine::Image> feverProgressBar;
    Engine::Ref<Engine::ParticleSystem> feverParticle;
    std::array<Engine::Ref<Engine::ParticleSystem>, 2> collectParticle;
    Engine::Ref<Engine::SceneObject> feverStatusObj;
    Engine::Ref<Engine::SceneObject> startTips;
    Engine::Ref<Engine::Button> pauseButton;
    Engine::Ref<Engine::SceneObject> endlessSpeed;  // loop banner; "Endless/Text" shows the loop
    Engine::Ref<Engine::Button> skinViewBtn;
    Engine::Ref<Engine::SceneObject> skinView;
    std::vector<Engine::Ref<Engine::SceneObject>> skinUis;
    std::shared_ptr<Engine::Sprite> starBrightSprite, starDarkSprite, crownBrightSprite, crownDarkSprite;

    // Finds the parts under `parent`'s interface; false (logged) when there is no interface.
    bool Bind(Engine::Transform* parent);

    // Every part back to the start of a run.
    void ResetUi();
    void SetStarIcon(int index, const std::shared_ptr<Engine::Sprite>& sprite);
    void SetAllStarIcons(const std::shared_ptr<Engine::Sprite>& sprite);
    // The score figure, with its little pop.
    void ShowScore(int score);
    void SetFeverFill(float fill);
    void SetProgress(float fill);
    // The loop banner with loop `loop` for two seconds; its hiding runs on `host`.
    void ShowEndlessBanner(Engine::Component& host, int loop);
    void SwitchSkinUi(bool isShow);
    void ShowStartTips(bool show);
    void SetPauseVisible(bool visible);
    void SetPauseInteractable(bool interactable);
    void SetCanvasEnabled(bool enabled);
    bool CanvasEnabled() const;
};
