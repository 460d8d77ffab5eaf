/*
 * Gathers a song's music and chart, then starts the run. InitData begins a numbered preparation
 * and takes each part from the package, an earlier download or the network. The parts report
 * through downMusicFinish, downJsonFinish and loadAudioFinish; Update pumps the download manager
 * and starts the game once all three are set and the panel has been up long enough. A failed part
 * or a timeout goes to DownLoadFail, which stops the preparation and offers Back and Retry.
 * Callbacks carry their preparation's number, which tells late answers for an earlier one apart.
 */
#include "Screens/DownLoadPanel.h"

#include <cmath>
#include <filesystem>

#include "Art/PanelArt.h"
#include "Art/UIIcons.h"
#include "BrindleTools/DownloadMgr.h"
#include "BrindleTools/FileTool.h"
#include "BrindleTools/OurGameAnalysis.h"
#include "Catalogue/DataManager.h"
#include "Catalogue/LevelFiles.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIButtons.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UIStyle.h"
#include "Profile/PlayerLocalData.h"
#include "Records/MainSceneEvent.h"
#include "Records/SongData.h"
#include "Run/RunRandom.h"
#include "Screens/SongCovers.h"
#include "Sound/AudioManager.h"
#include "Sound/MusicName.h"

using BrindleTools::DownloadMgr;
using BrindleTools::DownloadUnit;
using Engine::Color;
using Engine::Log;
using Engine::RectTransform;
using Pal = UIStyle::Palette;

namespace {

constexpr const char* kLog = "DownLoadPanel";

// The error_code form reports a missing or unreadable path as false instead of throwing. A
// directory of that name is false too.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string DownLoadPanel::GetLvFileName(const SongData* songData) {
    return LevelFiles::ChartName(songData);
}

std::string DownLoadPanel::PercentText(float fraction) {
    // NaN would pass through clamp unchanged and has no meaningful rounding, so it becomes 0, as
    // do the infinities. Otherwise 0.456 gives "46%" and 1.7 is held at "100%".
    if (!std::isfinite(fraction)) fraction = 0;
    const long pct = std::lround(std::clamp(fraction, 0.0f, 1.0f) * 100.0f);
    return std::to_string(pct) + "%";
}

// A daily song draws its dressing at random each time. A listed song uses the list position of its
// first level, so it keeps the same dressing from run to run while the catalogue keeps its order.
int DownLoadPanel::SceneIndexFor(const SongData& song) {
    if (song.isDailySong) return RunRandom::Range(0, kSceneCount);
    int index = -1;
    // Without a catalogue the index stays -1, which the range check below turns into a random
    // dressing.
    if (DataManager* data = DataManager::Instance()) {
        const auto& levels = data->GetLevelListBySongID(song.SongID);
        if (!levels.empty() && levels.front()) index = levels.front()->listIndex;
    }
    // A song the catalogue does not list (or a position past the dressings) takes any dressing.
    if (index < 0 || index >= kSceneCount) index = RunRandom::Range(0, kSceneCount);
    return index;
}

// ---- panel ------------------------------------------------------------------------------------

void DownLoadPanel::RefreshUI() {
    AudioManager::Instance()->PauseBGM();
    ShowFailureView(false);
    if (tipText) {
        tipText->setText(kTipText);
        tipText->setColor(Pal::textSecondary);
    }
    // InitData does not clear these, so this has to run before it. Flags left from the previous
    // song would otherwise let IsCanEnterGame pass before the new song's parts are there.
    downMusicFinish = downJsonFinish = loadAudioFinish = false;
    isStartGame = false;
    progress = 0;
    if (progressText) progressText->setText("0%");
    if (progressBar) progressBar->setValue(0);
}

void DownLoadPanel::Start() {
    // A preparation that failed before this first frame keeps its way back on screen.
    if (curSong) return;
    // Reached only when no song has been given yet, so there is no failure on screen to wipe out.
    ShowFailureView(false);
    if (tipText) tipText->setText(kTipText);
}

// Switches between the waiting and the failed look. Only the tip's colour changes here; its
// wording is up to the caller, which is why DownLoadFail sets the text itself.
void DownLoadPanel::ShowFailureView(bool failed) {
    if (spinner) spinner->SetActive(!failed);  // nothing is on its way any more
    if (closeBtn) closeBtn->SetActive(failed);
    if (retryBtn) retryBtn->SetActive(failed);
    if (tipText) tipText->setColor(failed ? Pal::danger : Pal::textSecondary);
}

