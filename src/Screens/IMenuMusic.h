#pragma once

// The screen that hosts the song list and plays music behind it (the main menu). A row that
// previews a song pauses that music and resumes it when the preview ends, through this interface,
// so the list needs no knowledge of its host's class.
class IMenuMusic {
public:
    virtual ~IMenuMusic() = default;
    // Plays the menu music if it is not playing (from where it was paused).
    virtual void PlayMusic() = 0;
    // Pauses it.
    virtual void StopMusic() = 0;
};
