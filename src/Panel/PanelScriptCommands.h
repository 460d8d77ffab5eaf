#pragma once

// The panel manager's words in input scripts: `until panel TYPE [S]`, `expect panel TYPE`,
// `until nopanel TYPE [S]` and `expect nopanel TYPE`, TYPE a panel type's name (MAIN, DOWNLOAD,
// GAMEOVER, REVIVE, SETTING, TIP, ...). A panel counts as open from its ShowPanel until its
// close animation has ended, as UIManager::IsActive says: after closing one, wait with
// `until nopanel`.
class PanelScriptCommands {
public:
    static void Register();
};
