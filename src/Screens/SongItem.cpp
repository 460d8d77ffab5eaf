/*
 * Runs one row of the song list: its song or ad, its cover, its buttons and the listening preview.
 * InitData gives the row a new song and raises coverToken_; LoadCover then tries the cache, the
 * package, the downloaded copy and a new download, in that order, and a late answer with an old
 * token leaves the row alone. Previews are guarded in the same way by previewToken_ and isPlay,
 * and StopMusic hands the sound back to the host's music. BuildTemplate makes the node tree and
 * fills the sprite tables that the other methods index.
 */
#include "Screens/SongItem.h"

#include <filesystem>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "BrindleTools/DownloadMgr.h"
#include "BrindleTools/FileTool.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Math/Quaternion.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/SkeletonGraphic.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIBadges.h"
#include "Panel/UIButtons.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Promotion/AdItem.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/IMenuMusic.h"
#include "Screens/SongCovers.h"
#include "Screens/SongListView.h"
#include "Sound/AudioManager.h"
#include "Sound/DelayToInvoke.h"
#include "Sound/MusicName.h"

using BrindleTools::DownloadMgr;
using BrindleTools::DownloadUnit;
using Engine::Color;
using Engine::Image;
using Engine::RectTransform;
using Engine::Sprite;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "SongItem";

bool FileExists(const std::string& path) {
    // With an error code the call reports trouble as false instead of throwing, so a path that
    // cannot be examined counts as no file, and so does a directory.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Gives null for a missing root, a missing child or a child without an Image, so one test is
// enough for the caller.
Image* ChildImage(Engine::Transform* root, const char* name) {
    if (!root) return nullptr;
    Engine::Transform* t = root->FindDeep(name);
    return t ? t->gameObject()->GetComponent<Image>() : nullptr;
}

void SetActive(const Engine::Ref<Engine::SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}

}  // namespace

std::string SongItem::PreviewPath(const SongData& song) {
    return LevelFiles::DownloadedPreview(song);
}

// The host is recognised by its interface, not its class. The cast gives null without a view, or
// when the view is not an IMenuMusic, so each caller tests the result.
IMenuMusic* SongItem::Host() const {
    return dynamic_cast<IMenuMusic*>(mainView.get());
}

// Applies the volume once directly, then again on each BgmVolume event and each change of the
// stored value. Both callbacks capture this and are registered with the row as owner, because they
// must not run after the row is gone.
void SongItem::Start() {
    ApplyVolume();
    const Engine::Ref<Engine::Component> self(this);
    MainSceneBus::AddListener(MainSceneEvent::BgmVolume, self, [this](Engine::Component*) { ApplyVolume(); });
    PlayerLocalData::BgmVolumeValue().Subscribe(
        self, [this](const float&) { ApplyVolume(); }, false);
}

void SongItem::ApplyVolume() {
    if (audioSoure) audioSoure->setVolume(PlayerLocalData::BgmVolume());
}

void SongItem::Update() {
    // The download manager is shared, so with several rows active it is updated several times a
    // frame.
    DownloadMgr::Instance().Update();
    // Asked again a frame later: a row shown to be filled anew at once needs no second load.
    if (coverRetry_) {
        // Cleared before the load starts, so a slow cover is not asked for again on every frame;
        // the next OnEnable is what can set it again.
        coverRetry_ = false;
        if (coverPending_ && curSong && !curSong->isAd) LoadCover();
    }
}

// A cover still awaited when the row comes back is asked for once more by the next Update, since
// its loading routine may have stopped along with the row.
void SongItem::OnEnable() {
    coverRetry_ = coverPending_;
}

// Uses Quiet and not StopMusic: a row that is merely hidden must not start the host's music.
void SongItem::OnDisable() {
    Quiet();
}

// ---- filling ----------------------------------------------------------------------------------

