/*
 * Keeps at most one item as previewed and one as in use, and lays out the catalogue's grid that
 * both views fill their lists with.
 */
#include "Screens/SkinUi.h"

#include <cmath>

#include "Engine/UI/RectTransform.h"
#include "Screens/BallThemeItem.h"
#include "Screens/SkinCatalogue.h"

void SkinUi::SetCheckSkin(BallThemeItem* item) {
    // Checking the same item again must not uncheck it, hence the comparison.
    if (checkSkin && checkSkin.get() != item) checkSkin->UnCheck();
    checkSkin = item;
    // A null item clears the preview mark but leaves the ball as it is.
    if (item) ChangeBall(item->id);
}

void SkinUi::SetSelectSkin(BallThemeItem* item) {
    if (selectSkin && selectSkin.get() != item) selectSkin->UnSelect();
    selectSkin = item;
}

void SkinUi::BuildItems(Engine::RectTransform* content, int columns, float itemWidth, float itemHeight,
                        float gap) {
    const auto& entries = SkinCatalogue::Entries();
    const float rowWidth = columns * itemWidth + (columns - 1) * gap;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        // Positions count from the top centre of the content: with 3 columns, index 4 lands in
        // column 1, row 1.
        const Engine::Vector2 pos{-rowWidth / 2 + itemWidth / 2 + col * (itemWidth + gap),
                                  -itemHeight / 2 - row * (itemHeight + gap)};
        items.emplace_back(BallThemeItem::Build(content, this, entries[i].id, entries[i].type,
                                                entries[i].value, pos, {itemWidth, itemHeight}));
    }
    // Rounds up: 14 entries in 3 columns give 16 / 3 = 5 rows.
    const int rows = static_cast<int>((entries.size() + columns - 1) / columns);
    content->setSizeDelta({content->sizeDelta().x, rows * itemHeight + (rows - 1) * gap + gap});
}

BallThemeItem* SkinUi::Item(int id) const {
    for (const auto& item : items)
        if (item && item->id == id) return item.get();
    return nullptr;
}
