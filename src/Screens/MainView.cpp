/*
 * Builds the game's main menu and keeps it up to date. BuildTemplate makes the widget tree once
 * and hands its pieces to the MainView on the root. RefreshUI then fills them from the profile,
 * the catalogue and the song of the day, and its first run goes through FirstFrame to load the
 * list and hook up events. Menu music is one audio source: RefreshNextSong picks its clip from
 * package, download or default, and PlayMusic and StopMusic control it. Tabs share curSongType,
 * and the two bottom buttons swap the song widgets for the skin view.
 */
#include "Screens/MainView.h"

#include <cmath>
#include <filesystem>
#include <iterator>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "BrindleTools/FileTool.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Catalogue/ChallengeManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/Tweener.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/CollectCoinsEff.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UITabBar.h"
#include "Profile/PlayerLocalData.h"
#include "Profile/TaskManager.h"
#include "Records/MainSceneEvent.h"
#include "Records/TextFormat.h"
#include "Screens/BallThemeItem.h"
#include "Screens/HistoryScreen.h"
#include "Screens/MenuLinks.h"
#include "Screens/SettingPanel.h"
#include "Screens/SkinUiMain.h"
#include "Screens/SongCovers.h"
#include "Screens/SongItem.h"
#include "Screens/SongListView.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using Engine::RectTransform;
using Engine::Vector2;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "MainView";
constexpr Engine::Color kStarOrange = Engine::Color::FromBytes(255, 164, 29, 255);
constexpr Engine::Color kTabSelected = Engine::Color::FromBytes(255, 255, 255, 255);
constexpr Engine::Color kTabNormal = Engine::Color::FromBytes(120, 120, 120, 255);

// The error_code overload reports trouble through ec instead of throwing, so a missing or
// unreadable path simply counts as false. A directory of that name is false too.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Null comes back for a null button, for a button without a child named "Text", and for a child
// without a text component, so callers test the result.
Engine::Text* ChildText(MyButton* button) {
    if (!button) return nullptr;
    Engine::Transform* t = button->transform()->FindDeep("Text");
    return t ? t->gameObject()->GetComponent<Engine::Text>() : nullptr;
}

