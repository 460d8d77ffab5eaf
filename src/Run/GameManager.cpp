/*
 * Drives one run from set-up to its finish or failure and ties the track, ball, music clock,
 * scoring and interface together. SetUpRun lays out a waiting run, GameStart sets the ball
 * jumping, and JumpEnd scores each landing and sends the ball on until the notes run out; then
 * IntoEndless appends the chart again or GameFinish ends the run. The steps share jumpIndex, the
 * tile the ball is heading for, which runs ahead of the note index by the preNoteNum lead-in
 * tiles. IsPlay gates the per-frame run logic, while isCanRoll separately gates the scrolling, so
 * the camera can move when no run is being played.
 */
#include "Run/GameManager.h"

#include <algorithm>
#include <cmath>

#include "Art/ColorScheme.h"
#include "Art/RunInterface.h"
#include "Art/SoundBarList.h"
#include "BrindleTools/Vibration.h"
#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"
#include "Engine/Platform/Input.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/SpriteRenderer.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Panel/UIManager.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Records/GameSceneEvent.h"
#include "Records/Judgement.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/CameraSetting.h"
#include "Run/EffectManager.h"
#include "Run/GameResources.h"
#include "Run/RunFittings.h"
#include "Run/RunRandom.h"
#include "Run/TrialTheme.h"
#include "Sound/AudioManager.h"
#include "Sound/DelayToInvoke.h"
#include "Sound/MusicName.h"

using Engine::Vector3;

namespace {

constexpr const char* kLog = "GameManager";

// The static lives inside the function, so it is built on first use and does not depend on the
// initialisation order of other globals.
Engine::Ref<GameManager>& Current() {
    static Engine::Ref<GameManager> current;
    return current;
}

int Index(GameManager::ColorType c) {
    return static_cast<int>(c);
}

}  // namespace

// Null until a manager has run Awake and again after the current one is destroyed, so callers have
// to test the result.
GameManager* GameManager::Instance() {
    return Current().get();
}

// Fills in only what has not been set already, so prefabs, colours, the path lookup or the audio
// source can be supplied beforehand. GameAssets has to be settled first because the defaults below
// are read through it.
void GameManager::Awake() {
    Current() = this;
    if (!GameAssets) GameAssets = GameResources::Shared();
    if (track.blockPrefab.empty()) track.blockPrefab = GameAssets->block;
    if (track.longBlockPrefab.empty()) track.longBlockPrefab = GameAssets->longBlock;
    if (ballPrefab.empty()) ballPrefab = GameAssets->ballPrefab;
    if (kidPrefab.empty()) kidPrefab = GameAssets->kidPrefab;
    if (!track.CurrentBlockColor) track.CurrentBlockColor = &GameAssets->blockColor;
    if (!track.CurrentBallColor && !GameAssets->ballColors.empty())
        track.CurrentBallColor = &GameAssets->ballColors[0];
    track.currentTextureGroup = track.CurrentBlockColor->colorsGroup1;
    if (track.CurrentBallColor) track.currentBallTextureGroup = track.CurrentBallColor->colorsGroup1;
    // Parent node for the track; SetNoteList also instantiates both balls under it, so tile and
    // ball local positions can be compared directly.
    if (!track.noteVector)
        track.noteVector = Engine::SceneObject::Create("noteVector", transform())->transform();
    // The replaceable lookup keeps the track independent of DataManager. Without a DataManager it
    // gives nullopt, the same answer type as for a title with no path.
    if (!track.pathLookup) {
        track.pathLookup = [](const std::string& title) -> std::optional<PathData> {
            DataManager* data = DataManager::Instance();
            return data ? data->GetPathListByTitle(title) : std::nullopt;
        };
    }
    track.noteList.reserve(512);
    track.normalBlocks.reserve(512);
    tempList.reserve(128);
    if (effects.tapSystem.empty()) effects.tapSystem = RunInterface::kTapTemplate;
    if (effects.tapFeverSystem.empty()) effects.tapFeverSystem = RunInterface::kTapFeverTemplate;
    if (effects.coinGameObject.empty()) effects.coinGameObject = RunInterface::kCoinTemplate;

    Engine::Application::targetFrameRate = 60;
    // One finger steers: a second one must not start, stop or steer the run.
    Engine::Input::multiTouchEnabled = false;
    if (!music) {
        auto* m = Engine::SceneObject::Create("music", transform())->AddComponent<Engine::AudioSource>();
        m->setPlayOnAwake(false);
        music = m;
    }
    // Needs the audio source chosen or created just above.
    clock.Bind(music.get());
    RunFittings::RegisterArt();
    if (!bgCamera) bgCamera = RunInterface::BuildCameraRig(transform());
    if (!mainCamera && bgCamera)
        mainCamera = bgCamera->gameObject()->GetComponentInChildren<Engine::Camera>();
    if (mainCamera) {
        // The view widens on tall screens so the three columns stay in frame; applied now, so the
        // field of view a fever hands back is the screen's.
        Engine::SceneObject* camObj = mainCamera->gameObject();
        auto* setting = camObj->GetComponent<CameraSetting>();
        if (!setting) setting = camObj->AddComponent<CameraSetting>();
        setting->Apply();
        normalFOV = mainCamera->fieldOfView;
    }
    BindInterface();
    if (hud.canvas) {
        // The interface grows in, then shows.
        Engine::Transform* ct = hud.canvas->transform();
        // The callback holds its own Ref and tests it again, because the canvas may be gone by the
        // time the one-second tween completes.
        Engine::Tween::DOScale(ct, 1.0f, 1.0f)->OnComplete([c = hud.canvas] {
            if (c) c->SetActive(true);
        });
    }
    RegisterEvents();
}

void GameManager::OnDestroy() {
    // Clears the shared pointer only if it still names this object: when a newer manager has
    // already run Awake, the old one's destruction must not unregister it.
    if (Current().raw() == this) Current().reset();
}

// ------------------------------------------------------------------------------------------
// Ball

