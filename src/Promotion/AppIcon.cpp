/*
 * Shows one promoted app on screen, as an icon that takes turns with its GIF or as a banner card,
 * and builds both forms from code. Start or RereshData leads to LoadData, which settles the app's
 * index and asks PromoManager for its pictures; the callback then runs the refresh for each
 * picture reported ready. The refreshes share curApp, the record being shown, and their sprite
 * loads drop a result that comes back after curApp has changed. The group's opacity starts at 0
 * and is raised when a picture is shown. The builders and the refreshes depend on each other
 * through child names and parent links, so both sides have to change together.
 */
#include "Promotion/AppIcon.h"

#include <filesystem>
#include <system_error>

#include "Art/PanelArt.h"
#include "BrindleTools/FileTool.h"
#include "BrindleTools/PlatformTool.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RawImage.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Engine/Video/GifPlayer.h"
#include "Panel/MyButton.h"
#include "Panel/UIBadges.h"
#include "Panel/UIKit.h"
#include "Panel/UIPressScale.h"
#include "Panel/UIStyle.h"
#include "Promotion/PromoManager.h"

using Engine::Color;
using Engine::Log;
using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {
constexpr const char* kLog = "AppIcon";

// The engine's 8x8 stand-in for a file that is no picture: a damaged cache file. It goes, so the
// next time the app is shown its picture is fetched again.
bool Rejected(const std::shared_ptr<Engine::Sprite>& sprite, const std::string& path) {
    // A null sprite or one without a texture counts as rejected too, so a load that yields nothing
    // also deletes the cached file.
    if (sprite && sprite->texture && !sprite->texture->isPlaceholder()) return false;
    std::error_code ec;
    // The error_code form reports a failed removal in ec instead of throwing, and the result is
    // ignored: the picture is refused either way.
    std::filesystem::remove(path, ec);
    Log::Warning(kLog, "picture ", path, " does not decode; removed from the cache");
    return true;
}
}  // namespace

// False without a manager, for a negative index and for an index past the end, so also for any
// index while the list is empty. The refreshes test it before ShowApp, which indexes the list
// unchecked.
bool AppIcon::HasApp() const {
    auto* promo = PromoManager::GetInstance();
    return promo && index >= 0 && static_cast<size_t>(index) < promo->appList.size();
}

void AppIcon::Start() {
    started_ = true;
    // The builders set group beforehand; this covers an element made without them, since the
    // opacity is set right after.
    if (!group) {
        group = GetComponent<Engine::CanvasGroup>();
        if (!group) group = gameObject()->AddComponent<Engine::CanvasGroup>();
    }
    group->setAlpha(0);
    // Only the icon form has a MyButton on its own object. In the banner form this finds none, and
    // RefreshBanner wires the card's touch area instead.
    if (!button_) {
        button_ = GetComponent<MyButton>();
        if (button_) button_->onClick.AddListener([this] { LinkToAppStore(); });
    }
    if (nameText) nameText->gameObject()->SetActive(isShowName);
    if (adImage) adImage->SetActive(isShowAD);
    if (newIconImage) newIconImage->SetActive(isShowNewIcon);
    if (isInitData) LoadData(false);
}

// Unlike the load in Start, this sets curApp at once, so a caller can read the new app's texts
// before its pictures arrive. With isDefault set, the index is also taken from the rotation again.
void AppIcon::RereshData() {
    LoadData(true);
}

void AppIcon::LoadData(bool setCurrent) {
    auto* promo = PromoManager::GetInstance();
    if (!promo) {
        Log::Debug(kLog, "no promotion catalogue");
        return;
    }
    if (isDefault) index = promo->GetAppIndex();
    // Changing curApp here also makes picture loads still running for the previous app fail their
    // curApp check.
    if (setCurrent && HasApp()) curApp = promo->appList[static_cast<size_t>(index)];
    // The callback may run after the component is gone, so it holds a Ref and tests it before use.
    // The refreshes read index when they run, not when the download was asked for.
    Engine::Ref<AppIcon> self(this);
    promo->DownloadAppData(index, [self](bool icon, bool gif, bool banner) {
        if (!self) return;
        if (icon) self->RefreshIcon();
        if (gif) self->RefreshGif();
        // The banner goes last: it sets the opacity to 0 until its own picture is in, overriding
        // the 1 that RefreshGif may have set just before.
        if (banner) self->RefreshBanner();
    });
}

