/*
 * Runs the skin strip shown over a run waiting at its start. Fill builds the view and ties it to
 * the run. Previewing an item goes through SetCheckSkin, which dresses the run's ball and lets
 * ShowUi pick the button that fits; the buttons then act on curItem. Buying and watching videos
 * both end in SelectSkin, which records the skin in selectBallId, and closing hands that id to the
 * run. LateUpdate keeps the view sized and standing above the ball.
 */
#include "Screens/SkinUiGame.h"

#include <algorithm>
#include <string>

#include "Art/UIIcons.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Bounds.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/SkinnedMeshRenderer.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/ScrollRect.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Records/MainSceneEvent.h"
#include "Records/TextFormat.h"
#include "Run/Ball.h"
#include "Run/GameManager.h"
#include "Screens/BallThemeItem.h"
#include "Screens/MenuLinks.h"
#include "Screens/ScreenSamples.h"
#include "Screens/SkinCatalogue.h"
#include "Screens/SkinLabelFonts.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;
using Pal = UIStyle::Palette;

namespace {

void Play(const char* sound) {
    AudioManager::Instance()->PlaySound(sound, true, false);
}

void Show(MyButton* b, bool shown) {
    if (b) b->gameObject()->SetActive(shown);
}

}  // namespace

// The number follows the fixed "06" directly, so 5 gives "065"; the button's font turns the prefix
// into its marks.
std::string SkinUiGame::VideoButtonText(int needed) {
    return "06" + std::to_string(needed);
}

void SkinUiGame::Awake() {
    type = UiType::Game;
}

void SkinUiGame::Start() {
    RefreshCoin();
    MainSceneBus::AddListener(MainSceneEvent::RefreshCoinLife, Engine::Ref<Engine::Component>(this),
                              [this](Engine::Component*) { RefreshCoin(); });
}

void SkinUiGame::OnEnable() {
    // Taken anew at each opening, so closing without a choice gives the run the skin stored in the
    // profile.
    selectBallId = PlayerLocalData::GetSelectBallSkin();
    RefreshCoin();
    // The view is the way back; its own button would only sit over it.
    if (skinViewButton) skinViewButton->SetActive(false);
}

void SkinUiGame::OnDisable() {
    if (skinViewButton) skinViewButton->SetActive(true);
}

float SkinUiGame::FitScale(float width, float height, float canvasScale) {
    // Sizes that cannot be measured leave the view at its full scale and keep the division below
    // away from zero.
    if (width <= 0 || height <= 0 || canvasScale <= 0) return 1.0f;
    // The column is the scale at which the whole reference screen fits the window. In a window
    // twice the reference width but of its height, with a canvas scale of 2, the column is min(2,
    // 1) = 1 and the view is drawn at 0.5. The outer min keeps the view from ever being enlarged.
    const float column = std::min(width / UIManager::kReferenceWidth, height / UIManager::kReferenceHeight);
    return std::min(1.0f, column / canvasScale);
}

float SkinUiGame::BallTopOnScreen() const {
    // A negative height means there is no ball to measure; LateUpdate tests for it and falls back
    // to a plain margin.
    if (!run || !run->mainCamera || !run->BallObj) return -1.0f;
    // The figure as drawn: a ball, or the taller character; not its trails or sparks.
    bool any = false;
    Engine::Bounds all;
    auto take = [&](Engine::Renderer* r) {
        if (!r->enabled() || !r->gameObject()->activeInHierarchy()) return;
        const Engine::Bounds b = r->bounds();
        // The first renderer's box starts the total. Growing a default box instead would pull in
        // whatever point that box lies at.
        if (!any) all = b;
        all.Encapsulate(b.min());
        all.Encapsulate(b.max());
        any = true;
    };
    for (auto* r : run->BallObj->gameObject()->GetComponentsInChildren<Engine::MeshRenderer>()) take(r);
    for (auto* r : run->BallObj->gameObject()->GetComponentsInChildren<Engine::SkinnedMeshRenderer>())
        take(r);
    // The middle of the box's top face, or half a unit above the ball's position when nothing is
    // drawn at the moment.
    const Vector3 top = any ? Vector3{all.center.x, all.max().y, all.center.z}
                            : run->BallObj->transform()->position() + Vector3{0, 0.5f, 0};
    return run->mainCamera->WorldToScreenPoint(top).y;
}