void SetShown(const Engine::Ref<Engine::SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

void MainView::Tap() {
    AudioManager::Instance()->PlaySound(MusicName::btn, true, false);
}

// Keyed by song ID, not by name: song 12 gives pictures/12.png under the persistent data folder.
// CheckCachedCover reads this path and LoadCover may delete the file there.
std::string MainView::CachedCoverPath(const SongData& song) {
    return Engine::Application::persistentDataPath() + "/pictures/" + std::to_string(song.SongID) + ".png";
}

// ---- opening

void MainView::OnShow(bool animation) {
    UIBase::OnShow(animation);
    PlayMusic();
}

void MainView::OnHide(bool animation) {
    UIBase::OnHide(animation);
}

// Runs on each redraw, not just the first. RefreshNextSong restarts the menu track from its
// beginning when a clip is at hand, so calling this merely to update a number also rewinds the
// music.
void MainView::RefreshUI() {
    if (starText) starText->setColor(kStarOrange);
    if (audioSoure) audioSoure->setVolume(PlayerLocalData::BgmVolume());
    RefreshDataText();
    RefreshNextSong();
    RefreshDailySong();
    MenuLinks::RefreshSongList(songListView.get());
    if (TaskManager* tasks = TaskManager::Instance()) SetShown(taskRedSP, tasks->GetCanReward());
    RefreshMoreGameRed();
    // The set-up that needs the first opening's figures: once, after this first redraw.
    if (!isInit) FirstFrame();
}

// Reached from RefreshUI while isInit is false. It loads the list for the starting tab, subscribes
// to the menu's events and may open the daily panel on top.
void MainView::FirstFrame() {
    FitTallScreen();
    RefreshDataText();
    ShowSongList(curSongType);
    // Set after ShowSongList on purpose. That method returns early when the index equals
    // curSongType and isInit is true, so setting the flag first would leave the list unloaded at
    // the opening.
    isInit = true;
    // A guard separate from isInit, so running the first-frame set-up again would not register a
    // second set of listeners and handle each event twice.
    if (!listening_) {
        listening_ = true;
        // The callbacks capture a plain this; the ref passed along with them is what tells the bus
        // which component they belong to. OnDestroy does not unregister them itself.
        const Engine::Ref<Engine::Component> self(this);
        MainSceneBus::AddListener(MainSceneEvent::RefreshCoinLife, self,
                                  [this](Engine::Component*) { RefreshDataText(); });
        MainSceneBus::AddListener(MainSceneEvent::TaskRedRefresh, self, [this](Engine::Component*) {
            if (TaskManager* tasks = TaskManager::Instance()) SetShown(taskRedSP, tasks->GetCanReward());
            RefreshMoreGameRed();
        });
        // This bus carries a bool: true goes through PlayMusic, which leaves a playing track
        // alone, and false pauses the source but keeps its clip.
        MainSceneFlagBus::AddListener(MainSceneEvent::PayBgm, self,
                                      [this](Engine::Component*, const bool& play) {
                                          if (play)
                                              PlayMusic();
                                          else if (audioSoure)
                                              audioSoure->Pause();
                                      });
        MainSceneBus::AddListener(MainSceneEvent::BgmVolume, self, [this](Engine::Component*) {
            if (audioSoure) audioSoure->setVolume(PlayerLocalData::BgmVolume());
        });
    }
    if (PlayerLocalData::CanShowDaily()) UIManager::Instance()->ShowPanel(UIManager::UIType::DAILY, true);
}

// Resizes the list on screens taller in proportion than the reference layout. It applies only
// where the scaler matches by width (a match value below 0.1), because the ratio below assumes the
// reference width spans the screen. Missing pieces or a zero screen size leave the layout as
// built.
void MainView::FitTallScreen() {
    UIManager* ui = UIManager::Instance();
    auto* scaler = ui ? ui->GetComponent<Engine::CanvasScaler>() : nullptr;
    if (!scaler || scaler->screenMatchMode != Engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight ||
        scaler->matchWidthOrHeight >= 0.1f || !scrollView || !buttom)
        return;
    if (!Engine::App::Exists()) return;
    Engine::Platform& platform = Engine::App::Current().platform();
    const Vector2 size{static_cast<float>(platform.screenWidth()),
                       static_cast<float>(platform.screenHeight())};
    if (size.x <= 0 || size.y <= 0) return;
    const Vector2 ref = scaler->referenceResolution;
    // Reference height divided by the screen's height in reference units. With a 1080 by 1920
    // reference, a 1440 by 3200 screen is 1080 / 1440 * 3200 = 2400 units high, so the ratio is
    // 0.8 and the list is resized. A 1080 by 1920 screen gives exactly 1 and is left alone.
    const float ratio = ref.y / (ref.x / size.x * size.y);
    Engine::Log::Debug(kLog, "screen ratio ", ratio, " at height ", size.y);
    if (ratio < 1) {
        // Both rects are children of the same column. With one above its origin and the other
        // below, the two distances add up to the span between them: 100 and 800 give 900.
        const float height = std::fabs(scrollView->localPosition().y) + std::fabs(buttom->localPosition().y);
        scrollView->setSizeDelta({scrollView->sizeDelta().x, height});
    }
}

void MainView::Update() {
    // The energy always reads "Max": there is never a countdown to show.
    if (timeText && timeText->gameObject()->activeSelf()) timeText->gameObject()->SetActive(false);
}

void MainView::OnDestroy() {
    // The underline tween may still be running when the view goes; killing it stops it from
    // driving a transform that is being destroyed.
    if (lineTween_) lineTween_->Kill();
}

// ---- figures

void MainView::RefreshDataText() {
    if (lifeText) lifeText->setText("Max");
    if (coinText) coinText->setText(TextFormat::FormatN0(PlayerLocalData::Coin()));
    if (starText) starText->setText(TextFormat::FormatN0(PlayerLocalData::PlayerStar()));
}

// Shows how many promoted apps are new. At zero the badge is hidden and its old number stays in
// the text, which does no harm because the next positive count overwrites it.
void MainView::RefreshMoreGameRed() {
    if (!moreGameRed) return;
    const int n = MenuLinks::NewPromotedApps();
    moreGameRed->SetActive(n > 0);
    if (n <= 0) return;
    if (Engine::Transform* t = moreGameRed->transform()->FindDeep("Text"))
        if (auto* text = t->gameObject()->GetComponent<Engine::Text>()) text->setText(std::to_string(n));
}

void MainView::RefreshView() {
    RefreshDataText();
    ShowSongList(curSongType);
}

// ---- the next song and the menu music

void MainView::RefreshNextSong() {
    // Chooses the song from the stored playing index, then settles the clip in this order: the
    // clip already loaded for the same song, the packaged file, the downloaded file, the default
    // music. Only the downloaded file arrives later, through a callback.
    nextSongData = PlayerLocalData::GetNextPlaySongDataMain(PlayerLocalData::GetPlayingSongIdx());
    if (!nextSongData) {
        // No catalogue at all: the default music still plays.
        if (curSongNameText) curSongNameText->setText("");
        if (audioSoure && !audioSoure->clip()) audioSoure->setClip(bgmClip);
        PlayFromStart("default");
        return;
    }
    if (curSongNameText) curSongNameText->setText(nextSongData->SongName);
    CheckCachedCover();
    // Must come before lastSongData is overwritten further down, since it compares the last song
    // with the next one to decide whether the current clip is still wanted.
    ReleaseLastClip();
    if (!audioSoure) return;
    if (audioSoure->clip() && audioSoure->clip() == bgmClip) audioSoure->setClip(nullptr);
    // A name that fails IsSafeName is used for neither the packaged nor the downloaded lookup, so
    // such a song falls through to the default music.
    if (!audioSoure->clip() && LevelFiles::IsSafeName(nextSongData->SongName))
        audioSoure->setClip(
            Engine::Resources::Load<Engine::AudioClip>(LevelFiles::PackagedMusic(*nextSongData)));
    lastSongData = nextSongData;
    if (!audioSoure->clip()) {
        const std::string file = LevelFiles::DownloadedMusic(*nextSongData);
        if (LevelFiles::IsSafeName(nextSongData->SongName) && FileExists(file)) {
            // The source has no clip while the file is being decoded, so a PlayMusic call in the
            // meantime does nothing. The callback changes this kind to "song" or "default" when it
            // starts playback.
            musicKind_ = "loading";
            const Engine::Ref<MainView> self(this);
            StartRoutine(BrindleTools::FileTool::GetAudioClipFromPatch(
                file, [self](std::shared_ptr<Engine::AudioClip> clip) {
                    // Decoding may finish after the view has gone, so the ref is tested before any
                    // member is touched.
                    if (!self || !self->audioSoure) return;
                    // Read before the move below: once clip has been moved from it is empty, and
                    // testing it then would report "default" for a song that did load.
                    const bool loaded = clip != nullptr;
                    self->audioSoure->setClip(loaded ? std::move(clip) : self->bgmClip);
                    self->PlayFromStart(loaded ? "song" : "default");
                }));
            return;
        }
        audioSoure->setClip(bgmClip);
        PlayFromStart("default");
        return;
    }
    PlayFromStart("song");
}

// Lets go of the previous song's clip when the next song has a different name. The same name keeps
// the clip, so a plain redraw does not load it again, and the default clip is left for
// RefreshNextSong to handle.
void MainView::ReleaseLastClip() {
    if (!audioSoure || !lastSongData || !nextSongData || lastSongData->SongName == nextSongData->SongName)
        return;
    const std::shared_ptr<Engine::AudioClip> clip = audioSoure->clip();
    if (!clip || clip == bgmClip) return;
    // A clip made from a downloaded file is ours alone and goes with the source's hold on it; a
    // packaged one sits in the resource cache until it is unloaded.
    if (!FileExists(LevelFiles::DownloadedMusic(*lastSongData))) LevelFiles::ReleaseMusic(*lastSongData);
    audioSoure->setClip(nullptr);
}

// Records the kind even when there is no clip to play, so musicKind_ tells what was chosen, not
// that sound is coming out.
void MainView::PlayFromStart(const std::string& kind) {
    musicKind_ = kind;
    if (!audioSoure || !audioSoure->clip()) return;
    // Play alone would carry on from a paused position; stopping first puts the track back to its
    // start.
    audioSoure->Stop();
    audioSoure->Play();
    Engine::Log::Debug(kLog, "menu music: ",
                       kind == "song" && nextSongData ? nextSongData->SongName : std::string("default"));
}

void MainView::PlayMusic() {
    // The isPlaying test lets OnShow and the music event call this freely without disturbing a
    // track that RefreshNextSong has already started.
    if (audioSoure && audioSoure->clip() && !audioSoure->isPlaying()) audioSoure->Play();
}

void MainView::StopMusic() {
    if (audioSoure) audioSoure->Pause();
}

// Looks in the package first and in the picture cache second. The flag given to LoadCover says
// which it was, and with that whether the file may be deleted if it turns out unusable.
void MainView::CheckCachedCover() {
    if (!nextSongData) return;
    // A cover of the package is shown as it is; only a cached download can be a broken one.
    if (std::optional<std::string> packaged = SongCovers::PackagedFile(*nextSongData)) {
        StartRoutine(LoadCover(*packaged, false));
        return;
    }
    const std::string file = CachedCoverPath(*nextSongData);
    if (!FileExists(file)) return;
    StartRoutine(LoadCover(file, true));
}

// The path is taken by value because the coroutine suspends at once: the caller's string is gone
// by the time the file is read.
Engine::Routine MainView::LoadCover(std::string file, bool cached) {
    // A frame later, so the opening frame does not wait on the decoder.
    co_await Engine::NextFrame();
    std::shared_ptr<Engine::Sprite> sp = BrindleTools::FileTool::GetSprite2dFromFile(file);
    // delectSp is the cover last loaded from the cache. It is taken off the image before its
    // reference is dropped, and the image is hidden so the music glyph shows through. If the image
    // holds some other sprite, that one stays.
    if (delectSp && coverImage && coverImage->sprite() == delectSp) {
        coverImage->setSprite(nullptr);
        coverImage->gameObject()->SetActive(false);
    }
    delectSp.reset();
    // A side exactly at kBrokenCoverSize still counts as broken, and one small side is enough: a
    // wide picture whose height is at the limit is rejected as well.
    const bool broken = !sp || !sp->texture || sp->texture->width() <= kBrokenCoverSize ||
                        sp->texture->height() <= kBrokenCoverSize;
    // An unusable packaged picture is just not shown. The delete below is kept for cached files,
    // which can be downloaded again.
    if (broken && !cached) co_return;
    if (broken) {
        // A failed download left the placeholder (or nothing readable): fetch it again next time.
        std::error_code ec;
        // With the error_code a file that is already gone or cannot be removed does not throw out
        // of the coroutine.
        std::filesystem::remove(file, ec);
        Engine::Log::Warning(kLog, "cached cover ", file, " is broken: deleted");
        co_return;
    }
    // Only cached covers are remembered here, so the clean-up at the next load does not treat a
    // packaged sprite as one to take down.
    if (cached) delectSp = sp;
    if (coverImage) {
        coverImage->setSprite(sp);
        coverImage->gameObject()->SetActive(true);
    }
}

// ---- the song of the day

void MainView::RefreshDailySong() {
    ChallengeManager* daily = ChallengeManager::Instance();
    // Without a manager the song is null as well, so the return below also guarantees that daily
    // can be used without a check in the rest of the method.
    dailySongData = daily ? daily->GetTodaySong() : nullptr;
    SetShown(dailyCard, dailySongData != nullptr);
    if (!dailySongData) return;
    if (dailySongText) dailySongText->setText(dailySongData->SongName);
    int stars = 0;
    // The best result among the song's "normal" levels counts. Normal levels with 2 and 4 stars
    // give 4, and a level of another difficulty with 5 is ignored.
    for (SongData* level : daily->GetLevelListBySongID(dailySongData->SongID))
        if (level && level->Difficulty == "normal") stars = std::max(stars, level->LevelStar);
    for (size_t i = 0; i < kDailyStars.size(); ++i) {
        if (!dailyAchieveText[i]) continue;
        // Claimed wins over reached in the label. With a goal of 3, a result of 3 reads "3 stars
        // reached", and after the reward is taken "3 stars  claimed". Either one turns the text to
        // the success colour.
        const bool claimed = daily->AcieveHaveGet(static_cast<int>(i));
        const bool reached = stars >= kDailyStars[i];
        dailyAchieveText[i]->setText(std::to_string(kDailyStars[i]) + " stars" +
                                     (claimed   ? "  claimed"
                                      : reached ? "  reached"
                                                : ""));
        dailyAchieveText[i]->setColor(reached || claimed ? Pal::success : Pal::textSecondary);
    }
}

void MainView::DailySongBtnClick() {
    Tap();
    if (!dailySongData) return;
    // Unlike PlayGameBtnClick this leaves the playing index alone, so playing the song of the day
    // does not move the player's place in the catalogue.
    MenuLinks::OpenDownload(dailySongData, "endless");
}

// ---- the tabs

void MainView::ShowSongList(int index) {
    // Choosing the tab already shown does nothing once the menu is set up, which saves reloading
    // the list and replaying the underline.
    if (index == curSongType && isInit) return;
    curSongType = index;
    RedrawTabs();
    MenuLinks::ReloadSongList(songListView.get(), index);
}

void MainView::RedrawTabs() {
    for (int i = 0; i < SongListView::kTabCount; ++i)
        if (Engine::Text* t = ChildText(songListBtn[i].get()))
            t->setColor(i == curSongType ? kTabSelected : kTabNormal);
    // An index outside the tabs leaves the underline where it is; the loop above has by then
    // coloured each tab as not chosen.
    if (curSongType < 0 || curSongType >= SongListView::kTabCount || !songListBtn[curSongType] || !greenLine)
        return;
    const Engine::Vector3 tab = songListBtn[curSongType]->transform()->localPosition();
    // Under the chosen tab, at the bar's own underline height.
    greenLine->setLocalPosition({tab.x, greenLine->localPosition().y, 0});
    // Starts at zero width so the tween below can grow the line to full size; the height is
    // untouched.
    greenLine->setLocalScale({0, 1, 1});
    // A quick second tap would otherwise leave two tweens writing the same scale.
    if (lineTween_) lineTween_->Kill();
    // OutBack runs slightly past the target before settling, so the line is briefly wider than its
    // final size.
    lineTween_ = Engine::Tween::DOScale(greenLine.get(), {1, 1, 1}, kGreenLineSeconds)
                     ->SetEase(Engine::Ease::OutBack)
                     ->SetUpdate(true);
}

// The tab handlers differ only in the index they pass, and those indexes follow the order of the
// switch in BuildTemplate: 0 here, then 1, 2, 3 and kMySongsTab.
void MainView::NewSongBtnClick() {
    Tap();
    ShowSongList(0);
}

void MainView::AllSongBtnClick() {
    Tap();
    ShowSongList(1);
}

void MainView::HotSongBtnClick() {
    Tap();
    ShowSongList(2);
}

void MainView::FavSongBtnClick() {
    Tap();
    ShowSongList(3);
}

void MainView::MySongBtnClick() {
    Tap();
    ShowSongList(SongListView::kMySongsTab);
}

// ---- the buttons

void MainView::PlayGameBtnClick() {
    Tap();
    if (!nextSongData) return;
    MenuLinks::OpenDownload(nextSongData, "endless");
    // RefreshNextSong starts from this index, so the following redraw works from the song just
    // chosen.
    PlayerLocalData::SetPlayingSongIdx(nextSongData->listIndex);
}

void MainView::CoinVideoBtnClick() {
    Tap();
    // The video can outlast the menu. The callback holds a ref and tests it, so no coins are given
    // through a view that no longer exists.
    const Engine::Ref<MainView> self(this);
    MenuLinks::RequestRewardedVideo(kCoinVideoPlacement, "", this, [self](bool success) {
        // The answer comes on the main thread, the watched video already counted for the tasks.
        if (success && self) self->GiveVideoCoins();
    });
}

void MainView::GiveVideoCoins() {
    // The balance is changed first and the rest is display: a missing coin icon skips the flying
    // coins but not the reward. A balance of 250 with a reward of 50 becomes 300.
    PlayerLocalData::SetCoin(PlayerLocalData::Coin() + kVideoCoins);
    RefreshDataText();
    UIManager::Instance()->ShowTip("Got " + std::to_string(kVideoCoins) + " coins.", kTipSeconds);
    if (coinObj) {
        // The icon sits inside the header's counter, while the coins fly in this view's own space,
        // so the target is converted to it. They set off from the view's origin.
        const Engine::Vector3 to = CollectCoinsEff::LocalPositionIn(transform(), coinObj.get());
        MenuLinks::CoinFlyIn(transform(), {0, 0, 0}, to, coinObj.get());
    }
}

void MainView::CoinBtnClick() {
    Tap();
    UIManager::Instance()->ShowPanel(UIManager::UIType::COINSHOP, true);
}

// Clears the red dot in the profile as well as on screen; BuildTemplate reads the profile value,
// so hiding the dot alone would bring it back with the next build.
void MainView::ShopBtnClick() {
    if (shopRedSP && shopRedSP->activeSelf()) {
        PlayerLocalData::SetShowShopRed(0);
        shopRedSP->SetActive(false);
    }
    Tap();
    UIManager* ui = UIManager::Instance();
    // Hiding comes before showing: the other way round, the skin screen would be closed together
    // with the rest.
    ui->HideAllPanel(false);
    ui->ShowPanel(UIManager::UIType::THEME_MAIN, true);
}

void MainView::TaskBtnClick() {
    Tap();
    UIManager::Instance()->ShowPanel(UIManager::UIType::TASK, true);
}

void MainView::SetBtnClick() {
    Tap();
    // ShowPanel returns the base type. If it gives nothing, or a panel of another class, the cast
    // is null and the flag is not set.
    if (auto* set =
            dynamic_cast<SettingPanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::SETTING, true)))
        set->SetIsGameing(false);
}