// The label is clamped by PercentText, while progress and the bar receive the fraction as it came.
void DownLoadPanel::ShowProgress(float fraction) {
    progress = fraction;
    if (progressText) progressText->setText(PercentText(fraction));
    if (progressBar) progressBar->setValue(fraction);
}

void DownLoadPanel::ShowCover() {
    if (!coverImage) return;
    coverImage->setSprite(defaultCover);
    if (coverNote) coverNote->SetActive(true);
    if (!curSong) return;
    const Engine::Ref<DownLoadPanel> self(this);
    // Shared by the cached and the loaded path. A rejected picture leaves the default cover and
    // its note in place.
    auto show = [self](const std::shared_ptr<Engine::Sprite>& s) {
        if (!self || !self->coverImage || SongCovers::IsRejected(s)) return;
        self->coverImage->setSprite(s);
        if (self->coverNote) self->coverNote->SetActive(false);
    };
    if (auto cached = SongCovers::Get().Cached(curSong->SongID)) {
        show(cached);
        return;
    }
    // Only what is on the device: this screen queues nothing but the level's own files.
    std::string file;
    // The packaged cover wins over a downloaded one. With neither, the default cover set above
    // stays.
    if (auto packaged = SongCovers::PackagedFile(*curSong))
        file = *packaged;
    else if (FileExists(SongCovers::LocalPath(*curSong)))
        file = SongCovers::LocalPath(*curSong);
    if (file.empty()) return;
    const int preparation = preparation_;
    const int songId = curSong->SongID;
    StartRoutine(BrindleTools::FileTool::IEGetSprite2dFromUrl(
        file,
        [self, preparation, songId, show](std::shared_ptr<Engine::Sprite> s) {
            // The picture is kept under its own song's id even if the panel has moved on to
            // another preparation; only showing it depends on the number still matching.
            SongCovers::Get().Keep(songId, s);
            if (self && self->preparation_ == preparation) show(s);
        },
        true));
}

void DownLoadPanel::InitData(SongData* data, const std::string& difficulty) {
    if (!data) {
        Log::Error(kLog, "InitData without a song");
        return;
    }
    // Raised before any work begins, so callbacks still on their way belong to an older number. If
    // a retry turns 3 into 4, a music answer carrying 3 no longer counts.
    ++preparation_;
    if (downNode) downNode->SetActive(true);
    if (loadNode) loadNode->SetActive(false);
    songDifficulty = difficulty;
    curSong = data;
    // LoadingSong accepts any clip it finds here as this song's music, so the previous song's clip
    // must be gone before it is called.
    audioClip.reset();
    // Set before the parts are requested, because either request may fail on the spot and clear it
    // through DownLoadFail. Setting it afterwards would bring a failed preparation back to life.
    isDownload = true;
    waitTime = 0;
    textTime = 0;
    if (songNameText) songNameText->setText(data->SongName);
    ShowCover();

    if (LevelFiles::MusicSource(*data) == LevelFiles::Source::Packaged) {
        audioClip = LevelFiles::LoadMusic(*data);
        downMusicFinish = true;
        // Packaged music is already loaded at this point, so the path is empty. If the load gave
        // no clip, the empty path sends LoadingSong to the failure view.
        LoadingSong("");
        ShowProgress(1.0f);
    } else {
        DownMusicData();
    }
    if (LevelFiles::ChartSource(*data) == LevelFiles::Source::Packaged) {
        downJsonFinish = true;
        Log::Info(kLog, "chart of ", data->SongName, " is in the package");
    } else {
        // The chart does not wait for the music. They may finish in either order, since Update
        // looks only at the flags.
        DownJsonData();
    }
}

