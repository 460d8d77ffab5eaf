/*
 * Records a finished run once and then plays the results in timed steps. RefreshUI takes the
 * result, RecordRun stores everything it earned, and InitData fills the texts and starts the
 * icons, after which showAmin moves the chest bar and either slides in the bottom row or opens the
 * chest card. The display works from values kept before recording (levelBefore_, bestBefore_,
 * chestFrom_), so RecordRun must come before InitData. Delayed routines and the tweens in motion_
 * carry the sequence, and both are stopped at the next opening. The buttons lead to a video, a
 * restart, the next song or the main menu.
 */
#include "Screens/GameOverPanel.h"

#include <algorithm>

#include "Ads/RewardedVideo.h"
#include "Art/UIIcons.h"
#include "Engine/Anim/AnimationClip.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/Tween/Tween.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Engine/UI/Text.h"
#include "Panel/CollectCoinsEff.h"
#include "Panel/IExitDialog.h"
#include "Panel/MyButton.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UICountUp.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/SaveManager.h"
#include "Profile/TaskData.h"
#include "Profile/TaskManager.h"
#include "Promotion/AdItem.h"
#include "Promotion/PromoManager.h"
#include "Records/EventManager.h"
#include "Records/GameSceneEvent.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Records/TextFormat.h"
#include "Run/GameManager.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/GameOverChest.h"
#include "Sound/AudioManager.h"
#include "Sound/DelayToInvoke.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "GameOverPanel";
constexpr const char* kBestPrefix = "Best:";

// Gives null for a missing object and for one whose transform is not a RectTransform; callers test
// for it before moving anything.
RectTransform* RectOf(Engine::SceneObject* o) {
    return o ? dynamic_cast<RectTransform*>(o->transform()) : nullptr;
}

void SetActive(const Engine::Ref<Engine::SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}
void SetActive(const Engine::Ref<AdItem>& item, bool active) {
    if (item) item->gameObject()->SetActive(active);
}

int PromotedApps() {
    PromoManager* promo = PromoManager::GetInstance();
    return promo ? static_cast<int>(promo->appList.size()) : 0;
}

void SetX(RectTransform* rt, float x) {
    Vector2 p = rt->anchoredPosition();
    p.x = x;
    rt->setAnchoredPosition(p);
}

void PlaySound(const char* name) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(name, true, false);
}

}  // namespace

// ------------------------------------------------------------------------------------ the rules

int GameOverPanel::StarLevel(int star) {
    if (star <= kMaxStarsPerSong) return std::max(star, 0);
    // Past the plain range every three pickups are worth a level: 6 gives 4, 9 gives 5, and 12 or
    // more gives 6.
    return std::min(star / 3 + 2, 6);
}

int GameOverPanel::IconCount(int star, int crown) {
    // Crowns replace stars here instead of adding to them: 7 stars without a crown light 3 icons,
    // while 7 stars with 1 crown light 1.
    if (crown >= 1) return std::min(crown, 3);
    return std::clamp(star, 0, 3);
}

float GameOverPanel::IconSoundTime(int k) {
    // Each wait is the one before plus 0.3 x (k - 1): 0.9, 1.2, 1.8.
    float t = 0.9f;
    for (int i = 2; i <= k; ++i) t += 0.3f * static_cast<float>(i - 1);
    return t;
}

// The result never passes kChestSteps as long as count is below it, which the clamp in RecordRun
// ensures. A count of 1 with 2 crowns asks for 4 steps before the cap.
int GameOverPanel::NextFinishCount(int count, int crown) {
    // A completed song is one step, each crown one more.
    if (crown >= 1) return std::min(count + crown + 1, kChestSteps);
    return count + 1;
}

// ---------------------------------------------------------------------------------- the result

void GameOverPanel::SetNextResult(const RunResult& result) {
    // Used by the next opening in place of the game manager's figures, then dropped, so it serves
    // one opening only.
    nextResult_ = result;
}

GameOverPanel::RunResult GameOverPanel::ResultOfRun() {
    RunResult r;
    GameManager* gm = GameManager::Instance();
    // Without a game manager the default result goes back, and RecordRun then deals with whatever
    // song it holds.
    if (!gm) return r;
    r.song = gm->CurrentSong;
    r.score = gm->Score;
    r.star = gm->Star;
    r.crown = gm->Crown;
    r.extraCoins = gm->ExtraCoinNum;
    r.replay = gm->isReplay;
    return r;
}