void MainView::MoreGameBtnClick() {
    Tap();
    BrindleTools::OurGameAnalysis::Event(kMoreGameEvent);
    UIManager::Instance()->ShowPanel(UIManager::UIType::MOREGAME, true);
}

void MainView::HistoryBtnClick() {
    Tap();
    // The history is a screen of its own in the menu's place; its way back opens the menu again.
    UIManager::Instance()->HideAllPanel(false);
    HistoryScreen::Open();
}

void MainView::AvatarBtnClick() {
    Tap();
}

// Returns from the skin view to the song view. The button of the view on show is made
// non-interactable and the other one tappable, so the two methods take turns; a change to one
// needs its mirror in ClickSkinShop.
void MainView::ClickMusicList() {
    Tap();
    if (btnMusicList) {
        if (auto* img = btnMusicList->GetComponent<Engine::Image>()) img->setSprite(btnSprites[0]);
        btnMusicList->setInteractable(false);
    }
    if (btnSkinShop) {
        if (auto* img = btnSkinShop->GetComponent<Engine::Image>()) img->setSprite(btnSprites[3]);
        btnSkinShop->setInteractable(true);
    }
    // mainViewUi holds the parts that belong to the song view. The header and the bottom bar are
    // not in it, so they stay up in both views.
    for (auto& t : mainViewUi)
        if (t) t->gameObject()->SetActive(true);
    if (skinViewUi) skinViewUi->gameObject()->SetActive(false);
    if (screenBackdrop) screenBackdrop->SetActive(true);
}

