/*
 * Plays an in-house promotional video on a full-screen panel and reports once per showing whether
 * it was watched to the end. BuildTemplate makes the canvas with its manager and panel;
 * RefreshPanel stores the callback, holds the back key, silences the menu music and starts the
 * video. Update then moves the showing on by video time: first the countdown, then the skip button
 * and banner, and last the end picture with the close button. Closing and giving up both end in
 * Answer, which undoes what RefreshPanel took and calls the callback.
 */
#include "Screens/AdsPanel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Ads/AdSettings.h"
#include "Ads/OurAdsManager.h"
#include "Art/AdArtwork.h"
#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "BrindleTools/PlatformTool.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Input.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RawImage.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/Video/VideoPlayer.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStarRow.h"
#include "Panel/UIStyle.h"
#include "Sound/AudioManager.h"

using Engine::Color;
using Engine::Image;
using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "AdsPanel";
constexpr const char* kAppTitle = "Orbit Hop";
constexpr float kTopRowY = -64;  // centre of the top row, from the column's top
constexpr float kTimeBadgeWidth = 116;
constexpr Vector2 kBannerSize{640, 160};
constexpr float kBannerY = -186;
constexpr Vector2 kEndCardSize{600, 900};
constexpr float kHeroSize = 392;

// Both anchors sit at one point, so the element keeps its size; pos runs from there to the pivot.
// Anchor {1, 1} with pivot {1, 0.5} and pos {-20, -64} puts the right edge 20 units in and the
// centre 64 below the top.
void Pin(RectTransform* rt, Vector2 anchor, Vector2 pivot, Vector2 pos) {
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setPivot(pivot);
    rt->setAnchoredPosition(pos);
}

Engine::Text* TextAt(Engine::Transform* parent, const char* name, const std::string& text, TextStyle style,
                     Color colour, Vector2 anchor, Vector2 pivot, Vector2 pos, Vector2 size,
                     Engine::TextAnchor align = Engine::TextAnchor::MiddleCenter) {
    auto* t = UIKit::Label(parent, name, text, style, colour, align, size);
    t->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    Pin(t->rectTransform(), anchor, pivot, pos);
    return t;
}

Image* Picture(Engine::Transform* parent, const char* name, const char* sprite, Vector2 size) {
    auto* rt = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, size);
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->setSprite(Engine::Resources::Load<Engine::Sprite>(sprite));
    // Pictures take no touches, so a tap on one reaches the linked banner or card behind it.
    img->raycastTarget = false;
    return img;
}

// A whole element that opens the store page when tapped (its graphic catches the touch).
void LinksToStore(AdsPanel* panel, RectTransform* rt, Engine::Graphic* target) {
    auto* button = rt->gameObject()->AddComponent<MyButton>();
    button->setTargetGraphic(target);
    button->colors.highlightedColor = Color::white();
    button->colors.pressedColor = Color{0.9f, 0.9f, 0.94f, 1};
    // The bare pointer is good as long as the panel lives, and the callers put these elements
    // under the panel itself.
    button->onClick.AddListener([panel] { panel->LinkApp(); });
}

// The promoted app's banner: its strip of sky, the icon, name and a GET button.
SceneObject* BuildBanner(AdsPanel* panel, Engine::Transform* column) {
    auto* rt = UIKit::Node("banner", column, {0.5f, 1}, {0, kBannerY}, kBannerSize);
    UIKit::Shadow(rt, UIStyle::kCardShadow, 40);
    auto* art = UIKit::Stretch("art", rt)->gameObject()->AddComponent<Image>();
    art->setSprite(Engine::Resources::Load<Engine::Sprite>(AdArtwork::kBannerArt));
    LinksToStore(panel, rt, art);
    auto* icon = Picture(rt, "icon", AdArtwork::kAppIcon, {112, 112});
    Pin(icon->rectTransform(), {0, 0.5f}, {0, 0.5f}, {UIStyle::Space::l, 0});
    const float textX = UIStyle::Space::l + 112 + UIStyle::Space::m;
    TextAt(rt, "title", kAppTitle, TextStyle::Heading, Pal::textPrimary, {0, 0.5f}, {0, 0.5f}, {textX, 20},
           {300, 52}, Engine::TextAnchor::MiddleLeft);
    TextAt(rt, "subtitle", "Hop to the beat  \xC2\xB7  Free", TextStyle::Caption, Pal::textSecondary,
           {0, 0.5f}, {0, 0.5f}, {textX, -24}, {300, 34}, Engine::TextAnchor::MiddleLeft);
    auto get = UIButtons::Pill(rt, "GET", "", Pal::primary, UIStyle::kPillHeight);
    Pin(get.root, {1, 0.5f}, {1, 0.5f}, {-UIStyle::Space::l, 0});
    get.button->onClick.AddListener([panel] { panel->LinkApp(); });
    return rt->gameObject();
}

