#pragma once
#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"

namespace Engine {
class Text;
}

// The coin shop (COINSHOP): the balance and coins for rewarded videos, 80 a video, as often as
// the player likes. A stacked panel: it opens over whatever sent the player here (the main menu's
// coin button, a revive or a skin the player is short for) and the back key closes it. Every
// redraw of the balance tells the screens below to redraw theirs, so closing the shop shows them
// with the new balance already in place.
class CoinShop : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/CoinShopPanel";
    static constexpr const char* kPlacement = "video_get_coin_shop";
    // BuyClick's offers.
    static constexpr int kCoinVideo = 0;

    // Set by the template.
    Engine::Ref<Engine::Text> coinText;      // the balance, "N0"
    Engine::Ref<Engine::Transform> coinObj;  // the balance's coin: where the coins fly

    // Every opening.
    void RefreshUI() override;
    // Shows the balance, then posts the coin redraw for the screens below.
    void RefreseCoin();
    // The offer buttons; kCoinVideo is the coin video (no other offer exists).
    void BuyClick(int type);
    void CloseClick();

    static void RegisterTemplate();
    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    // `--show COINSHOP`: the shop as the main menu's coin button opens it.
    static void RegisterPreview();

private:
    // A completed coin video, on the main thread.
    void PayVideo();
};
