#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Art/ArtFittings.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Resources/Resources.h"

// The one place where the game's art becomes loadable: every template drawn in code (backdrops,
// bursts, coins, tiles, pickups, avatars, the kid figure, the in-run interface) is registered
// under its resource path, the interface icons and the in-house ad's pictures as sprites under
// theirs ("Pictures/UI/icon_coin", "Pictures/Ads/orbithop_icon", the colour marks' swatches
// "Pictures/Marks/mark_blue", drawn the first time they are loaded), and the animated interface figures under
// their skeleton names.
//
// A new piece of art goes in a file of this folder and its template in that file's AddTemplates;
// nothing else registers art. Panels and screens keep the templates of their own interface with
// them and draw with the pictures of this folder (PanelArt and the like).
class GameArt {
public:
    using TemplateList = std::vector<std::pair<std::string, Engine::TemplateBuilder>>;
    using SpriteList = std::vector<std::pair<std::string, Engine::Resources::Factory<Engine::Sprite>>>;

    // Registers everything, with the game's components fitted where `fittings` says. Calling it
    // again replaces the templates (with the new fittings) and keeps instances already built.
    static void Register(const ArtFittings& fittings = {});
    // The template paths Register installs, in its order.
    static std::vector<std::string> TemplatePaths();
    // The sprite paths Register installs, in its order.
    static std::vector<std::string> SpritePaths();

private:
    static TemplateList Templates(const ArtFittings& fittings);
    static SpriteList Sprites();
};
