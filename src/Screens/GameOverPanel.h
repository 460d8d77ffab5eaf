#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Core/Ref.h"
#include "Panel/UIBase.h"

class AdItem;
class GameOverChest;
class SongData;
class UIProgressBar;
namespace Engine {
class Animator;
class App;
class Image;
class RectTransform;
class SceneObject;
class SkeletonGraphic;
class Text;
class Transform;
class Tween;
struct Sprite;
}  // namespace Engine

// The results screen (GAMEOVER), opened by the run controller whenever a run ends. It writes the
// run into the player's records (the level's best score, star level and crowns, the star total,
// the coins picked up, the SCORE, STAR and CROWN tasks and the chest bar) in one transaction the
// moment it opens, before any button can be pressed, so a quit at any later moment keeps all of
// them and a reopening never counts a run twice. Then it plays the run back: the score counts
// up, the stars or crowns light with a sound each, a new best shows its badge, the chest bar
// fills one step per completed song and one per crown, and a full bar opens the chest card.
//
// A video triples the run's coins (once per opening). The trial theme offer, or when due the
// rate prompt, comes up over it; never the rate prompt after the very first run. The action row
// plays the song again, moves on to the next song, or goes home.
class GameOverPanel : public UIBase {
public:
    static constexpr const char* kTemplatePath = "UIPanel/GameOverPanel";

    // What a run that ended leaves for this screen, as the run controller holds it.
    struct RunResult {
        SongData* song = nullptr;
        int score = 0;
        int star = 0;   // star pickups over all loops
        int crown = 0;  // crowns of endless loops 1 to 3
        int extraCoins = 0;
        bool replay = false;  // a stored run played again: shown, not paid or recorded again
    };

    // ---- set by the template ----
    Engine::Ref<Engine::Text> songNameText;
    Engine::Ref<Engine::Text> scoreText;
    Engine::Ref<Engine::Text> scoreBestText;
    Engine::Ref<Engine::Text> addCoinText;
    Engine::Ref<Engine::Text> coinText;
    Engine::Ref<Engine::Text> videoCoinText;
    Engine::Ref<AdItem> adItem;  // the promotion row
    Engine::Ref<Engine::Animator> starAnimator;
    Engine::Ref<Engine::SceneObject> songItem;  // the next song's card
    Engine::Ref<Engine::Text> songItemText;
    Engine::Ref<Engine::SceneObject> closeBtn;
    Engine::Ref<Engine::SceneObject> coinObj;
    Engine::Ref<Engine::SceneObject> videoBtn;
    Engine::Ref<Engine::SceneObject> newScoreSp;  // with a SkeletonGraphic
    Engine::Ref<Engine::SceneObject> themeTip;
    Engine::Ref<Engine::Image> imMode;
    std::array<std::shared_ptr<Engine::Sprite>, 2> imModeSp;  // 0 stars, 1 crowns
    std::array<Engine::Ref<Engine::Image>, 3> starGrayObjs;
    std::array<Engine::Ref<Engine::Image>, 3> starImgObjs;
    std::array<std::shared_ptr<Engine::Sprite>, 4> starsSp;  // unlit star, unlit crown, lit star, lit crown
    Engine::Ref<UIProgressBar> progress;
    Engine::Ref<Engine::RectTransform> percent;  // with a child text "Text"
    Engine::Ref<Engine::SkeletonGraphic> videoChest;
    Engine::Ref<Engine::RectTransform> bottom;    // the action row
    Engine::Ref<Engine::SceneObject> rewardNode;  // with GameOverChest

    SongData* curSong = nullptr;

    // ---- fixed values ----
    static constexpr float kCloseButtonDelay = 3.0f;
    static constexpr float kBestScoreDelay = 1.0f;
    static constexpr float kIconStepSeconds = 0.25f;  // showAmin waits K x this
    static constexpr float kRatePromptDelay = 1.0f;
    static constexpr float kChestOpenDelay = 2.75f;
    static constexpr float kBarDelay = 0.5f, kBarSeconds = 0.5f;
    static constexpr float kFullBarDelay = 1.5f;
    static constexpr float kSlideDelay = 0.5f, kSlideSeconds = 0.5f;
    static constexpr float kOffStage = 720.0f;  // anchored x of a row waiting beside the column
    static constexpr int kChestSteps = 4;
    static constexpr int kMaxStarsPerSong = 3;
    static constexpr float kTipSeconds = 1.5f;
    static constexpr const char* kCoinPlacement = "video_get_coin_gameover";

    // ---- the rules ----
    // The stored star level (0 .. 6: stars, then one to three crowns) a run's star count reaches.
    static int StarLevel(int star);
    // How many icons light: the crowns when there are any, else the stars, at most 3.
    static int IconCount(int star, int crown);
    // When the icon k (1 .. 3) plays its sound: 0.9, 1.2 and 1.8 s.
    static float IconSoundTime(int k);
    // The chest bar's count after a run that reached its third star (or a crown); 4 = full.
    static int NextFinishCount(int count, int crown);

    // ---- what it shows ----
    // Every opening: records the run and starts playing it back.
    void RefreshUI() override;
    // The base close, then the menu music pauses.
    void OnHide(bool animation) override;
    void Start() override;

    void RefreshCoin();
    // Slides the action row in (and the video row away).
    void showBottom();
    void showAmin();
    void ShowRate();

    // ---- buttons ----
    void GameAgain();
    void GamePlayNext();
    void CloseClick();
    void CoinVideoBtnClick();
    void GoToMain();

    // The run the next opening shows instead of the run controller's (previews and tests).
    static void SetNextResult(const RunResult& result);
    // The run controller's figures of the run that ended; an empty result without a controller.
    static RunResult ResultOfRun();
    // Openings that recorded a run since the app started.
    static int RecordedRuns() { return recordedRuns_; }
    // What the last opening recorded (the figures it was given).
    const RunResult& result() const { return result_; }
    // The chest bar's count before and after this opening (after: 4 when it filled).
    int chestCountBefore() const { return chestFrom_; }
    int chestCountAfter() const { return chestTo_; }
    // The card of the chest (the component on rewardNode).
    GameOverChest* chest() const;

    static Engine::SceneObject* BuildTemplate(Engine::Transform* parent);
    static void RegisterTemplate();
    // `--show GAMEOVER` (a first pass with three stars), GAMEOVER_ENDLESS (an endless run with
    // three crowns and a new best), CHEST_SKIN and CHEST_COINS (the chest card's two forms).
    static void RegisterPreview();

private:
    void InitData();
    // The records, in one transaction; whether the trial offer is due.
    bool RecordRun();
    void StartIconAnimation();
    void ShowNewBest();
    void PlayCoinFlyIn();
    // Shows the promotion row with the next app of the catalogue; an empty catalogue leaves it
    // hidden.
    void ShowAdItem();
    void SetRowX(Engine::RectTransform* row, float x);
    void KillMotion();
    void Keep(std::shared_ptr<Engine::Tween> t);

    RunResult result_;
    int levelBefore_ = 0;  // the song's star level before this run
    int bestBefore_ = 0;
    bool newBest_ = false;
    int iconCount_ = 0;
    int chestFrom_ = 0, chestTo_ = 0;
    bool reachedThird_ = false;  // the run earned chest progress
    bool coinVideoPaid_ = false;
    bool recordedThisOpening_ = false;
    int opening_ = 0;  // counts openings, so a late answer of an earlier one is dropped
    std::vector<std::shared_ptr<Engine::Tween>> motion_;

    static inline std::optional<RunResult> nextResult_;
    static inline int recordedRuns_ = 0;
};
