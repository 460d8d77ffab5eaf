#pragma once
#include <future>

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

    // What Run leaves going on a worker thread (OpenSSL's start-up, kept out of the first chart
    // load), waited for when this goes. Keep it until main returns: a process that exits while
    // the worker is inside OpenSSL has OpenSSL's exit handler tear its state down under it, and
    // the exit hangs or crashes (an early `return` from main was enough).
    class BackgroundWork {
    public:
        explicit BackgroundWork(std::future<void> work) : work_(std::move(work)) {}
        BackgroundWork(BackgroundWork&&) = default;
        BackgroundWork& operator=(BackgroundWork&&) = default;
        ~BackgroundWork() {
            if (work_.valid()) work_.wait();
        }

    private:
        std::future<void> work_;
    };
    [[nodiscard]] static BackgroundWork Run();
};
