/*
 * Builds the song list screen in code and drives it. BuildTemplate joins the tab bar, the
 * SongListView and the SongListScreen component, and Open makes an instance under the panel
 * manager. A tab click goes through ShowSongList, which keeps curSongType, the highlighted tab and
 * the list's content in step. The rows reach the menu music through this screen, which holds it
 * while a song is previewed and then lets it carry on.
 */
#include "Screens/SongListScreen.h"

#include <iterator>
#include <memory>

#include "Catalogue/DataManager.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/ScreenPreviews.h"
#include "Panel/UIBadges.h"
#include "Panel/UICoinCounter.h"
#include "Panel/UIControls.h"
#include "Panel/UIKit.h"
#include "Panel/UIManager.h"
#include "Panel/UIStyle.h"
#include "Panel/UITabBar.h"
#include "Profile/PlayerLocalData.h"
#include "Records/SongData.h"
#include "Records/SongDifficulty.h"
#include "Screens/SongItem.h"
#include "Screens/SongListView.h"
#include "Sound/AudioManager.h"

using Engine::RectTransform;

void SongListScreen::Start() {
    // isInit_ is still false here, so the first load gets past the check in ShowSongList although
    // the index equals curSongType. Setting it first would leave the list unloaded.
    ShowSongList(curSongType);
    isInit_ = true;
}

// Redraws the rows as they are without asking for the songs again, so a change in which songs
// belong to the tab needs ReloadData.
void SongListScreen::RefreshUI() {
    PlayMusic();
    if (songListView) songListView->RefreshItems();
}

void SongListScreen::ShowSongList(int index) {
    if (index == curSongType && isInit_) return;
    curSongType = index;
    if (tabs) tabs->Select(index, true);
    if (songListView) songListView->ReloadData(index);
}

// Resumes BGM when it is silent part way through, for example at 12 seconds. A track already
// playing, one at time 0 and a null BGM all go to PlayBGM.
void SongListScreen::PlayMusic() {
    AudioManager* audio = AudioManager::Instance();
    // Paused for a preview: carry on from there.
    if (audio->BGM && !audio->BGM->isPlaying() && audio->BGM->time() > 0)
        audio->BGM->UnPause();
    else
        audio->PlayBGM();
}

// Pauses instead of stopping, since PlayMusic knows a held track by its time being above 0.
void SongListScreen::StopMusic() {
    AudioManager::Instance()->PauseBGM();
}

Engine::SceneObject* SongListScreen::BuildTemplate(Engine::Transform* parent) {
    auto screen = UIKit::Screen(parent, "SongListScreen");
    auto* host = screen.root->gameObject()->AddComponent<SongListScreen>();
    screen.Wire(host);
    auto header = UIKit::HeaderBar(screen, "Songs", false);
    auto* counter = UIBadges::CoinCounter(header.right, false);
    auto* crt = static_cast<RectTransform*>(counter->transform());
    crt->setAnchorMin({1, 0.5f});
    crt->setAnchorMax({1, 0.5f});
    crt->setPivot({1, 0.5f});
    crt->setAnchoredPosition({0, 0});
    counter->Bind(PlayerLocalData::CoinValue());

    const float width = UIStyle::kColumnWidth - 2 * UIStyle::kScreenPadding;
    auto* tabBar = UIControls::TabBar(
        screen.column,
        std::vector<std::string>(std::begin(SongListView::kTabNames), std::end(SongListView::kTabNames)),
        width);
    auto* trt = static_cast<RectTransform*>(tabBar->transform());
    trt->setAnchorMin({0.5f, 1});
    trt->setAnchorMax({0.5f, 1});
    trt->setPivot({0.5f, 1});
    trt->setAnchoredPosition({0, -UIStyle::kHeaderHeight});
    // The click does not move the highlight by itself: ShowSongList does that through Select, so a
    // tab set from code and a tapped one take the same path.
    tabBar->selectOnClick = false;
    tabBar->onTabClicked.AddListener([host](int tab) { host->ShowSongList(tab); });
    host->tabs = tabBar;

    auto* area = UIKit::Stretch("songListArea", screen.column);
    area->setOffsetMax({0, -(UIStyle::kHeaderHeight + UIStyle::kTabBarHeight + UIStyle::Space::s)});
    SongListView* list = SongListView::Create(area);
    list->mainView = host;
    host->songListView = list;
    return screen.root->gameObject();
}

void SongListScreen::RegisterTemplate() {
    if (!Engine::Resources::HasTemplate(SongItem::kTemplatePath)) SongItem::RegisterTemplate();
    Engine::Resources::RegisterTemplate(kTemplatePath, &BuildTemplate);
}

void SongListScreen::RegisterPreview() {
    ScreenPreviews::Register("SONGLIST", [](Engine::App&) { ShowPreview(SongListView::kAllTab, false); });
    ScreenPreviews::Register("SONGLIST_PREVIEW",
                             [](Engine::App&) { ShowPreview(SongListView::kAllTab, true); });
    // The player's own songs, two made from dropped files (held in memory only: nothing is written).
    ScreenPreviews::Register("SONGLIST_MINE", [](Engine::App&) {
        const char* names[] = {"Harbour lights", "Kitchen Radio demo"};
        for (int i = 0; i < 2; ++i) {
            auto song = std::make_unique<SongData>();
            song->LevelID = DataManager::kFirstMySongLevelId + i;
            song->SongName = names[i];
            song->Difficulty = SongDifficulty::Normal;
            song->IsNewSong = i == 0;
            song->LevelStar = i == 0 ? 0 : 2;
            // The manager takes ownership, and both songs are in before ShowPreview so that the
            // tab's first load can find them.
            DataManager::Instance()->AddMySong(std::move(song));
        }
        ShowPreview(SongListView::kMySongsTab, false);
    });
}

SongListScreen* SongListScreen::ShowPreview(int tab, bool preview) {
    SongListScreen* screen = Open();
    if (!screen) return nullptr;
    // Just stores the tab: Start reads it for the first load, so this has to happen before Start
    // runs.
    screen->curSongType = tab;
    if (preview) screen->StartRoutine(screen->PreviewFirstSong());
    return screen;
}

Engine::Routine SongListScreen::PreviewFirstSong() {
    // After the entrance, as a player would tap it.
    co_await Engine::WaitForSecondsRealtime(0.8f);
    if (!songListView) co_return;
    for (const auto& row : songListView->VisibleRows()) {
        auto* item = row ? row->gameObject()->GetComponent<SongItem>() : nullptr;
        // Ad rows carry the list's placeholder record, so isAd is what keeps the preview off them.
        // The routine ends at the first real song.
        if (item && item->curSong && !item->curSong->isAd) {
            item->PlayMusic();
            co_return;
        }
    }
}

SongListScreen* SongListScreen::Open() {
    if (!Engine::Resources::HasTemplate(kTemplatePath)) RegisterTemplate();
    Engine::SceneObject* made =
        Engine::Resources::Instantiate(kTemplatePath, UIManager::Instance()->transform());
    auto* screen = made ? made->GetComponent<SongListScreen>() : nullptr;
    if (screen) screen->OnShow(false);
    return screen;
}