void GameManager::ChangeBall(int id) {
    // The skin id alone decides which of the two avatars is used: an id listed in SkinManIds
    // selects kidObj, any other id selects sphereObj.
    const auto& men = GameConfig::SkinManIds;
    const bool kid = std::find(men.begin(), men.end(), id) != men.end();
    Ball* use = kid ? kidObj.get() : sphereObj.get();
    Ball* other = kid ? sphereObj.get() : kidObj.get();
    // Leaves before anything is changed, so BallObj, the active avatar and ballSkinId stay as they
    // were.
    if (!use) {
        Engine::Log::Error(kLog, "ChangeBall: no ", kid ? "kid" : "ball", " object for skin ", id);
        return;
    }
    BallObj = use;
    if (other) other->gameObject()->SetActive(false);
    use->gameObject()->SetActive(true);
    // Puts the avatar back at the start of the track. That makes this method fit for the time
    // before the first jump, not for the middle of a run.
    use->PlaceOnTrack(track.noteInitialPos + Vector3{0, ballHigh, 0}, track.noteInitialPos.z);
    use->Init(track.GameSpeed, id);

    const BallColor* colors = GameAssets->BallColorOfSkin(id);
    if (!colors) {
        // An id from an old or damaged profile: wear the first skin's colours instead.
        Engine::Log::Warning(kLog, "ChangeBall: skin ", id, " has no colours; using the first skin's");
        colors = GameAssets->ballColors.empty() ? nullptr : &GameAssets->ballColors[0];
    }
    if (colors) {
        track.CurrentBallColor = colors;
        use->ChangeBallColor(colors->colorsGroup1[0]);
        track.currentBallTextureGroup = colors->colorsGroup1;
    }
    use->gameObject()->setName("Ball");
    if (track.CurrentBlockColor) track.currentTextureGroup = track.CurrentBlockColor->colorsGroup1;
    // Keeps the requested id even when the first skin's colours were borrowed; IntoEndless hands
    // this same id to Init again.
    ballSkinId = id;
}

// Aims the ball at the tile numbered jumpIndex. If that tile has not been laid yet the call does
// nothing, so callers that need a jump must make sure the tile exists first, as IntoEndless does
// by calling PlayStep.
void GameManager::JumpNext() {
    if (!BallObj || jumpIndex < 0 || jumpIndex >= static_cast<int>(track.normalBlocks.size())) return;
    BallObj->JumpTo(track.normalBlocks[jumpIndex].get());
}

// Destroys both avatars, including the inactive one. BallObj merely refers to one of the two, so
// it is reset without a destroy of its own.
void GameManager::DestroyBalls() {
    for (Engine::Ref<Ball>* b : {&kidObj, &sphereObj}) {
        if (*b) Engine::Destroy((*b)->gameObject());
        b->reset();
    }
    BallObj.reset();
}

// ------------------------------------------------------------------------------------------
// Track

std::string GameManager::GetLvFileName(const SongData* songData) {
    return LevelFiles::ChartName(songData);
}

// Loads the song's level and lays its opening. With loop 0 the start tile and both avatars are
// made anew as well; any other value keeps the existing ball and only recolours it.
void GameManager::SetNoteList(SongData* songData, int loop) {
    track.LoadLevel(songData);
    if (loop == 0) {
        track.LayStartTile();
        DestroyBalls();
        auto makeBall = [this](const std::string& path) -> Ball* {
            Engine::SceneObject* o = Engine::Resources::Instantiate(path, track.noteVector.get());
            if (!o) {
                Engine::Log::Error(kLog, "ball template missing: ", path);
                return nullptr;
            }
            // Both avatars start hidden; ChangeBall below activates just the one that the selected
            // skin needs.
            o->SetActive(false);
            return o->GetComponent<Ball>();
        };
        kidObj = makeBall(kidPrefab);
        sphereObj = makeBall(ballPrefab);
        ChangeBall(ballSkinId);
    }
    track.LayLeadIn();

    const int scheme = track.CurrentScheme();
    if (BallObj) {
        // ChangeBall gave the ball the first texture of its group; this replaces it with the one
        // for the track's current colour, so ball and lead-in agree.
        BallObj->ChangeBallColor(track.currentBallTextureGroup[Index(track.currentColor)]);
        if (track.CurrentBallColor)
            BallObj->ChangeBallEmissionColor(track.CurrentBallColor->emissionColor[scheme]);
    }
    StartRoutine(ShowDefaultColorsNextFrame(scheme));
}

// Collects the two named line sprites under the ground. A missing ground, node or renderer just
// shortens the list, so callers must accept fewer than two entries or none.
std::vector<Engine::SpriteRenderer*> GameManager::LineSprites() const {
    std::vector<Engine::SpriteRenderer*> sprites;
    if (ground) {
        for (const char* name : {"fever_line1_2", "fever_line2_2"})
            if (Engine::Transform* t = ground->FindDeep(name))
                if (auto* s = t->gameObject()->GetComponent<Engine::SpriteRenderer>()) sprites.push_back(s);
    }
    return sprites;
}

// The sprites are looked up after the wait, not before, so no raw pointer is held across the frame
// in which the scene might change.
Engine::Routine GameManager::ShowDefaultColorsNextFrame(int schemeIndex) {
    co_await Engine::NextFrame();
    std::vector<Engine::SpriteRenderer*> sprites = LineSprites();
    if (EffectManager* fx = EffectManager::Instance())
        fx->SetDefaultColor(schemeIndex, sprites, soundBarList.get(), soundBarListMirror.get());
}

// The moment at which a caller zeroes endlessLoopCount matters here. SetUpRun zeroes it
// beforehand, so the balls go too; GameFail does so afterwards, so a ball that failed in a loop
// remains until SetNoteList makes the next pair.
void GameManager::ClearNote() {
    // The ball stays through endless loops; otherwise both avatars go, a new run makes them again.
    if (endlessLoopCount == 0) DestroyBalls();
    track.ClearTiles();
    loopGapPending_ = false;  // a loop's music waits for a track that is gone
}

// ------------------------------------------------------------------------------------------
// Interface and events

void GameManager::BindInterface() {
    // With no interface to bind, nothing below is wired up; the button and skin view members are
    // tested one by one as well, since an interface may lack some of them.
    if (!hud.Bind(transform())) return;
    if (hud.pauseButton) hud.pauseButton->onClick.AddListener([this] { ClickPauseBtn(); });
    if (hud.skinViewBtn) hud.skinViewBtn->onClick.AddListener([this] { OpenSkinView(); });
    if (fillSkinView && hud.skinView) fillSkinView(*this, hud.skinView.get());
    if (!lineParticle && bgCamera)
        lineParticle = bgCamera->gameObject()->GetComponent<Engine::ParticleSystem>();
}

