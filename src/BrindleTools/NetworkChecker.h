#pragma once
#include <functional>
#include <string>

#include "Engine/Core/Routine.h"

namespace BrindleTools {

// Connectivity probe: a HEAD request to the home page of a well-known public web site. The address
// is a setting (tests point it at a loopback server). Headless runs (tests, benchmarks, autoplay)
// never send the probe to the public default: unless an address was set, they report no
// connectivity without a request.
class NetworkChecker {
public:
    static constexpr const char* defaultProbeUrl = "https://www.google.com/";
    static constexpr int probeTimeout = 10;  // seconds

    static void SetProbeUrl(std::string url);
    static std::string ProbeUrl();
    // Back to the default address.
    static void ResetProbeUrl();

    // Timed routine: start it on a component. onComplete(true) when the probe got an answer that is
    // not an error, onComplete(false) otherwise.
    static Engine::Routine CheckGoogleConnectivity(std::function<void(bool)> onComplete);
};

}  // namespace BrindleTools