GameOverChest* GameOverPanel::chest() const {
    return rewardNode ? rewardNode->GetComponent<GameOverChest>() : nullptr;
}

// ------------------------------------------------------------------------------------- showing

void GameOverPanel::Start() {
    const Engine::Ref<Engine::Component> self(this);
    MainSceneBus::AddListener(MainSceneEvent::RefreshCoinLife, self,
                              [this](Engine::Component*) { RefreshCoin(); });
}

void GameOverPanel::Keep(std::shared_ptr<Engine::Tween> t) {
    // A finished tween stays in the list until KillMotion empties it; killing it again there is
    // expected.
    if (t) motion_.push_back(std::move(t));
}

void GameOverPanel::KillMotion() {
    for (auto& t : motion_) t->Kill();
    motion_.clear();
}

void GameOverPanel::SetRowX(RectTransform* row, float x) {
    if (row) SetX(row, x);
}

void GameOverPanel::RefreshUI() {
    if (recordedThisOpening_) {
        // Asked to open while already showing a run: the same opening, recorded once.
        Engine::Log::Warning(kLog, "opened again before it was closed; the run is not recorded twice");
        return;
    }
    // A video answer compares its saved number with this one, so raising it cuts off requests made
    // by an earlier opening.
    ++opening_;
    // Nothing of an earlier opening may run on into this one.
    StopAllRoutines();
    KillMotion();
    coinVideoPaid_ = false;

    SetActive(themeTip, false);
    SetActive(newScoreSp, false);
    SetActive(rewardNode, false);
    SetActive(videoBtn, true);
    if (starAnimator) starAnimator->Play("over0");

    // Copied by value, so the panel keeps showing this run even if the game manager's figures
    // change afterwards.
    result_ = nextResult_ ? *nextResult_ : ResultOfRun();
    nextResult_.reset();
    // Must be read before RecordRun, which clears the flag; read later, it would be false even for
    // the first run.
    const bool wasFirstPlay = PlayerLocalData::IsFirstPlay();
    const bool trial = RecordRun();
    // Stays set until OnHide, which is what makes a second RefreshUI return early.
    recordedThisOpening_ = true;
    InitData();

    // The trial offer takes precedence, so the rating prompt is not scheduled in the same opening.
    if (trial) {
        UIManager::Instance()->ShowPanel(UIManager::UIType::TRIAL, true);
    } else if (!wasFirstPlay && PlayerLocalData::CanShowRate()) {
        // Never after the very first run: that run is the one that clears the first-play flag.
        StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { ShowRate(); }, kRatePromptDelay));
    }

    // Crowns from six star pickups on: the three slots then show crowns.
    const bool crowns = result_.star >= 6;
    // starsSp holds the unlit star and crown at 0 and 1, and the lit pair at 2 and 3. Native size
    // is set again each time because the sprite may have changed.
    for (int i = 0; i < 3; ++i) {
        if (Engine::Image* gray = starGrayObjs[i].get()) {
            gray->setSprite(starsSp[crowns ? 1 : 0]);
            gray->SetNativeSize();
        }
        if (Engine::Image* lit = starImgObjs[i].get()) {
            lit->setSprite(starsSp[crowns ? 3 : 2]);
            lit->SetNativeSize();
        }
    }
}

