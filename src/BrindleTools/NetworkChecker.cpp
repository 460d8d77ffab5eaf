/*
 * Decides whether the app is online and reports it through a callback. The setters store a
 * configured and a fallback address in one mutex-guarded record, and the configured one wins
 * whenever it is not empty. CheckGoogleConnectivity copies its choice from that record, then
 * either answers at once or suspends until a HEAD request finishes, so later address changes do
 * not affect a check already past that copy.
 */
#include "BrindleTools/NetworkChecker.h"

#include <mutex>

#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/WebRequest.h"

namespace BrindleTools {
namespace {
struct ProbeAddress {
    std::mutex mutex;
    std::string configured;
    std::string fallback;
};
// Built on first use, so the setters work even when called during another file's static
// initialisation.
ProbeAddress& Probe() {
    static ProbeAddress p;
    return p;
}
}  // namespace

void NetworkChecker::SetDefaultProbeUrl(std::string url) {
    std::lock_guard<std::mutex> lk(Probe().mutex);
    Probe().fallback = std::move(url);
}

void NetworkChecker::SetProbeUrl(std::string url) {
    // Storing an empty string brings the fallback back into use.
    std::lock_guard<std::mutex> lk(Probe().mutex);
    Probe().configured = std::move(url);
}

void NetworkChecker::ResetProbeUrl() {
    std::lock_guard<std::mutex> lk(Probe().mutex);
    Probe().configured.clear();
    Probe().fallback.clear();
}

std::string NetworkChecker::ProbeUrl() {
    std::lock_guard<std::mutex> lk(Probe().mutex);
    return Probe().configured.empty() ? Probe().fallback : Probe().configured;
}

Engine::Routine NetworkChecker::CheckGoogleConnectivity(std::function<void(bool)> onComplete) {
    std::string url;
    bool configured;
    {
        // Both values are read under one lock so they agree. The scope ends before any callback or
        // co_await: the mutex is not recursive, and a callback that sets an address would
        // otherwise block on it.
        std::lock_guard<std::mutex> lk(Probe().mutex);
        configured = !Probe().configured.empty();
        url = configured ? Probe().configured : Probe().fallback;
    }
    if (!configured && Engine::Application::isHeadless()) {
        // Without an App there is no platform to ask, and the answer is false.
        const bool reachable = Engine::App::Exists() && Engine::App::Current().platform().networkReachable();
        Engine::Log::Debug("NetworkChecker", "network check: headless run without a probe address, ",
                           reachable ? "connected" : "no connection", " by the platform's word");
        if (onComplete) onComplete(reachable);
        co_return;
    }
    if (url.empty()) {
        Engine::Log::Warning("NetworkChecker", "network check: no probe address");
        if (onComplete) onComplete(false);
        co_return;
    }
    auto req = Engine::WebRequest::Head(url);
    req->timeout = probeTimeout;
    co_await req->SendWebRequest();
    bool ok = req->result() == Engine::WebRequest::Result::Success;
    if (ok)
        Engine::Log::Debug("NetworkChecker", "network check: connected (", req->responseCode(), ")");
    else
        Engine::Log::Debug("NetworkChecker", "network check: no connection, ", req->error());
    if (onComplete) onComplete(ok);
}

}  // namespace BrindleTools
