#pragma once

// The title scene, "TitleScene": the title screen (LoginPanel) and over it the privacy dialog
// (ProtocolPanel, which hides itself for a player who has accepted before), on one canvas. The
// title screen loads "GameScene" and enters it.
//
// Once the title scene is up, the profile's snapshot is written and, with an account server
// configured, the game signs in (SaveManager::SyncWithAccount): the catalogue that snapshot reads
// is then made after the loader has brought the song lists up to date.
class TitleScene {
public:
    static constexpr const char* kName = "TitleScene";
    // Registers the scene and the title screen's template; once per App.
    static void Register();
    // `--show TITLE`: the title scene as the loader lets it appear (with the privacy dialog for a
    // player who has not accepted yet), going on into the game as it would.
    static void RegisterPreview();
};
