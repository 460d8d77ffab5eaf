/*
 * Reduces the engine's reachability state to a yes or no and logs which case applied; it sends no
 * request itself, so true means that a network is reported, not that a server answers.
 */
#include "BrindleTools/NetworkTool.h"

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

namespace BrindleTools {

bool NetworkTool::IsNetworkReachability() {
    switch (Engine::Application::internetReachability()) {
        case Engine::NetworkReachability::ReachableViaCarrierDataNetwork:
            Engine::Log::Debug("NetworkTool", "当前使用的是移动网络 (mobile data)");
            return true;
        case Engine::NetworkReachability::ReachableViaLocalAreaNetwork:
            Engine::Log::Debug("NetworkTool", "当前使用的是WiFi (local network)");
            return true;
        default:
            Engine::Log::Debug("NetworkTool", "请连接网络 (please connect to a network)");
            return false;
    }
}

}  // namespace BrindleTools