bool GameOverPanel::RecordRun() {
    curSong = result_.song;
    SongData* song = curSong;
    // Kept before anything is written: the mode picture, the old best score and the task tests
    // below all need the song as it stood before the run.
    levelBefore_ = song ? song->LevelStar : 0;
    bestBefore_ = song ? song->LevelScore : 0;
    newBest_ = false;
    reachedThird_ = result_.star > 2 || result_.crown > 0;
    // The stored count is brought into 0 to kChestSteps - 1, so the bar has at least one step left
    // to fill.
    chestFrom_ = std::clamp(PlayerLocalData::PlayerFinishSongCount(), 0, kChestSteps - 1);
    // Equal ends mean no movement, which holds for a replay, a missing song and a run without a
    // third star.
    chestTo_ = chestFrom_;
    if (result_.replay) {
        // What the run earned was paid when it was played; nothing to triple either.
        reachedThird_ = false;
        Engine::Log::Info(kLog, "a replay of '", song ? song->SongName : "", "': nothing is recorded again");
        return false;
    }
    if (!song) {
        Engine::Log::Error(kLog, "no run to record: the results show nothing");
        return false;
    }
    // L is the level before the run and stays fixed, although SetLevelStar may raise the song's
    // own value inside the batch.
    const int S = result_.star, C = result_.crown, L = levelBefore_;
    bool trial = false;
    // Everything the run earned goes in together: a quit at any moment leaves all of it or none,
    // and all of it is there before a button can be pressed.
    Engine::PlayerPrefs::Batch([&] {
        TaskManager::AddCompValueByType(TaskData::TaskType::SCORE, result_.score);
        // Counts only when the song crosses the line: a run of 4 stars on a song at level 2 adds
        // one, the same run on a song at level 3 adds none.
        if (S >= 3 && L < 3) TaskManager::AddCompValueByType(TaskData::TaskType::STAR, 1);
        // Level 6 is the top of StarLevel, so a song already there does not count again.
        if (S >= 12 && L <= 5) TaskManager::AddCompValueByType(TaskData::TaskType::CROWN, 1);
        if (result_.score > song->LevelScore) {
            song->SetLevelScore(result_.score);
            newBest_ = true;
        }
        const int s = StarLevel(S);
        // Levels only rise; a weaker run leaves both the song and the total alone. With s = 4 and
        // L = 2 the total gains 3 - 2 = 1, and with s = 5 and L = 4 it gains nothing.
        if (s > L) {
            // A song adds at most three stars to the total; the daily song adds none.
            if (!song->isDailySong)
                PlayerLocalData::SetPlayerStar(PlayerLocalData::PlayerStar() + std::min(s, 3) -
                                               std::min(L, 3));
            song->SetLevelStar(s);
        }
        if (C > song->LevelCrown) song->SetLevelCrown(C);
        // Only the plain amount is paid here. The video button adds twice as much again later.
        PlayerLocalData::SetCoin(PlayerLocalData::Coin() + result_.extraCoins);
        // The chest bar moves with the rest: the bar only shows it a moment later.
        if (reachedThird_) {
            chestTo_ = NextFinishCount(chestFrom_, C);
            // A full bar is stored as 0, ready for the next round, while chestTo_ keeps the full
            // value so that showAmin knows to open the chest.
            PlayerLocalData::SetPlayerFinishSongCount(chestTo_ >= kChestSteps ? 0 : chestTo_);
        }
        // The answer leaves the block through a local captured by reference, so the batch has to
        // run before the return below reads it.
        trial = PlayerLocalData::CanShowTrialTheme(song->SongName);
        if (PlayerLocalData::IsFirstPlay()) PlayerLocalData::SetIsFirstPlay(false);
    });
    ++recordedRuns_;
    Engine::Log::Info(kLog, "recorded '", song->SongName, "': score ", result_.score, ", stars ", S,
                      ", crowns ", C, ", coins +", result_.extraCoins, ", chest ", chestFrom_, " -> ",
                      chestTo_);
    // The account server hears of the run once it is stored.
    SaveManager::Instance()->SyncAfterRun();
    return trial;
}