void SongItem::InitData(SongData* data, int index) {
    if (!data) return;
    // Whatever was on its way for the previous song stays with that song.
    DropCoverDownload();
    // Answers still on their way carry the old number. If the last song's load captured 4 and the
    // row is now at 5, its sprite still goes into the cache but is not shown here.
    ++coverToken_;
    coverPending_ = false;
    coverRetry_ = false;
    idx = index;
    if (data->isAd) {
        StopMusic();
        curSong = data;
        SetActive(adItemNode, true);
        SetActive(songItemNode, false);
        if (adItem) adItem->RereshData();
        return;
    }
    SetActive(songItemNode, true);
    SetActive(adItemNode, false);
    curSong = data;
    if (songPic) songPic->transform()->setLocalRotation(Engine::Quaternion::identity());
    LoadCover();

    if (songNameText) songNameText->setText(data->SongName);
    if (Image* fav = favBtn ? ChildImage(favBtn->transform(), "Icon") : nullptr)
        fav->setSprite(favSp[data->IsFavorite ? 1 : 0]);
    PlayBtnRefresh();
    // A row that was playing when it was refilled ends its preview and lets the host's music
    // return. For a silent row this does nothing.
    StopMusic();
    // Hot wins over new: a song that is both shows HOT alone. Both badges are set in either case,
    // as the row may still show those of its previous song.
    if (data->IsHotSong) {
        SetActive(jiaoBiaoHot, true);
        SetActive(jiaoBiaoNew, false);
    } else {
        SetActive(jiaoBiaoNew, data->IsNewSong);
        SetActive(jiaoBiaoHot, false);
    }
}

// Sets each part outright and does not rely on what the row showed before, so it can be called
// again whenever the song's stars, crowns or favourite mark change.
void SongItem::PlayBtnRefresh() {
    if (!curSong || curSong->isAd) return;
    SetActive(textSinger, false);
    SetActive(starUnlock, false);
    if (favBtn) favBtn->gameObject()->SetActive(true);
    if (btnPlay) btnPlay->gameObject()->SetActive(true);
    if (imMode) {
        imMode->gameObject()->SetActive(true);
        const bool endless = curSong->LevelStar >= 3;
        imMode->setText(endless ? kEndlessText : kNormalText);
        imMode->setColor(endless ? kEndlessColor : kNormalColor);
    }
    const bool crowned = curSong->LevelCrown > 0;
    for (size_t k = 0; k < gradeObj.size(); ++k) {
        Image* icon = gradeObj[k].get();
        if (!icon) continue;
        const int n = static_cast<int>(k);
        icon->gameObject()->SetActive(true);
        // A single crown turns the whole line into crowns, whatever the stars: LevelCrown 2 gives
        // crown, crown, dark crown. Without crowns, LevelStar 1 gives star, dark star, dark star.
        icon->setSprite(crowned ? gradeSp[n < curSong->LevelCrown ? 3 : 2]
                                : gradeSp[n < curSong->LevelStar ? 1 : 0]);
    }
    if (btnPlay) {
        if (Image* face = ChildImage(btnPlay->transform(), "face")) face->setSprite(btnTypeSp[3]);
        if (Engine::Transform* glyph = btnPlay->transform()->FindDeep("Image")) {
            glyph->gameObject()->SetActive(true);
            glyph->gameObject()->GetComponent<Image>()->setSprite(unlockTypeSp[0]);
            glyph->setLocalPosition({0, 0, 0});
        }
        if (Engine::Transform* value = btnPlay->transform()->FindDeep("Text_value"))
            value->gameObject()->SetActive(false);
    }
    if (Image* fav = favBtn ? ChildImage(favBtn->transform(), "Icon") : nullptr)
        fav->setSprite(favSp[curSong->IsFavorite ? 1 : 0]);
}

// ---- cover ------------------------------------------------------------------------------------

std::shared_ptr<Sprite> SongItem::ShownCover() const {
    return songPic ? songPic->sprite() : nullptr;
}

// Null means there is no cover: the gradient and the note then stand in together. A real cover
// hides the note.
void SongItem::ShowCoverSprite(const std::shared_ptr<Sprite>& sprite) {
    if (songPic) songPic->setSprite(sprite ? sprite : deSongPic);
    SetActive(coverNote, !sprite);
}