void SkinUiGame::LateUpdate() {
    Engine::Canvas* canvas = gameObject()->GetComponentInParent<Engine::Canvas>();
    // The view may sit in a nested canvas, so the scale and the pixel size are both taken from the
    // root.
    if (canvas) canvas = canvas->rootCanvas();
    // The scale factor is a divisor below, so a canvas without a usable one is left for a later
    // frame.
    if (!canvas || canvas->scaleFactor() <= 0) return;
    // The run's interface follows the window's width: in a wide window a view of its units would
    // stand over most of the screen's height. It keeps the size it has in the reference column.
    const Engine::Rect screen = canvas->pixelRect();
    const float s = FitScale(screen.width, screen.height, canvas->scaleFactor());
    auto* rt = static_cast<RectTransform*>(transform());
    // Written only when it differs, so a steady window does not set the scale every frame.
    if (rt->localScale().x != s) rt->setLocalScale({s, s, 1});
    // The ball it dresses waits low on the screen: the view stands just above it, so the preview
    // is seen.
    const float ballTop = BallTopOnScreen();
    // The ball's top is in screen pixels and the anchored position in canvas units. With the top
    // at 300, the screen's lower edge at 0 and a scale factor of 2, the view's bottom goes to 150
    // plus the margin. It is recomputed every frame, so the view follows the ball and the window.
    const float bottom = ballTop > 0 ? (ballTop - screen.y) / canvas->scaleFactor() + UIStyle::Space::s
                                     : UIStyle::Space::s * s;
    rt->setAnchoredPosition({rt->anchoredPosition().x, bottom});
}

void SkinUiGame::SetCheckSkin(BallThemeItem* item) {
    // The base method moves the preview mark and dresses the ball through ChangeBall; only the
    // buttons are left for this class to bring in line.
    SkinUi::SetCheckSkin(item);
    ShowUi(item);
}

void SkinUiGame::ChangeBall(int id) {
    if (run) run->ChangeBall(id);
}

void SkinUiGame::ShowUi(BallThemeItem* item) {
    // Stored even when null, which turns the action buttons' handlers into no-ops; what is on
    // screen then stays as it was.
    curItem = item;
    if (!item) return;
    if (item->IsUnlock()) {
        Show(skinBuyButton.get(), false);
        Show(skinVideoButton.get(), false);
        // An unlocked skin gets either the use button or the "In use" plate, never both, since
        // they share one place.
        Show(skinSelectButton.get(), !item->IsSelect);
        if (skinSelectedImage) skinSelectedImage->SetActive(item->IsSelect);
        return;
    }
    Show(skinSelectButton.get(), false);
    if (skinSelectedImage) skinSelectedImage->SetActive(false);
    using U = BallThemeItem::UnlockType;
    // A locked chest skin matches neither test and so shows no button at all. A coin skin at 500
    // reads "500", and a video skin needing 5 reads "065".
    Show(skinBuyButton.get(), item->unlockType == U::Coin);
    Show(skinVideoButton.get(), item->unlockType == U::Video);
    if (item->unlockType == U::Coin)
        if (skinBuyButton) UIButtons::SetCaption(skinBuyButton.get(), std::to_string(item->unlockValue));
    if (item->unlockType == U::Video)
        if (skinVideoButton) UIButtons::SetCaption(skinVideoButton.get(), VideoButtonText(item->unlockValue));
}

