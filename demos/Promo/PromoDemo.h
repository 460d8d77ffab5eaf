#pragma once
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Routine.h"

// The cross-promotion and the small dialogs on screen, with the catalogue read from a promotion
// server folder (the build's, as a file address, unless told otherwise): `demo_promo` and the
// game's `--show RATE`, `--show MOREGAME`, `--show PROTOCOL` and `--show ADROW` pictures.
//
// What it shows:
//   rate        the rate dialog's rate form
//   exit        its exit form for a player who has not rated
//   exit-rated  its exit form for a player who has, with one of our other games
//   moregame    the more-games grid
//   protocol    the privacy dialog of the title scene (the stored acceptance cleared first)
//   adrow       a song list with a promoted app's row among the songs, and a banner
class PromoDemo : public Engine::Component {
public:
    static bool IsKnown(const std::string& what);
    static const char* Kinds();
    // The build's promotion server folder as a file address ("" when the build has none).
    static std::string BuildServer();
    // Registers the templates, builds camera, canvas, panel manager and the app shell with the
    // catalogue on `server`, and shows `what` once the catalogue has been read.
    static void Launch(const std::string& what, const std::string& server);
    // The same in the game (its --show), over the game's own panel manager and app shell.
    static void Preview(const std::string& what);
    // The templates of the promotion and the dialogs.
    static void RegisterTemplates();

    std::string what;
    void Start() override;

private:
    Engine::Routine Open();
    void ShowSongList();
    static void Under(const char* screen);
};
