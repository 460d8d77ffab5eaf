#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Panel/UIBase.h"
#include "Records/SongData.h"
#include "Screens/IMenuMusic.h"

class MyButton;
class SkinUiMain;
namespace Engine {
class AudioClip;
class AudioSource;
class Image;
class RectTransform;
class SceneObject;
class Text;
class Transform;
struct Sprite;
}  // namespace Engine

// The home screen between runs (panel MAIN, "MainView"): the coin and star totals, the next song
// with its music playing as menu music and the big play button, the song of the day, the song list
// with its five tabs, and the doors to every other screen (coin video, coin shop, skins, tasks,
// settings, run history, more games), with red dots on tasks and more games. A second view of the same
// screen, behind the tab bar at the bottom, is the skin screen.
class MainView : public UIBase, public IMenuMusic {
public:
    static constexpr const char* kTemplatePath = "UIPanel/MainView";
    static constexpr const char* kDefaultMusic = "Sounds/mainBGM";
    static constexpr int kVideoCoins = 80;
    static constexpr float kTipSeconds = 1.5f;
    static constexpr const char* kCoinVideoPlacement = "video_get_coin_main";
    static constexpr const char* kMoreGameEvent = "moregame";
    static constexpr float kGreenLineSeconds = 0.6f;
    // A cached cover this small (in either direction) is the placeholder of a failed download.
    static constexpr int kBrokenCoverSize = 8;
    // The two daily achievements of the song of the day: stars needed.
    static constexpr std::array<int, 2> kDailyStars{3, 6};

    // Set by the template.
    Engine::Ref<Engine::RectTransform> scrollView;  // the song list area
    Engine::Ref<Engine::RectTransform> buttom;      // the bottom bar
    Engine::Ref<Engine::Component> songListView;    // the song list, when there is one
    std::array<Engine::Ref<MyButton>, 5>
        songListBtn;  // new, all, hot, favourite, my songs; each with a child "Text"
    Engine::Ref<Engine::RectTransform> greenLine;
    int curSongType = 1;
    bool isInit = false;
    Engine::Ref<Engine::SceneObject> taskRedSP, moreGameRed, shopRedSP;
    Engine::Ref<Engine::RectTransform> coinObj;
    Engine::Ref<MyButton> btnMusicList, btnSkinShop;
    std::array<std::shared_ptr<Engine::Sprite>, 4> btnSprites;
    std::vector<Engine::Ref<Engine::Transform>> mainViewUi;
    Engine::Ref<Engine::Transform> skinViewUi;
    Engine::Ref<SkinUiMain> skinView;
    // The screen's own backdrop: off in the skin view, whose stage paints the sky behind its models.
    Engine::Ref<Engine::SceneObject> screenBackdrop;
    Engine::Ref<Engine::AudioSource> audioSoure;
    std::shared_ptr<Engine::AudioClip> bgmClip;
    Engine::Ref<Engine::Text> curSongNameText, lifeText, coinText, starText, timeText;
    SongData* nextSongData = nullptr;
    SongData* lastSongData = nullptr;
    std::shared_ptr<Engine::Sprite> delectSp;
    Engine::Ref<Engine::Image> coverImage;  // the next song's cover, from the cache
    // The song of the day card.
    Engine::Ref<Engine::SceneObject> dailyCard;
    Engine::Ref<Engine::Text> dailySongText;
    std::array<Engine::Ref<Engine::Text>, 2> dailyAchieveText;
    SongData* dailySongData = nullptr;

    void RefreshUI() override;
    void OnShow(bool animation) override;
    void OnHide(bool animation) override;
    void Update() override;
    void OnDestroy() override;

    // Button handlers.
    void PlayGameBtnClick();
    void NewSongBtnClick();
    void AllSongBtnClick();
    void HotSongBtnClick();
    void FavSongBtnClick();
    void MySongBtnClick();
    void CoinVideoBtnClick();
    void CoinBtnClick();
    void ShopBtnClick();
    void TaskBtnClick();
    void SetBtnClick();
    void MoreGameBtnClick();
    void HistoryBtnClick();
    void AvatarBtnClick();
    void ClickMusicList();
    void ClickSkinShop();
    void DailySongBtnClick();

    void PlayMusic() override;
    void StopMusic() override;
    void RefreshDataText();
    void RefreshMoreGameRed();
    void RefreshNextSong();
    void RefreshDailySong();
    void ShowSongList(int index);
    void RefreshView();
    // The coin video's reward, on the main thread.
    void GiveVideoCoins();

    // What the menu music is now: "song" (the next song's own music), "default", "loading" (a
    // downloaded file on its way) or "" (none yet).
    const std::string& musicKind() const { return musicKind_; }
    // Where the cached cover of a song is kept.
    static std::string CachedCoverPath(const SongData& song);

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // `--show MAIN` and `--show THEME_MAIN`.
    static void RegisterPreview();

private:
    static void Tap();
    void FirstFrame();
    void FitTallScreen();
    void RedrawTabs();
    void CheckCachedCover();
    Engine::Routine LoadCover(std::string file, bool cached);
    Engine::Routine PreviewFirstSong();
    void ReleaseLastClip();
    void PlayFromStart(const std::string& kind);

    bool listening_ = false;
    std::string musicKind_;
    std::shared_ptr<Engine::Tween> lineTween_;
};