// The end picture over the video's last frame: the app's card with its picture, name, rating
// and an install button.
SceneObject* BuildEndPicture(AdsPanel* panel, Engine::Transform* parent) {
    auto* root = UIKit::Stretch("endPic", parent);
    // The app's own sky, as its store page would show it, over the video's last frame.
    auto* sky = UIKit::Stretch("sky", root)->gameObject()->AddComponent<Image>();
    sky->setSprite(PanelArt::VerticalGradient(AdArtwork::SkyTop(), AdArtwork::SkyBottom()));
    auto card = UIKit::Card(root, "card", kEndCardSize, {0, -24});
    LinksToStore(panel, card.root, card.face);
    const float top = UIStyle::Space::l;
    auto* hero = Picture(card.root, "art", AdArtwork::kEndArt, {kHeroSize, kHeroSize});
    Pin(hero->rectTransform(), {0.5f, 1}, {0.5f, 1}, {0, -top});
    auto* iconRt = UIKit::Node("icon", card.root, {0.5f, 1}, {}, {132, 132});
    // The icon's centre lies on the picture's bottom edge, so half of its 132 units hang below;
    // the 66 in the y that follows comes from that.
    Pin(iconRt, {0.5f, 1}, {0.5f, 0.5f}, {0, -top - kHeroSize});
    UIKit::Shadow(iconRt, UIStyle::kButtonShadow, 30);
    auto* icon = iconRt->gameObject()->AddComponent<Image>();
    icon->setSprite(Engine::Resources::Load<Engine::Sprite>(AdArtwork::kAppIcon));
    icon->raycastTarget = false;
    // y is the top of the next element, counted down from the card's top; each step below takes
    // off the height of the one just placed, plus a gap where there is one.
    float y = -top - kHeroSize - 66 - UIStyle::Space::s;
    TextAt(card.root, "title", kAppTitle, TextStyle::Title, Pal::textPrimary, {0.5f, 1}, {0.5f, 1}, {0, y},
           {kEndCardSize.x - 64, 72});
    y -= 72;
    TextAt(card.root, "maker", "Brindle Games  \xC2\xB7  Free to play", TextStyle::Caption,
           Pal::textSecondary, {0.5f, 1}, {0.5f, 1}, {0, y}, {kEndCardSize.x - 64, 34});
    y -= 34 + UIStyle::Space::s;
    auto* stars = UIBadges::StarRow(card.root, 34, 5, 6);
    stars->Show(5, false);
    Pin(static_cast<RectTransform*>(stars->transform()), {0.5f, 1}, {0.5f, 1}, {0, y});
    y -= 34 + UIStyle::Space::m;
    TextAt(card.root, "tagline", "Hop from planet to planet and ride the gravity to the beat.",
           TextStyle::Body, Pal::textSecondary, {0.5f, 1}, {0.5f, 1}, {0, y}, {kEndCardSize.x - 96, 80});
    auto install = UIButtons::Primary(card.root, "Install", {UIStyle::kButtonWidth, UIStyle::kButtonHeight},
                                      UIIcons::kPlay);
    Pin(install.root, {0.5f, 0}, {0.5f, 0}, {0, UIStyle::Space::xl + UIStyle::kButtonLip});
    install.button->onClick.AddListener([panel] { panel->LinkApp(); });
    return root->gameObject();
}

// The skip question: give up the reward, or keep watching. Its card is the child "Image".
SceneObject* BuildTip(AdsPanel* panel, Engine::Transform* parent) {
    auto d = UIKit::Dialog(parent, "tip", {560, 470}, "Skip this ad?", false);
    // SkipBtn looks the card up by this name to animate it.
    d.card->gameObject()->setName("Image");
    TextAt(d.body, "message", "Watch to the end to get your reward.", TextStyle::Body, Pal::textSecondary,
           {0.5f, 1}, {0.5f, 1}, {0, 0}, {480, 80});
    auto keep = UIButtons::Primary(d.body, "Keep watching", {400, UIStyle::kButtonHeight});
    Pin(keep.root, {0.5f, 0}, {0.5f, 0}, {0, 96 + UIStyle::Space::m + UIStyle::kButtonLip});
    keep.button->onClick.AddListener([panel] { panel->ContinueBtn(); });
    auto giveUp = UIButtons::Ghost(d.body, "Give up", {400, UIStyle::kButtonSmallHeight});
    Pin(giveUp.root, {0.5f, 0}, {0.5f, 0}, {0, UIStyle::kButtonLip});
    giveUp.button->onClick.AddListener([panel] { panel->GiveUpBtn(); });
    return d.root->gameObject();
}

}  // namespace

