/*
 * Runs one chest offer from the draw to the payout. Init pops the card in and draws coins or a
 * skin; the receive button asks for a rewarded video, whose success leads through Reward to Close,
 * while the back button goes straight to Close. open_ and chestSerial_ guard the payout: Init sets
 * the first and raises the second, both ways out clear open_, and an answer pays only while both
 * still fit the chest it was asked for. Init must therefore run before a video can pay.
 */
#include "Screens/GameOverChest.h"

#include <algorithm>

#include "Ads/RewardedVideo.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/Tween/Tween.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Records/MainSceneEvent.h"
#include "Records/TextFormat.h"
#include "Screens/GameOverPanel.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

namespace {
constexpr const char* kLog = "GameOverChest";
}  // namespace

GameOverPanel* GameOverChest::Panel() const {
    return gameObject()->GetComponentInParent<GameOverPanel>();
}

// Needs a count of at least 1, since the range 0 to count - 1 is not valid otherwise; callers
// check for an empty list first.
int GameOverChest::Uniform(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random_);
}

std::vector<int> GameOverChest::ShuffledPool() {
    const int zeros = std::max(0, chestTypeNums[0]);
    const int ones = std::max(0, chestTypeNums[1]);
    std::vector<int> pool;
    pool.reserve(static_cast<size_t>(zeros + ones));
    // Weights of 40 and 60 give 100 entries, 40 zeros followed by 60 ones; a negative weight
    // counts as none.
    for (int i = 0; i < zeros + ones; ++i) pool.push_back(i < zeros ? kCoins : kSkin);
    // Draw a position, keep its value, take one entry of that value out of the pool.
    std::vector<int> shuffled;
    shuffled.reserve(pool.size());
    while (!pool.empty()) {
        const int value = pool[static_cast<size_t>(Uniform(static_cast<int>(pool.size())))];
        shuffled.push_back(value);
        // Removing the first entry of equal value is as good as removing the drawn one, because
        // equal entries cannot be told apart.
        pool.erase(std::find(pool.begin(), pool.end(), value));
    }
    return shuffled;
}

bool GameOverChest::RandomSkinNum() {
    const std::vector<int> locked = PlayerLocalData::GetThemeLockeds();
    // selectSkin keeps its old value here, so the caller must look at the result before offering
    // it.
    if (locked.empty()) return false;
    selectSkin = locked[static_cast<size_t>(Uniform(static_cast<int>(locked.size())))];
    return true;
}

void GameOverChest::Init() {
    open_ = true;
    ++chestSerial_;
    Engine::Transform* popped = card ? card.get() : transform();
    if (pop_) pop_->Kill();
    popped->setLocalScale({0, 0, 0});
    pop_ = Engine::Tween::DOScale(popped, 1.0f, kPopSeconds);

    // Shuffled even for a first chest, which ignores the pool, so seeded draws depend on this call
    // staying where it is.
    const std::vector<int> pool = ShuffledPool();
    if (PlayerLocalData::PlayerFinishBoxCount() != 0) {
        // Coins are the fallback when no skin is locked or both weights are zero.
        chestType = kCoins;
        // The skin is chosen before the kind is drawn; a coin chest ignores it.
        if (RandomSkinNum() && !pool.empty())
            chestType = pool[static_cast<size_t>(Uniform(static_cast<int>(pool.size())))];
    } else {
        // A profile's first chest: the first character, counted at once so it comes only once.
        chestType = kSkin;
        selectSkin = kFirstChestSkin;
        PlayerLocalData::SetPlayerFinishBoxCount(PlayerLocalData::PlayerFinishBoxCount() + 1);
    }

    const bool skin = chestType == kSkin;
    if (coinsNode) coinsNode->SetActive(!skin);
    if (skinsNode) skinsNode->SetActive(skin);
    if (coinsText) coinsText->setText(TextFormat::FormatN0(addVideoCoin));
    if (skin && skinsNode) {
        Engine::Transform* iconT = skinsNode->transform()->Find("icon");
        auto* icon = iconT ? iconT->gameObject()->GetComponent<Engine::Image>() : nullptr;
        // Skin 1008 gives index 7. An id outside the list, or an empty slot, leaves the old
        // picture in place and logs a warning.
        const int index = selectSkin - kFirstSkin;
        if (icon && index >= 0 && index < static_cast<int>(SkinIcons.size()) && SkinIcons[index]) {
            icon->setSprite(SkinIcons[static_cast<size_t>(index)]);
            icon->SetNativeSize();
        } else {
            Engine::Log::Warning(kLog, "no picture for skin ", selectSkin);
        }
    }
    Engine::Log::Info(kLog, skin ? "skin chest: " : "coin chest", skin ? std::to_string(selectSkin) : "");
}

void GameOverChest::OnReceiveBtnClick() {
    // Copied into the callback with the serial, so both describe the chest on offer at the press.
    const std::string eventName = chestType == kSkin ? kSkinEvent : kCoinEvent;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(MusicName::btn);
    const int serial = chestSerial_;
    RewardedVideo::Request(kPlacement, RewardedVideo::Detail(chestType), this,
                           [this, serial, eventName](bool success, AdType) {
                               if (!success) return;  // the card stays: try again or dismiss
                               // One reward per chest, and none for a chest already closed.
                               if (!open_ || serial != chestSerial_) return;
                               BrindleTools::OurGameAnalysis::Event(eventName);
                               Reward();
                           });
}

void GameOverChest::Reward() {
    // Cleared before anything is paid, so a second success for this chest stops at the open_ test.
    open_ = false;
    std::string tip;
    if (chestType == kSkin) {
        const int skin = selectSkin;
        // Unlocking and selecting are stored as one batch, so the skin is not left selected while
        // still locked.
        Engine::PlayerPrefs::Batch([skin] {
            PlayerLocalData::SetThemeUnlock(skin, 1);
            PlayerLocalData::SetSelectBallSkin(skin);
        });
        tip = kSkinTip;
    } else {
        PlayerLocalData::SetCoin(PlayerLocalData::Coin() + addVideoCoin);
        // The balance is read back from the profile, so this has to follow SetCoin.
        if (GameOverPanel* panel = Panel()) panel->RefreshCoin();
        tip = "Got " + std::to_string(addVideoCoin) + " coins.";
    }
    UIManager::Instance()->ShowTip(tip, GameOverPanel::kTipSeconds);
    Close();
    // Sent last, when the reward is stored and the card is already hidden.
    MainSceneBus::PostNotification(MainSceneEvent::GameOverVideo, this);
}

void GameOverChest::OnBackBtnClick() {
    open_ = false;
    Close();
}

void GameOverChest::Close() {
    // With a full bar showAmin leaves the bottom row off stage, and this call is what brings it
    // in.
    if (GameOverPanel* panel = Panel()) panel->showBottom();
    gameObject()->SetActive(false);
}
