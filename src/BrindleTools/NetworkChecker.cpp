#include "BrindleTools/NetworkChecker.h"

#include <mutex>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Net/WebRequest.h"

namespace BrindleTools {
namespace {
std::mutex& UrlMutex() {
    static std::mutex m;
    return m;
}
std::string& Url() {
    static std::string u = NetworkChecker::defaultProbeUrl;
    return u;
}
bool& Configured() {
    static bool c = false;
    return c;
}
}  // namespace

void NetworkChecker::SetProbeUrl(std::string url) {
    std::lock_guard<std::mutex> lk(UrlMutex());
    Url() = std::move(url);
    Configured() = true;
}

void NetworkChecker::ResetProbeUrl() {
    std::lock_guard<std::mutex> lk(UrlMutex());
    Url() = defaultProbeUrl;
    Configured() = false;
}

std::string NetworkChecker::ProbeUrl() {
    std::lock_guard<std::mutex> lk(UrlMutex());
    return Url();
}

Engine::Routine NetworkChecker::CheckGoogleConnectivity(std::function<void(bool)> onComplete) {
    bool configured;
    {
        std::lock_guard<std::mutex> lk(UrlMutex());
        configured = Configured();
    }
    if (!configured && Engine::Application::isHeadless()) {
        Engine::Log::Debug("NetworkChecker", "network check: no probe address set for a headless run");
        if (onComplete) onComplete(false);
        co_return;
    }
    auto req = Engine::WebRequest::Head(ProbeUrl());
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
