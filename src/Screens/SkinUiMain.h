#pragma once
#include <memory>
#include <random>

#include "Engine/Core/Ref.h"
#include "Screens/SkinUi.h"

class MainView;
namespace Engine {
class Camera;
class Canvas;
class RectTransform;
class SceneObject;
class Texture;
class Transform;
}  // namespace Engine

// The menu's skin screen: the skin list in a grid under a preview of the skin on a ball or on the
// character (SkinStage, drawn by cameras of its own into the screen's preview area). The preview
// shows one of the skin's three colour variants, chosen at random on each preview; the character
// skins show the figure, 1009 with its earphones, glasses and bag.
//
// The screen draws no backdrop of its own: the stage's backdrop camera paints the night sky under
// it, so the preview area is a window onto the stage.
class SkinUiMain : public SkinUi {
public:
    static constexpr const char* kBaseMap = "_BaseMap";
    static constexpr int kGearSkin = 1009;  // the character with earphones, glasses and bag
    static constexpr int kColumns = 4;
    static constexpr float kItemWidth = 152;
    static constexpr float kItemHeight = 190;

    Engine::Ref<MainView> main;
    Engine::Ref<Engine::SceneObject> stage;  // the preview stage, outside the interface
    Engine::Ref<Engine::SceneObject> ball;
    Engine::Ref<Engine::SceneObject> kid;
    Engine::Ref<Engine::RectTransform> previewArea;  // where on screen the stage is seen

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The stage's cameras follow the preview area and the screen's size.
    void LateUpdate() override;

    void ChangeBall(int id) override;
    void Refresh() override;

    // The texture the preview wears now, and which of the skin's variants it is.
    std::shared_ptr<Engine::Texture> shownTexture() const { return shownTexture_; }
    int shownVariant() const { return shownVariant_; }
    // Seeds the choice of colour variants (tests).
    void SeedPreview(uint32_t seed) { rng_.seed(seed); }

    // The screen's content: the preview area `previewHeight` high at the top of `column` (less
    // `top`), the list below it down to `bottom` above the column's bottom, scrolling.
    static SkinUiMain* Build(Engine::RectTransform* column, float top, float previewHeight, float bottom);
    // The skin screen as a panel of its own (THEME_MAIN, "ThemePanel"): a header with the way back
    // to the menu and the coin counter over the screen's content.
    static constexpr const char* kPanelTemplatePath = "UIPanel/ThemePanel";
    static void RegisterPanelTemplate();

private:
    void MakeStage();
    void HideRunInterface();
    std::mt19937 rng_{std::random_device{}()};
    std::shared_ptr<Engine::Texture> shownTexture_;
    int shownVariant_ = -1;
    Engine::Ref<Engine::Canvas> hiddenRunCanvas_;  // the run's interface, off while the preview shows
};