void GameOverPanel::InitData() {
    // Hidden first and brought back by a timer, so the screen cannot be closed in its first
    // moments.
    SetActive(closeBtn, false);
    StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { SetActive(closeBtn, true); }, kCloseButtonDelay));

    const int E = result_.extraCoins;
    if (addCoinText) addCoinText->setText("+ " + std::to_string(E));
    if (videoCoinText) videoCoinText->setText("X3");
    if (songNameText) songNameText->setText(curSong ? curSong->SongName : "");
    // Shows the old best even when this run beat it; ShowNewBest swaps in the new figure after its
    // delay.
    if (scoreBestText) scoreBestText->setText(kBestPrefix + TextFormat::FormatN0(bestBefore_));

    if (scoreText) {
        auto* countUp = scoreText->GetComponent<UICountUp>();
        // The count-up component is added on first use and reused on later openings, so a reused
        // panel does not collect several of them.
        if (!countUp) countUp = scoreText->gameObject()->AddComponent<UICountUp>();
        countUp->Play(result_.score);
    }

    if (Engine::Image* mode = imMode.get()) {
        // Chosen by the level before the run, so a song that has just reached level 3 still shows
        // the first picture.
        mode->setSprite(imModeSp[levelBefore_ > 2 ? 1 : 0]);
        mode->SetNativeSize();
    }

    StartIconAnimation();
    if (newBest_) StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { ShowNewBest(); }, kBestScoreDelay));

    RefreshCoin();
    SetActive(songItem, false);
    if (songItemText) {
        // Asks with the same index as GamePlayNext, so the name shown is the song that button will
        // start.
        SongData* next = PlayerLocalData::GetNextPlaySongDataMain(PlayerLocalData::GetPlayingSongIdx() + 1);
        songItemText->setText(next ? next->SongName : "");
    }
    // Only a row that is already active is refreshed; otherwise it stays hidden until ShowAdItem
    // decides.
    if (PromotedApps() > 0 && adItem && adItem->gameObject()->activeSelf())
        adItem->RereshData();
    else
        SetActive(adItem, false);
    if (videoChest) videoChest->AnimationState().SetAnimation(0, "idle", true);

    // With no icon to wait for, the bar starts at once. With 2 icons it waits 2 x
    // kIconStepSeconds, and the buttons are kept out of sight until then.
    if (iconCount_ == 0) {
        showAmin();
    } else {
        // The buttons wait until the icons have had their moment.
        SetActive(videoBtn, false);
        SetActive(adItem, false);
        SetRowX(bottom.get(), kOffStage);
        StartRoutine(DelayToInvoke::DelayToInvokeDo([this] { showAmin(); },
                                                    static_cast<float>(iconCount_) * kIconStepSeconds));
    }
}

void GameOverPanel::StartIconAnimation() {
    iconCount_ = IconCount(result_.star, result_.crown);
    if (starAnimator) starAnimator->Play("over" + std::to_string(iconCount_));
    static constexpr const char* sounds[] = {MusicName::star_01, MusicName::star_02, MusicName::star_03};
    // IconCount gives at most 3, which keeps k - 1 inside the three sounds. Each routine holds its
    // own sound pointer, so the loop variable may move on.
    for (int k = 1; k <= iconCount_; ++k) {
        const char* sound = sounds[k - 1];
        StartRoutine(DelayToInvoke::DelayToInvokeDo([sound] { PlaySound(sound); }, IconSoundTime(k)));
    }
}

void GameOverPanel::ShowNewBest() {
    if (scoreBestText) scoreBestText->setText(kBestPrefix + TextFormat::FormatN0(result_.score));
    SetActive(newScoreSp, true);
    auto* badge = newScoreSp ? newScoreSp->GetComponent<Engine::SkeletonGraphic>() : nullptr;
    if (!badge) return;
    Engine::SkeletonAnimationState& state = badge->AnimationState();
    // Tracks left from an earlier opening are cleared first, so the one-shot animation starts
    // cleanly and the looping one queues behind it.
    state.ClearTracks();
    state.SetAnimation(0, "animation", false);
    // Once it has played, the badge keeps glowing.
    state.AddAnimation(0, "animation2", true, 0);
}

void GameOverPanel::RefreshCoin() {
    // Read from the profile each time, so whoever changes the balance must store it before calling
    // this.
    const int coins = PlayerLocalData::Coin();
    if (coinText) coinText->setText(TextFormat::FormatN0(coins));
}

void GameOverPanel::ShowAdItem() {
    // A row without an app would offer a store link to nothing.
    const bool some = PromotedApps() > 0;
    SetActive(adItem, some);
    if (some && adItem) adItem->RereshData();
}

