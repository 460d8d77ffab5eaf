/*
 * Supplies the callbacks through which the art code puts the run's components on the objects it
 * builds. Make only fills in the callbacks; a component is added later, when its callback is
 * called with an object. RegisterArt hands the whole set to GameArt.
 */
#include "Run/RunFittings.h"

#include "Art/GameArt.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Run/Ball.h"
#include "Run/Block.h"
#include "Run/BrokenBlock.h"
#include "Run/ExtraCoin.h"
#include "Run/MusicFestEffect.h"
#include "Run/TouchEffect.h"
#include "Run/TouchLogic.h"

ArtFittings RunFittings::Make() {
    ArtFittings f;
    f.tile = [](const ArtFittings::TileParts& parts) {
        // BrokenBlock converts to Block, so the renderers are set the same way for both; a kind
        // other than Broken gets a plain Block.
        Block* block = parts.kind == ArtFittings::TileKind::Broken ? parts.root->AddComponent<BrokenBlock>()
                                                                   : parts.root->AddComponent<Block>();
        block->blockRenderer = parts.top;
        block->shadowRenderer = parts.shadow;
    };
    f.ball = [](const ArtFittings::BallParts& parts) {
        auto* ball = parts.root->AddComponent<Ball>();
        ball->meshType = Ball::BallType::BALL;
        // The scale is read from the component just added, so this has to follow AddComponent. The
        // kid callback leaves its root's scale alone.
        parts.root->transform()->setLocalScale(ball->ballScale);
        ball->ballNormalTail = parts.normalTail;
        ball->ballFeverTail = parts.feverTail;
        ball->trail = parts.trail;
    };
    f.kid = [](const ArtFittings::KidParts& parts) {
        auto* ball = parts.root->AddComponent<Ball>();
        ball->meshType = Ball::BallType::KID;
        for (Engine::SceneObject* trail : parts.trails) ball->kidTrails.push_back(trail);
    };
    f.stagePulse = [](Engine::SceneObject* ring) { ring->AddComponent<MusicFestEffect>()->scaleVal = 1.12f; };
    f.extraCoin = [](Engine::SceneObject* coin) { coin->AddComponent<ExtraCoin>(); };
    f.steeringArea = [](Engine::SceneObject* area) { area->AddComponent<TouchLogic>(); };
    f.clickLayer = [](Engine::SceneObject* layer) { layer->AddComponent<TouchEffect>(); };
    return f;
}

void RunFittings::RegisterArt() {
    GameArt::Register(Make());
}
