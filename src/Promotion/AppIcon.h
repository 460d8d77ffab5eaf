#pragma once
#include <memory>
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"
#include "Panel/UIStyle.h"
#include "Promotion/AppData.h"

namespace Engine {
class CanvasGroup;
class GifPlayer;
class Image;
class SceneObject;
class Text;
class Transform;
class Tween;
struct Sprite;
}  // namespace Engine
class MyButton;

// One promoted app on screen: its icon with its name, taking turns with its animated GIF, or a
// banner with its title and description. A tap opens the app's store page. The component stays
// see-through until its first picture is there, so an app whose pictures never arrive shows
// nothing.
//
// The flags are set by whoever builds the element (the templates below set the defaults in
// brackets); a creator that sets `index` itself clears `isDefault` before the first frame.
class AppIcon : public Engine::Component {
public:
    static constexpr const char* kIconTemplate = "Prefabs/AppIcon";
    static constexpr const char* kBannerTemplate = "Prefabs/AppBanner";
    // The alternation: the icon fades out over 1 s, uncovering the GIF for 5 s, fades back in
    // over 0.5 s and stays 2 s.
    static constexpr float kFadeOutSeconds = 1.0f;
    static constexpr float kGifShownSeconds = 5.0f;
    static constexpr float kFadeInSeconds = 0.5f;
    static constexpr float kIconShownSeconds = 2.0f;

    bool isDefault = true;      // pick the app by the catalogue's rotation; else use `index`
    bool isInitData = true;     // load the app on the first frame
    bool isShowName = true;     // show the name text
    bool isShowGif = true;      // play the GIF by turns with the icon (the banner needs it too)
    bool isShowAD = true;       // show the ad mark
    bool isShowNewIcon = true;  // mark apps the player has not tapped yet
    bool isBanner = false;      // the banner form
    int index = 0;              // the app's place in the catalogue's list

    Engine::Ref<Engine::Text> nameText;
    Engine::Ref<Engine::SceneObject> adImage;       // may be absent
    Engine::Ref<Engine::SceneObject> newIconImage;  // may be absent
    Engine::Ref<Engine::Image> iconImage;           // the still icon, drawn over the GIF
    Engine::Ref<Engine::GifPlayer> gifImage;
    Engine::Ref<Engine::CanvasGroup> group;  // the component's own opacity

    std::shared_ptr<AppData> curApp;
    // Pictures shown last; let go of when the next one replaces them.
    std::shared_ptr<Engine::Sprite> lastLoadIcon;
    std::shared_ptr<Engine::Sprite> lastLoadBanner;
    // The alternation: whether its next step fades the icon in, and whether it has begun.
    bool fadeIn = false;
    bool iconActionBegin = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // Loads the app again (a list row given a new entry).
    void RereshData();
    void RefreshIcon();
    void RefreshGif();
    void RefreshBanner();
    void LinkToAppStore();
    const std::shared_ptr<AppData>& GetCurApp() const { return curApp; }

    // ---- Templates ----
    // The icon form: a rounded icon `iconSize` units square with the ad mark at its top-left
    // corner, the new-app dot at its top-right and the name below; 136 units high at the default
    // size, a row of the more-games grid. The root is the button.
    static AppIcon* BuildIcon(Engine::Transform* parent, float iconSize = 96,
                              const std::string& name = "AppIcon");
    // The banner form: the banner picture filling `size` (600 x 200 at its native size) with the
    // title and description over its left part, and the icon and GIF over the picture's own
    // tile on the right. The banner card (child "banner" of the returned element's parent) is the
    // AppIcon's parent, as RefreshBanner expects: its image, "title", "Info" and "touchArea".
    // `around` is the colour the banner sits on, which rounds the picture's corners.
    static AppIcon* BuildBanner(Engine::Transform* parent, Engine::Vector2 size = {600, 200},
                                Engine::Color around = UIStyle::Palette::card,
                                const std::string& name = "AppBanner");
    // "Prefabs/AppIcon" and "Prefabs/AppBanner".
    static void RegisterTemplates();

private:
    bool HasApp() const;
    void LoadData(bool setCurrent);
    void ShowApp();
    Engine::Routine Alternate();
    // One step of the alternation; returns the seconds until the next.
    float IconAction();
    void StartAlternation();

    Engine::Ref<MyButton> button_;
    Engine::Ref<MyButton> bannerTouch_;
    std::shared_ptr<Engine::Tween> iconFade_;
    bool started_ = false;
};
