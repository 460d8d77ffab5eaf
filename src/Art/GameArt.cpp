/*
 * Gathers the builders and drawing functions of the art classes into lists of path and factory,
 * then hands those lists to the resource system. Register and the two path queries read the same
 * list functions, so the reported paths follow whatever is added there. The skeleton figures
 * bypass the lists and are registered directly under their own names.
 */
#include "Art/GameArt.h"

#include <memory>

#include "Art/AdArtwork.h"
#include "Art/CoinFlyArt.h"
#include "Art/ColorMarks.h"
#include "Art/KidAnimations.h"
#include "Art/KidModel.h"
#include "Art/RunInterface.h"
#include "Art/RunTemplates.h"
#include "Art/SceneArtwork.h"
#include "Art/SkeletonFigures.h"
#include "Art/SkinPictures.h"
#include "Art/SkinStage.h"
#include "Art/UIIcons.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/UI/SkeletonData.h"

GameArt::TemplateList GameArt::Templates(const ArtFittings& fittings) {
    TemplateList list;
    // The kid figure with its states, as the skin preview and the demos show it.
    list.emplace_back(KidModel::kTemplatePath, [](Engine::Transform* parent) {
        // Runs when the template is built, not when the list is made. It captures nothing, so the
        // fittings have no effect on this figure.
        Engine::SceneObject* man = KidModel::Build(parent);
        KidAnimations::AddTo(*man->AddComponent<Engine::Animator>());
        return man;
    });
    RunTemplates::AddTemplates(list, fittings);
    SceneArtwork::AddTemplates(list, fittings);
    RunInterface::AddTemplates(list, fittings);
    SkinStage::AddTemplates(list, fittings);
    CoinFlyArt::AddTemplates(list, fittings);
    return list;
}

GameArt::SpriteList GameArt::Sprites() {
    SpriteList list;
    for (auto& [path, draw] : UIIcons::All()) list.emplace_back(path, std::move(draw));
    for (auto& [path, draw] : SkinPictures::All()) list.emplace_back(path, std::move(draw));
    for (auto& [path, draw] : AdArtwork::All()) list.emplace_back(path, std::move(draw));
    // The swatch makers are plain function pointers, so there is nothing to gain from moving them.
    for (auto& [path, draw] : ColorMarks::Swatches()) list.emplace_back(path, draw);
    return list;
}

void GameArt::Register(const ArtFittings& fittings) {
    // The list is a temporary that lives until the loop ends, so its builders can be moved out.
    for (auto& [path, builder] : Templates(fittings))
        Engine::Resources::RegisterTemplate(path, std::move(builder));
    for (auto& [path, draw] : Sprites())
        Engine::Resources::RegisterGenerated<Engine::Sprite>(path, std::move(draw));
    for (const auto& figure : SkeletonFigures::All()) Engine::SkeletonData::Register(figure->name(), figure);
}

std::vector<std::string> GameArt::TemplatePaths() {
    std::vector<std::string> paths;
    // Empty fittings are enough here: only the paths are read and no builder is called.
    for (const auto& entry : Templates({})) paths.push_back(entry.first);
    return paths;
}

std::vector<std::string> GameArt::SpritePaths() {
    std::vector<std::string> paths;
    for (const auto& entry : Sprites()) paths.push_back(entry.first);
    return paths;
}
