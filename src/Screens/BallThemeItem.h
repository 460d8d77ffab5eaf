#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"

class MyButton;
class SkinUi;
namespace Engine {
class Font;
class Image;
class Text;
class Transform;
struct Sprite;
}  // namespace Engine

// One skin of a skin list: its picture on a card, the lock while it is locked, and the buttons to
// use it or unlock it (by videos or coins; chest-only skins say so). The same item serves the
// menu's skin screen (its own use and unlock buttons) and the in-run skin view (whose buttons are
// the view's, so the item only shows lock and highlight).
class BallThemeItem : public Engine::Component {
public:
    enum class UnlockType : int32_t { Free = 0, Video = 1, Coin = 2, Box = 3 };
    // A picture as an element wears it: the sprite and the colour it is drawn in.
    struct Look {
        std::shared_ptr<Engine::Sprite> sprite;
        Engine::Color color = Engine::Color::white();
    };
    static constexpr const char* kLackOfCoins = "Lack of coins.";
    static constexpr float kTipSeconds = 1.5f;
    static constexpr float kPriceScale = 0.6f;

    // Set by the view's template.
    Engine::Ref<SkinUi> root;
    int id = 0;
    UnlockType unlockType = UnlockType::Free;
    int unlockValue = 5;  // videos (Video) or coins (Coin)
    bool IsSelect = false;
    bool IsCheck = false;
    Engine::Ref<Engine::Image> bgImage, bgMask, ballImage, lockImage;
    Engine::Ref<Engine::Image> selectButton, selectImage;
    Engine::Ref<Engine::Text> selectText;  // "Use" or "In use" beside the mark
    Engine::Ref<Engine::Image> unlockButton, unlockTypeImage;
    Engine::Ref<Engine::Text> unlockText;
    Engine::Ref<Engine::Text> boxUnlockText;
    std::array<Look, 2> bgSprites;                             // 0 highlighted, 1 not
    std::array<Look, 2> selectBtnSprites;                      // 0 in use, 1 not
    std::array<Look, 2> selectSprites;                         // 0 in use, 1 not
    std::array<Look, 2> unlockBtnSprites;                      // 0 video, 1 coins
    std::array<Look, 2> unlockTypeSprites;                     // 0 coins, 1 video
    std::array<std::shared_ptr<Engine::Font>, 2> unlockFonts;  // 0 the video count, 1 the price

    // Each time the item shows.
    void OnEnable() override;
    void RefreshUi();
    // The menu's drawing and the in-run drawing.
    void UnlockUi();
    void UnlockUiInGame();
    bool IsUnlock() const;

    void BtnCheck();
    void BtnSelect();
    void BtnUnlock();
    void UnCheck();
    void UnSelect();

    // The video label's text: the videos watched, "6", the videos needed ("265" for 2 of 5).
    static std::string VideoCountText(int watched, int needed);

    // A card of `size` under `parent` for skin `skinId`, in `view`, its buttons bound.
    static BallThemeItem* Build(Engine::Transform* parent, SkinUi* view, int skinId, UnlockType type,
                                int value, Engine::Vector2 position, Engine::Vector2 size);

private:
    void Redraw();
    static void Apply(Engine::Image* image, const Look& look);
};