void SongItem::DropCoverDownload() {
    // A cover the player scrolled past is not worth a transfer; a partial file stays to resume.
    if (coverDownload_) DownloadMgr::Instance().DeleteDownload(coverDownload_);
    coverDownload_.reset();
}

void SongItem::LoadCover() {
    if (!curSong) return;
    const SongData& song = *curSong;
    // The previous song's cover never stands in for this one.
    ShowCoverSprite(nullptr);
    if (auto cached = SongCovers::Get().Cached(song.SongID)) {
        ShowCoverSprite(cached);
        return;
    }
    // Set only after the cache has missed. It is cleared when a sprite arrives, when the download
    // fails, when the song has no picture address or when the row is refilled; until then OnEnable
    // takes it as a reason to ask again.
    coverPending_ = true;
    if (auto packaged = SongCovers::PackagedFile(song)) {
        // A packaged file is part of the app, so it is not marked for deletion even if it does not
        // decode.
        LoadCoverFile(*packaged, false);
        return;
    }
    const std::string local = SongCovers::LocalPath(song);
    if (FileExists(local)) {
        // An earlier download may be broken, so here a rejected picture also removes its file.
        LoadCoverFile(local, true);
        return;
    }
    auto unit = SongCovers::Download(song);
    if (!unit) {
        coverPending_ = false;
        return;
    }
    // The callbacks hold a reference that can be tested, and the token, because the row may be
    // destroyed or show another song before the transfer ends.
    const Engine::Ref<SongItem> self(this);
    const int token = coverToken_;
    unit->completeFun += [self, token, local](const DownloadUnit::Ptr&) {
        if (!self || self->coverToken_ != token) return;
        self->coverDownload_.reset();
        // A fresh file that does not decode is left in place for now; the next LoadCover finds it
        // as the local copy and removes it then.
        self->LoadCoverFile(local, false);
    };
    // The failed unit leaves the manager even if the row has moved on. Only after that does the
    // token decide whether the row's own state is touched.
    unit->errorFun += [self, token](const DownloadUnit::Ptr& u, const std::string& message) {
        // No endless retries for a picture: the next time the song is shown asks again.
        DownloadMgr::Instance().DeleteDownload(u);
        Engine::Log::Warning(kLog, "cover of ", u->name, " not fetched: ", message);
        if (!self || self->coverToken_ != token) return;
        self->coverDownload_.reset();
        self->coverPending_ = false;
    };
    // Stored before the transfer starts: an answer given during the call has to find the unit here
    // to clear it, and storing it afterwards would leave a finished unit behind.
    coverDownload_ = unit;
    DownloadMgr::Instance().DownloadAsync(unit);
}

void SongItem::LoadCoverFile(const std::string& path, bool deleteRejected) {
    const Engine::Ref<SongItem> self(this);
    const int token = coverToken_;
    // Copied now, because curSong may be a different song when the sprite arrives.
    const int songId = curSong ? curSong->SongID : 0;
    StartRoutine(BrindleTools::FileTool::IEGetSprite2dFromUrl(
        path,
        [self, token, songId, path, deleteRejected](std::shared_ptr<Sprite> sprite) {
            // Comes before the token test, so a cover decoded for a row that has moved on is still
            // ready when its song is shown again. Keep itself drops a rejected picture.
            SongCovers::Get().Keep(songId, sprite);
            // Late: the row shows another song now, and this cover is not its own.
            if (!self || self->coverToken_ != token) return;
            self->coverPending_ = false;
            self->ApplyCover(std::move(sprite), deleteRejected ? path : std::string());
        },
        true));
}

void SongItem::ApplyCover(std::shared_ptr<Sprite> sprite, const std::string& deletePath) {
    delectSp = sprite;  // the previous file cover goes
    if (SongCovers::IsRejected(sprite)) {
        ShowCoverSprite(nullptr);
        if (!deletePath.empty()) {
            std::string why;
            if (!DownloadMgr::DeleteDownloadedFile(deletePath, &why))
                Engine::Log::Warning(kLog, "broken cover ", deletePath, " stays: ", why);
        }
        return;
    }
    ShowCoverSprite(sprite);
}

// ---- buttons ----------------------------------------------------------------------------------

