/*
 * Supplies one template, a builder that makes a coin image under whichever parent it is given; the
 * fittings go unused because the coin gets only its image and no game component.
 */
#include "Art/CoinFlyArt.h"

#include "Art/UIIcons.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"

void CoinFlyArt::AddTemplates(GameArt::TemplateList& list, const ArtFittings& /*fittings*/) {
    list.emplace_back(kCoinTemplate, &CoinFlyArt::BuildCoin);
}

Engine::SceneObject* CoinFlyArt::BuildCoin(Engine::Transform* parent) {
    auto* coin = Engine::SceneObject::CreateWith<Engine::RectTransform>("coin", parent);
    auto* rt = static_cast<Engine::RectTransform*>(coin->transform());
    // Centred on its parent's pivot, so the effect's local positions are where it shows.
    rt->setAnchorMin({0.5f, 0.5f});
    rt->setAnchorMax({0.5f, 0.5f});
    rt->setPivot({0.5f, 0.5f});
    // Both anchors sit at the same point, so this is the coin's full size, 64 by 64, and does not
    // stretch with the parent.
    rt->setSizeDelta({kCoinSize, kCoinSize});
    auto* image = coin->AddComponent<Engine::Image>();
    image->setSprite(Engine::Resources::Load<Engine::Sprite>(UIIcons::kCoin));
    image->setPreserveAspect(true);
    image->raycastTarget = false;
    return coin;
}
