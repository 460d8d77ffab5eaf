#pragma once
#include <memory>
#include <string>

#include "BrindleTools/DownloadUnit.h"
#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"

class SongData;
class UIProgressBar;
namespace Engine {
class AudioClip;
class Image;
class SceneObject;
class Text;
class Transform;
struct Sprite;
}  // namespace Engine

// The screen between choosing a song and playing it (panel DOWNLOAD). Makes sure the song's music
// and chart are on the device (packaged, downloaded before, or fetched now with progress), loads
// the music and checks its length against the chart, shows "Loading" for at least 1.5 seconds and
// then starts the run by posting MainSceneEvent::GamePlay, the same way `--play` does. A failure,
// or 60 seconds without reaching the start, offers back and retry; a retry resumes a partial
// music download. As the run starts, the music of the song that follows is fetched in the
// background.
//
//   UIManager::Instance()->ShowPanel(UIManager::UIType::DOWNLOAD);
//   static_cast<DownLoadPanel*>(ui->GetPanel(UIManager::UIType::DOWNLOAD))->InitData(song, "endless");
//   PlayerLocalData::SetPlayingSongIdx(song->listIndex);
class DownLoadPanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/DownLoadPanel";
    static constexpr float kMinShowSeconds = 1.5f;
    static constexpr float kTimeoutSeconds = 60.0f;
    static constexpr int kSceneCount = 5;  // scene dressings: indexes 0 .. 4
    static constexpr const char* kTipText = "Best with headphones";
    static constexpr const char* kFailText = "Failed to loading,\n please check the network.";

    // Set by the template.
    Engine::Ref<Engine::Text> progressText;
    Engine::Ref<Engine::Text> tipText;
    Engine::Ref<Engine::Text> loadingText;
    Engine::Ref<Engine::SceneObject> closeBtn;
    Engine::Ref<UIProgressBar> progressBar;
    Engine::Ref<Engine::SceneObject> loadNode;
    Engine::Ref<Engine::SceneObject> downNode;
    // The look around them: the retry button (shown with closeBtn), the song's cover and name.
    Engine::Ref<Engine::SceneObject> retryBtn;
    Engine::Ref<Engine::Image> coverImage;
    std::shared_ptr<Engine::Sprite> defaultCover;
    Engine::Ref<Engine::SceneObject> coverNote;  // the default cover's note, hidden under a cover
    Engine::Ref<Engine::Text> songNameText;
    Engine::Ref<Engine::SceneObject> spinner;

    SongData* curSong = nullptr;
    std::string songDifficulty;
    std::shared_ptr<Engine::AudioClip> audioClip;
    bool isDownload = false;
    bool isStartGame = false;
    bool downMusicFinish = false;
    bool downJsonFinish = false;
    bool loadAudioFinish = false;
    float waitTime = 0.0f;
    float textTime = 0.0f;
    float progress = 0.0f;

    // Pauses the menu music and shows the panel as a fresh preparation.
    void RefreshUI() override;
    void Start() override;
    void Update() override;

    // Starts preparing `data` for a run of kind `difficulty` ("endless", or "normal" for the very
    // first run). Show the panel first, then call this.
    void InitData(SongData* data, const std::string& difficulty);
    // The retry button: prepares the same song again, unless a preparation is under way.
    void Redownload();
    // The back button: every panel hidden at once, the main menu opened.
    void CloseClick();
    // All three parts ready and shown for long enough.
    bool IsCanEnterGame() const;
    static std::string GetLvFileName(const SongData* songData);
    // The scene dressing a run of `song` uses: random for a daily song, else the first level's
    // list position when it names a dressing, random otherwise.
    static int SceneIndexFor(const SongData& song);
    // The percentage shown for a download fraction: whole percent, rounded.
    static std::string PercentText(float fraction);

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // Opens the screen as the song list does for the first song that only the content server
    // has: it downloads with progress while the server answers. With `failed`, the preparation
    // fails at once and the failure view shows.
    static DownLoadPanel* ShowPreview(bool failed);
    // `--show DOWNLOAD` (fetching; it progresses while the content server answers) and
    // `--show DOWNLOAD_FAILED`.
    static void RegisterPreview();

private:
    void DownMusicData();
    void DownJsonData();
    void LoadingSong(const std::string& path);
    void DownLoadFail();
    void StartGame();
    void Prefetch();
    void ShowProgress(float fraction);
    void ShowFailureView(bool failed);
    void ShowCover();
    // A callback belongs to the preparation that started it; later ones are dropped.
    bool Current(int preparation) const { return preparation == preparation_ && isDownload; }

    int preparation_ = 0;
};
