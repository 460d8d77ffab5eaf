/*
 * Hands out ad networks from a replaceable factory, held with its mutex in function-local statics,
 * and falls back to the simulated ones when none is set.
 */
#include "Ads/AdNetworks.h"

#include <mutex>

#include "Ads/Simulated/SimulatedAdNetwork.h"

namespace {
std::mutex& FactoryMutex() {
    static std::mutex m;
    return m;
}
AdNetworks::Factory& CurrentFactory() {
    static AdNetworks::Factory f;
    return f;
}
}  // namespace

std::shared_ptr<IAdNetwork> AdNetworks::Create(Network network) {
    Factory factory;
    {
        // Only the copy is made under the lock; the factory runs after it is released, so it may
        // call SetFactory itself without deadlocking.
        std::lock_guard lock(FactoryMutex());
        factory = CurrentFactory();
    }
    if (factory) return factory(network);
    return SimulatedAdNetwork::Create(network == Network::Admob ? SimulatedAdSettings::Admob()
                                                                : SimulatedAdSettings::VideoAd());
}

void AdNetworks::SetFactory(Factory factory) {
    std::lock_guard lock(FactoryMutex());
    CurrentFactory() = std::move(factory);
}