void SkinUiGame::SelectSkin() {
    Play(MusicName::btn);
    BallThemeItem* item = curItem.get();
    // The use button shows for unlocked skins only; a locked one is never taken into a run.
    if (!item || item->IsSelect || !item->IsUnlock()) return;
    // Marked before ShowUi, which reads the mark to replace the use button with the "In use"
    // plate.
    item->IsSelect = true;
    ShowUi(item);
    PlayerLocalData::SetSelectBallSkin(item->id);
    // Goes through the whole list instead of trusting selectSkin, so any other item still marked
    // loses its mark.
    for (const auto& other : items)
        if (other && other.get() != item && other->IsSelect) other->UnSelect();
    // Assigned directly: the loop above has already done the unselecting that SetSelectSkin would
    // do.
    selectSkin = item;
    // The id that ClickClose gives to the run; without this line, closing would bring back the
    // earlier skin.
    selectBallId = item->id;
}

void SkinUiGame::BuySkin() {
    BallThemeItem* item = curItem.get();
    if (!item) return;
    // With 400 coins and a price of 500 nothing is charged or unlocked: the shop opens with the
    // tip, and the player has to press buy again afterwards. A balance equal to the price is
    // enough.
    if (PlayerLocalData::Coin() < item->unlockValue) {
        UIManager::Instance()->ShowPanel(UIManager::UIType::COINSHOP, true);
        UIManager::Instance()->ShowTip(kLackOfCoins, kTipSeconds);
        return;
    }
    Play(MusicName::pay);
    PlayerLocalData::SetCoin(PlayerLocalData::Coin() - item->unlockValue);
    // Stored before SelectSkin is called, as that method turns away any item whose IsUnlock is
    // still false.
    PlayerLocalData::SetThemeUnlock(item->id, 1);
    BrindleTools::OurGameAnalysis::Event("coin_get_theme", std::to_string(item->id));
    item->RefreshUi();
    RefreshCoin();
    ShowUi(item);
    // A bought skin is put to use straight away, without a press on the use button.
    SelectSkin();
}

void SkinUiGame::VideoSkin() {
    Play(MusicName::btn);
    BallThemeItem* item = curItem.get();
    if (!item) return;
    // The skin asked for is the one the answer pays for, whatever is previewed by then.
    const Engine::Ref<BallThemeItem> asked(item);
    const Engine::Ref<SkinUiGame> self(this);
    MenuLinks::RequestRewardedVideo(
        "theme_video", std::to_string(item->id), this, [self, asked](bool success) {
            // The answer can come after the view or the item is gone. Then, as after a failed
            // video, nothing is counted.
            if (!success || !self || !asked) return;
            const int n = PlayerLocalData::GetThemeVideoTimes(asked->id) + 1;
            PlayerLocalData::SetThemeVideoTimes(asked->id, n);
            // Each success adds one to the stored count. For a skin needing 5, the first four only
            // redraw the item and the fifth unlocks it.
            if (n >= asked->unlockValue) {
                Play(MusicName::pay);
                BrindleTools::OurGameAnalysis::Event("video_get_theme", "theme" + std::to_string(asked->id));
                PlayerLocalData::SetThemeUnlock(asked->id, 1);
                // SelectSkin works on curItem, and the player may have moved to another skin
                // meanwhile, so it is pointed back at the skin asked for.
                self->curItem = asked;
                self->SelectSkin();
            }
            asked->RefreshUi();
        });
}

void SkinUiGame::OpenCoinShop() {
    Play(MusicName::btn);
    UIManager::Instance()->ShowPanel(UIManager::UIType::COINSHOP, true);
}

void SkinUiGame::ClickClose() {
    Play(MusicName::btn);
    // Passes the skin in use, not the previewed one, so a skin that was only tried on is not what
    // the run is given.
    if (run) run->CloseSkinView(selectBallId);
}

void SkinUiGame::RefreshCoin() {
    if (coinText) coinText->setText(TextFormat::FormatN0(PlayerLocalData::Coin()));
}

