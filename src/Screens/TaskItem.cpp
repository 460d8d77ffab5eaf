/*
 * Builds one row of the task list and keeps it in step with the TaskData it was last given.
 * BuildTemplate makes the node tree once and stores in the component the references, sprites and
 * colour pairs that RefreshData later picks from. InitData binds a task and redraws; a press on
 * the button goes through BtnGetClick to the task manager and ends in another redraw. Because rows
 * are reused for different tasks, RefreshData has to set both states of whatever depends on the
 * task, not just the one that applies.
 */
#include "Screens/TaskItem.h"

#include <string>

#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UIStyle.h"
#include "Profile/TaskData.h"
#include "Profile/TaskManager.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::Color;
using Engine::Image;
using Engine::RectTransform;
using Engine::Sprite;
using Pal = UIStyle::Palette;

namespace {

// Finds the button's parts by node name: face and lip among its direct children, the caption at
// any depth. A missing node is skipped, but one that is found must carry its Image or Text, as the
// component is used without a check.
void Recolour(MyButton* button, const TaskItem::ButtonLook& look) {
    if (!button) return;
    Engine::Transform* t = button->transform();
    if (auto* f = t->Find("face")) f->gameObject()->GetComponent<Image>()->setColor(look.face);
    if (auto* l = t->Find("lip")) l->gameObject()->GetComponent<Image>()->setColor(look.lip);
    if (auto* c = t->FindDeep("Text")) c->gameObject()->GetComponent<Engine::Text>()->setColor(look.text);
}

}  // namespace

// Keeps the pointer and not a copy, so the task has to outlive its stay in this row. With null,
// RefreshData returns early and the press handler treats the row as not reached.
void TaskItem::InitData(TaskData* data, int /*index*/) {
    curData = data;
    RefreshData();
}

void TaskItem::RefreshData() {
    const TaskData* d = curData;
    if (!d) return;
    // Only a daily task can show as claimed: one with completeCount 1 trades the button for the
    // mark, while an achievement keeps its button whatever its count. The two share one place, so
    // they are switched as opposites.
    const bool claimedToday = !d->isAchievement && d->completeCount > 0;
    if (getBtn) getBtn->gameObject()->SetActive(!claimedToday);
    if (compeletIcon) compeletIcon->SetActive(claimedToday);

    // Used below as an index into the two-entry looks: 3 of 5 gives false and entry 0, 5 of 5
    // gives true and entry 1.
    const bool reached = d->completeValue >= d->taskNum;
    if (progress) {
        // The cast comes before the division, since 3 / 5 in integers would be 0 and not 0.6. A
        // target of zero or less counts as a full bar and avoids dividing by zero.
        progress->setValue(
            d->taskNum > 0 ? static_cast<float>(d->completeValue) / static_cast<float>(d->taskNum) : 1.0f);
        if (progress->fill)
            if (auto* img = progress->fill->gameObject()->GetComponent<Image>())
                img->setColor(progressSp[reached]);
    }
    if (progressText)
        progressText->setText(std::to_string(d->completeValue) + "/" + std::to_string(d->taskNum));
    if (desText) desText->setText(d->Description());
    if (valueText) valueText->setText(std::to_string(d->rewardNum));
    Recolour(getBtn.get(), btnSp[reached]);

    if (rewardIcon) {
        // Any reward type other than POWER is drawn as coins.
        const bool energy = d->rewardType == TaskData::RewardType::POWER;
        rewardIcon->setSprite(rewardSp[energy ? 1 : 0]);
    }
    const int type = static_cast<int>(d->taskType);
    // Task types count from 1 and the array from 0, so type 1 takes entry 0 and type 6 takes entry
    // 5. A type outside the range leaves the icon as it was; the range must not grow past the
    // entries of iconSp.
    if (icon && type >= TaskData::kFirstTaskType && type <= TaskData::kLastTaskType)
        icon->setSprite(iconSp[static_cast<size_t>(type - 1)]);
}