// Connects the run to the event buses. Listeners are registered with a Ref to this component and
// their lambdas capture the raw this pointer, so they may only run while the manager exists.
void GameManager::RegisterEvents() {
    const Engine::Ref<Engine::Component> self(this);
    GamePlayBus::AddListener(
        MainSceneEvent::GamePlay, self,
        [this](Engine::Component*, SongData* const& song, const std::shared_ptr<Engine::AudioClip>& clip,
               const int& index, const std::string& kind) { SetUpRun(song, clip, index, kind); });
    GameSceneBus::AddListener(GameSceneEvent::Restart, self, [this](Engine::Component*) {
        // The old track goes first, then the same song, clip, scene index and kind are posted as a
        // fresh GamePlay event. The restart thus takes the ordinary path through SetUpRun, and
        // other listeners of that event hear of it too.
        ClearNote();
        GamePlayBus::PostNotification(MainSceneEvent::GamePlay, this, CurrentSong,
                                      music ? music->clip() : std::shared_ptr<Engine::AudioClip>(),
                                      CurrentSceneIndex, CurSongDiff);
    });
    GameSceneFlagBus::AddListener(GameSceneEvent::GameStart, self,
                                  [this](Engine::Component*, const bool&) { GameStart(); });
    GameSceneBus::AddListener(GameSceneEvent::OverGame, self, [this](Engine::Component*) {
        // Leaving the run gives back the Escape key before the scenery, track and audio are taken
        // down, so the fallback cannot pause a run that is being dismantled.
        ReleaseBackKey();
        sceneDressing.DestroyScene();
        RunNoticeBus::PostNotification(RunEvent::DressingDestroyed, this);
        CloseFeverParticle();
        ClearNote();
        RecycleAudio();
    });
    StepOnBrokenBus::AddListener(
        GameSceneEvent::StepOnBroken, self,
        [this](Engine::Component*, const Vector3& at) { Effect(SceneEffect::BrokenBurst, at); });
    GameSceneBus::AddListener(GameSceneEvent::Death, self, [this](Engine::Component*) { OnDeath(); });
    GameSceneFlagBus::AddListener(
        GameSceneEvent::Resurrect, self,
        [this](Engine::Component*, const bool& accepted) { OnResurrect(accepted); });
    GameSceneBus::AddListener(GameSceneEvent::ResumeTouch, self,
                              [this](Engine::Component*) { IsCanTouch = true; });
    MainSceneBus::AddListener(MainSceneEvent::ReScene, self, [this](Engine::Component*) {
        if (bgCamera) bgCamera->setLocalPosition({0, 1, 0});
        hud.SetCanvasEnabled(false);
        StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { isCanRoll = true; }, 0.1f));
    });
    MainSceneBus::AddListener(MainSceneEvent::Preview, self, [this](Engine::Component*) {
        StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { isCanRoll = true; }, 0.1f));
    });
}

void GameManager::Effect(SceneEffect e, Vector3 at) {
    // Posted before the EffectManager is looked up, so listeners learn of the effect even when
    // there is nothing to draw it.
    SceneEffectBus::PostNotification(RunEvent::SceneEffect, this, e, at);
    EffectManager* fx = EffectManager::Instance();
    if (!fx) return;
    switch (e) {
        case SceneEffect::StarBurst:
            fx->PlayStarEffect(at);
            break;
        case SceneEffect::PerfectJudge:
            fx->PlayComboEffect(Judgement::Perfect);
            break;
        case SceneEffect::CoolJudge:
            fx->PlayComboEffect(Judgement::Cool);
            break;
        case SceneEffect::ClearBurst:
            fx->PlayClearEffect();
            break;  // adds the all-perfect burst itself
        case SceneEffect::AllPerfectBurst:
            break;
        case SceneEffect::BrokenBurst:
            fx->PlayBrokenEffect(at);
            break;
    }
}

// ------------------------------------------------------------------------------------------
// Music sync

double GameManager::HeardMusicTime() {
    return clock.HeardMusicTime(music.get());
}

void GameManager::ResetMusicSync(double clipSeconds) {
    clock.Reset(clipSeconds);
}

void GameManager::PlayMusic() {
    if (!music) return;
    // A replay's own offset takes precedence over the one in the player's profile. Zero counts as
    // a set value, because the test is whether the optional holds anything.
    const int offsetMs = replayAudioOffsetMs ? *replayAudioOffsetMs : PlayerLocalData::GetAudioOffset();
    music->Play();
    clock.MusicStarted(music.get(), offsetMs);
}

// Tweens the volume from its present value. The source is set as the tween's target so that
// killing tweens on the source also ends the fade, which StepLoopGap relies on. The lambdas use a
// raw pointer, so the source must outlive the fade.
void GameManager::FadeMusic(float to, float seconds) {
    if (!music) return;
    Engine::AudioSource* m = music.get();
    Engine::Tween::To<float>([m] { return m->volume(); }, [m](float v) { m->setVolume(v); }, to, seconds)
        ->SetTarget(m);
}

// ------------------------------------------------------------------------------------------
// Per-frame update

void GameManager::Update() {
    // Counts every update since SetUpRun zeroed it, paused and waiting frames included.
    ++runFrames;
    // The run clock steps here, once, before the ball, the tiles and the camera move by it.
    clock.Advance(music.get(), IsPlay);
    StepLoopGap();
    if (isCanRoll) {
        // With the run interface disabled, as the menu events leave it, the scenery scrolls at a
        // fixed 6 units per second instead of the song's speed.
        const float speed = hud.CanvasEnabled() ? track.GameSpeed * songSpeed : 6.0f;
        // Kept in double and set, with the very steps the ball adds to its own travel: summed on
        // the float transform the camera fell 28 units behind the ball over 10,000 notes, and saw
        // (and drew) ever more of the track.
        const double dz = static_cast<double>(speed) * PlayDeltaSeconds();
        // Index 0 is the camera rig and 1 the ground. Both get the same step, so their distance
        // from each other stays fixed; a missing node is skipped.
        for (int i = 0; i < 2; ++i)
            if (Rolled(i)) SetRolledZ(i, RolledZ(i) + dz);
    }
    if (!IsPlay) return;
    PlayStep();
}

Engine::Transform* GameManager::Rolled(int i) const {
    return i == 0 ? bgCamera.get() : ground.get();
}

// Gives the precise z if it is still valid. The stored double counts only while rounding it to
// float yields exactly the node's z: a stored 100.00000001 matches a node at 100, but if other
// code has moved the node to 0, the answer is 0 and counting goes on from there.
double GameManager::RolledZ(int i) const {
    Engine::Transform* t = Rolled(i);
    if (!t) return rolledZ_[i];
    const float z = t->localPosition().z;
    return static_cast<float>(rolledZ_[i]) == z ? rolledZ_[i]
                                                : static_cast<double>(z);  // placed anew elsewhere
}

