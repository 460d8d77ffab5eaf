#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector3.h"
#include "Run/BallColor.h"
#include "Run/BlockColor.h"
#include "Run/NoteData.h"
#include "Run/PathData.h"
#include "Run/SceneDressing.h"
#include "Run/ScoreConfig.h"

class Ball;
class Block;
class GameResources;
class SongData;
class SoundBarList;
namespace Engine {
class AudioClip;
class AudioSource;
class Button;
class Camera;
class Canvas;
class Image;
class MusicClock;
class ParticleSystem;
class Sprite;
class Text;
}  // namespace Engine

// The run controller: owns a run's state, its track of tiles and their pool, and the ball.
//
// This file holds the controller's shared state and, in its own section, the track builder:
// turning the chart into placed tiles (SetNoteList once per run, CreateNote once per frame while
// tiles are due), decoys, colour segments, clearing and reusing tiles. The run's life around it
// (set-up, start, landing reactions, scoring, fever, endless loops, death and revive) lives in
// the same class and shares the same fields.
//
// Track coordinates: everything the run shows sits under `noteVector`; the track runs along +z,
// tiles stand in the columns x = -0.6, 0 and +0.6, and one beat of music is 3.5 units long.
class GameManager : public Engine::Component {
public:
    // Colour of tiles and ball; colour tables are indexed by colour + 3 x texture set.
    enum class ColorType : int32_t { Blue = 0, Red = 1, Yellow = 2 };

    // Column and colour of one decoy beside the tile being placed.
    struct FakeBlockInfo {
        float x = 0.0f;
        ColorType color = ColorType::Blue;
    };

    // The controller of the loaded game scene, or null.
    static GameManager* Instance();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void OnApplicationFocus(bool focused) override;

    // ---------------------------------------------------------------- run state
    static constexpr int StandardBpm = 120;
    static constexpr int RebornLimit = 999;

    SongData* CurrentSong = nullptr;
    std::string CurSongDiff = "normal";  // "normal", "endless" or "online"
    int CurrentSceneIndex = 0;
    bool IsPlay = false;
    bool IsCanTouch = true;
    bool IsEndlessMode = false;
    bool IsOnlineMode = false;
    bool isAutoPlay = false;  // scene setting: landings are never misses while on
    float songSpeed = 1.0f;   // ball, camera and music speed factor; rises in endless loops
    int jumpIndex = 0;        // index in normalBlocks of the tile the ball flies to
    int endlessLoopCount = 0;
    std::vector<NoteData> tempList;  // the first pass's chart, appended at every loop
    bool isMusicReset = false;       // the music has restarted for the current loop
    int rebornTimes = RebornLimit;
    bool isCanRoll = true;  // camera and ground scroll forward
    int ballSkinId = 0;
    Engine::Ref<Ball> BallObj;
    Engine::Ref<Ball> kidObj;
    Engine::Ref<Ball> sphereObj;
    std::string ballPrefab;
    std::string kidPrefab;
    std::shared_ptr<GameResources> GameAssets;
    const BlockColor* CurrentBlockColor = nullptr;
    const BallColor* CurrentBallColor = nullptr;
    // The dressing's "ground" node and its sound-bar rows (absent in most dressings).
    Engine::Ref<Engine::Transform> ground;
    SoundBarList* soundBarList = nullptr;
    SoundBarList* soundBarListMirror = nullptr;

    // The level's music and the run's camera rig (the node that scrolls, and its camera).
    Engine::Ref<Engine::AudioSource> music;
    Engine::Ref<Engine::Transform> bgCamera;
    Engine::Ref<Engine::Camera> mainCamera;
    float normalFOV = 60.0f;

    // In-run interface.
    Engine::Ref<Engine::SceneObject> canvas;
    Engine::Ref<Engine::Canvas> gameCanvas;
    Engine::Ref<Engine::Text> scoreText;
    Engine::Ref<Engine::Image> progressImg;
    std::array<Engine::Ref<Engine::Image>, 3> starImages;
    Engine::Ref<Engine::Image> feverProgressBar;
    Engine::Ref<Engine::SceneObject> feverStatusObj;
    Engine::Ref<Engine::SceneObject> startTips;
    Engine::Ref<Engine::Button> pauseButton;
    Engine::Ref<Engine::SceneObject> endlessSpeed;  // loop banner; "Endless/Text" shows the loop
    Engine::Ref<Engine::Button> skinViewBtn;
    Engine::Ref<Engine::SceneObject> skinView;
    std::vector<Engine::Ref<Engine::SceneObject>> skinUis;
    std::shared_ptr<Engine::Sprite> starBrightSprite, starDarkSprite, crownBrightSprite, crownDarkSprite;

