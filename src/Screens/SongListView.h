#pragma once
#include <vector>

#include "Records/SongData.h"
#include "Screens/LoopScrollContent.h"

namespace Engine {
class RectTransform;
class Text;
}  // namespace Engine

// The song list with its five tabs (0 new, 1 all, 2 hot, 3 favourite, 4 the player's own songs) on the
// recycling list: a thousand songs make as many row objects as ten. On the all-songs tab, when the
// cross-promotion catalogue has apps, ad rows sit at positions 2, 16, 32, 48, ... Each reload slides the rows
// in.
//
// To put it in a screen: make an area for it and call Create, set its host (the screen whose music
// previews pause), and reload it with a tab:
//
//   SongListView* list = SongListView::Create(area);   // fills `area`; scrolls and clips itself
//   list->mainView = menu;                              // a component that is an IMenuMusic
//   tabs->onTabClicked.AddListener([list](int tab) { list->ReloadData(tab); });
//   list->ReloadData(1);
class SongListView : public LoopScrollContent {
public:
    static constexpr int kNewTab = 0;
    static constexpr int kAllTab = 1;
    static constexpr int kHotTab = 2;
    static constexpr int kFavoriteTab = 3;
    static constexpr int kMySongsTab = 4;
    static constexpr int kTabCount = 5;
    // The tabs' captions, in tab order.
    static constexpr const char* kTabNames[kTabCount] = {"New", "All", "Hot", "Favourite", "My songs"};
    // Ad rows: the first at position 2, then every position from 3 on that is a multiple of 16.
    static constexpr int kFirstAdPosition = 2;
    static constexpr int kAdEvery = 16;
    static constexpr const char* kNoFavouritesText =
        "No favourites yet.\nTap the heart on a song to keep it here.";
    static constexpr const char* kNoSongsText = "No songs here yet.";
    static constexpr const char* kNoOwnSongsText =
        "No songs of your own yet.\nDrop an MP3 on the window\nto make it a level.";

    Engine::Ref<Engine::Component> mainView;  // the host; an IMenuMusic when it has music
    Engine::Ref<Engine::Text> emptyHint;      // shown over an empty tab
    std::vector<SongData*> songList;          // the entries shown, ad placeholders included

    // Apps of the cross-promotion catalogue the ad rows can show (0 without a catalogue).
    static size_t PromotedAppCount();

    SongListView();
    void Start() override;
    void ReloadData(int indexType) override;
    void SetItemData(Engine::RectTransform* row, int index) override;
    void StopAllItemListen();
    void RefreshItems();
    // The rows slide in from the right, one after another, in list order.
    void MoveAnimation();
    int shownTab() const { return tab_; }

    // `songs` with the ad placeholder inserted where ad rows go.
    static std::vector<SongData*> WithAdRows(std::vector<SongData*> songs, SongData* ad);
    // The list of a tab from the catalogue (an unknown tab gives an empty list).
    static std::vector<SongData*> TabSongs(int indexType);

    // A scroll view filling `area` with a song list on its content.
    static SongListView* Create(Engine::RectTransform* area);

private:
    SongData adPlaceholder_;
    int tab_ = -1;
};