// Rounds to whole seconds and stops at zero: 30 s of video at 12.6 s reads 17s, and with less than
// half a second left it reads 0s.
std::string AdsPanel::RemainingText(double length, double time) {
    return std::to_string(std::lround(std::max(0.0, length - time))) + "s";
}

// ---- Showing ----

void AdsPanel::Start() {
    // Put away until the manager opens it, unless a showing has begun already.
    if (!showing_) gameObject()->SetActive(false);
}

void AdsPanel::RefreshPanel(AdType type, std::function<void(bool)> callback) {
    adType = type;
    ShowVideoRewardFun = std::move(callback);
    pause = false;
    showing_ = true;
    // From here until Answer releases it, the back key is Update's to handle.
    if (UIManager* ui = UIManager::Current()) ui->HoldBackKey(Engine::Ref<Engine::Component>(this));
    // The video has a sound track of its own: the menu music waits for it.
    AudioManager* audio = AudioManager::Instance();
    // Remembered so that Answer resumes only music stopped here, and leaves alone music that was
    // silent before.
    pausedMenuMusic_ = audio && audio->BGM && audio->BGM->isPlaying();
    if (pausedMenuMusic_) audio->PauseBGM();
    // Answer only pauses the video, so a later showing finds it still open and skips the load.
    if (video && !video->isOpen() && !video->Load(kVideoPath))
        Engine::Log::Error(kLog, "the promotional video does not play");
    // Answer also gives back the key and the music taken above, so this check has to come after
    // them.
    if (!video || !video->isOpen()) {
        // Nothing to watch, nothing to earn.
        Answer(false);
        return;
    }
    // Rewinds, since an earlier showing leaves the video where it was closed.
    video->setTime(0);
    video->Play();
    if (screen) screen->setTexture(video->texture());
    // The panel is reused, so what the last showing left visible is put away first.
    for (auto* o : {&closeBtn, &skipBtn, &banner, &endPic, &tip})
        if (*o) (*o)->SetActive(false);
    if (imageTime) {
        imageTime->gameObject()->SetActive(true);
        // ShowSkip made this badge transparent in an earlier showing; full alpha brings it back.
        imageTime->setColor(Color::FromBytes(255, 255, 255, 255));
    }
    // A slide still running would go on moving the banner after it is set home.
    if (bannerTween_) bannerTween_->Kill();
    if (bannerRect_) bannerRect_->setAnchoredPosition(bannerHome_);
    if (textTime) textTime->setText(RemainingText(video->length(), 0));
}

void AdsPanel::Update() {
    if (!showing_ || !video) return;
    // B stands for the back key on every platform, Escape on Android only.
    const bool back = Engine::Input::GetKeyDown(Engine::KeyCode::B) ||
                      (Engine::Application::platform == Engine::RuntimePlatform::Android &&
                       Engine::Input::GetKeyDown(Engine::KeyCode::Escape));
    // Back answers the skip question by going on with the video, and closes the ad once the close
    // button is there. Before that it does nothing.
    if (back) {
        if (pause)
            ContinueBtn();
        else if (closeBtn && closeBtn->activeSelf())
            CloseBtn();
    }
    // Tested again because CloseBtn may just have ended the showing. While paused, the countdown
    // and the stages stand still.
    if (!showing_ || pause) return;
    if (screen && screen->texture() != video->texture()) screen->setTexture(video->texture());
    const double length = video->length();
    const double time = video->time();
    // Once reached, this branch is taken each frame until the panel is closed; ShowEnd only
    // switches objects on and off, so repeats change nothing. Returning keeps the skip button from
    // coming back.
    if (time >= length - kEndMargin) {
        ShowEnd();
        return;
    }
    // The activeSelf test lets ShowSkip run once, or the banner's slide would restart every frame.
    if (time >= kSkipAfterSeconds && skipBtn && !skipBtn->activeSelf()) ShowSkip();
    if (textTime) textTime->setText(RemainingText(length, time));
}

void AdsPanel::ShowEnd() {
    if (endPic) endPic->SetActive(true);
    if (closeBtn) closeBtn->SetActive(true);
    if (skipBtn) skipBtn->SetActive(false);
    if (imageTime) imageTime->gameObject()->SetActive(false);
}

