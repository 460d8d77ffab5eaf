#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Ads/IAdsPanel.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector2.h"

namespace Engine {
class Image;
class RawImage;
class RectTransform;
class Text;
class Tweener;
class VideoPlayer;
}  // namespace Engine
class OurAdsManager;

// The in-house ad's player: our promotional video full screen, a countdown of the seconds left,
// a skip button from 5 s on (with the promoted app's banner sliding in) that asks first, and at
// the end the end picture and the close button. The result is true only when the player closes it
// within 0.2 s of the end. The banner and the end picture open the promoted app's store page.
// The key B (and the device's back key on Android) continues a video paused by the skip question,
// or closes one that has ended.
//
// It lives inside the in-house ad manager's object (the template at kTemplatePath) and is active
// only while a video shows.
class AdsPanel : public IAdsPanel {
public:
    static constexpr const char* kTemplatePath = "Prefabs/OurAdsManager";
    static constexpr const char* kVideoPath = "Video/promo";
    static constexpr const char* kStorePackage = "com.android.vending";
    static constexpr const char* kLinkEvent = "click_ourvideo";
    static constexpr int kSortingOrder = 100;  // over the game's panels, under an ad network's own
    static constexpr double kSkipAfterSeconds = 5.0;
    static constexpr double kEndMargin = 0.1;     // the end picture shows this close to the end
    static constexpr double kRewardMargin = 0.2;  // closing this close to the end earns the reward
    static constexpr float kBannerDrop = 400.0f;
    static constexpr float kBannerSlideSeconds = 0.3f;
    static constexpr float kTipStartScale = 0.5f;
    static constexpr float kTipPopSeconds = 0.35f;

    // Set by the template.
    Engine::Ref<Engine::VideoPlayer> video;
    Engine::Ref<Engine::Text> textTime;    // the seconds left, "18s"
    Engine::Ref<Engine::Image> imageTime;  // its badge
    Engine::Ref<Engine::SceneObject> skipBtn;
    Engine::Ref<Engine::SceneObject> closeBtn;
    Engine::Ref<Engine::SceneObject> tip;  // the skip question; its child "Image" pops in
    Engine::Ref<Engine::SceneObject> banner;
    Engine::Ref<Engine::SceneObject> endPic;
    Engine::Ref<Engine::RawImage> screen;  // shows the video's pictures
    AdType adType = AdType::VIDEO;
    bool pause = false;
    std::string pkgName;  // the promoted app's store package id
    std::function<void(bool)> ShowVideoRewardFun;

    void RefreshPanel(AdType type, std::function<void(bool)> callback) override;

    void CloseBtn();
    void SkipBtn();
    void GiveUpBtn();
    void ContinueBtn();
    void LinkApp();

    void Start() override;
    void Update() override;

    // The countdown's text: the seconds left, rounded, followed by "s".
    static std::string RemainingText(double length, double time);

    // Registers the manager-with-player template at kTemplatePath (again replaces it).
    static void RegisterTemplate();
    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    // Makes the in-house ad manager with its player in the active scene, kept across scenes.
    static OurAdsManager* CreateManager();
    // `--show ADS`: a rewarded in-house ad, as the ad controller asks for one.
    static void RegisterPreview();

private:
    void ShowEnd();
    void ShowSkip();
    void Answer(bool watched);

    bool showing_ = false;          // a showing runs: the first frame must not put the panel away
    bool pausedMenuMusic_ = false;  // the menu music was playing when the video began
    Engine::Ref<Engine::RectTransform> bannerRect_;
    Engine::Vector2 bannerHome_;
    std::shared_ptr<Engine::Tweener> bannerTween_;
    std::shared_ptr<Engine::Tweener> tipTween_;
};