void MainView::ClickSkinShop() {
    Tap();
    if (btnMusicList) {
        if (auto* img = btnMusicList->GetComponent<Engine::Image>()) img->setSprite(btnSprites[1]);
        btnMusicList->setInteractable(true);
    }
    if (btnSkinShop) {
        if (auto* img = btnSkinShop->GetComponent<Engine::Image>()) img->setSprite(btnSprites[2]);
        btnSkinShop->setInteractable(false);
    }
    for (auto& t : mainViewUi)
        if (t) t->gameObject()->SetActive(false);
    if (skinViewUi) skinViewUi->gameObject()->SetActive(true);
    // The screen's backdrop is switched off with the song widgets and comes back in
    // ClickMusicList.
    if (screenBackdrop) screenBackdrop->SetActive(false);
}

// Waits 0.8 seconds, then plays the first visible row that holds a real song, passing over empty
// rows and ads. With no such row, or a list of another class, it ends without a sound.
Engine::Routine MainView::PreviewFirstSong() {
    co_await Engine::WaitForSecondsRealtime(0.8f);
    auto* list = dynamic_cast<SongListView*>(songListView.get());
    if (!list) co_return;
    for (const auto& row : list->VisibleRows()) {
        auto* item = row ? row->gameObject()->GetComponent<SongItem>() : nullptr;
        if (item && item->curSong && !item->curSong->isAd) {
            item->PlayMusic();
            co_return;
        }
    }
}

