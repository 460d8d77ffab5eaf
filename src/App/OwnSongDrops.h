#pragma once
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

// Songs the player hands the game, each made into a level of "My songs" by OwnSongImport with the
// import panel following it: files dropped on the window (read from Engine::Input each frame)
// and `rhythmora --import FILE` (started once the main menu is up and free: past the loading
// screen, which brings the song lists up to date, the title, any first run and the menu's own
// dialogs). A file dropped while a run is played is
// refused with a toast: the import's work would take the run's frames, and the panel its screen.
class UIManager;

class OwnSongDrops : public Engine::Component {
public:
    static constexpr const char* kDuringRun = "Finish the run first, then drop the song again.";
    static constexpr const char* kBusy = "A song is being made already. Drop the next one when it is done.";
    static constexpr const char* kNotAFile = "That is not a file the game can open.";
    static constexpr const char* kPlayFromMenu = "Tap to start, then find it under My songs.";
    static constexpr float kToastSeconds = 2.5f;
    // How long the main menu stands with no dialog over it before --import's file starts.
    static constexpr float kSettleSeconds = 2.0f;

    // Once per App; `importFile` (may be empty) is started at the first frame it can be.
    static OwnSongDrops* Launch(const std::string& importFile = {});

    // A file handed in: true when its import started (and the panel opened); otherwise the toast
    // says why not.
    bool Offer(const std::string& path);

    void Update() override;
    void OnDestroy() override;

private:
    static void Toast(const char* text);
    static void OpenPanel();
    // Whether a panel other than the main menu (and a toast) is open.
    static bool DialogOpen(const UIManager& ui);
    // The import panel's "Play": the new song started as a song list row starts it.
    static void PlaySong(const std::string& songName);

    std::string pending_;
    float menuFreeSeconds_ = 0;
    static inline Engine::Ref<OwnSongDrops> current_;
};