// The shown app and its name, common to the three refreshes.
void AppIcon::ShowApp() {
    // Neither the manager nor the index is checked here; callers must have had true from HasApp
    // first.
    curApp = PromoManager::GetInstance()->appList[static_cast<size_t>(index)];
    if (nameText) nameText->setText(curApp->name);
}

void AppIcon::RefreshIcon() {
    if (!HasApp() || !gameObject()->activeInHierarchy()) return;
    Log::Debug(kLog, "icon of app ", index);
    ShowApp();
    if (newIconImage && isShowNewIcon)
        newIconImage->SetActive(PromoManager::GetInstance()->IsNewApp(curApp->packageName));
    // The load finishes later, so it keeps the record it was started for and compares it with
    // curApp by pointer. In the callback Rejected is tested last because it deletes the file: a
    // result for a replaced app returns before reaching it and leaves the cache alone.
    const std::shared_ptr<AppData> app = curApp;
    Engine::Ref<AppIcon> self(this);
    StartRoutine(BrindleTools::FileTool::IEGetSprite2dFromUrl(
        app->iconPath, [self, app](std::shared_ptr<Engine::Sprite> sprite) {
            // A row given another app meanwhile keeps the new app's picture.
            if (!self || self->curApp != app || Rejected(sprite, app->iconPath)) return;
            self->lastLoadIcon.reset();
            // The image gets the sprite before lastLoadIcon takes it by move, which leaves the
            // local pointer empty.
            if (self->iconImage) self->iconImage->setSprite(sprite);
            if (self->group) self->group->setAlpha(1);
            self->lastLoadIcon = std::move(sprite);
        }));
}

void AppIcon::RefreshGif() {
    if (!HasApp() || !isShowGif || !gameObject()->activeInHierarchy()) return;
    ShowApp();
    if (!gifImage) return;
    // The previous app's GIF is cleared and its surface made see-through first, so the early
    // returns below leave neither an old frame nor a blank square.
    gifImage->Clear();
    auto* shown = gifImage->GetComponent<Engine::RawImage>();
    if (shown) shown->setColor(Color::clear());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(curApp->gifPath, ec)) {
        Log::Debug(kLog, "no GIF yet for ", curApp->packageName);
        return;
    }
    if (!gifImage->LoadFile(curApp->gifPath)) return;
    if (shown) shown->setColor(Color::white());
    gifImage->Play();
    // Only the first GIF starts the turns; a later one joins the loop already running. A second
    // loop would flip fadeIn as well and break the rhythm.
    if (!iconActionBegin) {
        if (group) group->setAlpha(1);
        StartAlternation();
    }
}

void AppIcon::StartAlternation() {
    iconActionBegin = true;
    // The first step is therefore a fade-out, which matches an icon that is fully visible at the
    // start.
    fadeIn = false;
    StartRoutine(Alternate());
}

Engine::Routine AppIcon::Alternate() {
    // Each pass takes a step first and then waits for as long as that step returned. The loop has
    // no end of its own and lasts until the routine is stopped.
    for (;;) co_await Engine::WaitForSecondsRealtime(IconAction());
}

