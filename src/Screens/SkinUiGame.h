#pragma once
#include "Engine/Core/Ref.h"
#include "Screens/SkinUi.h"

class GameManager;
class MyButton;
namespace Engine {
class Image;
class ScrollRect;
class SceneObject;
class Text;
}  // namespace Engine

// The in-run skin view: opened by the run's skin button before a run starts, it previews each
// skin on the run's own ball at once and has its own buttons to use, buy or watch videos for the
// previewed skin. Closing it puts the skin in use back on the ball, so a locked skin previewed is
// never run with.
class SkinUiGame : public SkinUi {
public:
    static constexpr const char* kLackOfCoins = "Lack of coins.";
    static constexpr float kTipSeconds = 1.5f;
    static constexpr float kItemWidth = 128;
    static constexpr float kItemHeight = 132;
    static constexpr float kViewHeight = 250;
    static constexpr float kActionX = 60;  // the action button, right of the centre of its row

    Engine::Ref<Engine::ScrollRect> scrollRect;
    Engine::Ref<MyButton> skinSelectButton, skinBuyButton, skinVideoButton;  // each with a child "Text"
    Engine::Ref<Engine::SceneObject> skinSelectedImage;
    Engine::Ref<MyButton> closeButton;
    Engine::Ref<Engine::SceneObject> skinViewButton;  // the run's button that opens the view
    Engine::Ref<Engine::Text> coinText;
    Engine::Ref<BallThemeItem> curItem;
    int selectBallId = 0;
    Engine::Ref<GameManager> run;  // whose ball wears the previewed skin

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // Keeps the view its size in the reference column whatever the window's shape, just above
    // the ball.
    void LateUpdate() override;
    // The highest point of the run's ball (or character) on the screen, in pixels from the
    // bottom; negative without a ball or a camera.
    float BallTopOnScreen() const;

    void SetCheckSkin(BallThemeItem* item) override;
    void ChangeBall(int id) override;

    // The view's buttons for the previewed item.
    void ShowUi(BallThemeItem* item);
    void SelectSkin();
    void BuySkin();
    void VideoSkin();
    void OpenCoinShop();
    void ClickClose();
    void RefreshCoin();

    // The view's scale on a run interface drawn at `canvasScale` pixels a unit on a `width` x
    // `height` screen: the scale the reference column has there, never more than the interface's.
    static float FitScale(float width, float height, float canvasScale);

    // The video button's text: "06" and the videos needed ("065" for 5).
    static std::string VideoButtonText(int needed);

    // Builds the view's content into the run's skin view.
    static SkinUiGame* Fill(GameManager& run, Engine::SceneObject* skinView);
    // Has every run controller's skin view filled as its interface is bound.
    static void RegisterWithRun();
    // `--show THEME_GAME`: a run waiting at its start with the skin view open, a video skin previewed.
    static constexpr int kPreviewSkin = 1002;
    static void RegisterPreview();
};
