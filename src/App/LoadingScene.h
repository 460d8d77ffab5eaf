#pragma once

// The game's first scene, "LoadingScene": the loading screen (LoadScene) on its own canvas, with
// the title scene as the scene it lets appear.
class LoadingScene {
public:
    static constexpr const char* kName = "LoadingScene";
    // Registers the scene and the loading screen's template.
    static void Register();
};