void AdsPanel::ShowSkip() {
    skipBtn->SetActive(true);
    if (banner) banner->SetActive(true);
    // Only the badge's picture vanishes: its object stays active, because the seconds are a child
    // of it and go on counting.
    if (imageTime) imageTime->setColor(imageTime->color().WithAlpha(0));
    if (bannerRect_) {
        bannerRect_->setAnchoredPosition({bannerHome_.x, bannerHome_.y + kBannerDrop});
        RectTransform* rt = bannerRect_.get();
        const Vector2 home = bannerHome_;
        bannerTween_ = Engine::Tween::To<Vector2>([rt] { return rt->anchoredPosition(); },
                                                  [rt](Vector2 v) { rt->setAnchoredPosition(v); }, home,
                                                  kBannerSlideSeconds)
                           ->SetTarget(rt)
                           ->SetUpdate(true);
    }
}

// ---- Buttons ----

void AdsPanel::SkipBtn() {
    if (!video) return;
    // Stops Update's countdown and stages while the question is open; the video has to be paused
    // as well, or its time would run on.
    pause = true;
    video->Pause();
    if (!tip) return;
    tip->SetActive(true);
    if (Engine::Transform* card = tip->transform()->Find("Image")) {
        // A pop still running from an earlier tap would fight the new one over the scale.
        if (tipTween_) tipTween_->Kill();
        card->setLocalScale({kTipStartScale, kTipStartScale, 1});
        tipTween_ = Engine::Tween::DOScale(card, 1.0f, kTipPopSeconds)
                        ->SetEase(Engine::Ease::OutBack)
                        ->SetUpdate(true);
    }
}

// Reached from the Keep watching button and from the back key; clearing pause lets Update go on
// from the video time where it stopped.
void AdsPanel::ContinueBtn() {
    if (tip) tip->SetActive(false);
    pause = false;
    if (video) video->Play();
}

void AdsPanel::GiveUpBtn() {
    // CloseBtn judges by the video's time alone, so giving up within kRewardMargin of the end
    // still earns the reward.
    CloseBtn();
}

void AdsPanel::CloseBtn() {
    // Without the length test a video of length 0 at time 0 would pass the comparison and count as
    // watched.
    const bool watched =
        video && video->isOpen() && video->length() > 0 && video->time() >= video->length() - kRewardMargin;
    Answer(watched);
}

void AdsPanel::Answer(bool watched) {
    // One answer per showing, however many ways it is closed at once.
    auto fun = std::move(ShowVideoRewardFun);
    // A moved-from std::function has no specified content, so it is emptied by hand. This comes
    // before the call, so a close from inside the callback finds nothing to call.
    ShowVideoRewardFun = nullptr;
    showing_ = false;
    if (UIManager* ui = UIManager::Current()) ui->ReleaseBackKey(this);
    // Music goes on before the callback runs; the flag is cleared so that a second Answer leaves
    // it alone.
    if (pausedMenuMusic_) {
        pausedMenuMusic_ = false;
        if (AudioManager* audio = AudioManager::Instance(); audio && audio->BGM) audio->BGM->UnPause();
    }
    pause = false;
    if (video) video->Pause();
    if (watched) {
        if (fun) fun(true);
        // The manager is told of a full watch even when no callback was given.
        if (OurAdsManager* m = OurAdsManager::Instance()) m->UpdateDailyWatchOurAdsCount();
    } else if (fun) {
        fun(false);
    }
    gameObject()->SetActive(false);
}

// Opens the store page without ending the showing: the video is not paused here and the callback
// is not answered.
void AdsPanel::LinkApp() {
    BrindleTools::PlatformTool::Application_link(pkgName, kStorePackage);
    BrindleTools::OurGameAnalysis::Event(kLinkEvent);
    Engine::Log::Debug(kLog, "store page of ", pkgName, " opened from the in-house ad");
}

// ---- Template ----

void AdsPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

OurAdsManager* AdsPanel::CreateManager() {
    if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
    SceneObject* root = Engine::Resources::Instantiate(kTemplatePath);
    if (!root) return nullptr;
    // Keeps the ad's whole tree through scene changes; the caller gets a pointer into it, or null
    // when no instance could be made.
    Engine::DontDestroyOnLoad(root);
    return root->GetComponent<OurAdsManager>();
}