// Writes the double and its rounded float together; setting only one of them would make RolledZ
// fall back to the less precise transform value.
void GameManager::SetRolledZ(int i, double z) {
    rolledZ_[i] = z;
    if (Engine::Transform* t = Rolled(i)) {
        Vector3 p = t->localPosition();
        p.z = static_cast<float>(z);
        t->setLocalPosition(p);
    }
}

void GameManager::StepLoopGap() {
    if (!loopGapPending_) return;
    // A loop's music starts when the ball reaches the loop's time 0, one second of its travel
    // after the loop began. Measured on the ball itself, a pause, a slow frame or a death in the
    // gap cannot start it early or late.
    const double speed = static_cast<double>(track.GameSpeed * songSpeed);
    // How far the ball is beyond the loop's time 0. With a speed of 10 and a songSpeed of 1.25, a
    // ball 0.1 units past has travelled 0.01 seconds, which at pitch 1.25 is 0.0125 seconds of
    // clip; that is the position handed to the clock below.
    const double past = (BallObj ? BallObj->TrackZ() : RolledZ(0)) - track.cameraDis;
    // The negated comparison also turns away a NaN speed, and keeps the division by speed further
    // down from meeting zero.
    if (past < 0.0 || !(speed > 0.0)) return;
    loopGapPending_ = false;
    if (music) {
        // The fade-out begun in IntoEndless may still be running; left alive, it would pull the
        // volume down against the fade-in started below.
        Engine::TweenManager::Kill(music.get());
        music->Stop();
        music->setTime(0.0);
        music->setPitch(songSpeed);
    }
    // From here on music->time() belongs to the new loop, so PlayStep may draw the progress bar
    // from it again.
    isMusicReset = true;
    // The first loop turns the row of star icons into unlit crowns; AddStar then lights them
    // according to the loop count.
    if (endlessLoopCount == 1) hud.SetAllStarIcons(hud.crownDarkSprite);
    // A paused or dying run starts it from GameStart, where the ball goes on.
    if (music && IsPlay && isCanRoll) {
        // The ball is already past time 0 by what it travelled in its last frame: that much
        // must be heard before it moves again.
        ResetMusicSync(past / speed * music->pitch());
        PlayMusic();
        clock.Hold();
    }
    FadeMusic(1.0f, 0.5f);
    hud.SetPauseVisible(true);
    RunIndexBus::PostNotification(RunEvent::LoopMusicStarted, this, endlessLoopCount);
}

// Run logic for one frame: fever countdown, clearing tiles behind the camera, laying the next tile
// and drawing progress. Update calls it while playing, and IntoEndless calls it once more by hand
// to get the new loop's first tile.
void GameManager::PlayStep() {
    if (IsFever) {
        // The result is kept so the bar is drawn with the final fever time before ExitFever takes
        // the fever display down.
        const bool over = scoring.TickFever(Engine::Time::deltaTime);
        hud.SetFeverFill(scoring.feverTime / RunScoring::feverDurationTime);
        if (over) ExitFever();
    }
    if (mainCamera) RetireTilesBehind(mainCamera->transform()->position().z - retireBehindCamera);
    // One tile per frame, so tiles exist up to four places ahead of the ball's target.
    if (track.noteTimeIndex < static_cast<int>(track.noteList.size()) &&
        track.noteTimeIndex <= jumpIndex + 1) {
        // noteTimeIndex counts notes while jumpIndex counts tiles including the lead-in. With
        // jumpIndex at 10, notes up to index 11 may be laid.
        track.CreateNote();
        ++track.noteTimeIndex;
    }
    if (hud.progressImg && music && track.songTime > 0) {
        // Both sides of the ratio are in milliseconds: 30 seconds into a song of 120000 gives 0.25
        // on the first pass.
        const double ms = music->time() * 1000.0;
        const int songTime = track.songTime;
        if (endlessLoopCount == 0) {
            hud.SetProgress(static_cast<float>(ms / songTime));
        } else if (endlessLoopCount <= 3 && isMusicReset) {
            // The first three loops share one bar. Halfway through loop 2 of a 120000 ms song this
            // is (60000 + 120000) / 360000 = 0.5. Before isMusicReset the playing position still
            // belongs to the previous pass, so the bar is left alone, as it is after loop 3.
            hud.SetProgress(static_cast<float>((ms + static_cast<double>(songTime) * (endlessLoopCount - 1)) /
                                               (songTime * 3.0)));
        }
    }
}

// ------------------------------------------------------------------------------------------
// Run life

void GameManager::SetUpRun(SongData* song, std::shared_ptr<Engine::AudioClip> clip, int sceneIndex,
                           const std::string& kind) {
    // Every run draws from a sequence of its own, so a stored run plays again from its seed (a
    // replay hands its seed in).
    if (nextRunSeed != 0) {
        // A seed of 0 means none was handed in. The given seed is used once and cleared, so the
        // following run draws its own again.
        runSeed = nextRunSeed;
        RunRandom::Seed(runSeed);
        nextRunSeed = 0;
    } else {
        runSeed = RunRandom::BeginRun();
    }
    // The last lane and the decoy count are not reset between runs, so a seed alone does not fix
    // the starting state. A replay hands these two values in as well, and they are used up in the
    // same way as the seed.
    if (nextRunCarried) {
        track.lastNotePath = nextRunCarried->lane;
        track.currentBrokenNum = nextRunCarried->decoys;
        nextRunCarried.reset();
    }
    // Recorded before any tile is laid, so it holds the state the run began with and can be stored
    // beside the seed.
    runCarried = {track.lastNotePath, track.currentBrokenNum};
    runFrames = 0;
    ++runNumber;
    CurrentSong = song;
    if (music) music->setClip(std::move(clip));
    CurrentSceneIndex = sceneIndex;
    CurSongDiff = kind;
    ballSkinId = PlayerLocalData::GetSelectBallSkin();
    // Colour-blind mode is read here, once a run: every tile and the ball take their textures
    // from the colour sets below as the run lays them out.
    if (GameAssets) GameAssets->UseColorMarks(PlayerLocalData::ColorBlindMode());
    track.createNoteCount = 20;
    track.currentColor = ColorType::Blue;

    // Ends leftover tweens of the previous run, fades included, before the volume and pitch are
    // set; a surviving fade would overwrite the volume on a later frame.
    Engine::TweenManager::KillAll();
    if (music) {
        music->Stop();
        music->setTime(0.0);
        music->setPitch(1.0f);
        music->setVolume(1.0f);
    }
    scoring.Reset();
    // Zeroed before the ClearNote call below, which reads the loop count to decide whether the
    // balls are destroyed.
    jumpIndex = endlessLoopCount = 0;
    rebornTimes = RebornLimit;
    songSpeed = 1.0f;
    IsCanTouch = true;
    IsPlay = false;
    // A run left without finishing (a second level handed over mid-run) must not leave its
    // tiles behind.
    if (!track.normalBlocks.empty() || track.startBlock) ClearNote();

    IsEndlessMode = kind == "endless";
    IsOnlineMode = kind == "online";
    tempList.clear();
    track.cameraDis = 0.0;
    loopGapPending_ = false;
    deathCameraLead_ = 0.0;
    // The camera rig's z measures the distance travelled, like the ball's from the start tile.
    SetRolledZ(0, 0.0);
    clock.Restart();
    hud.ShowStartTips(true);
    // However the run was started (the menu's download screen, a restart, a level handed over on
    // the command line), Escape with no panel to close pauses it. The panel manager keeps the key.
    if (UIManager* ui = UIManager::Current())
        ui->SetBackKeyFallback(Engine::Ref<Engine::Component>(this), [this] {
            // An open skin view takes Escape first. Otherwise the key pauses only while playing,
            // so on a run that is waiting or already paused it does nothing.
            if (hud.skinView && hud.skinView->activeSelf() && skinViewBack)
                skinViewBack();
            else if (IsPlay)
                FirstPlayPause();
        });

    // Comes before SetNoteList because the dressing may replace the block prefab and the colour
    // sets from which the start and lead-in tiles are made.
    LoadSceneDressing(sceneIndex);
    isCanRoll = false;

    ResetUi();
    SetNoteList(song, 0);
    if (hud.skinView) hud.skinView->SetActive(false);
    if (hud.skinViewBtn) hud.skinViewBtn->gameObject()->SetActive(true);
    ExitFeverNoAnimation();
}

