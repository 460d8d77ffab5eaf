/*
 * Pays a coin reward once a day and stages it as a chest that opens. A choice passes the day check
 * in PlayerLocalData, is saved there at once, and then goes to Openbox, whose routine flies the
 * coins, shows the toast and closes the panel on a timer. The balance label trails the saved
 * balance until the coins land. BuildTemplate creates the nodes and fills the references the other
 * methods use; RefreshUI puts them back to their starting state for each showing.
 */
#include "Screens/DailyPanel.h"

#include <string>

#include "Ads/RewardedVideo.h"
#include "Engine/Core/DateTime.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SkeletonGraphic.h"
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
#include "Records/MainSceneEvent.h"
#include "Sound/AudioManager.h"
#include "Sound/DelayToInvoke.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "DailyPanel";
constexpr Vector2 kCardSize{600, 720};
constexpr float kChest = 260;
// The chest sits this far below the title, so its lid opens clear of it.
constexpr float kChestDrop = 40;

// Both anchors go to one point, so the rect keeps its own size and pos is measured from that point
// of the parent.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setAnchoredPosition(pos);
}

void Play(const char* sound) {
    if (auto* audio = AudioManager::Instance()) audio->PlaySound(sound);
}

// Null when the box is gone or carries no figure. Callers then skip the animation and carry on, so
// the payment does not depend on the chest.
Engine::SkeletonGraphic* Chest(const Engine::Ref<Engine::SceneObject>& box) {
    return box ? box->GetComponent<Engine::SkeletonGraphic>() : nullptr;
}

}  // namespace

void DailyPanel::RefreshUI() {
    // A showing begun while the last one was still closing starts clean.
    StopAllRoutines();
    // Openbox returns while this is set, so a reused panel that kept it would pay without opening,
    // toast or closing.
    isOpen = false;
    if (coinText) coinText->setText("+" + std::to_string(GetCoin()));
    Engine::Log::Debug(kLog, "daily reward of ", GetCoin(), " coins on offer");
    if (playerCoin) playerCoin->setText(std::to_string(PlayerLocalData::Coin()));
    if (cancelText) cancelText->SetActive(false);
    if (auto* chest = Chest(box)) {
        // The last showing may have left "open" on track 0; it is dropped before the idle loop
        // starts.
        chest->AnimationState().ClearTracks();
        chest->AnimationState().SetAnimation(0, "idle", true);
    }
    // The wait is one of the panel's own routines, so the StopAllRoutines above also ends an old
    // wait that would reveal the plain choice too early.
    StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { ObjVisible(); }, kCancelDelaySeconds));
}

void DailyPanel::ObjVisible() {
    if (cancelText) cancelText->SetActive(true);
}

void DailyPanel::CancelClick() {
    Play(MusicName::btn);
    // Taken already today (a second tap, or the video paid first).
    if (!PlayerLocalData::CanShowDaily()) return;
    PlayerLocalData::SetDailyTime(Engine::DateTime::Now());
    // With 250 coins stored this saves 350 straight away, while playerCoin still reads 250 until
    // the landing callback in OpenSequence.
    PlayerLocalData::SetCoin(PlayerLocalData::Coin() + GetCoin());
    Openbox(GetCoin());
}

void DailyPanel::VideoBtnClic() {
    Play(MusicName::btn);
    RewardedVideo::Request(kPlacement, "", this, [this](bool success, AdType) {
        // Not watched: nothing is paid, and both choices stay.
        if (!success) return;
        // The answer comes some time after the tap, and the plain choice may have been taken
        // meanwhile. The day is therefore checked when the answer arrives, not when the video is
        // asked for.
        if (!PlayerLocalData::CanShowDaily()) return;
        Play(MusicName::getgold);
        PlayerLocalData::SetCoin(PlayerLocalData::Coin() + kVideoCoin);
        PlayerLocalData::SetDailyTime(Engine::DateTime::Now());
        Openbox(kVideoCoin);
    });
}

void DailyPanel::CloseClick() {
    MainSceneBus::PostNotification(MainSceneEvent::RefreshCoinLife, this);
    UIManager::Instance()->HidePanel(UIManager::UIType::DAILY, true);
}

void DailyPanel::Openbox(int coin) {
    // One showing runs one sequence; a second would fly the coins and close the panel twice.
    if (isOpen) return;
    isOpen = true;
    if (auto* chest = Chest(box)) chest->AnimationState().SetAnimation(0, "open", false);
    StartRoutine(OpenSequence(coin));
}

