#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Math/Vector3.h"
#include "Records/RunEvent.h"
#include "Run/RunClock.h"
#include "Run/RunEffectPools.h"
#include "Run/RunHud.h"
#include "Run/RunScoring.h"
#include "Run/SceneDressing.h"
#include "Run/TileColorType.h"
#include "Run/TrackBuilder.h"

class Ball;
class Block;
class GameResources;
class SongData;
class SoundBarList;
namespace Engine {
class AudioClip;
class AudioSource;
class Camera;
class ParticleSystem;
}  // namespace Engine

// The run controller: owns a run's state, its track of tiles and their pool, the ball and the
// level's music, and leads the run's life: set-up, start, landing reactions, fever, endless
// loops, death and revive, finish.
//
// It is the face the rest of the game sees (GameManager::Instance()), over collaborators cut
// along its concerns: the track builder (`track`), the scoring and fever rules (`scoring`, shown
// here under their own names), the music-synced clock (`clock`, stepped once per frame at the
// start of Update), the in-run interface (`hud`) and the effect pools (`effects`). What a run does
// is told on the RunEvent channels (a landing, a scene effect, the dressing, the colours).
class GameManager : public Engine::Component {
public:
    // Colour of tiles and ball; colour tables are indexed by colour + 3 x texture set.
    using ColorType = TileColorType;
    using FakeBlockInfo = TrackBuilder::FakeBlockInfo;

    // The controller of the loaded game scene, or null.
    static GameManager* Instance();
    // Fills the in-run skin view with its list as each controller binds its interface; the
    // screens above the run set it (the view's content is theirs).
    using SkinViewFill = std::function<void(GameManager& run, Engine::SceneObject* skinView)>;
    static inline SkinViewFill fillSkinView;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void OnApplicationFocus(bool focused) override;

    // ---------------------------------------------------------------- collaborators
    TrackBuilder track;
    RunScoring scoring;
    RunClock clock;
    RunHud hud;
    RunEffectPools effects;

    // ---------------------------------------------------------------- run state
    static constexpr int StandardBpm = TrackBuilder::StandardBpm;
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
    int jumpIndex = 0;        // index in track.normalBlocks of the tile the ball flies to
    int endlessLoopCount = 0;
    std::vector<NoteData> tempList;  // the first pass's chart, appended at every loop
    bool isMusicReset = false;       // the music has restarted for the current loop
    int rebornTimes = RebornLimit;
    bool isCanRoll = true;  // camera and ground scroll forward
    int ballSkinId = 0;
    // The run's random seed (0: the draws were scripted); the next run takes nextRunSeed instead
    // of drawing one when it is set (a replay).
    uint32_t runSeed = 0;
    uint32_t nextRunSeed = 0;
    // What the track carries over from the run before and the new run's tiles depend on: the lane
    // and the decoy count it started from. A replay hands in the recorded ones with its seed.
    struct CarriedTrack {
        int lane = 2;
        int decoys = 2;
    };
    CarriedTrack runCarried;
    std::optional<CarriedTrack> nextRunCarried;
    // Runs set up so far (1 is the first): tells one run's notices from the next's.
    uint32_t runNumber = 0;
    // The run plays a stored run again (RunReplay): it is not stored itself.
    bool isReplay = false;
    // Frames since the run's set-up, counted at the start of each Update.
    uint32_t runFrames = 0;
    // A replay's recorded audio offset instead of the player's.
    std::optional<int> replayAudioOffsetMs;
    Engine::Ref<Ball> BallObj;
    Engine::Ref<Ball> kidObj;
    Engine::Ref<Ball> sphereObj;
    std::string ballPrefab;
    std::string kidPrefab;
    std::shared_ptr<GameResources> GameAssets;
    // The dressing's "ground" node and its sound-bar rows (absent in most dressings).
    Engine::Ref<Engine::Transform> ground;
    Engine::Ref<SoundBarList> soundBarList;
    Engine::Ref<SoundBarList> soundBarListMirror;

    // The level's music and the run's camera rig (the node that scrolls, and its camera).
    Engine::Ref<Engine::AudioSource> music;
    Engine::Ref<Engine::Transform> bgCamera;
    Engine::Ref<Engine::Camera> mainCamera;
    float normalFOV = 60.0f;

    // Fever pictures of the scene: the line streaks and the rainbow.
    Engine::Ref<Engine::ParticleSystem> lineParticle;
    Engine::Ref<Engine::ParticleSystem> lineFeverParticle;
    Engine::Ref<Engine::Transform> xuancaiTransform;  // rainbow streak of a fever

    // The scene dressing of the run (backdrop, ground, line effects, rainbow, sound bars).
    SceneDressing sceneDressing;