// The returned wait runs from the start of the fade, not from its end. Fading out takes 1 s of a 5
// s wait, so the GIF is fully uncovered for 4 s; fading in takes 0.5 s of 2 s, so the icon is
// solid for 1.5 s. A full turn lasts 7 s. The previous fade is killed first so that two never
// drive the same opacity, and without an icon image fadeIn stays as it is.
float AppIcon::IconAction() {
    if (iconFade_) iconFade_->Kill();
    if (!iconImage) return kIconShownSeconds;
    if (!fadeIn) {
        iconFade_ = Engine::Tween::DOFade(iconImage.get(), 0, kFadeOutSeconds)->SetUpdate(true);
        fadeIn = true;
        return kGifShownSeconds;
    }
    iconFade_ = Engine::Tween::DOFade(iconImage.get(), 1, kFadeInSeconds)->SetUpdate(true);
    fadeIn = false;
    return kIconShownSeconds;
}

void AppIcon::OnEnable() {
    // Routines stop with the object; an icon shown again starts its turns again from the icon.
    if (!started_ || !iconActionBegin) return;
    // OnDisable may have killed a fade halfway, leaving the icon partly see-through, so its
    // opacity is restored before the turns restart.
    if (iconImage) iconImage->setColor(iconImage->color().WithAlpha(1));
    StartAlternation();
}

void AppIcon::OnDisable() {
    if (iconFade_) iconFade_->Kill();
    iconFade_.reset();
}

// Fills the card around this component, finding its parts by the names BuildBanner gives them:
// "title", "Info" and "touchArea". A part renamed on one side only is skipped without a message.
void AppIcon::RefreshBanner() {
    if (!HasApp() || !isShowGif || !gameObject()->activeInHierarchy()) return;
    ShowApp();
    if (!isBanner) return;
    Engine::Transform* card = transform()->parent();
    if (!card) return;
    if (group) group->setAlpha(0);
    // A banner missing one of its parts shows the rest.
    if (Engine::Transform* t = card->Find("title"))
        if (auto* text = t->gameObject()->GetComponent<Engine::Text>()) text->setText(curApp->name);
    if (Engine::Transform* t = card->Find("Info"))
        if (auto* text = t->gameObject()->GetComponent<Engine::Text>()) text->setText(curApp->description);
    // The listener is added once and remembered in bannerTouch_; adding it at each refresh would
    // open the store page several times for one tap.
    if (!bannerTouch_)
        if (Engine::Transform* t = card->Find("touchArea"))
            if (auto* touch = t->gameObject()->GetComponent<MyButton>()) {
                bannerTouch_ = touch;
                touch->onClick.AddListener([self = Engine::Ref<AppIcon>(this)] {
                    if (self) self->LinkToAppStore();
                });
            }
    const std::shared_ptr<AppData> app = curApp;
    Engine::Ref<AppIcon> self(this);
    // The card is a separate object from this component, so the picture has its own Ref, tested on
    // its own when the sprite arrives.
    Engine::Ref<Engine::Image> picture(card->gameObject()->GetComponent<Engine::Image>());
    StartRoutine(BrindleTools::FileTool::IEGetSprite2dFromUrl(
        app->bannerPath, [self, app, picture](std::shared_ptr<Engine::Sprite> sprite) {
            if (!self || self->curApp != app || Rejected(sprite, app->bannerPath)) return;
            self->lastLoadBanner.reset();
            if (picture) {
                picture->setSprite(sprite);
                // These two settings replace the rounded, tinted face that BuildBanner gave the
                // card while it had no picture.
                picture->setType(Engine::Image::Type::Simple);
                picture->setColor(Color::white());
            }
            if (self->group) self->group->setAlpha(1);
            self->lastLoadBanner = std::move(sprite);
        }));
}

void AppIcon::LinkToAppStore() {
    // Ids this short are placeholders of the catalogue, not apps.
    if (!curApp || curApp->packageName.size() <= 3) return;
    auto* promo = PromoManager::GetInstance();
    if (promo && promo->IsNewApp(curApp->packageName)) {
        promo->SetIsNewFasle(curApp->packageName);
        if (newIconImage) newIconImage->SetActive(false);
    }
    // The second argument is the package name of the Google Play Store app.
    BrindleTools::PlatformTool::Application_link(curApp->packageName, "com.android.vending");
}

// ---- Templates ----

