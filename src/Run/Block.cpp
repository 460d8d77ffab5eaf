/*
 * Sets up a track tile for its role, dresses star tiles with a pickup, and slides moving tiles
 * from side to side. InitBlock can run again on the same tile and reuses the pickup made earlier.
 * Update passes the play clock to Slide, so tiles stand still whenever the run isn't playing.
 */
#include "Run/Block.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Resources/Resources.h"
#include "Run/GameResources.h"

using Engine::Vector3;

double Block::TrackZ() const {
    const float z = transform()->localPosition().z;
    return static_cast<float>(trackZ) == z ? trackZ : static_cast<double>(z);
}

// Leaves position, trackZ, brokenPosX and moveFlag alone; the caller has to set those that matter.
void Block::InitBlock(NoteType noteType, GameManager::ColorType color, float moveSpeed, int key,
                      bool isChangeColor, int brokenIndex) {
    Type = noteType;
    Speed = moveSpeed;
    Key = key;
    BallColor = color;
    BrokenIndex = brokenIndex;
    IsChangeColorBlock = isChangeColor;

    // A reused tile may still show the pickup of its former role.
    if (star && star->activeSelf()) star->SetActive(false);
    if (noteType != NoteType::Star) return;

    GameManager* gm = GameManager::Instance();
    const std::shared_ptr<GameResources>& assets =
        gm && gm->GameAssets ? gm->GameAssets : GameResources::Shared();
    if (star) {
        star->SetActive(true);
    } else {
        Engine::SceneObject* pickup = Engine::Resources::Instantiate(assets->starGameObject, transform());
        if (!pickup) {
            Engine::Log::Error("Block", "star template missing: ", assets->starGameObject);
            return;
        }
        pickup->setName("star");
        star = pickup;
        Engine::Transform* model = pickup->transform()->Find("model");
        meshFilter = model ? model->gameObject()->GetComponent<Engine::MeshFilter>() : nullptr;
    }
    if (!meshFilter) return;
    // Every third star from the fifth on is worth a crown in the endless loops: show it as one.
    const int n = gm ? gm->Star : 0;
    // True for 5, 8, 11 and so on; the lower bound keeps 2 out.
    if (n >= 4 && n % 3 == 2) {
        meshFilter->mesh = assets->crownMesh;
        meshFilter->transform()->setLocalScale(Vector3::one() * kCrownScale);
    } else if (meshFilter->mesh != assets->starMesh) {
        meshFilter->mesh = assets->starMesh;
        meshFilter->transform()->setLocalScale(Vector3::one() * kStarScale);
    }
}

void Block::SetStarActive(bool active) {
    if (star) star->SetActive(active);
}

void Block::SetBlockTextures(int id, std::shared_ptr<Engine::Texture> texture) {
    if (blockRenderer) blockRenderer->material()->SetTexture(id, std::move(texture));
}

void Block::SetBlockShadowColor(int id, Engine::Color color) {
    if (shadowRenderer) shadowRenderer->material()->SetColor(id, color);
}

void Block::Update() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->IsPlay) return;
    Slide(gm->PlayDeltaTime());
}

// The edge test looks at the position before the step, so a tile may overshoot by one step and
// then turn back. At speed 1.2 and dt 0.1, x goes 0.55, 0.67, 0.55, 0.43. Between the edges
// moveFlag remembers the direction.
void Block::Slide(float dt) {
    if (Speed == 0.0f) return;
    Engine::Transform* t = transform();
    Vector3 p = t->localPosition();
    float dir;
    if (p.x <= -0.6f) {
        moveFlag = true;
        dir = 1.0f;
    } else if (p.x >= 0.6f) {
        moveFlag = false;
        dir = -1.0f;
    } else {
        dir = moveFlag ? 1.0f : -1.0f;
    }
    p.x += dir * Speed * dt;
    t->setLocalPosition(p);
}
