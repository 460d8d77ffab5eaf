#pragma once

// The app shell as this game fills it: the ad layer's settings, and at start-up the shell object
// (SDKManager) with its four services in their order (the cross-promotion catalogue, the ad
// orchestration, the second video network, the first ad network), the in-house ad's manager with
// its player, and the templates of the ad layer's and the cross-promotion's screens.
class AppShell {
public:
    // The ad layer's settings (AdSettings) as config.json settings.
    static void RegisterSettings();
    // The in-house ad player's and the network notice's templates; the promoted apps' icon,
    // banner and row, and the rate, more-games and privacy dialogs.
    static void RegisterTemplates();
    // Once per App: the shell with its services and the in-house ad manager. Later calls do
    // nothing while they live. `playerLater`: the in-house ad's manager and player are made a few
    // frames after the first (building the player paints its artwork, about a tenth of a second
    // that would otherwise hold the first frame back); no ad can be asked for that early.
    static void Start(bool playerLater = false);
};
