#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Math/Color.h"

namespace Engine {
struct Sprite;
}

// The interface's icon set, drawn in code on a 64-unit grid and loadable as sprites by resource
// path (Resources::Load<Engine::Sprite>(UIIcons::kCoin)). Every icon's native size is 64 x 64
// canvas units, drawn at two pixels per unit or more, so it stays crisp on a 2x screen.
//
// Glyph icons (play, home, close, ...) are white, so an Image tints them to any colour; the
// prize icons (coin, stars, crowns, chest, heart, trophy, rating stars) carry their own colours
// and are shown with a white Image colour. Strokes are kStroke units wide throughout.
class UIIcons {
public:
    static constexpr float kGrid = 64.0f;
    static constexpr float kStroke = 6.0f;

    // Colours the prize icons are painted in; the interface palette takes its gold from here.
    static constexpr Engine::Color kGoldLight = Engine::Color::FromBytes(255, 226, 92);
    static constexpr Engine::Color kGold = Engine::Color::FromBytes(255, 190, 40);
    static constexpr Engine::Color kGoldDeep = Engine::Color::FromBytes(222, 128, 18);
    static constexpr Engine::Color kHeartPink = Engine::Color::FromBytes(255, 84, 128);

    static constexpr const char* kCoin = "Pictures/UI/icon_coin";
    static constexpr const char* kStar = "Pictures/UI/icon_star";
    static constexpr const char* kStarDark = "Pictures/UI/icon_star_dark";
    static constexpr const char* kCrown = "Pictures/UI/icon_crown";
    static constexpr const char* kCrownDark = "Pictures/UI/icon_crown_dark";
    static constexpr const char* kPlay = "Pictures/UI/icon_play";
    static constexpr const char* kPause = "Pictures/UI/icon_pause";
    static constexpr const char* kRestart = "Pictures/UI/icon_restart";
    static constexpr const char* kHome = "Pictures/UI/icon_home";
    static constexpr const char* kSettings = "Pictures/UI/icon_settings";
    static constexpr const char* kClose = "Pictures/UI/icon_close";
    static constexpr const char* kBack = "Pictures/UI/icon_back";
    static constexpr const char* kVideo = "Pictures/UI/icon_video";
    static constexpr const char* kChest = "Pictures/UI/icon_chest";
    static constexpr const char* kLock = "Pictures/UI/icon_lock";
    static constexpr const char* kCheck = "Pictures/UI/icon_check";
    static constexpr const char* kHeart = "Pictures/UI/icon_heart";
    static constexpr const char* kHeartOff = "Pictures/UI/icon_heart_off";
    static constexpr const char* kMusic = "Pictures/UI/icon_music";
    static constexpr const char* kTasks = "Pictures/UI/icon_tasks";
    static constexpr const char* kShop = "Pictures/UI/icon_shop";
    static constexpr const char* kSkin = "Pictures/UI/icon_skin";
    static constexpr const char* kMoreGames = "Pictures/UI/icon_more_games";
    static constexpr const char* kHistory = "Pictures/UI/icon_history";
    static constexpr const char* kRateStar = "Pictures/UI/icon_rate_star";
    static constexpr const char* kRateStarEmpty = "Pictures/UI/icon_rate_star_empty";
    static constexpr const char* kSpinner = "Pictures/UI/icon_spinner";
    static constexpr const char* kWifi = "Pictures/UI/icon_wifi";
    static constexpr const char* kNoWifi = "Pictures/UI/icon_no_wifi";
    static constexpr const char* kVolume = "Pictures/UI/icon_volume";
    static constexpr const char* kVibration = "Pictures/UI/icon_vibration";
    static constexpr const char* kSensitivity = "Pictures/UI/icon_sensitivity";
    static constexpr const char* kTrophy = "Pictures/UI/icon_trophy";
    static constexpr const char* kEnergy = "Pictures/UI/icon_energy";

    using Maker = std::function<std::shared_ptr<Engine::Sprite>()>;
    // Every icon's resource path with the function that draws it, in a fixed order. GameArt
    // registers them; each is drawn the first time it is loaded.
    static std::vector<std::pair<std::string, Maker>> All();
    // Draws one icon by its resource path; null for a path that is no icon.
    static std::shared_ptr<Engine::Sprite> Draw(const std::string& path);
};