// ---- the view's content

SkinUiGame* SkinUiGame::Fill(GameManager& run, Engine::SceneObject* skinView) {
    // Builds the view once per object: a second call returns the component already there and
    // builds nothing.
    if (!skinView) return nullptr;
    if (auto* existing = skinView->GetComponent<SkinUiGame>()) return existing;
    const bool wasActive = skinView->activeSelf();
    // Built while inactive so no item draws before the view knows its run.
    skinView->SetActive(false);
    auto* view = skinView->AddComponent<SkinUiGame>();
    view->run = Engine::Ref<GameManager>(&run);
    auto* root = static_cast<RectTransform*>(skinView->transform());
    // Placed and scaled from its bottom edge (LateUpdate).
    root->setPivot({0.5f, 0});
    root->setSizeDelta({root->sizeDelta().x, kViewHeight});
    root->setAnchoredPosition({root->anchoredPosition().x, UIStyle::Space::s});
    if (run.hud.skinViewBtn) view->skinViewButton = run.hud.skinViewBtn->gameObject();

    // The bottom row: the balance with the way to the shop, the button for the previewed skin,
    // the close button.
    auto* bottom = UIKit::BottomStrip("buttons", root, UIStyle::kButtonSmallHeight, UIStyle::Space::s,
                                      UIStyle::Space::m);
    UICoinCounter* coins = UIBadges::CoinCounter(bottom, true, "coinCounter");
    auto* coinRt = static_cast<RectTransform*>(coins->transform());
    // Anchored to the strip's left end and moved in by half its width; the close button mirrors
    // this on the right.
    coinRt->setAnchorMin({0, 0.5f});
    coinRt->setAnchorMax({0, 0.5f});
    coinRt->setAnchoredPosition({coinRt->sizeDelta().x / 2, 0});
    view->coinText = coins->amount;
    if (coins->plus) coins->plus->onClick.AddListener([view] { view->OpenCoinShop(); });
    view->closeButton = UIButtons::Close(bottom);
    auto* closeRt = static_cast<RectTransform*>(view->closeButton->transform());
    closeRt->setAnchorMin({1, 0.5f});
    closeRt->setAnchorMax({1, 0.5f});
    closeRt->setAnchoredPosition({-closeRt->sizeDelta().x / 2, 0});
    view->closeButton->onClick.AddListener([view] { view->ClickClose(); });
    // The callback is kept by the run, which may outlast the view, so it holds a checked reference
    // and does nothing once the view is gone.
    const Engine::Ref<SkinUiGame> viewRef(view);
    run.skinViewBack = [viewRef] {
        if (viewRef) viewRef->ClickClose();
    };

    // The strip of skins, scrolling sideways.
    auto* area = UIKit::TopStrip("scrollRect", root, kItemHeight + 2 * UIStyle::Space::xs, UIStyle::Space::s,
                                 UIStyle::Space::m);
    auto* viewport = UIKit::Stretch("viewport", area);
    viewport->gameObject()->AddComponent<Engine::RectMask2D>();
    const int n = static_cast<int>(SkinCatalogue::Entries().size());
    // One gap fewer than there are items: 14 skins take 14 widths and 13 gaps.
    const float rowWidth = n * kItemWidth + (n - 1) * UIStyle::Space::xs;
    // Anchored at the viewport's left edge with its centre half a row in, so the strip starts with
    // the first skin in sight.
    auto* content = UIKit::Node("content", viewport, {0, 0.5f}, {rowWidth / 2, 0}, {rowWidth, kItemHeight});
    content->setPivot({0.5f, 0.5f});
    auto* scroll = area->gameObject()->AddComponent<Engine::ScrollRect>();
    scroll->vertical = false;
    scroll->setViewport(viewport);
    scroll->setContent(content);
    view->scrollRect = scroll;
    // A node of its own for the items, because BuildItems resizes the node it is given and adds a
    // gap to the height. The scrolled content keeps the exact height of one item.
    auto* rows = UIKit::Node("rows", content, {0.5f, 1}, {0, 0}, {rowWidth, kItemHeight});
    rows->setPivot({0.5f, 1});
    // As many columns as there are skins makes the grid a single row.
    view->BuildItems(rows, n, kItemWidth, kItemHeight, UIStyle::Space::xs);
    rows->setAnchoredPosition({0, 0});

    // In the middle of the bottom row, one at a time.
    const Vector2 size{220, UIStyle::kButtonSmallHeight};
    auto select =
        UIButtons::Make(bottom, UIButtons::Kind::Primary, "Use", size, UIIcons::kCheck, "skinSelectButton");
    view->skinSelectButton = select.button;
    select.button->onClick.AddListener([view] { view->SelectSkin(); });
    auto buy =
        UIButtons::Make(bottom, UIButtons::Kind::Secondary, "0", size, UIIcons::kCoin, "skinBuyButton");
    view->skinBuyButton = buy.button;
    buy.button->onClick.AddListener([view] { view->BuySkin(); });
    // The 0 is only there until ShowUi writes the number for the previewed skin; the buy button's
    // "0" likewise.
    auto video =
        UIButtons::Make(bottom, UIButtons::Kind::Reward, VideoButtonText(0), size, "", "skinVideoButton");
    view->skinVideoButton = video.button;
    if (video.label) {
        // Its label reads the videos needed after a play mark and a times sign.
        video.label->setFont(SkinLabelFonts::VideoButton());
        video.label->gameObject()->setName("Text");
    }
    if (buy.label) buy.label->gameObject()->setName("Text");
    if (select.label) select.label->gameObject()->setName("Text");
    video.button->onClick.AddListener([view] { view->VideoSkin(); });
    auto* selected = UIKit::Node("skinSelectedImage", bottom, {0.5f, 0.5f}, {kActionX, 0}, size);
    UIKit::Rounded(selected, Pal::well, UIStyle::PillRadius(size.y));
    UIKit::Icon(UIKit::Node("mark", selected, {0.5f, 0.5f}, {-70, 0}, {36, 36}), "glyph", UIIcons::kCheck, 32,
                Pal::success);
    UIKit::Label(selected, "Text", "In use", TextStyle::Button, Pal::success)
        ->rectTransform()
        ->setAnchoredPosition({20, 0});
    view->skinSelectedImage = selected->gameObject();
    for (auto* b : {select.root, buy.root, video.root}) b->setAnchoredPosition({kActionX, 0});
    // Nothing is previewed yet, so no action applies; the first ShowUi with an item brings up the
    // one that does.
    for (MyButton* b : {select.button, buy.button, video.button}) b->gameObject()->SetActive(false);
    selected->gameObject()->SetActive(false);

    // The object gets back the state it came with, so filling a hidden view does not open it.
    skinView->SetActive(wasActive);
    return view;
}

void SkinUiGame::RegisterWithRun() {
    // The lambda drops the view that Fill returns, as the run's hook has no use for it.
    GameManager::fillSkinView = [](GameManager& run, Engine::SceneObject* skinView) { Fill(run, skinView); };
}

void SkinUiGame::RegisterPreview() {
    ScreenPreviews::Register("THEME_GAME", [](Engine::App&) {
        ScreenSamples::RunSkinView();
        // A locked video skin previewed on the run's ball, its video button showing.
        GameManager* run = GameManager::Instance();
        SkinUiGame* view = run && run->hud.skinView ? run->hud.skinView->GetComponent<SkinUiGame>() : nullptr;
        // Any missing piece, be it the run, its view or the item, ends the preview here with just
        // the open view. BtnCheck is called on the item itself, so the preview takes the item's
        // own path.
        if (BallThemeItem* item = view ? view->Item(kPreviewSkin) : nullptr) item->BtnCheck();
    });
}
