/*
 * Loads one bright and one dark sprite, in stars or crowns, and shares them out over the slots.
 */
#include "Panel/UIStarRow.h"

#include <algorithm>

#include "Art/UIIcons.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"

void UIStarRow::Show(int lit, bool crowns) {
    // Held to the number of slots, so lit() can differ from what was asked: 5 on a row of 3 gives
    // 3.
    lit_ = std::clamp(lit, 0, static_cast<int>(icons.size()));
    crowns_ = crowns;
    auto bright = Engine::Resources::Load<Engine::Sprite>(crowns ? UIIcons::kCrown : UIIcons::kStar);
    auto dark = Engine::Resources::Load<Engine::Sprite>(crowns ? UIIcons::kCrownDark : UIIcons::kStarDark);
    for (size_t i = 0; i < icons.size(); ++i)
        if (Engine::Image* img = icons[i].get()) img->setSprite(static_cast<int>(i) < lit_ ? bright : dark);
}