    // Run effects.
    Engine::Ref<Engine::ParticleSystem> lineParticle;
    Engine::Ref<Engine::ParticleSystem> lineFeverParticle;
    Engine::Ref<Engine::ParticleSystem> feverParticle;
    std::array<Engine::Ref<Engine::ParticleSystem>, 2> collectParticle;
    Engine::Ref<Engine::Transform> xuancaiTransform;  // rainbow streak of a fever
    std::string tapSystem;                            // templates of the landing sparks and the fever coin
    std::string tapFeverSystem;
    std::string coinGameObject;
    static constexpr int kEffectQueueCapacity = 16;
    std::deque<Engine::Ref<Engine::ParticleSystem>> tapQueue;
    std::deque<Engine::Ref<Engine::ParticleSystem>> tapFeverQueue;
    std::deque<Engine::Ref<Engine::SceneObject>> coinQueue;

    // Scene effects the dressings play. Until a dressing hooks in they do nothing.
    enum class SceneEffect : int32_t {
        StarBurst,
        PerfectJudge,
        CoolJudge,
        ClearBurst,
        AllPerfectBurst,
        BrokenBurst,
    };
    std::function<void(SceneEffect effect, Engine::Vector3 position)> sceneEffectHook;
    // The scene dressing of the run (backdrop, ground, line effects, rainbow, sound bars).
    SceneDressing sceneDressing;
    // Replace the dressing's loading and teardown (tests, tools); the dressing is used unless set.
    std::function<void(int index)> loadSceneDressingHook;
    std::function<void()> destroySceneDressingHook;
    // Fades the scene colours to scheme `index` (colour + 3 x texture set).
    std::function<void(int index)> fadeSceneColorHook;
    // Called first thing on every landing, before the run reacts (autopilot reports, tests).
    std::function<void(Block* obj, int result)> landingObserver;
    // Called after the pause button opened the settings panel, to tell it a run is on.
    std::function<void()> settingShownHook;

    // ---------------------------------------------------------------- scoring, combo, fever
    using ScoreConfig = ::ScoreConfig;
    static constexpr ScoreConfig Perfect{150, 250, 150, 150};
    static constexpr ScoreConfig Cool{100, 150, 100, 100};
    static constexpr int feverEnergyLimit = 30;
    static constexpr float feverDurationTime = 7.0f;

    int Score = 0;
    int Combo = 0;
    bool IsFullCombo = true;
    int Star = 0;  // stars collected in the run, over all loops
    int Crown = 0;
    int ExtraCoinNum = 0;
    int feverEnergy = 0;
    bool IsFever = false;
    float feverTime = 0.0f;

    void AddScore(int num);
    void AddStar();
    void AddFeverEnergy(int num);
    void ExitFever();
    void ExitFeverNoAnimation();
    void CloseFeverParticle();
    // Whole points with the locale's thousands separators and no decimals ("N0").
    static std::string FormatN0(long long value);

    // ---------------------------------------------------------------- run life
    // Sets a run up (what MainSceneEvent::GamePlay does).
    void SetUpRun(SongData* song, std::shared_ptr<Engine::AudioClip> clip, int sceneIndex,
                  const std::string& kind);
    void GameStart();
    void IntoEndless();
    void GameFinish();
    void GameFail();
    void GamePause();
    void ClickPauseBtn();
    void FirstPlayPause();
    void ResetUi();
    void RecycleAudio();
    void OpenSkinView();
    void CloseSkinView(int ballId);
    void SwitchSkinUi(bool isShow);
    void SwitchColor();
    void OnDeath();
    void OnResurrect(bool accepted);
    // The frame's run step (fever countdown, tile placement, progress bar); Update's part after
    // the scroll.
    void PlayStep();

    // Seconds the run advances this frame: what the ball's flight, the tiles' sliding and the
    // camera use. While the level's music plays this is the music's own clock (position delta /
    // pitch, heard position: minus output latency and the player's audio offset), otherwise the
    // frame time. Computed once per frame.
    float PlayDeltaTime() const;
    // Position of the music as the player hears it, seconds of the clip (the run's clock).
    double HeardMusicTime() const;
    // The run's clock has been set to `clipSeconds` (a start, a seek, a loop).
    void ResetMusicSync(double clipSeconds);

    // Shows the kid for the character skins and the plain ball otherwise, at the start tile,
    // with the skin's colours.
    void ChangeBall(int id);
    // Sends the ball to normalBlocks[jumpIndex].
    void JumpNext();
    // The ball landed on `obj`: 0 perfect, 1 cool.
    void JumpEnd(Block* obj, int result);

    // ---------------------------------------------------------------- track builder
    static constexpr int preNoteNum = 3;      // lead-in tiles
    static constexpr int recycleNum = 3;      // how far behind the ball a tile is reused
    static constexpr float ballHigh = 0.15f;  // ball above the start tile