void DownLoadPanel::DownMusicData() {
    if (!curSong) return;
    // The song name goes into the file name, so a name that cannot be one ends the preparation
    // before a path is made from it.
    if (!LevelFiles::IsSafeName(curSong->SongName)) {
        Log::Error(kLog, "no file can hold the music of '", curSong->SongName, "'");
        DownLoadFail();
        return;
    }
    const std::string path = LevelFiles::DownloadedMusic(*curSong);
    // A file from an earlier download spares the transfer but not the check: LoadingSong still
    // decodes it and compares its length with the chart.
    if (FileExists(path)) {
        ShowProgress(1.0f);
        downMusicFinish = true;
        LoadingSong(path);
        return;
    }
    Log::Info(kLog, "downloading the music of ", curSong->SongName);
    ShowProgress(0.0f);
    auto unit = LevelFiles::MusicDownload(*curSong);
    if (!unit) {
        Log::Error(kLog, curSong->SongName, " has no music address");
        DownLoadFail();
        return;
    }
    const Engine::Ref<DownLoadPanel> self(this);
    const int preparation = preparation_;
    const int songId = curSong->SongID;
    unit->progressFun += [self, preparation](const DownloadUnit::Ptr&, int64_t cur, int64_t all) {
        if (!self || !self->Current(preparation)) return;
        // While the length is not known there is no share to show.
        if (auto f = DownloadUnit::ProgressFraction(cur, all)) self->ShowProgress(*f);
    };
    // The file has arrived but cannot be played yet. The game waits for loadAudioFinish as well,
    // which LoadingSong sets after decoding.
    unit->completeFun += [self, preparation, songId, path](const DownloadUnit::Ptr&) {
        if (!self || !self->Current(preparation)) return;
        BrindleTools::OurGameAnalysis::Event("down_mp3_success", std::to_string(songId),
                                             std::to_string(self->waitTime));
        self->downMusicFinish = true;
        self->LoadingSong(path);
    };
    unit->errorFun += [self, preparation, songId](const DownloadUnit::Ptr& u, const std::string& message) {
        if (!self || !self->Current(preparation)) return;
        Log::Warning(kLog, "the music ", u->downUrl, " did not come: ", message);
        BrindleTools::OurGameAnalysis::Event("down_mp3_fail", std::to_string(songId) + " msg:" + message);
        self->downMusicFinish = false;
        self->DownLoadFail();
    };
    // The handlers are attached before the unit is handed over, so an early completion or error
    // cannot slip past them.
    DownloadMgr::Instance().DownloadAsync(unit);
}

// Turns the music into a playable clip. A clip already held is taken as it is; otherwise the path
// must name a file, which a routine decodes, so loadAudioFinish may be set well after
// downMusicFinish.
void DownLoadPanel::LoadingSong(const std::string& path) {
    if (audioClip) {
        loadAudioFinish = true;
        return;
    }
    if (path.empty() || !FileExists(path)) {
        loadAudioFinish = false;
        DownLoadFail();
        return;
    }
    const Engine::Ref<DownLoadPanel> self(this);
    const int preparation = preparation_;
    StartRoutine(BrindleTools::FileTool::GetAudioClipFromPatch(
        path, [self, preparation, path](std::shared_ptr<Engine::AudioClip> clip) {
            if (!self || !self->Current(preparation) || !self->curSong) return;
            // EndTime is in milliseconds and the clip's length in seconds. With an EndTime of
            // 95000, a clip of 94.2 s makes 94200 and is turned down, while one of exactly 95 s
            // passes.
            const double needMs = self->curSong->EndTime;
            if (clip && clip->length() * 1000.0 >= needMs) {
                self->audioClip = std::move(clip);
                self->loadAudioFinish = true;
                return;
            }
            // Cut short or not music: the file goes, so the next try fetches it whole.
            Log::Warning(kLog, "music ", path, clip ? " is shorter than its chart" : " does not decode",
                         "; deleting it");
            self->loadAudioFinish = false;
            // Let go before the file is deleted, so this callback no longer holds anything read
            // from it.
            clip.reset();
            std::string why;
            if (!DownloadMgr::DeleteDownloadedFile(path, &why))
                Log::Error(kLog, "cannot delete ", path, ": ", why);
            self->DownLoadFail();
        }));
}

void DownLoadPanel::DownJsonData() {
    if (!curSong) return;
    const std::string path = LevelFiles::DownloadedChart(*curSong);
    // A chart that is already on the device counts as finished at once; it is not opened or parsed
    // here.
    if (LevelFiles::ChartSource(*curSong) == LevelFiles::Source::Downloaded) {
        downJsonFinish = true;
        return;
    }
    auto unit = LevelFiles::ChartDownload(*curSong);
    if (!unit) {
        Log::Error(kLog, "no file can hold the chart of '", curSong->SongName, "'");
        DownLoadFail();
        return;
    }
    const Engine::Ref<DownLoadPanel> self(this);
    const int preparation = preparation_;
    // Unlike the music, the chart needs no decoding step on this screen, so its arrival alone sets
    // the flag.
    unit->completeFun += [self, preparation](const DownloadUnit::Ptr&) {
        if (self && self->Current(preparation)) self->downJsonFinish = true;
    };
    unit->errorFun += [self, preparation](const DownloadUnit::Ptr& u, const std::string& message) {
        if (!self || !self->Current(preparation)) return;
        Log::Warning(kLog, "the chart ", u->downUrl, " must be downloaded again: ", message);
        self->downJsonFinish = false;
        self->DownLoadFail();
    };
    DownloadMgr::Instance().DownloadAsync(unit);
}

