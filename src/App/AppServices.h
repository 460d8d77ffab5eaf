#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

// The services every start of the game sets going, whatever it was asked to do (the menus,
// --play, --autoplay, --show, a demo), on one object that lives as long as the App:
//  - the main-thread dispatcher, so work handed over from other threads runs (work queued before
//    it existed runs on its first frame);
//  - vibration;
//  - analytics, once the player has accepted the privacy terms: at once when that was stored
//    before, else when the acceptance is posted (MainSceneEvent::Protocol);
//  - the preference store saved whenever the app loses focus, goes to the background or quits,
//    so values it could only keep in memory after a failed write (a full disk) reach the file.
class AppServices : public Engine::Component {
public:
    // Once per App; later calls return the same services.
    static AppServices* Launch();

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    static void StartAnalytics();
    static void SavePreferences(const char* why);

    static inline Engine::Ref<AppServices> current_;
};