void SongItem::BtnPlayClick() {
    if (!curSong || curSong->isAd) return;
    SongData* level = curSong;
    if (DataManager* data = DataManager::Instance()) {
        const auto& levels = data->GetLevelListBySongID(curSong->SongID);
        // The first level listed for the song is the one to open. Without a manager, or with an
        // empty list, the row's own record is used.
        if (!levels.empty() && levels.front()) level = levels.front();
    }
    AudioManager::Instance()->PlaySound(MusicName::btn);
    auto* panel =
        dynamic_cast<DownLoadPanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::DOWNLOAD, true));
    if (panel) panel->InitData(level, "endless");
    // The index comes from the row's song and not from level, which may be another record of the
    // same song.
    PlayerLocalData::SetPlayingSongIdx(curSong->listIndex);
}

void SongItem::BtnFavClick() {
    AudioManager::Instance()->PlaySound(MusicName::btn);
    if (!curSong || curSong->isAd) return;
    Image* icon = favBtn ? ChildImage(favBtn->transform(), "Icon") : nullptr;
    // The event is sent only when a song becomes a favourite, not when the mark is taken off. The
    // icon is changed here directly, as nothing in this method refills the row.
    if (!curSong->IsFavorite) {
        BrindleTools::OurGameAnalysis::Event("favorite", std::to_string(curSong->SongID));
        if (icon) icon->setSprite(favSp[1]);
        curSong->SetFavorite(true);
    } else {
        if (icon) icon->setSprite(favSp[0]);
        curSong->SetFavorite(false);
    }
}

// ---- preview ----------------------------------------------------------------------------------

void SongItem::ShowPlayingState(bool playing) {
    if (btnListenPlay)
        if (auto* img = btnListenPlay->gameObject()->GetComponent<Image>())
            img->setColor(playing ? kPlayingTint : kIdleTint);
    SetActive(pauseIcon, playing);
    SetActive(musicSkeleton, playing);
    SetActive(listenIcon, !playing);
}

// Works as a toggle: a press while the preview plays, or is still loading, stops it. Otherwise the
// row shows itself as playing at once, before the clip is there, and a failure later takes that
// back.
void SongItem::PlayMusic() {
    AudioManager::Instance()->PlaySound(MusicName::btn);
    if (isPlay) {
        StopMusic();
        return;
    }
    if (!curSong || curSong->isAd) return;
    // Runs while isPlay is still false, so if the list stops this row too, that has no effect on
    // the preview about to start.
    if (songView) songView->StopAllItemListen();
    // Has to follow the line above: a row that ends its preview through StopMusic starts the
    // host's music again, and this call silences it.
    if (IMenuMusic* host = Host()) host->StopMusic();
    ShowPlayingState(true);
    isPlay = true;
    // Quiet raises the number as well. If one press gets 1, stopping makes it 2 and the next press
    // gets 3, so a clip still loading for the first press is dropped.
    const int preview = ++previewToken_;
    const Engine::Ref<SongItem> self(this);
    auto fail = [self, preview] {
        if (!self || self->previewToken_ != preview || !self->isPlay) return;
        UIManager::Instance()->ShowTip(kLoadFailTip, kTipSeconds);
        self->CancelFinishTimer();
        // A failure ends through a timer of zero seconds, the same way a finished clip does, so
        // the button's state and the host's music are restored in one place.
        self->StartFinishTimer(0.0f, preview);
    };
    // Tested before the name goes into a path or a download; a refused name ends like a failed
    // load.
    if (!LevelFiles::IsSafeName(curSong->SongName)) {
        fail();
        return;
    }
    const std::string path = PreviewPath(*curSong);
    if (FileExists(path)) {
        LoadAndPlay(path, preview);
        return;
    }
    auto unit = DownloadUnit::Make(curSong->SongName, LevelFiles::PreviewUrl(*curSong), path);
    // Stopping the preview does not cancel the transfer. The file still arrives at the path, and
    // the next press can play it from there.
    unit->completeFun += [self, preview, path](const DownloadUnit::Ptr&) {
        if (!self || self->previewToken_ != preview || !self->isPlay) return;
        self->LoadAndPlay(path, preview);
    };
    unit->errorFun += [fail](const DownloadUnit::Ptr& u, const std::string& message) {
        DownloadMgr::Instance().DeleteDownload(u);
        Engine::Log::Warning(kLog, "preview of ", u->name, " not fetched: ", message);
        fail();
    };
    DownloadMgr::Instance().DownloadAsync(unit);
}

