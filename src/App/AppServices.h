#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

// The services every start of the game sets going, whatever it was asked to do (the menus,
// --play, --autoplay, --show, a demo), on one object that lives as long as the App:
//  - the loader's app-wide set-up (LoadScene::InitializeApp: analytics once the terms are
//    accepted, the main-thread dispatcher, vibration, the profile), for the starts that skip
//    the loading screen; a plain start leaves it to the loader, at its creation;
//  - analytics started in the very run in which the player accepts the privacy terms (when
//    MainSceneEvent::Protocol is posted);
//  - the preference store saved whenever the app loses focus, goes to the background or quits,
//    so values it could only keep in memory after a failed write (a full disk) reach the file.
class AppServices : public Engine::Component {
public:
    // Once per App; later calls return the same services. `withLoader`: the loading screen comes
    // and sets the app up itself.
    static AppServices* Launch(bool withLoader = false);

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    static void StartAnalytics();
    static void SavePreferences(const char* why);

    static inline Engine::Ref<AppServices> current_;
    static inline bool setUpHere_ = true;
};
