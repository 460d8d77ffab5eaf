#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ads/IFullScreenAd.h"

// An ad SDK as the game uses it: started once for the app, then one IFullScreenAd per ad to load
// and show. A device build plugs its SDK in behind this (AdNetworks::SetFactory); the desktop
// build runs a simulated network (SimulatedAdNetwork) that behaves like one.
class IAdNetwork {
public:
    // One mediation adapter's state after start-up.
    struct AdapterStatus {
        std::string name;
        bool ready = false;
        std::string description;
    };
    using InitCallback = std::function<void(const std::vector<AdapterStatus>&)>;

    virtual ~IAdNetwork() = default;

    virtual const std::string& name() const = 0;
    // Starts the SDK for this app (its application or game id). onComplete may run on any thread.
    virtual void Initialize(const std::string& appId, InitCallback onComplete) = 0;
    // A new ad object for an ad unit (or placement) of the network. Main thread.
    virtual std::shared_ptr<IFullScreenAd> CreateAd(IFullScreenAd::Format format,
                                                    const std::string& adUnitId) = 0;
    // Once per frame on the main thread, from the wrapper that owns the network. A device SDK runs
    // by itself and needs nothing here; the desktop simulation keeps its clock with it.
    virtual void Tick() {}
};
