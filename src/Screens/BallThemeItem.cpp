/*
 * Draws one skin card and handles its taps, keeping two separate flags: IsCheck for the
 * highlighted card and IsSelect for the skin in use. Ownership, video counts, coins and the chosen
 * skin live in PlayerLocalData, so the drawing methods read the lock state from there instead of
 * keeping a copy. A tap changes the flags or the saved data, reports to the owning SkinUi through
 * root, and then redraws. Saved data has to be written before the redraw that depends on it. Build
 * assembles the card while it is inactive, and OnEnable syncs it with the saved choice whenever it
 * is shown.
 */
#include "Screens/BallThemeItem.h"

#include <string>

#include "Art/PanelArt.h"
#include "Art/SkinPictures.h"
#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIPressScale.h"
#include "Profile/PlayerLocalData.h"
#include "Screens/MenuLinks.h"
#include "Screens/SkinLabelFonts.h"
#include "Screens/SkinUi.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::Color;
using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr float kPicture = 96;
constexpr float kButtonHeight = 48;
constexpr int kLabelSize = 30;
constexpr const char* kBoxText = "From the chest";

void Play(const char* sound) {
    AudioManager::Instance()->PlaySound(sound, true, false);
}

// Adds a button whose highlighted tint is plain white, so highlighting leaves the picture's own
// colour alone, while a press darkens it slightly. The target graphic is left unset: each caller
// must supply the image to be tinted.
MyButton* MakeButton(RectTransform* rt) {
    auto* b = rt->gameObject()->AddComponent<MyButton>();
    b->colors.highlightedColor = Color::white();
    b->colors.pressedColor = Color{0.82f, 0.82f, 0.86f, 1};
    rt->gameObject()->AddComponent<UIPressScale>();
    return b;
}

}  // namespace

std::string BallThemeItem::VideoCountText(int watched, int needed) {
    return std::to_string(watched) + "6" + std::to_string(needed);
}

// Sprite and colour are set together so that switching state leaves nothing behind from the
// previous look. A null image is skipped, so an item without that element can still be drawn.
void BallThemeItem::Apply(Engine::Image* image, const Look& look) {
    if (!image) return;
    image->setSprite(look.sprite);
    image->setColor(look.color);
}

void BallThemeItem::OnEnable() {
    RefreshUi();
}

// Read from the saved data on each call, so a redraw right after SetThemeUnlock already shows the
// card as unlocked.
bool BallThemeItem::IsUnlock() const {
    return PlayerLocalData::GetThemeUnlock(id);
}

// Both flags are reset from the saved skin, so a highlight left on a card that was only tapped is
// dropped when the item shows again. Only the card that matches the saved id reports itself to
// root.
void BallThemeItem::RefreshUi() {
    IsSelect = IsCheck = PlayerLocalData::GetSelectBallSkin() == id;
    if (IsSelect && root) {
        root->SetCheckSkin(this);
        root->SetSelectSkin(this);
    }
    Redraw();
}

void BallThemeItem::Redraw() {
    // An item without a root falls through to the menu drawing.
    if (root && root->type == SkinUi::UiType::Game)
        UnlockUiInGame();
    else
        UnlockUi();
}

