#pragma once
#include <cstdint>
#include <functional>

#include "Engine/Core/Component.h"

// The in-house ad's full-screen player as OurAdsManager drives it. The player itself is a screen
// (AdsPanel, with its template); the manager knows it only through this.
class IAdsPanel : public Engine::Component {
public:
    // What a showing is: a rewarded video (the only kind this game shows) or a full-screen ad.
    enum class AdType : int32_t { INTER = 0, VIDEO = 1 };

    // Starts a showing; `callback` hears once, when the player closes it, whether the video was
    // watched to its end.
    virtual void RefreshPanel(AdType type, std::function<void(bool)> callback) = 0;
};
