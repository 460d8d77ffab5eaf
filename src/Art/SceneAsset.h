#pragma once
#include <string>
#include <vector>

#include "Art/SceneColor.h"

// One scene dressing: its backdrop and tile templates and its colour schemes, indexed by
// colour + 3 x texture set (6 entries).
struct SceneAsset {
    int index = 0;
    std::string scene;        // backdrop template
    std::string block;        // tile template that suits the backdrop
    std::string brokenBlock;  // its broken-tile template
    std::vector<SceneColor> colorConfig;
};
