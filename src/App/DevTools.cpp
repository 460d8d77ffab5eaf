/*
 * Gathers the registrations for scripted input and for showing screens on their own. Register
 * calls the script command sets first and then lets each class with a preview add its own. The
 * work lies in the classes called; this is the one list that joins them.
 */
#include "App/DevTools.h"

#include "Ads/AdScriptCommands.h"
#include "Ads/AdmobManager.h"
#include "App/TitleScene.h"
#include "Engine/Script/ScriptBuiltins.h"
#include "Engine/Script/ScriptCommands.h"
#include "Panel/PanelScriptCommands.h"
#include "Panel/TipPanel.h"
#include "Run/RunScriptCommands.h"
#include "Screens/AdsPanel.h"
#include "Screens/CheckNetPanel.h"
#include "Screens/CoinShop.h"
#include "Screens/DailyPanel.h"
#include "Screens/DownLoadPanel.h"
#include "Screens/GameOverPanel.h"
#include "Screens/HistoryScreen.h"
#include "Screens/ImportPanel.h"
#include "Screens/LoadScene.h"
#include "Screens/MainView.h"
#include "Screens/MoreGamePanel.h"
#include "Screens/ProtocolPanel.h"
#include "Screens/RatePanel.h"
#include "Screens/RevivePanel.h"
#include "Screens/SettingPanel.h"
#include "Screens/SkinUiGame.h"
#include "Screens/SongListScreen.h"
#include "Screens/TaskPanel.h"
#include "Screens/TrialPanel.h"

// Keeps no note of an earlier call, so calling it again runs every registration again.
void DevTools::Register() {
    Engine::ScriptBuiltins::Register();
    AdScriptCommands::Register();
    PanelScriptCommands::Register();
    RunScriptCommands::Register();
    // From here down each call adds the preview of one class. None is found by itself: a new
    // screen needs both its include and its call here.
    TipPanel::RegisterPreview();
    GameOverPanel::RegisterPreview();
    AdsPanel::RegisterPreview();
    CheckNetPanel::RegisterPreview();
    AdmobManager::RegisterPreview();
    DailyPanel::RegisterPreview();
    CoinShop::RegisterPreview();
    TrialPanel::RegisterPreview();
    RevivePanel::RegisterPreview();
    SongListScreen::RegisterPreview();
    HistoryScreen::RegisterPreview();
    DownLoadPanel::RegisterPreview();
    ImportPanel::RegisterPreview();
    TaskPanel::RegisterPreview();
    RatePanel::RegisterPreview();
    MoreGamePanel::RegisterPreview();
    ProtocolPanel::RegisterPreview();
    MainView::RegisterPreview();
    SettingPanel::RegisterPreview();
    SkinUiGame::RegisterPreview();
    LoadScene::RegisterPreview();
    TitleScene::RegisterPreview();
}