void SongItem::LoadAndPlay(const std::string& path, int preview) {
    const Engine::Ref<SongItem> self(this);
    StartRoutine(BrindleTools::FileTool::GetAudioClipFromPatch(
        path, [self, preview, path](std::shared_ptr<Engine::AudioClip> clip) {
            if (!self || self->previewToken_ != preview) return;
            if (!clip) {
                // A clip that does not decode is fetched afresh next time.
                DownloadMgr::DeleteDownloadedFile(path);
                if (!self->isPlay) return;
                UIManager::Instance()->ShowTip(kLoadFailTip, kTipSeconds);
                self->CancelFinishTimer();
                self->StartFinishTimer(0.0f, preview);
                return;
            }
            // The clip is in place before Play; if the row has been silenced by then, nothing
            // sounds.
            if (self->audioSoure) self->audioSoure->setClip(clip);
            if (!self->isPlay) return;
            if (self->audioSoure) self->audioSoure->Play();
            self->CancelFinishTimer();
            // The row returns to rest when the clip has run its length: a clip of 15 seconds ends
            // the preview 15 seconds after Play, and StopMusic then restarts the host's music.
            self->StartFinishTimer(static_cast<float>(clip->length()), preview);
        }));
}

// listenct_ holds a single timer, so callers cancel the old one first. The token test keeps a
// timer of an earlier preview from stopping the present one.
void SongItem::StartFinishTimer(float seconds, int preview) {
    const Engine::Ref<SongItem> self(this);
    listenct_ = StartRoutine(DelayToInvoke::DelayToInvokeDo(
        [self, preview] {
            if (self && self->isPlay && self->previewToken_ == preview) self->StopMusic();
        },
        seconds));
}

// Also reached from the timer's own callback, by way of StopMusic and Quiet, so it may be called
// while that routine is still finishing.
void SongItem::CancelFinishTimer() {
    if (listenct_.running()) StopRoutine(listenct_);
    listenct_ = {};
}

// Ends the preview without touching the host's music. Raising the token makes clips and downloads
// still on their way stale, so none of them starts to sound afterwards.
void SongItem::Quiet() {
    if (!isPlay) return;
    isPlay = false;
    ++previewToken_;
    CancelFinishTimer();
    if (audioSoure) audioSoure->Stop();
    ShowPlayingState(false);
}

// The test comes first so that a row that was not playing never starts the host's music; InitData
// calls this for each row it fills.
void SongItem::StopMusic() {
    if (!isPlay) return;
    Quiet();
    if (IMenuMusic* host = Host()) host->PlayMusic();
}

// ---- template ---------------------------------------------------------------------------------

