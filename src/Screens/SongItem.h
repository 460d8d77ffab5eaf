#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BrindleTools/DownloadUnit.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Color.h"

class AdItem;
class IMenuMusic;
class MyButton;
class SongData;
class SongListView;
namespace Engine {
class AudioClip;
class AudioSource;
class Image;
class SceneObject;
class Text;
class Transform;
struct Sprite;
}  // namespace Engine

// One row of the song list: cover, name, "new"/"hot" badge, mode and grade, favourite and play
// buttons, and a preview of the song on the row's own audio source (one row previews at a time).
// A row is made once and filled again (InitData) each time it scrolls into view or the list
// reloads; whatever was pending for its previous song (a cover, a preview) is dropped then, so
// nothing late ever shows on the wrong song.
class SongItem : public Engine::Component {
public:
    static constexpr const char* kTemplatePath = "Prefabs/SongItem";
    static constexpr const char* kLoadFailTip = "The music is loading";
    static constexpr float kTipSeconds = 1.5f;
    static constexpr const char* kEndlessText = "Endless";
    static constexpr const char* kNormalText = "Normal";
    static constexpr Engine::Color kEndlessColor = Engine::Color::FromBytes(254, 215, 0);
    static constexpr Engine::Color kNormalColor = Engine::Color::FromBytes(58, 254, 249);
    // The preview button's tint: clear at rest, darkening the cover while a preview plays.
    static constexpr Engine::Color kIdleTint = Engine::Color{0, 0, 0, 0};
    static constexpr Engine::Color kPlayingTint = Engine::Color{0, 0, 0, 130.0f / 255.0f};
    // Height of a row's slot in the list.
    static constexpr float kRowHeight = 152;

    // Set by the template.
    Engine::Ref<Engine::SceneObject> songItemNode;
    Engine::Ref<Engine::SceneObject> adItemNode;
    Engine::Ref<AdItem> adItem;  // the promoted app in adItemNode
    Engine::Ref<Engine::Image> songPic;
    std::shared_ptr<Engine::Sprite> deSongPic;
    std::shared_ptr<Engine::Sprite> delectSp;    // the last cover loaded from a file
    Engine::Ref<Engine::SceneObject> coverNote;  // drawn on the default cover only
    Engine::Ref<Engine::Text> songNameText;
    Engine::Ref<Engine::SceneObject> jiaoBiaoNew;
    Engine::Ref<Engine::SceneObject> jiaoBiaoHot;
    Engine::Ref<Engine::Text> imMode;
    std::vector<Engine::Ref<Engine::Image>> gradeObj;        // three grade icons
    std::array<std::shared_ptr<Engine::Sprite>, 4> gradeSp;  // empty star, star, empty crown, crown
    Engine::Ref<MyButton> favBtn;
    std::array<std::shared_ptr<Engine::Sprite>, 2> favSp;  // not favourite, favourite
    Engine::Ref<MyButton> btnPlay;
    std::array<std::shared_ptr<Engine::Sprite>, 4> btnTypeSp;     // the play button's faces
    std::array<std::shared_ptr<Engine::Sprite>, 4> unlockTypeSp;  // its glyphs; 0: play
    Engine::Ref<Engine::SceneObject> textSinger;
    Engine::Ref<Engine::SceneObject> starUnlock;
    Engine::Ref<MyButton> btnListenPlay;
    Engine::Ref<Engine::SceneObject> listenIcon;
    Engine::Ref<Engine::SceneObject> pauseIcon;
    Engine::Ref<Engine::SceneObject> musicSkeleton;
    Engine::Ref<Engine::AudioSource> audioSoure;

    Engine::Ref<SongListView> songView;
    Engine::Ref<Engine::Component> mainView;  // the host; an IMenuMusic when it has music
    int idx = 0;
    SongData* curSong = nullptr;
    bool isPlay = false;

    void Start() override;
    // Pumps the download manager, where the row's downloads report.
    void Update() override;
    // A row hidden with the list (a run starting) goes quiet without resuming the menu music.
    void OnDisable() override;
    // A cover cut short by a hidden list is asked for again.
    void OnEnable() override;

    void InitData(SongData* data, int index);
    void RefreshData() { PlayBtnRefresh(); }
    void PlayBtnRefresh();
    void BtnPlayClick();
    void BtnFavClick();
    void PlayMusic();
    void StopMusic();

    // Where a song's preview clip is kept.
    static std::string PreviewPath(const SongData& song);
    // The cover shown now (the default one until the song's own arrives).
    std::shared_ptr<Engine::Sprite> ShownCover() const;
    bool HasPendingCover() const { return coverPending_; }
    // The finish timer is running.
    bool HasFinishTimer() const { return listenct_.running(); }

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();

private:
    void LoadCover();
    void LoadCoverFile(const std::string& path, bool deleteRejected);
    void ApplyCover(std::shared_ptr<Engine::Sprite> sprite, const std::string& deletePath);
    void ShowCoverSprite(const std::shared_ptr<Engine::Sprite>& sprite);
    void DropCoverDownload();
    void LoadAndPlay(const std::string& path, int preview);
    void StartFinishTimer(float seconds, int preview);
    void CancelFinishTimer();
    void ShowPlayingState(bool playing);
    void Quiet();
    void ApplyVolume();
    IMenuMusic* Host() const;

    int coverToken_ = 0;
    bool coverPending_ = false;
    bool coverRetry_ = false;  // shown again with its cover cut short
    BrindleTools::DownloadUnit::Ptr coverDownload_;
    int previewToken_ = 0;
    Engine::RoutineHandle listenct_;  // the pending finish timer
};