void DownLoadPanel::DownLoadFail() {
    // Everything queued goes, the song list's covers and previews too: the network is not there.
    DownloadMgr::Instance().ClearAllDownloads();
    if (tipText) tipText->setText(kFailText);
    // While this is false Update does nothing, so neither the timeout nor the start can fire
    // behind the failure view. It also lets Redownload through, which ignores taps while a
    // preparation is running.
    isDownload = false;
    ShowFailureView(true);
    waitTime = 0;
}

// When everything is packaged all three flags are set within InitData, and only the minimum time
// keeps the panel from flashing past.
bool DownLoadPanel::IsCanEnterGame() const {
    return downMusicFinish && downJsonFinish && loadAudioFinish && waitTime > kMinShowSeconds;
}

void DownLoadPanel::Update() {
    if (isStartGame || !isDownload) return;
    DownloadMgr::Instance().Update();
    // The pump may have ended the preparation.
    if (isStartGame || !isDownload) return;
    // Tested before the timeout, so a preparation that completes on the very frame its time runs
    // out still starts.
    if (IsCanEnterGame()) {
        StartGame();
        return;
    }
    // The time counts from InitData, not from the last data received, so a transfer that is still
    // moving is ended by it too.
    if (waitTime > kTimeoutSeconds) {
        Log::Warning(kLog, "no start after ", waitTime, " s");
        DownLoadFail();
        return;
    }
    const float dt = Engine::Time::deltaTime;
    textTime += dt;
    waitTime += dt;
    if (!loadingText) return;
    // Tested from the longest time down, so the first match is the right step. Two dots come at
    // 1.0 s, three at 1.5 s, and at 2.0 s the text returns to one dot and the count restarts. One
    // dot therefore lasts a full second of each later round, and the others half a second each.
    if (textTime >= 2.0f) {
        loadingText->setText("Loading.");
        textTime = 0;
    } else if (textTime >= 1.5f) {
        loadingText->setText("Loading...");
    } else if (textTime >= 1.0f) {
        loadingText->setText("Loading..");
    } else if (textTime >= 0.5f) {
        loadingText->setText("Loading.");
    }
}

// Fetches the music of the song after the one being played, by its place in the play order, so the
// playing index must already be set. It does nothing if there is no next song or its music is
// already at hand. No handlers are attached: a failure here does not disturb the run that is
// starting.
void DownLoadPanel::Prefetch() {
    SongData* next = PlayerLocalData::GetNextPlaySongDataMain(PlayerLocalData::GetPlayingSongIdx() + 1);
    if (!next || LevelFiles::MusicSource(*next) != LevelFiles::Source::None) return;
    // The download manager shares one transfer among units for the same file, so a later
    // preparation of that song joins this one instead of fetching it twice.
    if (auto unit = LevelFiles::MusicDownload(*next)) DownloadMgr::Instance().DownloadAsync(unit);
}

void DownLoadPanel::StartGame() {
    Log::Info(kLog, "start ", curSong ? curSong->SongName : std::string(), " after ", waitTime, " s");
    waitTime = 0;
    // Update returns while this is set, so the game is started once per showing. RefreshUI clears
    // it.
    isStartGame = true;
    const int scene = curSong ? SceneIndexFor(*curSong) : 0;
    Prefetch();
    // The song, its decoded clip, the dressing and the difficulty are all handed over in this
    // notification, which goes out before the panels are hidden.
    GamePlayBus::PostNotification(MainSceneEvent::GamePlay, this, curSong, audioClip, scene, songDifficulty);
    UIManager::Instance()->HideAllPanel(false);
}

void DownLoadPanel::Redownload() {
    AudioManager::Instance()->PlaySound(MusicName::btn);
    // Retrying in the middle of a preparation would queue its parts a second time, so the tap only
    // makes its sound.
    if (isDownload) return;
    // The order matters: InitData may set finish flags at once for parts already at hand, and a
    // RefreshUI after it would wipe them and leave the panel waiting until the timeout.
    RefreshUI();
    InitData(curSong, songDifficulty);
}

