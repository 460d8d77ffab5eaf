/*
 * Feeds a scrolling list of recycled rows with the songs of one tab. ReloadData is the centre: it
 * collects the tab's songs, mixes in ad rows on the all-songs tab, silences the rows, lays them
 * out again and sets the empty hint. SetItemData links songList to the rows by index, so songList
 * and listCount have to change together. When a song of the player's own is done, the current tab
 * is loaded again.
 */
#include "Screens/SongListView.h"

#include <algorithm>
#include <set>

#include "Catalogue/DataManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Panel/UIKit.h"
#include "Panel/UIMotion.h"
#include "Panel/UIStyle.h"
#include "Promotion/PromoManager.h"
#include "Records/OwnSongEvent.h"
#include "Screens/SongItem.h"

using Engine::RectTransform;

SongListView::SongListView() {
    // One record stands for all ad rows: songList repeats its address, and isAd tells such an
    // entry from a song.
    adPlaceholder_.isAd = true;
}

void SongListView::Start() {
    LoopScrollContent::Start();
    // A host that reloaded a tab first has laid the list out already.
    if (!laidOut()) InitView();
    // A song the player has just made joins the lists at once.
    OwnSongBus::AddListener(OwnSongEvent::Done, Engine::Ref<Engine::Component>(this),
                            [this](Engine::Component*, const OwnSongProgress&) {
                                if (tab_ >= 0) ReloadData(tab_);
                            });
}

std::vector<SongData*> SongListView::TabSongs(int indexType) {
    DataManager* data = DataManager::Instance();
    if (!data) return {};
    std::vector<SongData*> songs;
    switch (indexType) {
        case kNewTab:
            songs = data->GetNewSongList();
            break;
        case kAllTab:
            songs = data->GetAllSongList("normal");
            break;
        case kHotTab:
            songs = data->GetHotSongList();
            break;
        case kFavoriteTab:
            songs = data->GetFavoriteSongList();
            break;
        case kMySongsTab:
            songs = data->GetMySongList();
            break;
        default:
            return {};
    }
    // The new, hot and favourite lists hold every level of a song; a row plays the song's first
    // level whichever it shows, so each song gets one row, its first level's.
    std::set<int> seen;
    // Drops null entries before reading SongID, then keeps the first entry of each id in order:
    // ids 7, 7, 9 leave 7, 9.
    songs.erase(std::remove_if(songs.begin(), songs.end(),
                               [&](SongData* s) { return !s || !seen.insert(s->SongID).second; }),
                songs.end());
    return songs;
}

size_t SongListView::PromotedAppCount() {
    PromoManager* promo = PromoManager::GetInstance();
    return promo ? promo->appList.size() : 0;
}

std::vector<SongData*> SongListView::WithAdRows(std::vector<SongData*> songs, SongData* ad) {
    // A list shorter than the first ad's place takes it at its end; an empty one takes none.
    if (songs.empty()) return songs;
    songs.insert(songs.begin() + std::min<long>(kFirstAdPosition, static_cast<long>(songs.size())), ad);
    // k counts places in the growing list, ads included. An insert pushes the song at k to k + 1,
    // which is looked at next, so kAdEvery has to be at least 2: with 1, a longer list would grow
    // as fast as k and the loop would not end. With 5, say, ads go in at 5, 10 and 15 while the
    // list reaches that far.
    for (size_t k = 0; k < songs.size(); ++k)
        if (k >= 3 && k % kAdEvery == 0) songs.insert(songs.begin() + static_cast<long>(k), ad);
    return songs;
}

void SongListView::ReloadData(int indexType) {
    songList = TabSongs(indexType);
    tab_ = indexType;
    if (indexType == kAllTab && PromotedAppCount() > 0)
        songList = WithAdRows(std::move(songList), &adPlaceholder_);
    // Previews stop while the rows still hold the old songs. InitView comes after listCount is
    // set, so the layout works from the new count.
    StopAllItemListen();
    listCount = static_cast<int>(songList.size());
    InitView();
    MoveAnimation();
    if (Engine::Text* hint = emptyHint.get()) {
        hint->gameObject()->SetActive(songList.empty());
        hint->setText(indexType == kFavoriteTab  ? kNoFavouritesText
                      : indexType == kMySongsTab ? kNoOwnSongsText
                                                 : kNoSongsText);
    }
}

void SongListView::SetItemData(RectTransform* row, int index) {
    if (songList.empty() || !row || index < 0 || index >= static_cast<int>(songList.size())) return;
    auto* item = row->gameObject()->GetComponent<SongItem>();
    if (!item) return;
    item->songView = this;
    item->mainView = mainView;
    item->InitData(songList[static_cast<size_t>(index)], index);
}

void SongListView::StopAllItemListen() {
    for (auto& row : ListItmes)
        if (row)
            if (auto* item = row->gameObject()->GetComponent<SongItem>()) item->StopMusic();
}

void SongListView::RefreshItems() {
    for (auto& row : ListItmes)
        if (row)
            if (auto* item = row->gameObject()->GetComponent<SongItem>()) item->PlayBtnRefresh();
}

void SongListView::MoveAnimation() {
    std::vector<std::pair<int, RectTransform*>> rows;
    for (auto& row : ListItmes) {
        if (!row || !row->gameObject()->activeSelf()) continue;
        auto* item = row->gameObject()->GetComponent<SongItem>();
        rows.emplace_back(item ? item->idx : 0, row.get());
    }
    // Recycled rows can sit in ListItmes out of screen order, so they are sorted by song index:
    // rows showing 7, 5, 6 come in as 5, 6, 7. Rows without a SongItem count as 0, and the stable
    // sort keeps their order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RectTransform*> ordered;
    for (auto& [i, rt] : rows) ordered.push_back(rt);
    UIMotion::StaggerIn(ordered);
}

SongListView* SongListView::Create(RectTransform* area) {
    const auto parts = MakeScrollArea(area);
    auto* list = parts.content->gameObject()->AddComponent<SongListView>();
    list->Attach(parts, SongItem::kTemplatePath, SongItem::kRowHeight);
    auto* hint = UIKit::Label(area, "emptyHint", kNoSongsText, TextStyle::Body,
                              UIStyle::Palette::textSecondary, Engine::TextAnchor::MiddleCenter,
                              {UIStyle::kColumnWidth - 2 * UIStyle::kScreenPadding, 120});
    hint->setHorizontalOverflow(Engine::HorizontalWrapMode::Wrap);
    hint->rectTransform()->setAnchorMin({0.5f, 1});
    hint->rectTransform()->setAnchorMax({0.5f, 1});
    hint->rectTransform()->setAnchoredPosition({0, -160});
    // Hidden until ReloadData finds a tab with no songs and picks the text for it.
    hint->gameObject()->SetActive(false);
    list->emptyHint = hint;
    // Rows are made from this template by its path, so it has to be registered before the first
    // layout. The check keeps an earlier registration.
    if (!Engine::Resources::HasTemplate(SongItem::kTemplatePath)) SongItem::RegisterTemplate();
    return list;
}
