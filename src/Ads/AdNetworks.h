#pragma once
#include <functional>
#include <memory>

#include "Ads/IAdNetwork.h"

// Where the ad wrappers get their SDKs. The desktop build runs both on simulated networks, each
// with its own settings (SimulatedAdSettings::Admob() and VideoAd()); a device build, or a test,
// puts its own factory in.
class AdNetworks {
public:
    enum class Network { Admob, VideoAd };
    using Factory = std::function<std::shared_ptr<IAdNetwork>(Network)>;

    static std::shared_ptr<IAdNetwork> Create(Network network);
    // Null restores the simulated networks.
    static void SetFactory(Factory factory);
};
