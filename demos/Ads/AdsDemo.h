#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Ads/IAdNetwork.h"
#include "Engine/Core/Component.h"

// The ad layer's screens shown alone, as the game opens them, on the game's backdrop:
//   ADS          the in-house ad (OurAdsManager::ShowRewardedAd): the promotional video playing,
//                from 5 s the skip button and the banner, at its end the end picture
//   ADS_SKIP     the same, with the skip question asked 6 s in
//   ADNETWORK    a simulated network's rewarded video, shown as soon as it has loaded
//   ADNETWORK_FULLSCREEN  its full-screen ad
//   CHECKNET     the network notice, as the network watch opens it
class AdsDemo : public Engine::Component {
public:
    static const std::vector<std::string>& Screens();
    // Builds the named screen in the active scene; false for a name not in Screens().
    static bool Launch(const std::string& screen);

    void Start() override;
    void Update() override;

private:
    Engine::Routine Script();
    std::string screen_;
    std::shared_ptr<IAdNetwork> network_;
    std::shared_ptr<IFullScreenAd> ad_;
};