void AdsPanel::RegisterPreview() {
    ScreenPreviews::Register("ADS", [](Engine::App&) {
        OurAdsManager* manager = OurAdsManager::Instance();
        if (!manager || !manager->adsPanel) manager = CreateManager();
        if (!manager) throw std::runtime_error("the in-house ad's template is missing");
        manager->ShowRewardedAd([](bool watched) {
            Engine::Log::Info(kLog, "in-house ad closed, watched to the end: ", watched ? "yes" : "no");
        });
    });
}

// Children are drawn in the order they are made, so the order here is the layering: backdrop,
// video, banner, end picture, top row, skip question.
SceneObject* AdsPanel::BuildTemplate(Engine::Transform* parent) {
    auto* root = SceneObject::CreateWith<RectTransform>("OurAdsManager", parent);
    UIStyle::MakeCanvas(root, kSortingOrder);
    auto* manager = root->AddComponent<OurAdsManager>();

    auto* panelRt = UIKit::Stretch("AdsPanel", root->transform());
    auto* panel = panelRt->gameObject()->AddComponent<AdsPanel>();
    manager->adsPanel = panel;
    panel->pkgName = AdSettings::inHouseAdPackage;

    // Black around the video on screens of another shape; it also keeps touches off the game.
    UIKit::Stretch("backdrop", panelRt)->gameObject()->AddComponent<Image>()->setColor(Color::black());
    auto* videoRt = UIKit::Node("video", panelRt, {0.5f, 0.5f}, {},
                                {UIStyle::kReferenceWidth, UIStyle::kReferenceHeight});
    panel->screen = videoRt->gameObject()->AddComponent<Engine::RawImage>();
    panel->screen->raycastTarget = false;
    panel->video = videoRt->gameObject()->AddComponent<Engine::VideoPlayer>();

    auto layout = UIKit::Screen(panelRt, "layout", false);
    panel->banner = BuildBanner(panel, layout.column);
    panel->bannerRect_ = static_cast<RectTransform*>(panel->banner->transform());
    // Read before any slide moves the banner; RefreshPanel and ShowSkip bring it back here.
    panel->bannerHome_ = panel->bannerRect_->anchoredPosition();
    panel->endPic = BuildEndPicture(panel, panelRt);

    // The top row over everything: the ad mark, the countdown, skip and close.
    auto top = UIKit::Screen(panelRt, "topRow", false);
    auto* adMark = UIBadges::Badge(top.column, "AD", Pal::warn, Pal::textOnLight, "adMark");
    Pin(adMark->rectTransform(), {0, 1}, {0, 0.5f}, {UIStyle::kScreenPadding, kTopRowY});
    auto* badge = UIKit::Node("imageTime", top.column, {1, 1}, {}, {kTimeBadgeWidth, UIStyle::kPillHeight});
    Pin(badge, {1, 1}, {1, 0.5f}, {-UIStyle::kScreenPadding, kTopRowY});
    panel->imageTime = badge->gameObject()->AddComponent<Image>();
    panel->imageTime->setSprite(Engine::Resources::Load<Engine::Sprite>(AdArtwork::kCountdownBadge));
    panel->imageTime->setType(Image::Type::Sliced);
    panel->imageTime->raycastTarget = false;
    panel->textTime = UIKit::Label(badge, "Text", "", TextStyle::Button, Pal::textPrimary,
                                   Engine::TextAnchor::MiddleCenter, {kTimeBadgeWidth, UIStyle::kPillHeight});
    panel->textTime->setFontSize(28);
    auto skip = UIButtons::Pill(top.column, "Skip", "", Pal::surfaceRaised, UIStyle::kPillHeight);
    skip.root->gameObject()->setName("skipBtn");
    // The pill's right edge stands one badge width and a small gap to the left of the screen
    // margin, so it clears the countdown.
    Pin(skip.root, {1, 1}, {1, 0.5f},
        {-UIStyle::kScreenPadding - kTimeBadgeWidth - UIStyle::Space::xs, kTopRowY});
    skip.button->onClick.AddListener([panel] { panel->SkipBtn(); });
    panel->skipBtn = skip.root->gameObject();
    MyButton* close = UIButtons::Close(top.column);
    // The pivot is the centre here, so half the button's size is added to bring its right edge to
    // the margin. It takes the countdown's place, which ShowEnd hides as it shows this.
    Pin(static_cast<RectTransform*>(close->transform()), {1, 1}, {0.5f, 0.5f},
        {-UIStyle::kScreenPadding - UIStyle::kCloseButtonSize / 2, kTopRowY});
    close->onClick.AddListener([panel] { panel->CloseBtn(); });
    panel->closeBtn = close->gameObject();

    panel->tip = BuildTip(panel, panelRt);
    return root;
}