// Shows at most one of the use button, the unlock button and the chest note, since all three share
// the bottom of the card. The lock state picks between using and unlocking, and the Box type swaps
// the unlock button for the note.
void BallThemeItem::UnlockUi() {
    const bool u = IsUnlock();
    if (selectButton) selectButton->gameObject()->SetActive(u);
    if (unlockButton) unlockButton->gameObject()->SetActive(!u && unlockType != UnlockType::Box);
    if (lockImage) lockImage->gameObject()->SetActive(!u);
    if (boxUnlockText) boxUnlockText->gameObject()->SetActive(!u && unlockType == UnlockType::Box);
    Apply(bgImage.get(), bgSprites[IsCheck ? 0 : 1]);
    if (u) {
        // Later siblings draw on top. Index 0 puts the mask behind the ball picture; index 1, used
        // for a locked skin, puts it over the ball but still under the lock icon.
        if (bgMask) bgMask->transform()->SetSiblingIndex(0);
        Apply(selectButton.get(), selectBtnSprites[IsSelect ? 0 : 1]);
        Apply(selectImage.get(), selectSprites[IsSelect ? 0 : 1]);
        if (selectText) selectText->setText(IsSelect ? "In use" : "Use");
        // The unlock button is hidden for an owned skin, so its icon, label and colour need no
        // update.
        return;
    }
    if (bgMask) bgMask->transform()->SetSiblingIndex(1);
    switch (unlockType) {
        case UnlockType::Video:
            // The two arrays are ordered differently: video is index 1 among the type icons but
            // index 0 among the button backgrounds and fonts.
            Apply(unlockTypeImage.get(), unlockTypeSprites[1]);
            if (unlockText) {
                unlockText->setFont(unlockFonts[0]);
                unlockText->setFontSize(kLabelSize);
                unlockText->setText(VideoCountText(PlayerLocalData::GetThemeVideoTimes(id), unlockValue));
            }
            Apply(unlockButton.get(), unlockBtnSprites[0]);
            break;
        case UnlockType::Coin:
            Apply(unlockTypeImage.get(), unlockTypeSprites[0]);
            if (unlockText) {
                unlockText->setFont(unlockFonts[1]);
                // The price is drawn at 0.6 of the count's size.
                unlockText->setFontSize(static_cast<int>(kLabelSize * kPriceScale + 0.5f));
                unlockText->setText(std::to_string(unlockValue));
            }
            Apply(unlockButton.get(), unlockBtnSprites[1]);
            break;
        case UnlockType::Free:
            // Nothing to pay: the button hands the skin over.
            if (unlockTypeImage) unlockTypeImage->gameObject()->SetActive(false);
            if (unlockText) {
                unlockText->setFont(unlockFonts[1]);
                // Integer arithmetic from left to right: 30 * 2 / 3 gives 20. Writing 2 / 3 first
                // would give 0.
                unlockText->setFontSize(kLabelSize * 2 / 3);
                unlockText->setText("Free");
            }
            Apply(unlockButton.get(), unlockBtnSprites[0]);
            break;
        case UnlockType::Box:
            break;
    }
}

// Both buttons stay hidden whatever the lock state, so BtnSelect and BtnUnlock can't be tapped on
// the card here. Tapping the card itself still highlights it through BtnCheck.
void BallThemeItem::UnlockUiInGame() {
    const bool u = IsUnlock();
    if (selectButton) selectButton->gameObject()->SetActive(false);
    if (unlockButton) unlockButton->gameObject()->SetActive(false);
    if (lockImage) lockImage->gameObject()->SetActive(!u);
    if (boxUnlockText) boxUnlockText->gameObject()->SetActive(!u && unlockType == UnlockType::Box);
    Apply(bgImage.get(), bgSprites[IsCheck ? 0 : 1]);
    if (bgMask) bgMask->transform()->SetSiblingIndex(u ? 0 : 1);
}

// Moves the highlight only: the saved skin is untouched, and a locked skin can be highlighted too.
// Tapping the highlighted card again just plays the sound.
void BallThemeItem::BtnCheck() {
    Play(MusicName::btn);
    if (IsCheck) return;
    IsCheck = true;
    if (root) root->SetCheckSkin(this);
    Redraw();
}

// Makes this the skin in use and saves it. It doesn't test the lock, so callers must unlock the
// skin first; the use button is only shown for an owned one.
void BallThemeItem::BtnSelect() {
    Play(MusicName::btn);
    if (IsSelect) return;
    IsSelect = true;
    if (root) root->SetSelectSkin(this);
    PlayerLocalData::SetSelectBallSkin(id);
    Redraw();
    // Using a skin also highlights it. When it is already highlighted, BtnCheck returns before
    // touching root or redrawing.
    BtnCheck();
}

void BallThemeItem::BtnUnlock() {
    switch (unlockType) {
        case UnlockType::Video: {
            Play(MusicName::btn);
            // The answer arrives through a callback, by which time the card may be gone. The Ref
            // is captured so the callback can test for that before using the item.
            Engine::Ref<BallThemeItem> self(this);
            MenuLinks::RequestRewardedVideo("unlockSkin", std::to_string(id), this, [self](bool success) {
                if (!success || !self) return;
                BallThemeItem* item = self.get();
                // The count is read again when the video ends and saved after each success, so
                // progress adds up across showings. With 5 needed and 4 saved, n becomes 5 and the
                // skin unlocks; with 3 saved, only the label changes.
                const int n = PlayerLocalData::GetThemeVideoTimes(item->id) + 1;
                PlayerLocalData::SetThemeVideoTimes(item->id, n);
                if (n >= item->unlockValue) {
                    Play(MusicName::pay);
                    // Unlocking comes before BtnSelect because its redraw asks IsUnlock, and would
                    // otherwise draw the card as still locked.
                    PlayerLocalData::SetThemeUnlock(item->id, 1);
                    item->BtnSelect();
                }
                item->UnlockUi();
            });
            break;
        }
        case UnlockType::Coin:
            // Having exactly the price is enough: 300 coins buy a 300-coin skin and leave 0. With
            // fewer, the shop opens with a tip on top and nothing is spent.
            if (PlayerLocalData::Coin() < unlockValue) {
                UIManager::Instance()->ShowPanel(UIManager::UIType::COINSHOP, true);
                UIManager::Instance()->ShowTip(kLackOfCoins, kTipSeconds);
                return;
            }
            Play(MusicName::pay);
            PlayerLocalData::SetCoin(PlayerLocalData::Coin() - unlockValue);
            PlayerLocalData::SetThemeUnlock(id, 1);
            BtnSelect();
            if (root) root->Refresh();
            break;
        case UnlockType::Free:
            // A free skin is the player's for a tap (1001 always is).
            if (IsUnlock()) return;
            Play(MusicName::btn);
            PlayerLocalData::SetThemeUnlock(id, 1);
            BtnSelect();
            break;
        case UnlockType::Box:
            break;  // the chest's alone; the item shows no button for it
    }
}

