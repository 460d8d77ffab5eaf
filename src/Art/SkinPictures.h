#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
struct Sprite;
}

// The pictures of the ball skins in the skin lists: for each of the skins 1001 to 1014 a lit
// ball wearing that skin's own surface (the texture the run wraps round the ball), or, for the
// character skins, the little figure in the skin's colours (1009 with its earphones, glasses and
// bag). Loadable as sprites by resource path (Path(1005) is "Pictures/Skins/skin_1005"), 96
// canvas units square at two pixels per unit, on a clear ground.
class SkinPictures {
public:
    static constexpr int kFirstSkin = 1001;
    static constexpr int kLastSkin = 1014;
    static constexpr float kGrid = 96.0f;
    static constexpr int kPixels = 192;

    static std::string Path(int skinId);
    // True for the skins that replace the ball by the character.
    static bool IsCharacter(int skinId);

    using Maker = std::function<std::shared_ptr<Engine::Sprite>()>;
    // Every picture's resource path with the function that draws it; GameArt registers them.
    static std::vector<std::pair<std::string, Maker>> All();
    // Draws one skin's picture; null for an id that is no skin.
    static std::shared_ptr<Engine::Sprite> Draw(int skinId);
};