// The three delays all count from the choice, so each later wait is a difference: 0.5 s to the
// flight, 1.0 - 0.5 = 0.5 s more to the toast, 2.0 - 1.0 = 1.0 s more to the closing.
Engine::Routine DailyPanel::OpenSequence(int coin) {
    co_await Engine::WaitForSeconds(kFlyDelaySeconds);
    Engine::Transform* self = transform();
    const Vector3 start =
        CollectCoinsEff::LocalPositionIn(self, box ? box->transform() : nullptr) + Vector3{0, kFlyRise, 0};
    const Vector3 end = CollectCoinsEff::LocalPositionIn(self, coinObj.get());
    // The balance shows the coins once they have all landed.
    Engine::Ref<Engine::Text> balance = playerCoin;
    // The callback holds the label rather than the panel and tests it before use. It reads the
    // stored balance on landing, so it needs no amount passed in.
    CollectCoinsEff::CollectCoin(self, start, end, coinObj.get(), [balance] {
        if (!balance) return;
        balance->setText(std::to_string(PlayerLocalData::Coin()));
        UIMotion::Pop(balance->transform());
    });
    co_await Engine::WaitForSeconds(kTipDelaySeconds - kFlyDelaySeconds);
    UIManager::Instance()->ShowTip("Got " + std::to_string(coin) + " coins.", 1.5f);
    co_await Engine::WaitForSeconds(kCloseDelaySeconds - kTipDelaySeconds);
    CloseClick();
}

void DailyPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

void DailyPanel::RegisterPreview() {
    ScreenPreviews::Register("DAILY", [](Engine::App&) {
        if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
        UIManager::Instance()->ShowPanel(UIManager::UIType::DAILY, true);
    });
}

Engine::SceneObject* DailyPanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "DailyPanel", kCardSize, "Daily reward", false);
    auto* panel = d.root->gameObject()->AddComponent<DailyPanel>();
    d.Wire(panel);

    // The balance, where the coins fly: centred under the card, moving with it. Not at the top of
    // the screen, where the menu's header has a balance of its own.
    UICoinCounter* counter = UIBadges::CoinCounter(d.card, false);
    auto* crt = static_cast<RectTransform*>(counter->transform());
    crt->setAnchorMin({0.5f, 0});
    crt->setAnchorMax({0.5f, 0});
    crt->setPivot({0.5f, 1});
    crt->setAnchoredPosition({0, -UIStyle::Space::m});
    panel->playerCoin = counter->amount;
    panel->coinObj = counter->icon.get();

    // The chest and its worth.
    auto* chestNode = UIKit::Node("box", d.body, {0.5f, 1}, {0, -kChest / 2 - kChestDrop}, {kChest, kChest});
    auto* chest = chestNode->gameObject()->AddComponent<Engine::SkeletonGraphic>();
    // A missing figure is only logged: the panel is still built and both choices still work.
    if (!chest->Initialize("chest")) Engine::Log::Error(kLog, "no chest figure: the chest will not show");
    chest->raycastTarget = false;
    chest->unscaledTime = true;
    panel->box = chestNode->gameObject();
    panel->coinText = UIKit::Label(d.body, "coinText", "+100", TextStyle::Title, Pal::coinGoldLight);
    // The chest takes up the span from 40 to 300 below the top of the body (its middle at 260 / 2
    // + 40 = 170), so its worth is pinned just below 300.
    Pin(panel->coinText->rectTransform(), {0.5f, 1}, {0, -kChest - kChestDrop - UIStyle::Space::xs});

    // The choices: the video for more, and, a second later, the plain reward.
    const float plainY = UIStyle::kButtonSmallHeight / 2 + UIStyle::Space::xs;
    auto video = UIButtons::Video(d.body, "Get " + std::to_string(kVideoCoin), {400, UIStyle::kButtonHeight});
    video.root->gameObject()->setName("videoBtn");
    // Counted up from the bottom edge: the middle of the plain button, half its height, a gap,
    // half the video button and its lip. The two stay apart if a height in UIStyle changes.
    Pin(video.root, {0.5f, 0},
        {0, plainY + UIStyle::kButtonSmallHeight / 2 + UIStyle::Space::m + UIStyle::kButtonHeight / 2 +
                UIStyle::kButtonLip});
    video.button->onClick.AddListener([panel] { panel->VideoBtnClic(); });
    UIMotion::Breathe(video.root);

    auto plain = UIButtons::Ghost(d.body, "Just " + std::to_string(panel->GetCoin()),
                                  {260, UIStyle::kButtonSmallHeight});
    plain.root->gameObject()->setName("cancelBtn");
    Pin(plain.root, {0.5f, 0}, {0, plainY});
    plain.button->onClick.AddListener([panel] { panel->CancelClick(); });
    panel->cancelText = plain.root->gameObject();
    // Hidden from the start; ObjVisible brings it up when the delay begun in RefreshUI ends.
    plain.root->gameObject()->SetActive(false);
    return d.root->gameObject();
}