// Replaces the scenery: the old scene is removed, the inputs are handed over, and after loading
// the results are copied back into the manager and the track.
void GameManager::LoadSceneDressing(int sceneIndex) {
    sceneDressing.DestroyScene();
    sceneDressing.assets = GameAssets;
    sceneDressing.parent = transform();
    // The dressing places the camera itself; the scrolling node above it keeps measuring the
    // distance travelled.
    sceneDressing.cameraNode = mainCamera ? mainCamera->transform() : nullptr;
    sceneDressing.camera = mainCamera;
    sceneDressing.music = music;
    sceneDressing.ballSkinId = ballSkinId;
    sceneDressing.CurrentBallColor = track.CurrentBallColor;
    // A trial theme owed to the player dresses this run; otherwise the dressing is drawn.
    const int trial = TrialTheme::TakeRun();
    // A trial index of zero or more names the dressing directly; a negative one means none is owed
    // and sceneIndex goes to the normal choice.
    const int loaded =
        trial >= 0 ? sceneDressing.LoadSceneObjAt(trial) : sceneDressing.LoadSceneObj(sceneIndex);
    RunIndexBus::PostNotification(RunEvent::DressingLoaded, this, loaded);
    // On failure the copying is skipped, so the track keeps the prefab and colours it had.
    // Listeners have already been told the negative index.
    if (loaded < 0) return;
    ground = sceneDressing.ground;
    if (sceneDressing.lineParticle) lineParticle = sceneDressing.lineParticle;
    lineFeverParticle = sceneDressing.lineFeverParticle;
    xuancaiTransform = sceneDressing.xuancaiTransform;
    soundBarList = sceneDressing.soundBarList;
    soundBarListMirror = sceneDressing.soundBarListMirror;
    // These three are optional in a dressing; when one is not supplied, the track keeps its
    // present value instead of receiving an empty one.
    if (!sceneDressing.blockPrefab.empty()) track.blockPrefab = sceneDressing.blockPrefab;
    if (sceneDressing.CurrentBlockColor) track.CurrentBlockColor = sceneDressing.CurrentBlockColor;
    if (sceneDressing.CurrentBallColor) track.CurrentBallColor = sceneDressing.CurrentBallColor;
}

// Starts the first run, resumes after a pause and goes on after a revive. It carries no flag for
// which case it is: jumpIndex, the music position and loopGapPending_ hold everything needed.
void GameManager::GameStart() {
    if (hud.skinViewBtn) hud.skinViewBtn->gameObject()->SetActive(false);
    hud.ShowStartTips(false);
    if (lineParticle) lineParticle->Play();
    // In a loop's gap the music waits for the ball to reach the loop's time 0 (StepLoopGap).
    if (music && !loopGapPending_) {
        // Tells the clock the clip position from which it goes on: 0 on a new run, the paused
        // position after a pause, or the tile's note time set by OnResurrect.
        ResetMusicSync(music->time());
        // Play() on a playing source starts it over.
        if (!music->isPlaying()) PlayMusic();
    }
    // A start handled later in a frame than the clock's step (a key read in an Update) holds
    // the ball for the rest of that frame, as a start from the steering area before it does.
    clock.Hold();
    // Counterpart of PauseAll in GamePause, which likewise acts only during a fever.
    if (IsFever) Engine::TweenManager::PlayAll();
    IsPlay = true;
    isCanRoll = true;
    // The end check of JumpEnd is needed here too: reviving on the last tile moves jumpIndex past
    // it, so the next start has no tile to jump to and must loop or finish.
    if (jumpIndex < static_cast<int>(track.noteList.size()) + preNoteNum)
        JumpNext();
    else if (IsEndlessMode)
        IntoEndless();
    else
        GameFinish();
}

// Turns a landed tile into a coin during a fever. The effect is started while the tile is still
// active, and the tile is hidden last.
void GameManager::PlayCoinEffect(Block* obj) {
    effects.PlayCoin(*this, track.noteVector.get(), obj);
    GameSceneBus::PostNotification(GameSceneEvent::GetCoin, this);
    ++ExtraCoinNum;
    obj->gameObject()->SetActive(false);
}