void DownLoadPanel::CloseClick() {
    AudioManager::Instance()->PlaySound(MusicName::btn);
    UIManager* ui = UIManager::Instance();
    ui->HideAllPanel(false);
    ui->ShowPanel(UIManager::UIType::MAIN, true);
}

// ---- template ---------------------------------------------------------------------------------

Engine::SceneObject* DownLoadPanel::BuildTemplate(Engine::Transform* parent) {
    auto screen = UIKit::Screen(parent, "DownLoadPanel");
    auto* panel = screen.root->gameObject()->AddComponent<DownLoadPanel>();
    screen.Wire(panel);
    // Everything but the actions stands in the middle of the column, on tall screens too.
    auto* column = UIKit::Node("stage", screen.column, {0.5f, 0.5f}, {0, 40}, {UIStyle::kColumnWidth, 860});
    // Hangs a node from the column's top edge and keeps its x. Offsets are negative downwards, so
    // the blocks below can be stacked from the cover's height.
    auto top = [](RectTransform* rt, float yFromTop) {
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        rt->setAnchoredPosition({rt->anchoredPosition().x, yFromTop});
    };

    // The song: its cover framed on a card, its name under it.
    const float cover = 360, frame = UIStyle::Space::s;
    auto card = UIKit::Card(column, "cover", {cover + 2 * frame, cover + 2 * frame}, {}, Pal::surfaceRaised,
                            UIStyle::Radius::large);
    // Half the card's height, 360 / 2 plus one frame, puts its upper edge level with the column's
    // top.
    top(card.root, -cover / 2 - frame);
    auto* coverRt = UIKit::Stretch("coverArea", card.root, frame);
    auto* pic = UIKit::Stretch("coverImage", coverRt)->gameObject()->AddComponent<Engine::Image>();
    pic->raycastTarget = false;
    // Kept on the panel as well as shown, because ShowCover returns to it for every new song.
    panel->defaultCover = PanelArt::VerticalGradient(Pal::primary, Pal::secondaryDeep);
    pic->setSprite(panel->defaultCover);
    panel->coverImage = pic;
    auto* note = UIKit::Icon(coverRt, "coverNote", UIIcons::kMusic, 120, Color{1, 1, 1, 0.9f});
    panel->coverNote = note->gameObject();
    // Rounded like the card around it.
    auto* corners = UIKit::Stretch("corners", coverRt)->gameObject()->AddComponent<Engine::Image>();
    // Painted in the card's colour over the picture, this hides the picture's square corners. Its
    // radius is the card's less the frame, so both curves share a centre and the border keeps an
    // even width around the corner.
    corners->setSprite(PanelArt::RoundedCorners(UIStyle::Radius::large - static_cast<int>(frame)));
    corners->setType(Engine::Image::Type::Sliced);
    corners->setColor(Pal::surfaceRaised);
    corners->raycastTarget = false;

    auto* name = UIKit::Label(column, "songNameText", "", TextStyle::Heading, Pal::textPrimary,
                              Engine::TextAnchor::MiddleCenter,
                              {UIStyle::kColumnWidth - 2 * UIStyle::kScreenPadding, 56});
    // A long name shrinks from the heading size, but no further than the body size.
    name->setResizeTextForBestFit(true);
    name->setResizeTextMinSize(UIStyle::kBodySize);
    name->setResizeTextMaxSize(UIStyle::kHeadingSize);
    top(name->rectTransform(), -cover - 2 * frame - UIStyle::Space::xl - 28);
    panel->songNameText = name;

    // The download view: percentage, bar, the "Loading" dots.
    auto* down = UIKit::Node("downNode", column, {0.5f, 1}, {}, {UIStyle::kColumnWidth, 200});
    top(down, -cover - 2 * frame - 230);
    panel->downNode = down->gameObject();
    const float barWidth = 520;
    auto* pct = UIKit::Label(down, "progressText", "0%", TextStyle::Number, Pal::textPrimary,
                             Engine::TextAnchor::MiddleCenter, {240, 52});
    pct->rectTransform()->setAnchoredPosition({0, 56});
    panel->progressText = pct;
    auto* bar = UIControls::ProgressBar(down, barWidth, UIStyle::kProgressHeight, Pal::accent, "progressBar");
    static_cast<RectTransform*>(bar->transform())->setAnchoredPosition({0, 0});
    panel->progressBar = bar;
    // Aligned left so the word stays still while its dots come and go; centred text would shift at
    // each step.
    auto* loading = UIKit::Label(down, "loadingText", "Loading.", TextStyle::Body, Pal::textPrimary,
                                 Engine::TextAnchor::MiddleLeft, {150, 44});
    loading->rectTransform()->setAnchoredPosition({20, -56});
    panel->loadingText = loading;
    auto* spinner = UIControls::Spinner(down, 36, Pal::accent);
    spinner->rectTransform()->setAnchoredPosition({-80, -56});
    panel->spinner = spinner->gameObject();

    // The other view, for a song whose parts are all at hand; the download view is the one shown.
    auto* load = UIKit::Node("loadNode", column, {0.5f, 1}, {}, {UIStyle::kColumnWidth, 200});
    // The same offset as downNode, so either view fills the same place between the name and the
    // tip.
    top(load, -cover - 2 * frame - 230);
    UIControls::Spinner(load, 64, Pal::accent);
    load->gameObject()->SetActive(false);
    panel->loadNode = load->gameObject();

    // The tip, or what went wrong.
    auto* tip = UIKit::Label(column, "tipText", kTipText, TextStyle::Body, Pal::textSecondary,
                             Engine::TextAnchor::MiddleCenter,
                             {UIStyle::kColumnWidth - 2 * UIStyle::kScreenPadding, 90});
    tip->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    top(tip->rectTransform(), -cover - 2 * frame - 390);
    panel->tipText = tip;

    // Back and retry, shown after a failure.
    auto* actions = UIKit::BottomStrip("actions", screen.column, UIStyle::kButtonHeight + UIStyle::kButtonLip,
                                       UIStyle::Space::xxl + 40, UIStyle::kScreenPadding);
    // The two buttons share the column's width less both side paddings and the gap between them.
    const float w = (UIStyle::kColumnWidth - 2 * UIStyle::kScreenPadding - UIStyle::Space::l) / 2;
    auto back = UIButtons::Ghost(actions, "Back", {w, UIStyle::kButtonHeight});
    back.root->gameObject()->setName("closeBtn");
    // Each middle lies half a button and half a gap from the centre, one to either side, which
    // leaves exactly one gap between them.
    back.root->setAnchoredPosition({-(w + UIStyle::Space::l) / 2, UIStyle::kButtonLip / 2});
    back.button->onClick.AddListener([panel] { panel->CloseClick(); });
    panel->closeBtn = back.root->gameObject();
    auto retry = UIButtons::Primary(actions, "Retry", {w, UIStyle::kButtonHeight}, UIIcons::kRestart);
    retry.root->gameObject()->setName("retryBtn");
    retry.root->setAnchoredPosition({(w + UIStyle::Space::l) / 2, UIStyle::kButtonLip / 2});
    retry.button->onClick.AddListener([panel] { panel->Redownload(); });
    panel->retryBtn = retry.root->gameObject();
    // Both wait hidden until ShowFailureView(true) brings them up.
    back.root->gameObject()->SetActive(false);
    retry.root->gameObject()->SetActive(false);
    return screen.root->gameObject();
}