Engine::SceneObject* SongItem::BuildTemplate(Engine::Transform* parent) {
    auto* root = UIKit::Node("SongItem", parent, {0.5f, 1.0f}, {}, {UIStyle::kColumnWidth, kRowHeight});
    auto* item = root->gameObject()->AddComponent<SongItem>();
    auto* source = root->gameObject()->AddComponent<Engine::AudioSource>();
    source->setPlayOnAwake(false);
    // Without looping, the clip falls silent at its own end even if the finish timer acts a little
    // later.
    source->setLoop(false);
    item->audioSoure = source;

    // ---- the song layout ----
    auto row = UIKit::ListRow(root, "songItemNode", 0, kRowHeight, UIStyle::kScreenPadding);
    item->songItemNode = row.root->gameObject();
    item->deSongPic = PanelArt::VerticalGradient(Pal::primary, Pal::secondaryDeep);
    item->songPic = row.thumb;
    row.thumb->setColor(Color::white());
    row.thumb->setSprite(item->deSongPic);
    auto* thumb = row.thumb->rectTransform();
    auto* note = UIKit::Icon(thumb, "coverNote", UIIcons::kMusic, 48, Color{1, 1, 1, 0.9f});
    // As the first child the note is drawn beneath the button's tint, the chips and the corners.
    note->transform()->SetAsFirstSibling();
    item->coverNote = note->gameObject();

    // The cover is the preview button: a chip in its corner at rest, darkened with a dancing note
    // while the preview plays.
    auto* listen = UIKit::Stretch("btnListenPlay", thumb);
    // Present at rest too: it is the surface that takes the press, and the image ShowPlayingState
    // tints.
    auto* listenFace = listen->gameObject()->AddComponent<Image>();
    listenFace->setColor(kIdleTint);
    auto* listenBtn = listen->gameObject()->AddComponent<MyButton>();
    // A colour transition of the button's own would compete with the tint ShowPlayingState sets.
    listenBtn->transition = Engine::Button::Transition::None;
    // The plain pointer holds because the button sits below the row's own object and goes with it.
    listenBtn->onClick.AddListener([item] { item->PlayMusic(); });
    item->btnListenPlay = listenBtn;
    auto chip = [&](const char* name, const char* icon) {
        const float d = 40;
        // Placed from the lower right corner: with d = 40 the offset is 26 inwards and 26 up, half
        // the chip and a gap of 6.
        auto* c = UIKit::Node(name, listen, {1, 0}, {-d / 2 - 6, d / 2 + 6}, {d, d});
        UIKit::Rounded(c, Color{0.02f, 0.0f, 0.08f, 0.62f}, UIStyle::PillRadius(d))->raycastTarget = false;
        UIKit::Icon(c, "icon", icon, 24);
        return c->gameObject();
    };
    item->listenIcon = chip("listenIcon", UIIcons::kVolume);
    item->pauseIcon = chip("pauseIcon", UIIcons::kPause);
    item->pauseIcon->SetActive(false);
    auto* dance = UIKit::Node("musicSkeleton", listen, {0.5f, 0.5f}, {0, 6}, {96, 96});
    auto* figure = dance->gameObject()->AddComponent<Engine::SkeletonGraphic>();
    figure->Initialize("musicnote");
    figure->startingAnimation = "animation";
    figure->startingLoop = true;
    figure->raycastTarget = false;
    item->musicSkeleton = dance->gameObject();
    item->musicSkeleton->SetActive(false);
    // Under the rounded corners, so the darkening keeps the cover's shape.
    if (Engine::Transform* corners = thumb->Find("corners")) corners->SetAsLastSibling();

    item->songNameText = row.title;
    // A long title wraps and shrinks, but not below two under the caption size.
    row.title->setResizeTextForBestFit(true);
    row.title->setResizeTextMinSize(UIStyle::kCaptionSize - 2);
    row.title->setResizeTextMaxSize(UIStyle::kBodySize);
    row.title->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    item->imMode = row.subtitle;
    row.subtitle->setFont(UIStyle::BoldFont());

    const float grade = 32;
    // PlayBtnRefresh relies on this order: 0 and 1 are the dark and the lit star, 2 and 3 the dark
    // and the lit crown.
    item->gradeSp = {Engine::Resources::Load<Sprite>(UIIcons::kStarDark),
                     Engine::Resources::Load<Sprite>(UIIcons::kStar),
                     Engine::Resources::Load<Sprite>(UIIcons::kCrownDark),
                     Engine::Resources::Load<Sprite>(UIIcons::kCrown)};
    for (int k = 0; k < 3; ++k) {
        auto* icon = UIKit::Icon(row.info, "grade" + std::to_string(k), UIIcons::kStarDark, grade);
        auto* rt = icon->rectTransform();
        rt->setAnchorMin({0, 0.5f});
        rt->setAnchorMax({0, 0.5f});
        // Half an icon plus steps of 36: with grade = 32 the three stand at 16, 52 and 88 from the
        // left.
        rt->setAnchoredPosition({grade / 2 + k * (grade + 4), 0});
        item->gradeObj.push_back(icon);
    }

    // Kept for songs that must be unlocked first; every song plays from the start, so hidden.
    auto* singer = UIKit::Label(row.root, "textSinger", "", TextStyle::Caption, Pal::textSecondary);
    singer->gameObject()->SetActive(false);
    item->textSinger = singer->gameObject();
    auto* unlock = UIKit::Node("starUnlock", row.trailing, {0.5f, 0.5f}, {}, {120, 40});
    UIKit::Icon(unlock, "star", UIIcons::kStar, 32)->rectTransform()->setAnchoredPosition({-30, 0});
    UIKit::Label(unlock, "Text", "0", TextStyle::Badge)->rectTransform()->setAnchoredPosition({14, 0});
    unlock->gameObject()->SetActive(false);
    item->starUnlock = unlock->gameObject();

    auto badge = [&](const char* word, Color fill, Color text, const char* name) {
        auto* b = UIBadges::Badge(row.root, word, fill, text, name)->rectTransform();
        b->setAnchorMin({0, 1});
        b->setAnchorMax({0, 1});
        // Both badges get the same place, so no more than one of them may be shown at a time.
        b->setAnchoredPosition({40, -14});
        b->gameObject()->SetActive(false);
        return b->gameObject();
    };
    item->jiaoBiaoNew = badge("NEW", Pal::accent, Pal::textOnLight, "jiaoBiaoNew");
    item->jiaoBiaoHot = badge("HOT", Pal::warn, Pal::textOnLight, "jiaoBiaoHot");

    // Indexed by the favourite mark: 0 is the empty heart, 1 the full one.
    item->favSp = {Engine::Resources::Load<Sprite>(UIIcons::kHeartOff),
                   Engine::Resources::Load<Sprite>(UIIcons::kHeart)};
    auto fav = UIButtons::Icon(row.trailing, UIIcons::kHeartOff, 72, Color{1, 1, 1, 0.08f}, "favBtn");
    fav.root->setAnchorMin({0, 0.5f});
    fav.root->setAnchorMax({0, 0.5f});
    fav.root->setAnchoredPosition({44, 0});
    fav.button->onClick.AddListener([item] { item->BtnFavClick(); });
    item->favBtn = fav.button;

    auto play = UIButtons::Icon(row.trailing, UIIcons::kPlay, 80, Pal::primary, "btnPlay");
    play.root->setAnchorMin({1, 0.5f});
    play.root->setAnchorMax({1, 0.5f});
    play.root->setAnchoredPosition({-40, 4});
    // PlayBtnRefresh looks the glyph up by this name and expects an Image on it; without the new
    // name it would not find the glyph.
    if (play.icon) play.icon->gameObject()->setName("Image");
    auto* value = UIKit::Label(play.root, "Text_value", "", TextStyle::Badge);
    value->gameObject()->SetActive(false);
    play.button->onClick.AddListener([item] { item->BtnPlayClick(); });
    item->btnPlay = play.button;
    const auto face = play.face ? play.face->sprite() : nullptr;
    // The four entries share one face, so the index PlayBtnRefresh picks makes no visible
    // difference, but the table has to be long enough for it.
    item->btnTypeSp = {face, face, face, face};
    // PlayBtnRefresh uses entry 0, the play glyph, for each song.
    item->unlockTypeSp = {
        Engine::Resources::Load<Sprite>(UIIcons::kPlay), Engine::Resources::Load<Sprite>(UIIcons::kCoin),
        Engine::Resources::Load<Sprite>(UIIcons::kVideo), Engine::Resources::Load<Sprite>(UIIcons::kLock)};

    // ---- the in-house ad layout: a promoted app in the same row shape ----
    auto* ad = UIKit::TopStrip("adItemNode", root, kRowHeight, 0, UIStyle::kScreenPadding);
    item->adItem = AdItem::Build(ad);
    // Both layouts live under one root and InitData switches between them; a new row starts as a
    // song row.
    ad->gameObject()->SetActive(false);
    item->adItemNode = ad->gameObject();
    return root->gameObject();
}

// Registers the builder alone; the row's nodes and listeners are made when a row is instantiated
// from the path.
void SongItem::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}
