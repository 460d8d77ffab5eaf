#pragma once

// What every start of the game does before the first scene: the configurable settings are
// registered and read from config.json, the engine's loaders learn to decode audio and images, and
// the player's profile is loaded.
class Bootstrap {
public:
    // Settings of every module (server addresses, cipher key and IV constant, package ids).
    static void RegisterSettings();
    // config.json beside the executable, then the player's own in the data folder.
    static void LoadConfiguration();
    // Web requests decode audio clips and textures; resource paths load audio clips.
    static void RegisterDecoders();
    static void Run();
};
