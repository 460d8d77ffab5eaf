#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// What an app's pictures show.
enum class Emblem { Leaf, Planet, Boat, Cupcake, Road, Lantern, Tower, Note };

// One of the maker's apps as the promotion server lists it.
struct PromoApp {
    std::string title;
    std::string info;
    std::string packageName;
    float hue = 0;  // main colour, degrees
    Emblem emblem = Emblem::Leaf;

    // Paths on the promotion server, relative to its base address.
    std::string IconPath() const { return "V2/icons/" + packageName + ".png"; }
    std::string GifPath() const { return "V2/gifs/" + packageName + ".gif"; }
    std::string BannerPath() const { return "V2/banners/" + packageName + ".png"; }
};

// The maker's apps, fictional and our own. The list holds this game as well, which the game
// leaves out of what it shows.
class PromoApps {
public:
    // This game's package id as the catalogue spells it.
    static constexpr const char* kOwnPackage = "com.rhythmora.game";
    // The app the in-house video promotes.
    static constexpr const char* kVideoPackage = "com.brindle.orbithop";

    static const std::vector<PromoApp>& All();
    static const PromoApp& ByPackage(const std::string& packageName);
};

}  // namespace ContentTools
