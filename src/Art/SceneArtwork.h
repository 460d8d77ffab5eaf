#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Art/ArtFittings.h"
#include "Art/GameArt.h"
#include "Art/SceneAsset.h"
#include "Engine/Math/Color.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Sprite.h"

namespace Engine {
class SceneObject;
class Transform;
}  // namespace Engine

// The five scene dressings and the run's burst templates, drawn from code. Every backdrop holds a
// "ground" node (travelling with the camera) carrying the sky, floor, side decorations, the line
// sprites "fever_line1_2" and "fever_line2_2", the rainbow "fever_xuancai" and the "particle"
// node with "normalLine" and "feverLine"; dressing 2 adds the sound-bar rows "SoundBarList" and
// "SoundBarListMirror".
//
// The backdrops are laid out for the run camera at local (0, 1.9, -3.2) of the track, looking
// 15 degrees down along +z.
class SceneArtwork {
public:
    static constexpr int kDressings = 5;

    static constexpr const char* kTapSystem = "Prefabs/FX_tap";
    static constexpr const char* kTapFeverSystem = "Prefabs/FX_tapFever";
    static constexpr const char* kStarSystem = "Prefabs/FX_star";
    static constexpr const char* kBrokenSystem = "Prefabs/FX_broken";
    static constexpr const char* kClearSystem = "Prefabs/FX_clear";
    static constexpr const char* kAllComboSystem = "Prefabs/FX_allCombo";
    static constexpr const char* kPerfectSystem = "Prefabs/FX_perfect";
    static constexpr const char* kCoolSystem = "Prefabs/FX_cool";
    static constexpr const char* kCoin = "Prefabs/Coin";
    static constexpr const char* kExtraCoin = "Prefabs/ExtraCoin";
    static constexpr const char* kClick = "Prefabs/FX_click";
    static constexpr const char* kSoundBar = "Prefabs/SoundBar";

    // Where the backdrops expect the camera, relative to the track's parent node.
    static constexpr float kCameraY = 2.35f;
    static constexpr float kCameraZ = -4.6f;
    static constexpr float kCameraPitch = 15.0f;

    // Template path of backdrop i: "Prefabs/Scene" + i.
    static std::string SceneTemplate(int index);
    // The five backdrops and every burst template, for GameArt::Register.
    static void AddTemplates(GameArt::TemplateList& list, const ArtFittings& fittings);
    // Dressing i's entry of the asset table: its templates and six colour schemes over its
    // materials (colour + 3 x texture set).
    static SceneAsset MakeAsset(int index);
    // The materials the schemes of dressing i drive (shared by every instance of its backdrop).
    static const std::vector<std::shared_ptr<Engine::Material>>& Materials(int index);
    // Display name of a dressing, for logs and tools.
    static const char* Name(int index);

    // The in-run star and crown icons, lit (collected) or dark.
    static std::shared_ptr<Engine::Sprite> IconSprite(bool star, bool bright);

    static Engine::SceneObject* BuildBackdrop(int index, Engine::Transform* parent,
                                              const ArtFittings& fittings = {});
};
