/*
 * Pays coins for watching a rewarded video and shows the balance. A press on the video button goes
 * through BuyClick to an ad request, whose callback calls PayVideo on success; that stores the
 * coins first, then refreshes the balance, the flying coins and the tip. The balance is not held
 * here: RefreseCoin reads it from the player's data each time, so it has to run after a change is
 * stored. BuildTemplate creates the panel and fills the two fields these methods draw on.
 */
#include "Screens/CoinShop.h"

#include <string>

#include "Ads/RewardedVideo.h"
#include "Art/UIIcons.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/CollectCoinsEff.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIMotion.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/EventManager.h"
#include "Records/GameConfig.h"
#include "Records/MainSceneEvent.h"
#include "Records/TextFormat.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr Vector2 kCardSize{600, 580};
constexpr Vector2 kOfferSize{520, 340};

// Sets a single anchor point and leaves the pivot as the element was made with.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setAnchoredPosition(pos);
}

std::string CoinsText(int coins) {
    return "Got " + std::to_string(coins) + " coins.";
}

}  // namespace

void CoinShop::RefreshUI() {
    RefreseCoin();
}

// Also posts to the main scene's bus, so listeners there can update along with this panel.
void CoinShop::RefreseCoin() {
    if (coinText) coinText->setText(TextFormat::FormatN0(PlayerLocalData::Coin()));
    MainSceneBus::PostNotification(MainSceneEvent::RefreshCoinLife, this);
}

void CoinShop::BuyClick(int type) {
    // Any other type is ignored before the click sound and the request.
    if (type != kCoinVideo) return;
    if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
    // Each completed video pays, however many come in a row.
    RewardedVideo::Request(kPlacement, "", this, [this](bool success, AdType) {
        // A video that ends without success pays nothing and shows no message.
        if (success) PayVideo();
    });
}

void CoinShop::PayVideo() {
    BrindleTools::OurGameAnalysis::Event(kPlacement);
    // Paid and stored before the coins fly: leaving mid-flight loses nothing.
    PlayerLocalData::SetCoin(PlayerLocalData::Coin() + GameConfig::addVideoCoin);
    // Must follow SetCoin, or the old balance would be drawn and announced.
    RefreseCoin();
    // The coins fly from the panel's own origin to the balance icon. The icon sits deeper in the
    // hierarchy, so its position is first converted into the panel's space.
    CollectCoinsEff::CollectCoin(transform(), {0, 0, 0},
                                 CollectCoinsEff::LocalPositionIn(transform(), coinObj.get()), coinObj.get());
    UIManager::Instance()->ShowTip(CoinsText(GameConfig::addVideoCoin), 1.5f);
}

void CoinShop::CloseClick() {
    UIManager::Instance()->HidePanel(UIManager::UIType::COINSHOP, true);
}

void CoinShop::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

void CoinShop::RegisterPreview() {
    ScreenPreviews::Register("COINSHOP", [](Engine::App&) {
        // Keeps a template that is already registered.
        if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
        UIManager::Instance()->ShowPanel(UIManager::UIType::COINSHOP, true);
    });
}

Engine::SceneObject* CoinShop::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "CoinShopPanel", kCardSize, "Coin shop");
    auto* shop = d.root->gameObject()->AddComponent<CoinShop>();
    d.Wire(shop);
    d.close->onClick.AddListener([shop] {
        if (auto* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
        shop->CloseClick();
    });

    // The balance, under the title.
    UICoinCounter* counter = UIBadges::CoinCounter(d.body, false, "balance");
    Pin(static_cast<RectTransform*>(counter->transform()), {0.5f, 1}, {0, -UIStyle::kPillHeight / 2});
    shop->coinText = counter->amount;
    // The icon beside the amount is where PayVideo's coins land.
    shop->coinObj = counter->icon.get();

    // The offer: a pile of coins, what a video pays, and the video button.
    auto offer = UIKit::Card(d.body, "offer", kOfferSize, {}, Pal::surfaceRaised, UIStyle::Radius::large);
    // The offer is 340 high, so its centre goes 170 plus the small margin above the bottom edge.
    Pin(offer.root, {0.5f, 0}, {0, kOfferSize.y / 2 + UIStyle::Space::xs});
    const float pile = 120;
    // Each coin is 24 smaller, 50 further right and 6 lower than the one before: sizes 120, 96 and
    // 72 at x -150, -100 and -50, y -84, -90 and -96.
    for (int i = 0; i < 3; ++i) {
        auto* coin = UIKit::Icon(offer.root, "coin" + std::to_string(i), UIIcons::kCoin, pile - 24 * i);
        Pin(coin->rectTransform(), {0.5f, 1}, {-150.0f + 50.0f * i, -24.0f - pile / 2 - 6.0f * i});
    }
    // The amount is written into this label and the button's caption when the template is built,
    // while PayVideo reads the setting at payout. Changing it in between would make them differ.
    auto* amount = UIKit::Label(offer.root, "amount", "+" + std::to_string(GameConfig::addVideoCoin),
                                TextStyle::Title, Pal::coinGoldLight);
    Pin(amount->rectTransform(), {0.5f, 1}, {90, -24 - pile / 2});
    auto* note = UIKit::Label(offer.root, "note", "Every video pays. No daily limit.", TextStyle::Caption,
                              Pal::textSecondary);
    Pin(note->rectTransform(), {0.5f, 1}, {0, -24 - pile - UIStyle::Space::l - 12});
    auto video = UIButtons::Video(offer.root, "Get " + std::to_string(GameConfig::addVideoCoin));
    video.root->gameObject()->setName("videoBtn");
    Pin(video.root, {0.5f, 0}, {0, UIStyle::kButtonHeight / 2 + UIStyle::Space::l});
    // Passes the one type BuyClick accepts.
    video.button->onClick.AddListener([shop] { shop->BuyClick(kCoinVideo); });
    UIMotion::Breathe(video.root);
    return d.root->gameObject();
}