void TaskItem::BtnGetClick() {
    AudioManager* audio = AudioManager::Instance();
    TaskManager* tasks = TaskManager::Instance();
    // With no task, no manager or an unmet target, Claim is not called at all and nothing is
    // redrawn.
    if (!curData || !tasks || curData->completeValue < curData->taskNum) {
        audio->PlaySound(MusicName::btn);
        return;
    }
    // Read before the claim, so the tip names the reward as it stood at the press even if claiming
    // were to alter the record.
    const int amount = curData->rewardNum;
    switch (tasks->Claim(*curData, this)) {
        case TaskManager::ClaimResult::PaidCoins:
            audio->PlaySound(MusicName::getgold);
            UIManager::Instance()->ShowTip("Got " + std::to_string(amount) + " coins.", kTipSeconds);
            break;
        case TaskManager::ClaimResult::PaidEnergy:
            audio->PlaySound(MusicName::getEnergy);
            UIManager::Instance()->ShowTip("Got " + std::to_string(amount) + " energy.", kTipSeconds);
            break;
        // Claim makes its own decision on top of the check above; both refusals sound like a plain
        // tap and show no tip.
        case TaskManager::ClaimResult::AlreadyClaimed:
        case TaskManager::ClaimResult::NotReached:
            audio->PlaySound(MusicName::btn);
            break;
        case TaskManager::ClaimResult::PaidNothing:
            break;
    }
    // Redraws after every result of Claim, so a daily task that now counts as claimed swaps its
    // button for the mark without a reload of the list.
    RefreshData();
}

// ---- template ---------------------------------------------------------------------------------