// ---- the template

namespace {

// A round icon button with a caption under it, at `x` in `row`; the captions at the row's ends
// may be wider than the room between two doors.
MyButton* Door(RectTransform* row, const std::string& name, const std::string& icon,
               const std::string& caption, float x, float captionWidth = 110) {
    auto b = UIButtons::Icon(row, icon, UIStyle::kIconButtonSize, Pal::surfaceRaised, name);
    b.root->setAnchoredPosition({x, 14});
    UIKit::Label(row, name + "Caption", caption, TextStyle::Caption, Pal::textSecondary,
                 Engine::TextAnchor::MiddleCenter, {captionWidth, 30})
        ->rectTransform()
        ->setAnchoredPosition({x, -52});
    return b.button;
}

// A figure on a dark pill: icon, then the number.
Engine::Text* FigurePill(RectTransform* parent, const std::string& name, const std::string& icon,
                         Vector2 pos) {
    auto* pill = UIKit::Node(name, parent, {0, 0.5f}, pos, {104, 56});
    UIKit::Rounded(pill, Pal::well, UIStyle::PillRadius(56));
    UIKit::Icon(UIKit::Node("icon", pill, {0, 0.5f}, {24, 0}, {36, 36}), "glyph", icon, 34);
    // The number's box is 60 wide and centred 18 right of the pill's middle, so on a pill 104 wide
    // it runs from 40 to 100 and leaves the left part for the icon.
    Engine::Text* t = UIKit::Label(pill, "value", "0", TextStyle::Number, Pal::textPrimary,
                                   Engine::TextAnchor::MiddleLeft, {60, 50});
    t->rectTransform()->setAnchoredPosition({18, 0});
    // Best fit shrinks a long figure to stay inside that box, down to the badge size, instead of
    // letting it spill over the pill's edge.
    t->setResizeTextForBestFit(true);
    t->setResizeTextMinSize(UIStyle::kBadgeSize);
    t->setResizeTextMaxSize(UIStyle::kBodySize);
    UIKit::Style(t, TextStyle::Body);
    return t;
}

}  // namespace