// Clears the highlight without calling root, so the view can use it on a card that loses its
// place.
void BallThemeItem::UnCheck() {
    IsCheck = false;
    Redraw();
}

// Clears only the flag and leaves the saved skin alone; the card taking over writes that in
// BtnSelect.
void BallThemeItem::UnSelect() {
    IsSelect = false;
    Redraw();
}

BallThemeItem* BallThemeItem::Build(Engine::Transform* parent, SkinUi* view, int skinId, UnlockType type,
                                    int value, Vector2 position, Vector2 size) {
    auto* rt = UIKit::Node("skin" + std::to_string(skinId), parent, {0.5f, 1}, position, size);
    rt->gameObject()->SetActive(false);  // drawn once it is complete
    auto* item = rt->gameObject()->AddComponent<BallThemeItem>();
    item->root = view;
    item->id = skinId;
    item->unlockType = type;
    item->unlockValue = value;

    const int radius = UIStyle::Radius::medium;
    auto* face = UIKit::Rounded(UIKit::Stretch("face", rt), Pal::surfaceRaised, radius);
    MyButton* check = MakeButton(rt);
    check->setTargetGraphic(face);
    // The callbacks hold a plain pointer to the item. Their buttons sit on the item's own object
    // or on its children.
    check->onClick.AddListener([item] { item->BtnCheck(); });
    auto* bg = UIKit::Stretch("bgImage", rt)->gameObject()->AddComponent<Engine::Image>();
    bg->setType(Engine::Image::Type::Sliced);
    bg->raycastTarget = false;
    item->bgImage = bg;
    item->bgSprites = {Look{PanelArt::RoundedOutline(radius, 5), Pal::accent},
                       Look{PanelArt::RoundedOutline(radius, 2), Pal::cardEdge}};

    // The picture, with its mask behind it (unlocked) or over it (locked).
    auto* picture =
        UIKit::Node("picture", rt, {0.5f, 1}, {0, -UIStyle::Space::s - kPicture / 2}, {kPicture, kPicture});
    auto* ball = UIKit::Stretch("ballImage", picture)->gameObject()->AddComponent<Engine::Image>();
    ball->setSprite(Engine::Resources::Load<Engine::Sprite>(SkinPictures::Path(skinId)));
    ball->raycastTarget = false;
    item->ballImage = ball;
    auto* mask = UIKit::Stretch("bgMask", picture, -6)->gameObject()->AddComponent<Engine::Image>();
    // The radius is 96 / 2 + 6 = 54, matching the -6 passed to Stretch, so the mask stays round
    // while reaching a little past the picture.
    mask->setSprite(PanelArt::RoundedRect(static_cast<int>(kPicture / 2) + 6));
    mask->setType(Engine::Image::Type::Sliced);
    mask->setColor(Color{0.02f, 0.0f, 0.08f, 0.45f});
    mask->raycastTarget = false;
    item->bgMask = mask;
    item->lockImage = UIKit::Icon(picture, "lockImage", UIIcons::kLock, 40, Pal::textPrimary);
    static_cast<RectTransform*>(item->lockImage->transform())->setAnchoredPosition({0, 0});

    // The bottom of the card: one of the use button, the unlock button or the chest note.
    const float buttonY = UIStyle::Space::s + kButtonHeight / 2;
    const Vector2 buttonSize{size.x - 2 * UIStyle::Space::s, kButtonHeight};
    auto* use = UIKit::Node("selectButton", rt, {0.5f, 0}, {0, buttonY}, buttonSize);
    auto* useImg = use->gameObject()->AddComponent<Engine::Image>();
    useImg->setType(Engine::Image::Type::Sliced);
    item->selectButton = useImg;
    MyButton* useBtn = MakeButton(use);
    useBtn->setTargetGraphic(useImg);
    useBtn->onClick.AddListener([item] { item->BtnSelect(); });
    item->selectImage = UIKit::Icon(use, "selectImage", UIIcons::kCheck, 26);
    static_cast<RectTransform*>(item->selectImage->transform())
        ->setAnchoredPosition({-buttonSize.x / 2 + 24, 0});
    item->selectText = UIKit::Label(use, "Text", "Use", TextStyle::Badge, Pal::textPrimary,
                                    Engine::TextAnchor::MiddleCenter, {buttonSize.x - 40, kButtonHeight});
    item->selectText->rectTransform()->setAnchoredPosition({14, 0});
    const int pill = UIStyle::PillRadius(kButtonHeight);
    item->selectBtnSprites = {Look{PanelArt::RoundedRect(pill), Pal::success},
                              Look{PanelArt::RoundedRect(pill), Pal::secondary}};
    item->selectSprites = {Look{Engine::Resources::Load<Engine::Sprite>(UIIcons::kCheck), Pal::textPrimary},
                           Look{Engine::Resources::Load<Engine::Sprite>(UIIcons::kSkin), Pal::textPrimary}};

    // Takes the same place and size as the use button, which works because UnlockUi never shows
    // both.
    auto* unlock = UIKit::Node("unlockButton", rt, {0.5f, 0}, {0, buttonY}, buttonSize);
    auto* unlockImg = unlock->gameObject()->AddComponent<Engine::Image>();
    unlockImg->setType(Engine::Image::Type::Sliced);
    item->unlockButton = unlockImg;
    MyButton* unlockBtn = MakeButton(unlock);
    unlockBtn->setTargetGraphic(unlockImg);
    unlockBtn->onClick.AddListener([item] { item->BtnUnlock(); });
    item->unlockTypeImage = UIKit::Icon(unlock, "unlockTypeImage", UIIcons::kVideo, 30);
    static_cast<RectTransform*>(item->unlockTypeImage->transform())
        ->setAnchoredPosition({-buttonSize.x / 2 + 26, 0});
    item->unlockText = UIKit::Label(unlock, "unlockText", "", TextStyle::Number, Pal::textPrimary,
                                    Engine::TextAnchor::MiddleCenter, {buttonSize.x - 44, kButtonHeight});
    item->unlockText->rectTransform()->setAnchoredPosition({16, 0});
    item->unlockBtnSprites = {Look{PanelArt::RoundedRect(pill), Pal::success},
                              Look{PanelArt::RoundedRect(pill), Pal::coinGoldDeep}};
    item->unlockTypeSprites = {
        Look{Engine::Resources::Load<Engine::Sprite>(UIIcons::kCoin), Color::white()},
        Look{Engine::Resources::Load<Engine::Sprite>(UIIcons::kVideo), Pal::textPrimary}};
    item->unlockFonts = {SkinLabelFonts::VideoCount(), SkinLabelFonts::Price()};

    item->boxUnlockText = UIKit::Label(rt, "boxUnlockText", kBoxText, TextStyle::Caption, Pal::textSecondary,
                                       Engine::TextAnchor::MiddleCenter, buttonSize);
    // The note is anchored to the bottom centre like the two buttons, so that buttonY means the
    // same height for it.
    static_cast<RectTransform*>(item->boxUnlockText->transform())->setAnchorMin({0.5f, 0});
    static_cast<RectTransform*>(item->boxUnlockText->transform())->setAnchorMax({0.5f, 0});
    static_cast<RectTransform*>(item->boxUnlockText->transform())->setAnchoredPosition({0, buttonY});
    // The note has to fit the button's width, so its font may shrink from the caption size down to
    // the minimum set here.
    item->boxUnlockText->setResizeTextForBestFit(true);
    item->boxUnlockText->setResizeTextMinSize(UIStyle::kBadgeSize - 4);
    item->boxUnlockText->setResizeTextMaxSize(UIStyle::kCaptionSize);
    // Activation can run OnEnable at once, which needs the root, id, looks and labels set above.
    // If this is the saved skin, root gets SetCheckSkin and SetSelectSkin before Build has
    // returned the item to its caller.
    rt->gameObject()->SetActive(true);
    return item;
}