void DownLoadPanel::RegisterTemplate() {
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

void DownLoadPanel::RegisterPreview() {
    ScreenPreviews::Register("DOWNLOAD", [](Engine::App&) { ShowPreview(false); });
    ScreenPreviews::Register("DOWNLOAD_FAILED", [](Engine::App&) { ShowPreview(true); });
}

// Prefers a song whose music is not on the device, so the preview has a real transfer to show, and
// falls back to the first in the list. With no songs at all the panel opens without a preparation.
DownLoadPanel* DownLoadPanel::ShowPreview(bool failed) {
    DataManager* data = DataManager::Instance();
    SongData* song = nullptr;
    for (SongData* s : data->GetAllSongList("normal"))
        if (LevelFiles::MusicSource(*s) == LevelFiles::Source::None) {
            song = s;
            break;
        }
    if (!song && !data->GetAllSongList("normal").empty()) song = data->GetAllSongList("normal").front();
    auto* panel =
        dynamic_cast<DownLoadPanel*>(UIManager::Instance()->ShowPanel(UIManager::UIType::DOWNLOAD, true));
    if (!panel || !song) return panel;
    panel->InitData(song, "endless");
    // StartGame's Prefetch counts on from this index, so it has to match the previewed song before
    // Update can start the run.
    PlayerLocalData::SetPlayingSongIdx(song->listIndex);
    // If InitData has already failed by itself, the failure view is up and need not be forced
    // again.
    if (failed && panel->isDownload) panel->DownLoadFail();
    return panel;
}