namespace {

// The icon and the GIF under it on one square: both catch taps for the button.
void IconFace(AppIcon* icon, RectTransform* square, float size) {
    // The corner radius follows the size and is cut to a whole number: 96 * 0.22 = 21.12 gives 21.
    const int radius = static_cast<int>(size * 0.22f);
    UIKit::Shadow(square, UIStyle::kButtonShadow, radius);
    auto* gifRt = UIKit::Stretch("gif", square);
    // Clear until a GIF plays in it: an empty one would show as a white square.
    auto* raw = gifRt->gameObject()->AddComponent<Engine::RawImage>();
    raw->setColor(Color::clear());
    auto* gif = gifRt->gameObject()->AddComponent<Engine::GifPlayer>();
    gif->setTarget(raw);
    // Created after "gif", so that it is drawn over it; fading this image out is what uncovers the
    // GIF.
    auto* iconRt = UIKit::Stretch("icon", square);
    auto* image = iconRt->gameObject()->AddComponent<Engine::Image>();
    image->setPreserveAspect(true);
    icon->gifImage = gif;
    icon->iconImage = image;
}

}  // namespace

AppIcon* AppIcon::BuildIcon(Engine::Transform* parent, float iconSize, const std::string& name) {
    // Room above the icon for the marks on its corners, below it for the name.
    const float nameHeight = 30, top = 10;
    // At the default size the height is 10 + 96 + 30 = 136.
    auto* root = UIKit::Node(name, parent, {0.5f, 0.5f}, {},
                             {iconSize + UIStyle::Space::xl, top + iconSize + nameHeight});
    auto* go = root->gameObject();
    auto* group = go->AddComponent<Engine::CanvasGroup>();
    go->AddComponent<MyButton>();
    go->AddComponent<UIPressScale>();
    auto* icon = go->AddComponent<AppIcon>();
    icon->group = group;

    // Hung from the top edge: at 96 units the centre lies 10 + 48 = 58 below it, so the icon
    // covers 10 to 106 and the name has the remaining 30.
    auto* square = UIKit::Node("frame", root, {0.5f, 1}, {0, -top - iconSize * 0.5f}, {iconSize, iconSize});
    IconFace(icon, square, iconSize);

    auto* ad = UIBadges::AdMark(square);
    auto* adRt = ad->rectTransform();
    adRt->setAnchorMin({0, 1});
    adRt->setAnchorMax({0, 1});
    adRt->setAnchoredPosition({UIStyle::kAdMarkSize.x * 0.4f, -UIStyle::kAdMarkSize.y * 0.35f});
    icon->adImage = ad->gameObject();
    icon->newIconImage = UIBadges::RedDot(square, 0, "newIcon").root->gameObject();

    auto* label = UIKit::Label(root, "name", "", TextStyle::Caption, Pal::textPrimary,
                               Engine::TextAnchor::MiddleCenter, {iconSize + UIStyle::Space::xl, nameHeight});
    label->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    label->setResizeTextForBestFit(true);
    label->setResizeTextMinSize(16);
    label->setResizeTextMaxSize(UIStyle::kCaptionSize);
    auto* lrt = label->rectTransform();
    lrt->setAnchorMin({0.5f, 0});
    lrt->setAnchorMax({0.5f, 0});
    lrt->setAnchoredPosition({0, nameHeight * 0.5f});
    icon->nameText = label;
    return icon;
}

