#pragma once
#include <functional>
#include <string>

#include "Engine/Core/Routine.h"

namespace BrindleTools {

// Connectivity probe: a HEAD request to a known address. There is no public default: the app
// names its own server (SetDefaultProbeUrl, the content server) and a deployment may name another
// (SetProbeUrl, from its configuration). A headless run (tests, benchmarks, autoplay) probes only
// an address named for it with SetProbeUrl; with just the app's default it answers from the
// platform's reachability without a request, so a run without the server never counts as offline.
class NetworkChecker {
public:
    static constexpr int probeTimeout = 10;  // seconds

    // The address probed when none is configured.
    static void SetDefaultProbeUrl(std::string url);
    // A configured address, probed in headless runs too.
    static void SetProbeUrl(std::string url);
    // The configured address, else the default (empty when there is neither).
    static std::string ProbeUrl();
    // Forgets the configured address and the default.
    static void ResetProbeUrl();

    // Timed routine: start it on a component. onComplete(true) when the probe got an answer that is
    // not an error, onComplete(false) otherwise.
    static Engine::Routine CheckGoogleConnectivity(std::function<void(bool)> onComplete);
};

}  // namespace BrindleTools
