/*
 * Holds the fixed table of promoted apps and finds one by its package name. The promotion builder
 * walks the table for the catalogue and pictures, and looks up the video's app in it.
 */
#include "promo/PromoApps.h"

#include <stdexcept>

namespace ContentTools {

const std::vector<PromoApp>& PromoApps::All() {
    // Built on the first call and kept until the program ends, so references to the list or its
    // apps stay valid.
    static const std::vector<PromoApp> apps = {
        {"Orbit Hop", "Hop from planet to planet and ride the gravity to the beat.", "com.brindle.orbithop",
         255, Emblem::Planet},
        {"Tile Garden", "Grow a garden one matching tile at a time. Relax, plant, bloom.",
         "com.brindle.tilegarden", 120, Emblem::Leaf},
        {"Paper Boats", "Fold, launch and race paper boats down the rainy streets.", "com.brindle.paperboats",
         200, Emblem::Boat},
        {"Pixel Bakery", "Bake, decorate and sell the sweetest pastries in town.", "com.brindle.pixelbakery",
         330, Emblem::Cupcake},
        {"Rhythmora", "Hop the ball from tile to tile in time with the music.", kOwnPackage, 285,
         Emblem::Note},
        {"Night Drive", "An endless neon road, one finger and your reflexes.", "com.brindle.nightdrive", 300,
         Emblem::Road},
        {"Word Lantern", "Light the lanterns by finding the words hidden in their glow.",
         "com.brindle.wordlantern", 40, Emblem::Lantern},
        {"Stack Tower", "Drop the blocks, keep them straight, build the tallest tower.",
         "com.brindle.stacktower", 15, Emblem::Tower},
    };
    return apps;
}

// Throws for an unknown package instead of returning a default, so kVideoPackage must stay equal
// to a package name in the table.
const PromoApp& PromoApps::ByPackage(const std::string& packageName) {
    for (const auto& a : All())
        if (a.packageName == packageName) return a;
    throw std::out_of_range("no promoted app " + packageName);
}

}  // namespace ContentTools