void MainView::RegisterTemplate() {
    // Nothing is built here. The builder is stored under its path, so this has to run before
    // anything loads that template; the skin panel's template is registered along with it.
    Engine::Resources::RegisterTemplate(kTemplatePath, &MainView::BuildTemplate);
    SkinUiMain::RegisterPanelTemplate();
}

// The click handlers capture the bare view pointer. That holds because the view sits on the root
// above the buttons, so they belong to one tree. Vertical places are sums counted down from the
// header's height, so changing one block's height means adjusting the blocks under it.
Engine::SceneObject* MainView::BuildTemplate(Engine::Transform* parent) {
    UIKit::ScreenParts s = UIKit::Screen(parent, "MainView");
    auto* view = s.root->gameObject()->AddComponent<MainView>();
    s.Wire(view);
    RectTransform* col = s.column;
    const float pad = UIStyle::kScreenPadding;

    // Header: avatar, the figures, settings.
    RectTransform* header = UIKit::TopStrip("header", col, UIStyle::kHeaderHeight);
    auto avatar = UIButtons::Icon(header, UIIcons::kHeart, 80, Pal::secondary, "avatarBtn");
    static_cast<RectTransform*>(avatar.root)->setAnchorMin({0, 0.5f});
    static_cast<RectTransform*>(avatar.root)->setAnchorMax({0, 0.5f});
    // Half of the button's 80 is added to the padding, as positions refer to centres: its left
    // edge lands exactly on the padding. The settings button mirrors this from the right.
    avatar.root->setAnchoredPosition({pad + 40, 0});
    avatar.button->onClick.AddListener([view] { view->AvatarBtnClick(); });
    UICoinCounter* coins = UIBadges::CoinCounter(header, true, "coinCounter");
    auto* coinRt = static_cast<RectTransform*>(coins->transform());
    coinRt->setAnchorMin({0, 0.5f});
    coinRt->setAnchorMax({0, 0.5f});
    // The 96 is the avatar's 80 plus a gap of 16; half the counter's own width then moves from its
    // left edge to its centre.
    coinRt->setAnchoredPosition({pad + 96 + coinRt->sizeDelta().x / 2, 0});
    view->coinText = coins->amount;
    view->coinObj = coins->icon;
    if (coins->plus) coins->plus->onClick.AddListener([view] { view->CoinBtnClick(); });
    const float figures = pad + 96 + coinRt->sizeDelta().x + UIStyle::Space::s;
    // Each pill is 104 wide, so 52 reaches the first centre, and the step of 112 to the next
    // leaves a gap of 8.
    view->starText = FigurePill(header, "stars", UIIcons::kStar, {figures + 52, 0});
    view->lifeText = FigurePill(header, "life", UIIcons::kHeart, {figures + 52 + 112, 0});
    view->timeText = UIKit::Label(header, "timeText", "", TextStyle::Caption);
    view->timeText->gameObject()->SetActive(false);
    auto settings = UIButtons::Icon(header, UIIcons::kSettings, 80, Pal::surfaceRaised, "setBtn");
    static_cast<RectTransform*>(settings.root)->setAnchorMin({1, 0.5f});
    static_cast<RectTransform*>(settings.root)->setAnchorMax({1, 0.5f});
    settings.root->setAnchoredPosition({-pad - 40, 0});
    settings.button->onClick.AddListener([view] { view->SetBtnClick(); });

    // The next song: cover, name, play; the coin video beside it.
    const float cardWidth = UIStyle::kColumnWidth - 2 * pad;
    auto next = UIKit::Card(col, "nextSong", {cardWidth, 220});
    next.root->setAnchorMin({0.5f, 1});
    next.root->setAnchorMax({0.5f, 1});
    // The card is 220 high, so a centre 118 below the header puts its top 8 under the header and
    // its bottom at 228.
    next.root->setAnchoredPosition({0, -UIStyle::kHeaderHeight - 118});
    auto* cover = UIKit::Node("cover", next.root, {0, 0.5f}, {100, 0}, {160, 160});
    UIKit::Rounded(cover, Pal::secondaryDeep, UIStyle::Radius::medium);
    UIKit::Icon(cover, "coverGlyph", UIIcons::kMusic, 96, Pal::textSecondary);
    // The cover picture, over the glyph once there is one.
    auto* coverPicture = UIKit::Stretch("coverImage", cover)->gameObject()->AddComponent<Engine::Image>();
    // The picture is decoration and should not catch touches meant for what lies under it.
    coverPicture->raycastTarget = false;
    // Hidden until LoadCover has a usable sprite, so the glyph beneath serves as the placeholder.
    coverPicture->gameObject()->SetActive(false);
    view->coverImage = coverPicture;
    // Caption, name and play button have different widths (380, 440, 230). Adding half of each to
    // 200 lines up their left edges 200 from the card's left side, clear of the cover, which ends
    // at 180.
    UIKit::Label(next.root, "nextCaption", "NEXT SONG", TextStyle::Caption, Pal::accent,
                 Engine::TextAnchor::MiddleLeft, {380, 30})
        ->rectTransform()
        ->setAnchoredPosition({-cardWidth / 2 + 200 + 190, 72});
    view->curSongNameText = UIKit::Label(next.root, "curSongNameText", "", TextStyle::Heading,
                                         Pal::textPrimary, Engine::TextAnchor::MiddleLeft, {440, 56});
    view->curSongNameText->rectTransform()->setAnchoredPosition({-cardWidth / 2 + 200 + 220, 30});
    auto play = UIButtons::Primary(next.root, "Play", {230, UIStyle::kButtonHeight}, UIIcons::kPlay);
    play.root->setAnchoredPosition({-cardWidth / 2 + 200 + 115, -48});
    play.button->gameObject()->setName("playGameBtn");
    play.button->onClick.AddListener([view] { view->PlayGameBtnClick(); });
    auto video =
        UIButtons::Video(next.root, "+" + std::to_string(kVideoCoins), {190, UIStyle::kButtonHeight});
    video.root->setAnchoredPosition({cardWidth / 2 - 115, -48});
    video.root->gameObject()->setName("coinVideoBtn");
    video.button->onClick.AddListener([view] { view->CoinVideoBtnClick(); });

    // The song of the day.
    auto daily = UIKit::Card(col, "dailyCard", {cardWidth, 120}, {}, Pal::surfaceRaised);
    daily.root->setAnchorMin({0.5f, 1});
    daily.root->setAnchorMax({0.5f, 1});
    // The centre lies 312 below the header and the card is 120 high, so it covers 252 to 372,
    // leaving 24 under the card above.
    daily.root->setAnchoredPosition({0, -UIStyle::kHeaderHeight - 236 - 76});
    view->dailyCard = daily.root->gameObject();
    UIKit::Label(daily.root, "dailyCaption", "SONG OF THE DAY", TextStyle::Caption, Pal::coinGold,
                 Engine::TextAnchor::MiddleLeft, {300, 30})
        ->rectTransform()
        ->setAnchoredPosition({-cardWidth / 2 + 24 + 150, 34});
    view->dailySongText = UIKit::Label(daily.root, "dailySongText", "", TextStyle::Body, Pal::textPrimary,
                                       Engine::TextAnchor::MiddleLeft, {300, 40});
    view->dailySongText->rectTransform()->setAnchoredPosition({-cardWidth / 2 + 24 + 150, 0});
    // The labels are 150 wide and 160 apart, so they start 24 and 184 from the card's left edge.
    // RefreshDailySong fills them in from kDailyStars.
    for (int i = 0; i < 2; ++i) {
        view->dailyAchieveText[i] =
            UIKit::Label(daily.root, "dailyAchieve" + std::to_string(i), "", TextStyle::Caption,
                         Pal::textSecondary, Engine::TextAnchor::MiddleLeft, {150, 30});
        view->dailyAchieveText[i]->rectTransform()->setAnchoredPosition(
            {-cardWidth / 2 + 24 + 75 + i * 160.0f, -36});
    }
    auto dailyPlay =
        UIButtons::Secondary(daily.root, "Play", {170, UIStyle::kButtonSmallHeight}, UIIcons::kPlay);
    dailyPlay.root->setAnchoredPosition({cardWidth / 2 - 24 - 85, 0});
    dailyPlay.root->gameObject()->setName("dailyPlayBtn");
    dailyPlay.button->onClick.AddListener([view] { view->DailySongBtnClick(); });

    // The doors.
    auto* doors =
        UIKit::Node("doors", col, {0.5f, 1}, {0, -UIStyle::kHeaderHeight - 372 - 70}, {cardWidth, 140});
    // Centres fall at -256, -128, 0, 128 and 256. Captions of the default width 110 leave 18
    // between neighbours, while the longer ones at the two ends get 150.
    constexpr float kDoorStep = 128;
    MyButton* task = Door(doors, "taskBtn", UIIcons::kTasks, "Tasks", -2 * kDoorStep, 150);
    view->taskRedSP = UIBadges::RedDot(task->transform(), 0, "taskRedSP").root->gameObject();
    MyButton* shop = Door(doors, "shopBtn", UIIcons::kSkin, "Skins", -kDoorStep);
    view->shopRedSP = UIBadges::RedDot(shop->transform(), 0, "shopRedSP").root->gameObject();
    MyButton* coinShop = Door(doors, "coinBtn", UIIcons::kShop, "Shop", 0);
    MyButton* history = Door(doors, "historyBtn", UIIcons::kHistory, "History", kDoorStep);
    MyButton* more = Door(doors, "moreGameBtn", UIIcons::kTrophy, "More games", 2 * kDoorStep, 150);
    view->moreGameRed = UIBadges::RedDot(more->transform(), 1, "moreGameRed").root->gameObject();
    task->onClick.AddListener([view] { view->TaskBtnClick(); });
    shop->onClick.AddListener([view] { view->ShopBtnClick(); });
    coinShop->onClick.AddListener([view] { view->CoinBtnClick(); });
    history->onClick.AddListener([view] { view->HistoryBtnClick(); });
    more->onClick.AddListener([view] { view->MoreGameBtnClick(); });
    // The shop dot takes its state here, at build time; RefreshUI sets the task and more-games
    // badges but not this one.
    view->shopRedSP->SetActive(PlayerLocalData::ShowShopRed());

    // The list tabs and the list.
    const float tabsTop = UIStyle::kHeaderHeight + 372 + 148;
    // The doors cover 372 to 512 below the header, so starting the tabs at 520 leaves a gap of 8.
    UITabBar* tabs = UIControls::TabBar(
        col, std::vector<std::string>(std::begin(SongListView::kTabNames), std::end(SongListView::kTabNames)),
        cardWidth, UIStyle::kTabBarHeight, "songTabs");
    auto* tabsRt = static_cast<RectTransform*>(tabs->transform());
    tabsRt->setAnchorMin({0.5f, 1});
    tabsRt->setAnchorMax({0.5f, 1});
    tabsRt->setAnchoredPosition({0, -tabsTop - UIStyle::kTabBarHeight / 2});
    tabs->selectOnClick = false;  // the menu redraws its tabs itself
    // The order must match kTabNames, because RedrawTabs and ShowSongList use the same index for
    // button and list.
    for (int i = 0; i < SongListView::kTabCount; ++i) view->songListBtn[i] = tabs->tabs[i];
    view->greenLine = tabs->underline;
    // Taps go through the named handlers so that each also makes the click sound. Index 4 and
    // above ends up in the default case, my songs.
    tabs->onTabClicked.AddListener([view](int i) {
        switch (i) {
            case 0:
                view->NewSongBtnClick();
                break;
            case 1:
                view->AllSongBtnClick();
                break;
            case 2:
                view->HotSongBtnClick();
                break;
            case 3:
                view->FavSongBtnClick();
                break;
            default:
                view->MySongBtnClick();
                break;
        }
    });
    // Shared by the list, the skin view and the bar itself, so both views end just above the bar
    // when its height changes.
    constexpr float kBarHeight = 112;
    auto* list = UIKit::Stretch("scrollView", col);
    // On a stretched rect these offsets are insets from the parent's corners: negative values pull
    // in the top right, positive ones push in the bottom left.
    list->setOffsetMax({-pad, -tabsTop - UIStyle::kTabBarHeight - UIStyle::Space::xs});
    list->setOffsetMin({pad, kBarHeight + UIStyle::Space::xs});
    view->scrollView = list;
    view->songListView = MenuLinks::CreateSongList(list, view);
    view->mainViewUi = {next.root, daily.root, doors, tabsRt, list};

    // The skin view, in the same place as everything above the bottom bar but the header.
    auto* skins = UIKit::Stretch("skinViewUi", col);
    skins->setOffsetMax({0, -UIStyle::kHeaderHeight});
    view->skinView = SkinUiMain::Build(skins, 0, 430, kBarHeight + UIStyle::Space::xs);
    view->skinView->main = view;
    view->skinViewUi = skins;
    if (s.backdrop) view->screenBackdrop = s.backdrop->gameObject();
    // The menu opens on the songs, so the skin view starts hidden, in step with the button states
    // set below.
    skins->gameObject()->SetActive(false);

    // The bottom bar: song list view and skin view.
    auto* bar = UIKit::BottomStrip("buttom", col, kBarHeight);
    UIKit::Rounded(bar, Pal::surface, UIStyle::Radius::large);
    view->buttom = bar;
    // Two sprites for each bottom button, filled when chosen and outlined when not: 0 and 1 for
    // songs, 2 and 3 for skins. Both click methods and the starting state below index this order
    // directly.
    view->btnSprites = {
        PanelArt::RoundedRect(UIStyle::Radius::medium), PanelArt::RoundedOutline(UIStyle::Radius::medium, 3),
        PanelArt::RoundedRect(UIStyle::Radius::medium), PanelArt::RoundedOutline(UIStyle::Radius::medium, 3)};
    // Captures by reference, which is fine because it is called only within this function. Buttons
    // 300 wide at -165 and 165 leave 30 between them.
    auto tab = [&](const std::string& name, const std::string& icon, const std::string& caption, float x) {
        auto b = UIButtons::Make(bar, UIButtons::Kind::Ghost, caption, {300, 80}, icon, name);
        b.root->setAnchoredPosition({x, 0});
        return b.button;
    };
    view->btnMusicList = tab("btnMusicList", UIIcons::kMusic, "Songs", -165);
    view->btnSkinShop = tab("btnSkinShop", UIIcons::kSkin, "Skins", 165);
    view->btnMusicList->onClick.AddListener([view] { view->ClickMusicList(); });
    view->btnSkinShop->onClick.AddListener([view] { view->ClickSkinShop(); });
    // The same state ClickMusicList would leave, set by hand so that building the menu makes no
    // click sound.
    if (auto* img = view->btnMusicList->GetComponent<Engine::Image>()) img->setSprite(view->btnSprites[0]);
    if (auto* img = view->btnSkinShop->GetComponent<Engine::Image>()) img->setSprite(view->btnSprites[3]);
    view->btnMusicList->setInteractable(false);

    // The menu music.
    view->audioSoure = s.root->gameObject()->AddComponent<Engine::AudioSource>();
    view->audioSoure->setLoop(true);
    // There is no clip yet at this point; RefreshNextSong chooses one and starts it.
    view->audioSoure->setPlayOnAwake(false);
    // The view keeps its own hold on the default clip. RefreshNextSong and ReleaseLastClip compare
    // the source's clip with this pointer to tell the fallback from a song.
    view->bgmClip = Engine::Resources::Load<Engine::AudioClip>(kDefaultMusic);
    return s.root->gameObject();
}

void MainView::RegisterPreview() {
    ScreenPreviews::Register(
        "MAIN", [](Engine::App&) { UIManager::Instance()->ShowPanel(UIManager::UIType::MAIN, false); });
    ScreenPreviews::Register("THEME_MAIN", [](Engine::App&) {
        UIBase* panel = UIManager::Instance()->ShowPanel(UIManager::UIType::THEME_MAIN, false);
        // The character with its earphones, glasses and bag on the stage.
        SkinUiMain* view = panel ? panel->GetComponentInChildren<SkinUiMain>() : nullptr;
        // Each step may come back null, in which case the preview simply shows the panel as it
        // opened, without choosing the gear skin.
        if (BallThemeItem* item = view ? view->Item(SkinUiMain::kGearSkin) : nullptr) item->BtnCheck();
    });
}
