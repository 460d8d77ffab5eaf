/*
 * Fills a scrolling grid with one icon for each catalogue entry, spread over time. Start copies
 * the list, sizes the grid and adds the first icon; Update then adds up frame time and calls
 * AddIcon for the next one until the index reaches the end of the list. BuildTemplate supplies the
 * grid and the icon template that both depend on, and hiding the panel posts the red-dot notice.
 */
#include "Screens/MoreGamePanel.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Routine.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/ScrollRect.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIMotion.h"
#include "Panel/UIStyle.h"
#include "Promotion/AppIcon.h"
#include "Promotion/PromoManager.h"
#include "Records/MainSceneEvent.h"
#include "Screens/PreviewBackdrop.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::SceneObject;
using Pal = UIStyle::Palette;
using Space = UIStyle::Space;

namespace {
constexpr float kCardWidth = 620;
constexpr float kCardHeight = 660;

// Opens the dialog once the catalogue's download has ended, as a player tapping the main menu's
// button after start-up would see it.
class PreviewOpener : public Engine::Component {
public:
    void Start() override { StartRoutine(Open()); }

private:
    Engine::Routine Open() {
        // A missing promotion manager ends the wait as well, so the preview opens with an empty
        // list instead of waiting forever.
        co_await Engine::WaitUntil([] {
            auto* promo = PromoManager::GetInstance();
            return !promo || promo->catalogueFetched();
        });
        UIManager::Instance()->ShowPanel(UIManager::UIType::MOREGAME, true);
    }
};
}  // namespace

void MoreGamePanel::Start() {
    // This copies the vector, so later changes to the catalogue's own list neither move the
    // entries under index nor alter the count; the entries themselves stay shared.
    if (auto* promo = PromoManager::GetInstance()) appList = promo->appList;
    if (content) {
        // Whole rows only: a last row that is not full lies below the grid's rectangle.
        const int rows = col > 0 ? static_cast<int>(appList.size()) / col : 0;
        content->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                           iconHeight * static_cast<float>(rows));
    }
    if (empty_) empty_->SetActive(appList.empty());
    AddIcon();
}

void MoreGamePanel::Update() {
    // Once index has reached the end, nothing below runs again; for an empty list that holds from
    // the first frame.
    if (static_cast<size_t>(index) >= appList.size()) return;
    delayTime += Engine::Time::deltaTime;
    if (delayTime > kAddInterval) {
        // The timer restarts from zero and does not carry the excess over, so a long frame still
        // adds one icon and not a burst.
        delayTime = 0;
        AddIcon();
    }
}

void MoreGamePanel::AddIcon() {
    if (static_cast<size_t>(index) >= appList.size() || !content || col <= 0) return;
    SceneObject* made = Engine::Resources::Instantiate(iconPrefab, content.get());
    AppIcon* icon = made ? made->GetComponent<AppIcon>() : nullptr;
    if (!icon) {
        Engine::Log::Error("MoreGamePanel", "icon template ", iconPrefab, " has no AppIcon");
        // An instance without the component is removed again, so no blank cell stays in the grid.
        if (made) Engine::Destroy(made);
        // Moving index to the end stops Update from retrying, which would log the same error at
        // every interval.
        index = static_cast<int>(appList.size());
        return;
    }
    icon->isDefault = false;
    icon->index = index;
    icon->isShowName = true;
    auto* rt = static_cast<RectTransform*>(made->transform());
    const float cell = content->rect().width / static_cast<float>(col);
    rt->setAnchorMin({0, 1});
    rt->setAnchorMax({0, 1});
    // The anchors sit at the grid's top left, so rows go down in negative y and the halves aim at
    // cell centres. With 3 columns and rows 136 high, index 4 is column 1 of row 1: x is 1.5 cells
    // and y is -204.
    rt->setAnchoredPosition({cell * (static_cast<float>(index % col) + 0.5f),
                             -iconHeight * (static_cast<float>(index / col) + 0.5f)});
    rt->setLocalScale({1, 1, 1});
    UIMotion::PopIn(rt);
    ++index;
}

void MoreGamePanel::OnHide(bool animation) {
    UIBase::OnHide(animation);
    MainSceneBus::PostNotification(MainSceneEvent::TaskRedRefresh, this);
}

void MoreGamePanel::CloseClick() {
    UIManager::Instance()->HidePanel(UIManager::UIType::MOREGAME, true);
}

void MoreGamePanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplate, &MoreGamePanel::BuildTemplate);
}

void MoreGamePanel::RegisterPreview() {
    ScreenPreviews::Register("MOREGAME", [](Engine::App&) {
        PreviewBackdrop::Show();
        // The dialog does not exist yet, so the waiting routine needs another live object to run
        // on: the panel manager's.
        UIManager::Instance()->gameObject()->AddComponent<PreviewOpener>();
    });
}

SceneObject* MoreGamePanel::BuildTemplate(Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "MoreGamePanel", {kCardWidth, kCardHeight}, "More Games", true);
    auto* panel = d.root->gameObject()->AddComponent<MoreGamePanel>();
    d.Wire(panel);
    panel->iconPrefab = AppIcon::kIconTemplate;
    // The handler captures the panel made just above, which sits on the root of the same dialog as
    // the button.
    d.close->onClick.AddListener([panel] {
        AudioManager::Instance()->PlaySound(MusicName::btn);
        panel->CloseClick();
    });

    // A well the grid scrolls in, clipped to it.
    auto* view = UIKit::Stretch("scrollView", d.body);
    UIKit::Rounded(view, Pal::surface, UIStyle::Radius::medium)->raycastTarget = true;
    // The viewport is inset from the well, so icons are cut off before they reach its rounded
    // edge.
    auto* viewport = UIKit::Stretch("viewport", view, Space::s);
    viewport->gameObject()->AddComponent<Engine::RectMask2D>();
    auto* catcher = viewport->gameObject()->AddComponent<Engine::Image>();
    catcher->setColor(Engine::Color::clear());  // drags start anywhere in the view
    // The height is zero only until Start, which knows the number of rows. With the pivot on the
    // top edge the grid then grows downwards and its first row stays in place.
    auto* grid = UIKit::TopStrip("content", viewport, 0);
    grid->setPivot({0.5f, 1});
    auto* scroll = view->gameObject()->AddComponent<Engine::ScrollRect>();
    scroll->horizontal = false;
    scroll->setViewport(viewport);
    scroll->setContent(grid);
    panel->content = grid;

    // The message is a child of the well and not of the grid, so it does not scroll. It starts
    // hidden, and Start shows it if the list turns out empty.
    auto* empty =
        UIKit::Label(view, "empty", "No games to show right now.\nCheck back soon!", TextStyle::Body,
                     Pal::textSecondary, Engine::TextAnchor::MiddleCenter, {480, 120});
    panel->empty_ = empty->gameObject();
    empty->gameObject()->SetActive(false);
    return d.root->gameObject();
}
