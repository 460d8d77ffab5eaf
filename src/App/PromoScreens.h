#pragma once

// The cross-promotion and the small dialogs in the app: their templates (the app icon, banner and
// ad row; the rate, more-games and privacy dialogs) and the catalogue service on the app shell.
class PromoScreens {
public:
    static void RegisterTemplates();
    // Once per App: the catalogue (PromoManager) on the app shell, made with the shell when there
    // is none yet. The catalogue is the shell's first service and is released last.
    static void StartCatalogue();
};