// Chooses between three endings: no third star shows the bottom row at once, a full bar leads to
// the chest card, and a partly filled bar slides the row in when its tween completes.
void GameOverPanel::showAmin() {
    UIProgressBar* bar = progress.get();
    // A missing bar gives width 0, which puts the percent label at 0 while the rest of the
    // sequence goes on.
    const float W = bar ? bar->width() : 0.0f;
    Engine::Text* percentText = nullptr;
    if (percent)
        if (Engine::Transform* t = percent->Find("Text"))
            percentText = t->gameObject()->GetComponent<Engine::Text>();
    // The bar starts from the count as it stood, whether or not this run moves it (a reused
    // panel would otherwise still show the last run's bar).
    const int from = chestFrom_ % kChestSteps;
    if (bar) bar->setValue(static_cast<float>(from) / kChestSteps);

    if (!reachedThird_) {
        // No third star: the bar stays where it is and there is nothing to triple.
        SetRowX(percent.get(), W * static_cast<float>(from) / kChestSteps);
        // The label counts 25 percent a step, so a count of 3 reads 75%.
        if (percentText) percentText->setText(std::to_string(from * 25) + "%");
        SetActive(videoBtn, false);
        ShowAdItem();
        SetRowX(bottom.get(), 0);
        return;
    }
    // InitData may have hidden the button and showBottom may have slid it away last time, so both
    // its state and its position are restored.
    SetActive(videoBtn, true);
    SetRowX(RectOf(videoBtn.get()), 0);
    SetActive(adItem, false);
    SetRowX(bottom.get(), kOffStage);

    if (chestTo_ >= kChestSteps) {
        SetRowX(percent.get(), W);
        if (percentText) percentText->setText("100%");
        // The label already stands at the end while the bar is still filling towards it; the lid
        // opens only when the bar is full.
        if (bar)
            Keep(bar->DOValue(1.0f, kBarSeconds)->SetDelay(kFullBarDelay)->OnComplete([this] {
                if (videoChest) videoChest->AnimationState().SetAnimation(0, "open", false);
            }));
        StartRoutine(DelayToInvoke::DelayToInvokeDo(
            [this] {
                // The card is made active before Init, which pops it in and draws its content. If
                // there is no chest component, only the node appears.
                SetActive(rewardNode, true);
                if (GameOverChest* card = chest()) card->Init();
            },
            kChestOpenDelay));
        // showBottom is not called on this path; the chest card does that when it is taken or
        // dismissed.
        return;
    }
    if (videoChest) videoChest->AnimationState().SetAnimation(0, "idle", true);
    const int a = chestTo_;
    if (bar)
        Keep(bar->DOValue(static_cast<float>(a) / kChestSteps, kBarSeconds)
                 ->SetDelay(kBarDelay)
                 ->OnComplete([this] {
                     // The bottom row waits for the bar, so without a bar nothing here would bring
                     // it in.
                     showBottom();
                     SetActive(closeBtn, true);
                     SetActive(songItem, true);
                 }));
    SetRowX(percent.get(), W * static_cast<float>(a) / kChestSteps);
    if (percentText) percentText->setText(std::to_string(a * 25) + "%");
}

// Called from the bar's completion or from the closing chest card. The video button leaves to one
// side while the bottom row arrives from the other, each from wherever it stands now. Both tweens
// are kept so that KillMotion can stop them.
void GameOverPanel::showBottom() {
    if (RectTransform* v = RectOf(videoBtn.get()))
        Keep(Engine::Tween::To<float>([v] { return v->anchoredPosition().x; }, [v](float x) { SetX(v, x); },
                                      -kOffStage, kSlideSeconds)
                 ->SetTarget(v)
                 ->SetDelay(kSlideDelay));
    if (RectTransform* b = bottom.get())
        Keep(Engine::Tween::To<float>([b] { return b->anchoredPosition().x; }, [b](float x) { SetX(b, x); },
                                      0.0f, kSlideSeconds)
                 ->SetTarget(b)
                 ->SetDelay(kSlideDelay)
                 ->SetEase(Engine::Ease::OutQuart));
}

void GameOverPanel::ShowRate() {
    UIBase* panel = UIManager::Instance()->ShowPanel(UIManager::UIType::RATE, true);
    // The cast fails quietly when the panel did not open or is of another kind, and the prompt
    // then keeps its own setting.
    if (auto* rate = dynamic_cast<IExitDialog*>(panel)) rate->SetIsExit(false);
}