Engine::SceneObject* TaskItem::BuildTemplate(Engine::Transform* parent) {
    const float h = kRowHeight;
    auto* root = UIKit::Node("TaskItem", parent, {0.5f, 1.0f}, {}, {560, h});
    auto* item = root->gameObject()->AddComponent<TaskItem>();

    auto* bg = UIKit::Stretch("bg", root);
    // Half the gap is taken from the top and half from the bottom, so rows stacked edge to edge
    // show a full Space::xs between their cards.
    bg->setOffsetMin({0, UIStyle::Space::xs / 2});
    bg->setOffsetMax({0, -UIStyle::Space::xs / 2});
    UIKit::Rounded(bg, Pal::surfaceRaised, UIStyle::Radius::medium)->raycastTarget = false;

    const float pad = UIStyle::Space::m;
    // What the task counts, on a small tile.
    const float tile = 84;
    auto* tileRt = UIKit::Node("iconTile", root, {0, 0.5f}, {pad + tile / 2, 0}, {tile, tile});
    UIKit::Rounded(tileRt, Pal::surface, UIStyle::Radius::small)->raycastTarget = false;
    item->icon = UIKit::Icon(tileRt, "icon", UIIcons::kTrophy, 56);
    // The order is fixed by RefreshData, which reads entry type - 1: the lock is for type 1, the
    // video for type 3, the crown for type 6.
    item->iconSp = {
        Engine::Resources::Load<Sprite>(UIIcons::kLock),  Engine::Resources::Load<Sprite>(UIIcons::kTrophy),
        Engine::Resources::Load<Sprite>(UIIcons::kVideo), Engine::Resources::Load<Sprite>(UIIcons::kHeart),
        Engine::Resources::Load<Sprite>(UIIcons::kStar),  Engine::Resources::Load<Sprite>(UIIcons::kCrown)};

    // The description over the bar and its count.
    const float left = pad + tile + UIStyle::Space::l;
    // The button is 140 wide and ends pad short of the row's edge, so this must stay at least pad
    // + 140 or the description would run under it.
    const float right = 168;  // the reward column
    // Two lines at most, at one size for every row; only a longer text shrinks.
    auto* des = UIKit::Label(root, "desText", "", TextStyle::Body, Pal::textPrimary,
                             Engine::TextAnchor::MiddleLeft, {100, 60});
    des->setFont(UIStyle::BoldFont());
    des->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    des->setLineSpacing(0.9f);
    des->setResizeTextForBestFit(true);
    des->setResizeTextMinSize(UIStyle::kBadgeSize);
    des->setResizeTextMaxSize(26);
    auto* drt = des->rectTransform();
    // Stretched across the row at mid height, the offsets below replace the size given at
    // creation: the box runs from 2 to 66 above the middle, 64 high.
    drt->setAnchorMin({0, 0.5f});
    drt->setAnchorMax({1, 0.5f});
    drt->setPivot({0, 0.5f});
    drt->setOffsetMin({left, 2});
    drt->setOffsetMax({-right, 66});
    item->desText = des;

    auto* barArea = UIKit::Node("barArea", root, {0, 0.5f}, {}, {10, 40});
    // The same stretch for the lower half, from 12 to 48 below the middle, which keeps the bar
    // clear of the description.
    barArea->setAnchorMin({0, 0.5f});
    barArea->setAnchorMax({1, 0.5f});
    barArea->setOffsetMin({left, -48});
    barArea->setOffsetMax({-right, -12});
    const float barWidth = 150;
    auto* bar = UIControls::ProgressBar(barArea, barWidth, 22, Pal::accent, "progress");
    auto* brt = static_cast<RectTransform*>(bar->transform());
    brt->setAnchorMin({0, 0.5f});
    brt->setAnchorMax({0, 0.5f});
    brt->setPivot({0, 0.5f});
    brt->setAnchoredPosition({0, 0});
    item->progress = bar;
    // Indexed by whether the target is met, so the accent colour has to come first.
    item->progressSp = {Pal::accent, Pal::success};
    auto* count = UIKit::Label(barArea, "progressText", "0/0", TextStyle::Caption, Pal::textSecondary,
                               Engine::TextAnchor::MiddleLeft, {110, 36});
    auto* crt = count->rectTransform();
    crt->setAnchorMin({0, 0.5f});
    crt->setAnchorMax({0, 0.5f});
    crt->setPivot({0, 0.5f});
    // Starts Space::s after the bar's end, so it follows when barWidth changes.
    crt->setAnchoredPosition({barWidth + UIStyle::Space::s, 0});
    count->setResizeTextForBestFit(true);
    count->setResizeTextMinSize(16);
    count->setResizeTextMaxSize(UIStyle::kCaptionSize);
    item->progressText = count;

    // The reward over the claim button.
    auto* reward = UIKit::Node("reward", root, {1, 0.5f}, {-pad - 70, 34}, {140, 40});
    // Coins at 0 and energy at 1, as RefreshData picks them.
    item->rewardSp = {Engine::Resources::Load<Sprite>(UIIcons::kCoin),
                      Engine::Resources::Load<Sprite>(UIIcons::kEnergy)};
    item->rewardIcon = UIKit::Icon(reward, "rewardIcon", UIIcons::kCoin, 36);
    item->rewardIcon->rectTransform()->setAnchoredPosition({-34, 0});
    auto* value = UIKit::Label(reward, "valueText", "0", TextStyle::Number, Pal::coinGoldLight,
                               Engine::TextAnchor::MiddleLeft, {96, 40});
    value->setFontSize(30);
    value->rectTransform()->setAnchoredPosition({36, 0});
    item->valueText = value;

    auto get = UIButtons::Make(root, UIButtons::Kind::Reward, "Claim", {140, 60}, "", "getBtn");
    get.root->setAnchorMin({1, 0.5f});
    get.root->setAnchorMax({1, 0.5f});
    get.root->setAnchoredPosition({-pad - 70, -26 + UIStyle::kButtonLip / 2});
    // The lambda holds a plain pointer; the item sits on the root that this button hangs under.
    get.button->onClick.AddListener([item] { item->BtnGetClick(); });
    item->getBtn = get.button;
    // Muted for an unmet target, green for a met one. Recolour puts these over the colours the
    // button was made with at each refresh.
    item->btnSp = {ButtonLook{Pal::secondaryDeep, Color::Lerp(Pal::secondaryDeep, Pal::shadow, 0.45f),
                              Pal::textSecondary},
                   ButtonLook{Pal::success, Pal::successDeep, Pal::textPrimary}};

    // Laid over the claim button's place, 70 + pad in from the right edge, and hidden until
    // RefreshData finds a claimed daily task.
    auto* done = UIKit::Node("compeletIcon", root, {1, 0.5f}, {-pad - 70, -26}, {140, 56});
    UIKit::Rounded(done, Color{Pal::success.r, Pal::success.g, Pal::success.b, 0.18f},
                   UIStyle::PillRadius(56))
        ->raycastTarget = false;
    UIKit::Icon(done, "check", UIIcons::kCheck, 30, Pal::success)
        ->rectTransform()
        ->setAnchoredPosition({-34, 0});
    UIKit::Label(done, "Text", "Done", TextStyle::Button, Pal::success)->setFontSize(UIStyle::kCaptionSize);
    done->Find("Text")->gameObject()->GetComponent<Engine::Text>()->rectTransform()->setAnchoredPosition(
        {14, 0});
    done->gameObject()->SetActive(false);
    item->compeletIcon = done->gameObject();
    return root->gameObject();
}

void TaskItem::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}