// Handles a landing on obj, then advances the run. The tile's own effects, the score and the
// notifications all come before jumpIndex moves, because they and RecycleBlock refer to the tile
// just landed on.
void GameManager::JumpEnd(Block* obj, int result) {
    if (!obj) return;
    LandingBus::PostNotification(RunEvent::Landing, this, obj, result);
    if (obj->IsChangeColorBlock) SwitchColor();
    Engine::Transform* t = obj->transform();
    // The tile sinks 0.2 units under the ball within a tenth of a second.
    Engine::Tween::DOLocalMoveY(t, t->localPosition().y - 0.2f, 0.1f);
    const Vector3 at = t->position();
    if (obj->Type == NoteType::Star) {
        if (AudioManager* a = AudioManager::Instance()) a->PlaySound(MusicName::getStar, true, false);
        AddStar();
        obj->SetStarActive(false);
        Effect(SceneEffect::StarBurst, at);
    } else {
        effects.PlayTap(*this, track.noteVector.get(), obj, result, IsFever);
    }
    if (IsFever) PlayCoinEffect(obj);
    // Worked out before fever energy is added, so a landing that fills the bar is still scored by
    // the state before the fever. For the same reason it yields no coin: the coin check above has
    // already passed.
    const int points = scoring.Land(result, obj->Type);
    // A Cool landing adds no energy; any other result adds one unit.
    if (result != Judgement::Cool) AddFeverEnergy(1);
    AddScore(points);
    Effect(result == Judgement::Perfect ? SceneEffect::PerfectJudge : SceneEffect::CoolJudge, at);
    // Half as long again in a fever, so a setting of 20 gives 30. This is read after the energy
    // was added, so the landing that starts a fever already gets the longer pulse.
    const long ms = static_cast<long>(PlayerLocalData::Vibration() * (IsFever ? 1.5 : 1.0));
    BrindleTools::Vibration::Vibrate(ms);
    NoteTriggerBus::PostNotification(GameSceneEvent::NoteTrigger, this, obj);
    RecycleBlock(jumpIndex);
    ++jumpIndex;
    // Tiles number the notes plus the lead-in. With 100 notes and a preNoteNum of 3, indices 0 to
    // 102 are jumped to, and reaching 103 ends the pass.
    if (jumpIndex < static_cast<int>(track.noteList.size()) + preNoteNum)
        JumpNext();
    else if (IsEndlessMode)
        IntoEndless();
    else
        GameFinish();
}

// Applies the track's current colour and scheme to the ball, the listeners and the scenery. It
// reads that state and does not choose it, so the track must already hold the new colour when this
// is called.
void GameManager::SwitchColor() {
    const int scheme = track.CurrentScheme();
    if (BallObj) {
        BallObj->ChangeBallColor(track.currentBallTextureGroup[Index(track.currentColor)]);
        if (track.CurrentBallColor)
            BallObj->ChangeBallEmissionColor(track.CurrentBallColor->emissionColor[scheme]);
    }
    RunIndexBus::PostNotification(RunEvent::SceneColor, this, scheme);
    std::vector<Engine::SpriteRenderer*> sprites = LineSprites();
    if (EffectManager* fx = EffectManager::Instance())
        fx->SwitchColor(*GameAssets, scheme, sprites, soundBarList.get(), soundBarListMirror.get());
}

// Begins another pass over the same chart without rebuilding the track: notes are appended, the
// speed goes up and the music waits for StepLoopGap. The ball keeps jumping all the while.
void GameManager::IntoEndless() {
    if ((endlessLoopCount == 0 ? track.noteList : tempList).empty()) {
        // An empty, missing or unreadable chart: nothing to play again. The run ends on its last
        // lead-in tile, as a normal one does.
        Engine::Log::Error(kLog, "endless run of '", CurrentSong ? CurrentSong->SongName : "",
                           "' has no notes to loop; finishing it");
        GameFinish();
        return;
    }
    // Stops the progress bar from following the old pass while its music fades out.
    isMusicReset = false;
    FadeMusic(0.0f, 0.5f);
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(MusicName::completeEndless, true, false);
    hud.SetPauseVisible(false);
    // Saves the chart once, while noteList still holds a single pass. Appending noteList itself on
    // each loop would double it: 100 notes would become 200 and then 400 instead of 300.
    if (endlessLoopCount == 0) tempList = track.noteList;
    ++endlessLoopCount;
    // The increment grows with the loop count: from 1.0 the speed goes to 1.25, then 1.75, then
    // 2.5. The count must be raised before this line and the gap distance computed after it.
    songSpeed += static_cast<float>(endlessLoopCount) * 0.25f;
    track.noteList.insert(track.noteList.end(), tempList.begin(), tempList.end());
    if (BallObj) BallObj->Init(track.GameSpeed, ballSkinId);
    // The new loop's time 0 lies one second of travel ahead of the ball, measured from the
    // ball's own track position: that is what meets the tiles, whatever the camera did.
    const double from = BallObj ? BallObj->TrackZ() : RolledZ(0);
    track.cameraDis = from + static_cast<double>(track.GameSpeed * songSpeed);
    loopGapPending_ = true;
    RunIndexBus::PostNotification(RunEvent::LoopStarted, this, endlessLoopCount);
    hud.ShowEndlessBanner(*this, endlessLoopCount);
    // All earlier notes are laid by now, so the first tile of the new pass has to be created here;
    // JumpNext would otherwise find no tile at jumpIndex and leave the ball without a jump.
    PlayStep();
    JumpNext();
    if (BallObj && BallObj->meshType == Ball::BallType::KID) BallObj->KidFinish();
}

// Ends a completed run in stages: the ball flies off for a second, the clear effects play, and two
// seconds later the track is removed and the result panel appears.
void GameManager::GameFinish() {
    ReleaseBackKey();
    // Stops PlayStep, but isCanRoll is left as it is, so the camera keeps following the ball
    // during its exit and halts in afterExit.
    IsPlay = false;
    IsCanTouch = false;
    loopGapPending_ = false;
    RunNoticeBus::PostNotification(RunEvent::RunFinished, this);
    auto afterExit = [this] {
        isCanRoll = false;
        if (BallObj) BallObj->gameObject()->SetActive(false);
        Effect(SceneEffect::ClearBurst, BallObj ? BallObj->transform()->position() : Vector3{});
        if (IsFullCombo)
            Effect(SceneEffect::AllPerfectBurst, BallObj ? BallObj->transform()->position() : Vector3{});
        if (AudioManager* a = AudioManager::Instance()) {
            a->PlaySound(MusicName::complete, true, false);
            if (IsFullCombo) a->PlaySound(MusicName::fullCombo, true, false);
        }
        FadeMusic(0.0f, 0.5f);
        // The track and interface stay up for these two seconds so that the effects and the
        // half-second music fade can be seen and heard.
        StartRoutine(DelayToInvoke::DelayToInvokeDo(
            [this] {
                if (music) music->Stop();
                CloseFeverParticle();
                hud.SetCanvasEnabled(false);
                endlessLoopCount = 0;
                ClearNote();
                if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(UIManager::UIType::GAMEOVER);
            },
            2.0f));
    };
    // With no ball there is no exit tween to complete, so the closing stage is run directly;
    // without this the result panel would never come.
    if (!BallObj) {
        afterExit();
        return;
    }
    Engine::Transform* b = BallObj->transform();
    const Vector3 p = b->localPosition();
    // An unfinished jump tween would move the same transform as the exit tween below, so it is
    // ended first.
    Engine::TweenManager::Kill(b);
    Engine::Tween::DOLocalMove(b, {0.0f, track.noteInitialPos.y + 1.3f, p.z + 10.0f}, 1.0f)
        ->SetEase(Engine::Ease::Flash)
        ->OnComplete(afterExit);
}

