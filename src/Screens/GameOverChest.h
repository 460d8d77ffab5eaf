#pragma once
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

class GameOverPanel;
namespace Engine {
class SceneObject;
class Text;
class Tween;
struct Sprite;
}  // namespace Engine

// The chest card of the results screen (its rewardNode), shown when the chest bar fills: a ball
// skin the player does not own yet, or coins, taken by watching a rewarded video or dismissed.
// A profile's very first chest always holds skin 1008, the first character; after that the kind
// is drawn, a skin with a weight of 60 against 40 for coins, and only while some skin is still
// locked. The skin offered is drawn uniformly among the locked ones.
class GameOverChest : public Engine::Component {
public:
    static constexpr int kFirstChestSkin = 1008;
    static constexpr int kFirstSkin = 1001;
    static constexpr int kLastSkin = 1014;
    static constexpr int kCoins = 0;
    static constexpr int kSkin = 1;
    static constexpr float kPopSeconds = 0.25f;
    static constexpr const char* kPlacement = "openBox";
    static constexpr const char* kSkinEvent = "video_get_skin_gameover_chest";
    static constexpr const char* kCoinEvent = "video_get_coin_gameover_chest";
    static constexpr const char* kSkinTip = "Got new skin.";

    // ---- set by the template ----
    Engine::Ref<Engine::SceneObject> coinsNode;
    Engine::Ref<Engine::SceneObject> skinsNode;              // with a child image "icon"
    Engine::Ref<Engine::Text> coinsText;                     // the coin chest's sum
    Engine::Ref<Engine::Transform> card;                     // what pops in
    std::vector<std::shared_ptr<Engine::Sprite>> SkinIcons;  // by skin id - 1001, 14 of them
    int chestType = kCoins;
    int selectSkin = kFirstChestSkin;
    int addVideoCoin = 200;
    std::array<int, 2> chestTypeNums{40, 60};  // weights: coins, skin

    // Draws the chest and shows the card; the results panel calls it once the card is active.
    void Init();
    // Picks the skin offered among the locked ones; false when every skin is unlocked.
    bool RandomSkinNum();
    void OnReceiveBtnClick();
    void OnBackBtnClick();

    // The draw pool of Init: chestTypeNums[0] zeros and chestTypeNums[1] ones, shuffled.
    std::vector<int> ShuffledPool();
    // Seeds the draws (tests, previews).
    void SeedDraws(uint32_t seed) { random_.seed(seed); }
    // A chest is on offer: drawn and neither taken nor dismissed.
    bool open() const { return open_; }

private:
    GameOverPanel* Panel() const;
    void Reward();
    void Close();
    int Uniform(int count);

    std::mt19937 random_{std::random_device{}()};
    bool open_ = false;
    int chestSerial_ = 0;  // a late answer for an earlier chest pays nothing
    std::shared_ptr<Engine::Tween> pop_;
};