    std::vector<NoteData> noteList;
    int noteTimeIndex = 0;                         // next note to place
    std::vector<Engine::Ref<Block>> normalBlocks;  // lead-in tiles, then one per note, landing order
    std::deque<Engine::Ref<Block>> notePool;       // tiles behind the ball, ready for reuse
    std::vector<Engine::Ref<Block>> fakeBlockList;
    std::vector<Engine::Ref<Block>> longBlockList;
    Engine::Ref<Block> startBlock;
    std::vector<int> pathList;  // step bag of the level's lane pattern
    int lastNotePath = 2;       // current lane, 1 to 4; carries over between runs
    NoteData lastNote;
    int createNoteCount = 20;  // notes since the last colour change
    int colorChangeNum = 18;   // length of the current colour segment
    ColorType currentColor = ColorType::Blue;
    int currentGroupIndex = 0;  // texture set of the segment
    TextureGroup currentTextureGroup{};
    TextureGroup currentBallTextureGroup{};
    int currentBrokenNum = 2;  // decoys beside each tile of the segment
    FakeBlockInfo fake1Block;
    FakeBlockInfo fake2Block;
    float GameSpeed = 7.0f;  // units per second of music at normal speed
    float standardSpeed = 7.0f;
    float cameraDis = 0.0f;  // z added to chart positions; moves on at each endless loop
    int songTime = 0;        // EndTime - StartTime, ms
    Engine::Vector3 noteInitialPos{0.0f, -0.45f, 0.0f};
    Engine::Vector3 noteInitialScale{1.0f, 1.0f, 1.0f};
    std::string blockPrefab;
    std::string longBlockPrefab;
    Engine::Ref<Engine::Transform> noteVector;

    // How the builder finds a lane pattern by title; the catalogue's lookup unless replaced.
    std::function<std::optional<PathData>(const std::string& title)> pathLookup;

    // Loads the level's chart and lays out the start of the track (start tile, lead-in tiles
    // and, on a first pass, the ball).
    void SetNoteList(SongData* songData, int endlessLoopCount);
    // The chart file stem of a level: SongName + "-hard".
    static std::string GetLvFileName(const SongData* songData);
    // Adds the pattern's steps to pathList: i and -i, CountWeight[i] times each, for i 0 to 3.
    void PathInit(const PathData& pathData);
    // Same, into the given list from the given weights (pathData is not read).
    void PathInit(const PathData& pathData, std::tuple<std::vector<int>&, const std::array<int, 4>&> tuple);
    // A uniformly drawn element of the list (pathList when none is given); 0 for an empty list.
    int CalcPath(const std::vector<int>* list = nullptr);
    // Places the tile of noteList[noteTimeIndex]; the caller advances noteTimeIndex.
    void CreateNote();
    // Places the decoys of a just-placed tile.
    void CreateFakeNote(Block* block);
    // Removes the whole track, and the ball outside endless loops.
    void ClearNote();
    // The ball landed on normalBlocks[landedIndex]: the tile recycleNum places behind goes back
    // to the pool, unless it is a colour-change tile.
    void RecycleBlock(int landedIndex);
    // After an accepted revive: every tile to the middle column, still, without decoys.
    void ResetTrackForRevive();
    // Decoys and colour-change tiles are never pooled and stand until the track is cleared; those
    // wholly behind `z` (well behind the camera, never to be seen again) are deactivated, so they
    // leave drawing and the frame's lists and a long run's frames cost what a short one's do.
    void RetireTilesBehind(float z);
    static constexpr float retireBehindCamera = 7.0f;  // two beats of track

private:
    void LoadChart(const SongData* songData);
    Block* NewBlock(const std::string& templatePath);
    Block* TakeBlock();
    void StartColorSegment();
    Engine::Routine ShowDefaultColorsNextFrame(int schemeIndex);
    void DestroyBalls();
    int LaneOf(const NoteData& note) const;
    float OffsetOf(const NoteData& note) const;

    bool emptyBagLogged_ = false;
    size_t retiredFakes_ = 0, retiredLongs_ = 0;  // tiles of the lists above already retired
    double rolledZ_[2] = {0.0, 0.0};              // camera rig and ground z, summed in double

    void RegisterEvents();
    void LoadSceneDressing(int sceneIndex);
    void BindInterface();
    void PlayMusic();
    void FadeMusic(float to, float seconds);
    void PlayTapEffect(Block* obj, int result);
    void PlayCoinEffect(Block* obj);
    void SetStarIcon(int index, const std::shared_ptr<Engine::Sprite>& sprite);
    void ShowEndlessBanner();
    void Effect(SceneEffect e, Engine::Vector3 at) const;

    // Music sync state (mutable: PlayDeltaTime computes the frame's value on first call).
    mutable std::shared_ptr<Engine::MusicClock> musicClock_;
    int audioOffsetMs_ = 0;  // the player's setting, read when a run starts or resumes
    mutable int64_t syncFrame_ = -1;
    mutable float syncDelta_ = 0.0f;
    mutable double syncBase_ = 0.0;
    mutable bool syncHaveBase_ = false;
    mutable double playTime_ = 0.0;   // seconds advanced since the run set-up
    double loopStartPlayTime_ = 0.0;  // playTime_ when the current loop was called
    int64_t lastPlayFrame_ = -1;
};