// Freezes the scroll and music at once, then waits in two steps, 0.3 and 0.7 seconds, before
// offering a revive or failing the run. IsPlay stays true for the first step.
void GameManager::OnDeath() {
    // The camera stops here while the ball falls on; a revive moves both back to the tile.
    deathCameraLead_ = RolledZ(0) - (BallObj ? BallObj->TrackZ() : RolledZ(0));
    // One death rules out the all-perfect burst and sound at the finish, even if the player is
    // revived.
    IsFullCombo = false;
    hud.SetPauseInteractable(false);
    isCanRoll = false;
    if (music) music->Pause();
    StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [this] {
            IsPlay = false;
            IsCanTouch = false;
            StartRoutine(DelayToInvoke::DelayToInvokeDo(
                [this] {
                    // The revive is used up when the panel is shown, not when it is accepted. With
                    // a RebornLimit of 1, the first death offers the panel and the second goes
                    // straight to GameFail.
                    if (rebornTimes > 0) {
                        --rebornTimes;
                        if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(UIManager::UIType::REVIVE);
                    } else {
                        GameFail();
                    }
                    hud.SetPauseInteractable(true);
                },
                0.7f));
        },
        0.3f));
}

// Carries out the answer to a revive offer. On acceptance the ball is set on the tile it missed
// and the run waits; IsPlay stays false until GameStart is called.
void GameManager::OnResurrect(bool accepted) {
    if (BallObj && BallObj->IsAlive) {
        // An answer with no death waiting for it (a stray key, a second answer): a live ball
        // must not be moved on, nor a live run failed.
        Engine::Log::Warning(kLog, "revive answer while the ball is alive: ignored");
        return;
    }
    if (!accepted) {
        GameFail();
        return;
    }
    ResetTrackForRevive();
    IsCanTouch = true;
    hud.ShowStartTips(true);
    if (jumpIndex < 0 || jumpIndex >= static_cast<int>(track.normalBlocks.size())) {
        Engine::Log::Error(kLog, "revive: no tile at ", jumpIndex);
        return;
    }
    Block* tile = track.normalBlocks[jumpIndex].get();
    // The ball is placed on this tile without passing through JumpEnd, so a star on it has to be
    // awarded here or it would be lost.
    if (tile && tile->Type == NoteType::Star) {
        tile->SetStarActive(false);
        AddStar();
    }
    if (tile && BallObj) {
        // The tile's local position gives the lane and the visible place, while its TrackZ is
        // passed separately as the ball's precise distance.
        const Vector3 at = tile->transform()->localPosition();
        const double z = tile->TrackZ();
        Engine::TweenManager::Kill(BallObj->transform());
        BallObj->PlaceOnTrack({at.x, track.noteInitialPos.y + ballHigh, at.z}, z);
        BallObj->isJump = false;
        BallObj->BallResurrect();
        // The camera stopped where the ball died, the ball's overshoot ahead of the tile: it goes
        // back with the ball, the ground with it, or every death would leave it further ahead.
        const double shift = z + deathCameraLead_ - RolledZ(0);
        // If the camera stood at 104 and the ball at 105 on death, the lead is -1. For a tile at
        // 100 the shift is 100 - 1 - 104 = -5, which puts the camera at 99, again one unit behind
        // the ball.
        for (int i = 0; i < 2; ++i)
            if (Rolled(i)) SetRolledZ(i, RolledZ(i) + shift);
    }
    if (bgCamera) {
        Vector3 c = bgCamera->localPosition();
        c.x = 0.0f;
        bgCamera->setLocalPosition(c);
    }
    // Lead-in tiles have no note behind them, so below preNoteNum the music position is not
    // changed and the subtraction in the index cannot go negative.
    if (jumpIndex >= preNoteNum) {
        // Note times are in milliseconds: 1500 sets the clip to 1.5 seconds. Appended loop notes
        // repeat the times of the first pass, so this lands within the current pass of the clip.
        if (music) music->setTime(track.noteList[jumpIndex - preNoteNum].Time / 1000.0);
        RecycleBlock(jumpIndex);
    }
    // The tile counts as done, so the next GameStart jumps from it to the following one.
    ++jumpIndex;
}

// Ends a failed run at once, without the exit flight and delay of GameFinish. The loop gap is
// cancelled first so that no loop music can start behind the result panel.
void GameManager::GameFail() {
    ReleaseBackKey();
    loopGapPending_ = false;
    RunNoticeBus::PostNotification(RunEvent::RunFailed, this);
    ClearNote();
    CloseFeverParticle();
    hud.SetCanvasEnabled(false);
    endlessLoopCount = 0;
    GamePause();
    IsCanTouch = false;
    if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(UIManager::UIType::GAMEOVER);
}

// Common stop for pauses and failure. It leaves jumpIndex, the clip position and a pending loop
// gap alone, which is what lets GameStart pick the run up again.
void GameManager::GamePause() {
    if (IsFever) Engine::TweenManager::PauseAll();
    if (music) music->Pause();
    isCanRoll = false;
    IsPlay = false;
    if (lineParticle) lineParticle->Stop();
}

// Pause with the settings panel: touch is switched off so that a tap on the panel cannot steer or
// start the run, and the ResumeTouch event switches it on again.
void GameManager::ClickPauseBtn() {
    GamePause();
    hud.ShowStartTips(true);
    IsCanTouch = false;
    if (UIManager* ui = UIManager::Instance()) ui->ShowPanel(UIManager::UIType::SETTING);
    RunNoticeBus::PostNotification(RunEvent::SettingShown, this);
}

void GameManager::ReleaseBackKey() {
    if (UIManager* ui = UIManager::Current()) ui->ClearBackKeyFallback(this);
}

// Pause without a panel: touch is left as it was, and the start hint is shown over the halted run.
void GameManager::FirstPlayPause() {
    GamePause();
    hud.ShowStartTips(true);
    RunNoticeBus::PostNotification(RunEvent::Paused, this);
}