void GameOverPanel::OnHide(bool animation) {
    // Opens the way for the next run to be recorded. Without it RefreshUI would take every later
    // opening for a repeat.
    recordedThisOpening_ = false;
    UIBase::OnHide(animation);
    if (AudioManager* audio = AudioManager::Instance()) audio->PauseBGM();
}

// ------------------------------------------------------------------------------------- buttons

void GameOverPanel::CoinVideoBtnClick() {
    PlaySound(MusicName::btn);
    // Saved at the press, so an answer arriving after the panel has opened for another run does
    // not pay that run's coins.
    const int opening = opening_;
    RewardedVideo::Request(kCoinPlacement, "", this, [this, opening](bool success, AdType) {
        if (!success) return;  // the button stays
        // Paid once, and only to the opening that asked.
        if (opening != opening_ || coinVideoPaid_) return;
        // Set before the payment, so a repeated success for the same opening is turned away.
        coinVideoPaid_ = true;
        const int E = result_.extraCoins;
        // RecordRun has already paid the first share, so two more make three. With 15 extra coins
        // the run paid 15, this adds 30, and the tip names all 45.
        PlayerLocalData::SetCoin(PlayerLocalData::Coin() + 2 * E);
        RefreshCoin();
        UIManager::Instance()->ShowTip("Got " + std::to_string(3 * E) + " coins.", kTipSeconds);
        PlayCoinFlyIn();
        // The paid button gives its place to the promoted app row, if there is an app to show.
        SetActive(videoBtn, false);
        ShowAdItem();
    });
}

void GameOverPanel::PlayCoinFlyIn() {
    if (!coinObj) return;
    // From the middle of the screen into the balance's coin, which pulses as each one lands.
    Engine::Transform* panel = transform();
    Engine::Transform* coin = coinObj->transform();
    // The target is the coin's place expressed in the panel's own coordinates, since the flight
    // starts from the panel's centre at 0, 0, 0.
    CollectCoinsEff::CollectCoin(panel, {0, 0, 0}, CollectCoinsEff::LocalPositionIn(panel, coin), coin);
}

void GameOverPanel::GameAgain() {
    PlaySound(MusicName::btn);
    GameSceneBus::PostNotification(GameSceneEvent::Restart, this);
    UIManager::Instance()->HideAllPanel(false);
}

void GameOverPanel::GamePlayNext() {
    PlaySound(MusicName::btn);
    SongData* song = PlayerLocalData::GetNextPlaySongDataMain(PlayerLocalData::GetPlayingSongIdx() + 1);
    // Checked before anything is hidden, so with no song to go to the player stays on the results.
    if (!song) {
        Engine::Log::Error(kLog, "no next song: the catalogue has no \"normal\" song");
        return;
    }
    UIManager* ui = UIManager::Instance();
    // The results are hidden before the download screen is shown, without animation, so the two do
    // not overlap.
    ui->HidePanel(UIManager::UIType::GAMEOVER, false);
    // The download screen makes sure the song is on the device, then starts it.
    auto* download = dynamic_cast<DownLoadPanel*>(ui->ShowPanel(UIManager::UIType::DOWNLOAD, true));
    // InitData needs the panel to be showing already, hence the order: show, then prepare.
    if (download)
        download->InitData(song, "endless");
    else
        Engine::Log::Error(kLog, "the download screen did not open for '", song->SongName, "'");
    // Moved only after the next song was looked up, because that lookup counts from the old index.
    PlayerLocalData::SetPlayingSongIdx(song->listIndex);
}

void GameOverPanel::CloseClick() {
    PlaySound(MusicName::btn);
    UIManager::Instance()->HidePanel(UIManager::UIType::GAMEOVER, true);
    GoToMain();
}

// The run is ended first, then the two refreshes go out, since RecordRun may have moved task
// counters, and the main menu opens last.
void GameOverPanel::GoToMain() {
    GameSceneBus::PostNotification(GameSceneEvent::OverGame, this);
    MainSceneBus::PostNotification(MainSceneEvent::TaskRedRefresh, this);
    MainSceneBus::PostNotification(MainSceneEvent::DailyRedRefresh, this);
    UIManager::Instance()->ShowPanel(UIManager::UIType::MAIN, true);
}