AppIcon* AppIcon::BuildBanner(Engine::Transform* parent, Vector2 size, Color around,
                              const std::string& name) {
    // A shadow under the banner card; the card's own image is the banner picture, a quiet
    // rounded face until the picture arrives.
    const int radius = UIStyle::Radius::medium;
    // The nesting is root, then card, then the AppIcon. RefreshBanner takes the component's parent
    // as the card, and RegisterTemplates climbs two parents to reach the root, so an extra level
    // would break both.
    auto* root = UIKit::Node(name, parent, {0.5f, 0.5f}, {}, size);
    UIKit::Shadow(root, UIStyle::kButtonShadow, radius);
    auto* card = UIKit::Stretch("banner", root);
    UIKit::Rounded(card, Pal::surfaceRaised, radius)->raycastTarget = false;
    // The picture's square corners, rounded by corners in the colour around the banner.
    auto* corners = UIKit::Stretch("corners", card)->gameObject()->AddComponent<Engine::Image>();
    corners->setSprite(PanelArt::RoundedCorners(radius));
    corners->setType(Engine::Image::Type::Sliced);
    corners->setColor(around);
    corners->raycastTarget = false;

    auto* touch = UIKit::Stretch("touchArea", card);
    auto* touchImage = touch->gameObject()->AddComponent<Engine::Image>();
    touchImage->setColor(Color::clear());
    touch->gameObject()->AddComponent<MyButton>()->setTargetGraphic(touchImage);
    root->gameObject()->AddComponent<UIPressScale>();

    const float textWidth = size.x * 0.5f;
    const float left = UIStyle::Space::xl;
    auto* title = UIKit::Label(card, "title", "", TextStyle::Heading, Pal::textPrimary,
                               Engine::TextAnchor::MiddleLeft, {textWidth, 48});
    title->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    title->setResizeTextForBestFit(true);
    title->setResizeTextMinSize(UIStyle::kCaptionSize);
    title->setResizeTextMaxSize(36);
    auto* trt = title->rectTransform();
    trt->setAnchorMin({0, 1});
    trt->setAnchorMax({0, 1});
    // For a 200 high banner the title is centred 44 below the top and covers 20 to 68, while the
    // description is centred at 108 and covers 72 to 144. The title's height of 48 is fixed and
    // the other figures scale with size.y, so a lower banner brings the two closer.
    trt->setAnchoredPosition({left + textWidth * 0.5f, -size.y * 0.22f});
    auto* info = UIKit::Label(card, "Info", "", TextStyle::Caption, Pal::textSecondary,
                              Engine::TextAnchor::UpperLeft, {textWidth, size.y * 0.36f});
    info->setFontSize(20);
    auto* irt = info->rectTransform();
    irt->setAnchorMin({0, 1});
    irt->setAnchorMax({0, 1});
    irt->setAnchoredPosition({left + textWidth * 0.5f, -size.y * 0.54f});

    // The icon and its GIF over the banner picture's own tile (its right part).
    const float tile = size.y * 0.75f;
    // In a 600 x 200 banner the tile is 150 square, centred about 110 units in from the right
    // edge.
    auto* iconRt = UIKit::Node("AppIcon", card, {1, 0.5f}, {-size.x * 0.1833f, 0}, {tile, tile});
    auto* go = iconRt->gameObject();
    auto* group = go->AddComponent<Engine::CanvasGroup>();
    group->blocksRaycasts = false;  // the touch area below takes the taps
    auto* icon = go->AddComponent<AppIcon>();
    icon->group = group;
    icon->isBanner = true;
    icon->isShowName = false;
    IconFace(icon, iconRt, tile);
    // The mark hangs on the card, not on the icon's node, so the icon group's opacity does not
    // hide it.
    auto* ad = UIBadges::AdMark(card);
    auto* adRt = ad->rectTransform();
    adRt->setAnchorMin({0, 0});
    adRt->setAnchorMax({0, 0});
    adRt->setAnchoredPosition({left + UIStyle::kAdMarkSize.x / 2, UIStyle::Space::l + 4});
    icon->adImage = ad->gameObject();
    return icon;
}

void AppIcon::RegisterTemplates() {
    Engine::Resources::RegisterTemplate(
        kIconTemplate, [](Engine::Transform* parent) { return BuildIcon(parent)->gameObject(); });
    Engine::Resources::RegisterTemplate(kBannerTemplate, [](Engine::Transform* parent) {
        // The template's root holds the banner card, which holds the component.
        return BuildBanner(parent)->transform()->parent()->parent()->gameObject();
    });
}