void GameManager::OnApplicationFocus(bool focused) {
    if (!focused || !IsPlay) return;
    FirstPlayPause();
}

void GameManager::ResetUi() {
    hud.ResetUi();
}

void GameManager::RecycleAudio() {
    if (!music) return;
    // A copy of the shared pointer is taken before the source lets go, because the test below
    // needs to know whether there was a clip to release.
    std::shared_ptr<Engine::AudioClip> clip = music->clip();
    music->setClip(nullptr);
    // Music from the app package: drop the cached resource so its samples go.
    if (CurrentSong && clip) LevelFiles::ReleaseMusic(*CurrentSong);
}

void GameManager::OpenSkinView() {
    if (hud.skinView) hud.skinView->SetActive(true);
    SwitchSkinUi(false);
    // The view stands where the start hint is; the hint is back once the view closes.
    hud.ShowStartTips(false);
    if (sphereObj) sphereObj->SetNormalTailVisiable(false);
}

void GameManager::CloseSkinView(int ballId) {
    if (hud.skinView) hud.skinView->SetActive(false);
    SwitchSkinUi(true);
    // The hint belongs to a run that is waiting, so it comes back only if nothing is being played.
    hud.ShowStartTips(!IsPlay);
    // Sets up the chosen avatar before the tail is switched back on, since the avatar may have
    // changed while the view was open.
    ChangeBall(ballId);
    if (sphereObj) sphereObj->SetNormalTailVisiable(true);
}

void GameManager::SwitchSkinUi(bool isShow) {
    hud.SwitchSkinUi(isShow);
}

// ------------------------------------------------------------------------------------------
// Scoring, combo, fever and stars: the rules are RunScoring's, the pictures are here.

void GameManager::AddScore(int num) {
    scoring.AddScore(num);
    hud.ShowScore(Score);
}

void GameManager::AddStar() {
    // The scoring decides which icon the star lights and whether it is a crown, given the current
    // loop; a negative index means no icon changes.
    const RunScoring::StarIcon icon = scoring.AddStar(endlessLoopCount);
    if (icon.index >= 0)
        hud.SetStarIcon(icon.index, icon.crown ? hud.crownBrightSprite : hud.starBrightSprite);
}

// Charges the fever bar and, once the scoring agrees that it is full, starts the sound, ball
// effect, particles and sweeping scenery of a fever. During a fever nothing is charged.
void GameManager::AddFeverEnergy(int num) {
    if (IsFever) return;
    const float fill = scoring.ChargeFever(num);
    if (hud.feverParticle && !hud.feverParticle->isPlaying()) hud.feverParticle->Play();
    hud.SetFeverFill(fill);
    if (!scoring.TryStartFever()) return;

    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(MusicName::fever, true, false);
    if (BallObj) BallObj->BallPlayFever(true);
    if (lineParticle) lineParticle->Stop();
    if (lineFeverParticle) lineFeverParticle->Play();
    if (!xuancaiTransform && ground)
        if (Engine::Transform* x = ground->FindDeep("fever_xuancai")) xuancaiTransform = x;
    if (Engine::Transform* x = xuancaiTransform.get()) {
        // Tweens from an earlier fever may still hold this node; they are ended before its start
        // position and angles are set, or they would move it away again.
        Engine::TweenManager::Kill(x);
        x->setLocalPosition({-1, 0, 300});
        x->setLocalEulerAngles({0, 90, 90});
        x->gameObject()->SetActive(true);
        if (auto* r = x->gameObject()->GetComponent<Engine::MeshRenderer>(); r && r->material()) {
            std::shared_ptr<Engine::Material> mat = r->material();
            const int prop = Engine::ShaderProperty::BaseColor();
            // Starts fully transparent so that the fade-in below has no visible jump.
            mat->SetColor(prop, Engine::Color{1, 1, 1, 0});
            auto get = [mat, prop] { return mat->GetColor(prop); };
            auto set = [mat, prop](Engine::Color c) { mat->SetColor(prop, c); };
            // Fades to 0.8 alpha in 3 seconds, holds for 4 and fades out in 2, which is 9 seconds
            // in all and matches the rotation below. The lambdas share ownership of the material,
            // so it lives as long as the sequence.
            auto seq = Engine::Tween::NewSequence();
            seq->Append(Engine::Tween::ToAlpha(get, set, 0.8f, 3.0f));
            seq->AppendInterval(4.0f);
            seq->Append(Engine::Tween::ToAlpha(get, set, 0.0f, 2.0f));
            // Ties the colour sequence to the node, so the Kill at the next fever's start reaches
            // it along with the move and the rotation.
            seq->SetTarget(x);
        }
        Engine::Tween::DOLocalMoveZ(x, -1000.0f, 8.0f)->SetEase(Engine::Ease::Linear);
        Engine::Tween::DOLocalRotate(x, {90, 90, 90}, 9.0f)->SetEase(Engine::Ease::Linear);
    }
    for (auto& c : hud.collectParticle) {
        if (!c) continue;
        c->main.loop = true;
        c->Play();
    }
    if (hud.feverStatusObj) hud.feverStatusObj->SetActive(true);
}

// Normal end of a fever during play: goes on only if EndFever confirms it, then swaps the fever
// line particles back for the ordinary ones.
void GameManager::ExitFever() {
    if (!scoring.EndFever()) return;
    if (BallObj) BallObj->BallPlayFever(false);
    if (lineParticle) lineParticle->Play();
    if (lineFeverParticle) lineFeverParticle->Stop();
    CloseFeverParticle();
}

// Variant used while setting up a run: it puts the camera's field of view and tilt straight back
// to their resting values and leaves the ball and the ordinary line particles alone.
void GameManager::ExitFeverNoAnimation() {
    if (!scoring.EndFever()) return;
    if (mainCamera) mainCamera->fieldOfView = normalFOV;
    if (bgCamera) bgCamera->setLocalEulerAngles({10, 0, 0});
    CloseFeverParticle();
}

// Takes down the fever display without touching the scoring, so it can also be called when a run
// is left, finished or failed, whether or not a fever was on.
void GameManager::CloseFeverParticle() {
    if (lineFeverParticle) lineFeverParticle->Stop();
    if (hud.feverParticle) hud.feverParticle->Stop();
    // Undoes the looping that AddFeverEnergy switched on; unlike the two systems above, these get
    // no Stop here.
    for (auto& c : hud.collectParticle)
        if (c) c->main.loop = false;
    if (hud.feverStatusObj) hud.feverStatusObj->SetActive(false);
}
