#pragma once
#include <future>
#include <vector>

// What every start of the game does before the first scene: the configurable settings are
// registered and read from config.json, the engine's loaders learn to decode audio and images, and
// the player's profile starts loading on a worker.
class Bootstrap {
public:
    // Settings of every module (server addresses, cipher key and IV constant, package ids).
    static void RegisterSettings();
    // config.json beside the executable, then the player's own in the data folder.
    static void LoadConfiguration();
    // Web requests decode audio clips and textures; resource paths load audio clips.
    static void RegisterDecoders();

    // What Run leaves going on worker threads (OpenSSL's start-up, kept out of the first chart
    // load; the profile's load, kept off the main thread while the window is made), waited for
    // when this goes. Keep it until main returns: a process that exits while a worker is inside
    // OpenSSL or the preference store has the exit handlers tear their state down under it, and
    // the exit hangs or crashes (an early `return` from main was enough).
    class BackgroundWork {
    public:
        explicit BackgroundWork(std::vector<std::shared_future<void>> work) : work_(std::move(work)) {}
        BackgroundWork(BackgroundWork&&) = default;
        BackgroundWork& operator=(BackgroundWork&&) = default;
        ~BackgroundWork() {
            for (auto& w : work_)
                if (w.valid()) w.wait();
        }

    private:
        std::vector<std::shared_future<void>> work_;
    };
    [[nodiscard]] static BackgroundWork Run();
};