    // ---------------------------------------------------------------- scoring, combo, fever
    // The rules' values under the names the rest of the game reads.
    int& Score = scoring.Score;
    int& Combo = scoring.Combo;
    bool& IsFullCombo = scoring.IsFullCombo;
    int& Star = scoring.Star;  // stars collected in the run, over all loops
    int& Crown = scoring.Crown;
    int& ExtraCoinNum = scoring.ExtraCoinNum;
    bool& IsFever = scoring.IsFever;

    void AddScore(int num);
    void AddStar();
    void AddFeverEnergy(int num);
    void ExitFever();
    void ExitFeverNoAnimation();
    void CloseFeverParticle();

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
    // What the skin view's own close button does (set by whoever fills the view): the back key
    // does it too while the view is open.
    std::function<void()> skinViewBack;
    void SwitchSkinUi(bool isShow);
    void SwitchColor();
    void OnDeath();
    void OnResurrect(bool accepted);
    // The frame's run step (fever countdown, tile placement, progress bar); Update's part after
    // the scroll.
    void PlayStep();

    // Seconds the run advances this frame (the run clock's step, taken at the start of Update):
    // what the ball's flight, the tiles' sliding and the camera use.
    float PlayDeltaTime() const { return clock.Delta(); }
    // The same, unrounded, for what sums it over a whole run (the ball's travel, the camera's).
    double PlayDeltaSeconds() const { return clock.DeltaSeconds(); }
    // Position of the music as the player hears it, seconds of the clip (the run's clock).
    double HeardMusicTime();
    // The run's clock has been set to `clipSeconds` (a start, a seek, a loop).
    void ResetMusicSync(double clipSeconds);

    // Shows the kid for the character skins and the plain ball otherwise, at the start tile,
    // with the skin's colours.
    void ChangeBall(int id);
    // Sends the ball to track.normalBlocks[jumpIndex].
    void JumpNext();
    // The ball landed on `obj`, judged `result` (Judgement::Perfect or Judgement::Cool).
    void JumpEnd(Block* obj, int result);

    // ---------------------------------------------------------------- track builder
    static constexpr int preNoteNum = TrackBuilder::preNoteNum;
    static constexpr int recycleNum = TrackBuilder::recycleNum;
    static constexpr float ballHigh = TrackBuilder::ballHigh;

    // Loads the level's chart and lays out the start of the track (start tile, lead-in tiles
    // and, on a first pass, the ball).
    void SetNoteList(SongData* songData, int endlessLoopCount);
    // The chart file stem of a level: SongName + "-hard".
    static std::string GetLvFileName(const SongData* songData);
    void PathInit(const PathData& pathData) { track.PathInit(pathData); }
    void PathInit(const PathData& pathData, std::tuple<std::vector<int>&, const std::array<int, 4>&> tuple) {
        track.PathInit(pathData, tuple);
    }
    int CalcPath(const std::vector<int>* list = nullptr) { return track.CalcPath(list); }
    void CreateNote() { track.CreateNote(); }
    void CreateFakeNote(Block* block) { track.CreateFakeNote(block); }
    // Removes the whole track, and the ball outside endless loops.
    void ClearNote();
    void RecycleBlock(int landedIndex) { track.RecycleBlock(landedIndex); }
    void ResetTrackForRevive() { track.ResetTrackForRevive(); }
    void RetireTilesBehind(float z) { track.RetireTilesBehind(z); }
    static constexpr float retireBehindCamera = TrackBuilder::retireBehindCamera;

private:
    // The run's hold on the back key (pausing) ends with the run.
    void ReleaseBackKey();
    Engine::Routine ShowDefaultColorsNextFrame(int schemeIndex);
    void DestroyBalls();
    std::vector<Engine::SpriteRenderer*> LineSprites() const;

    void RegisterEvents();
    void LoadSceneDressing(int sceneIndex);
    void BindInterface();
    void PlayMusic();
    void FadeMusic(float to, float seconds);
    void PlayCoinEffect(Block* obj);
    void Effect(SceneEffect e, Engine::Vector3 at);

    // An endless loop's music starts once the ball reaches the loop's time 0 (track.cameraDis).
    void StepLoopGap();
    // z of the camera rig (0) or the ground (1) in double; setting it moves the node.
    double RolledZ(int i) const;
    void SetRolledZ(int i, double z);
    Engine::Transform* Rolled(int i) const;

    bool loopGapPending_ = false;     // a loop began and its music has not started yet
    double rolledZ_[2] = {0.0, 0.0};  // camera rig and ground z, in double like the ball's
    double deathCameraLead_ = 0.0;    // how far the camera rig was ahead of the ball at the death
};
