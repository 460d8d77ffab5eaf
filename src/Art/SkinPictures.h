#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
struct Sprite;
}

// One picture per ball skin (1001 to 1014), loadable as sprites by resource path
// ("Pictures/Skins/skin_1008"): the ball skins as the ball itself, lit from the upper left with
// its own surface wrapped around it, and the character skins (1008 to 1012) as the kid's head
// and shoulders in that skin's clothes. Every picture's native size is kSize canvas units square,
// drawn at two pixels per unit; the corners are clear.
class SkinPictures {
public:
    static constexpr int kFirstSkin = 1001;
    static constexpr int kSkinCount = 14;
    static constexpr float kSize = 128.0f;

    // "Pictures/Skins/skin_" + the id.
    static std::string Path(int skinId);
    // Draws the picture of one skin; null for an id outside 1001 .. 1014.
    static std::shared_ptr<Engine::Sprite> Draw(int skinId);

    using Maker = std::function<std::shared_ptr<Engine::Sprite>()>;
    // Every skin's path with the function that draws it, in id order (GameArt registers them).
    static std::vector<std::pair<std::string, Maker>> All();
};
