#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

class BallThemeItem;
namespace Engine {
class RectTransform;
}

// What both skin lists share: the item in use and the item previewed, and how a view previews a
// skin. The menu's skin screen (SkinUiMain) previews on a stage of its own; the in-run skin view
// (SkinUiGame) on the run's own ball.
class SkinUi : public Engine::Component {
public:
    enum class UiType : int32_t { Main = 0, Game = 1 };

    Engine::Ref<BallThemeItem> selectSkin;  // the skin in use
    Engine::Ref<BallThemeItem> checkSkin;   // the skin previewed
    UiType type = UiType::Main;
    std::vector<Engine::Ref<BallThemeItem>> items;  // the list, in catalogue order

    // Shows skin `id` on the view's preview.
    virtual void ChangeBall(int /*id*/) {}
    // `item` is previewed; the one previewed before is not any more.
    virtual void SetCheckSkin(BallThemeItem* item);
    // `item` is the one in use; the one before is not any more.
    virtual void SetSelectSkin(BallThemeItem* item);
    // Redraws what the view shows beside the list (the coin figures).
    virtual void Refresh() {}

    // The catalogue's items in a grid of `columns` under `content`, which grows to hold them.
    void BuildItems(Engine::RectTransform* content, int columns, float itemWidth, float itemHeight,
                    float gap);
    BallThemeItem* Item(int id) const;
};
