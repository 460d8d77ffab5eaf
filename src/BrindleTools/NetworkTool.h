#pragma once

namespace BrindleTools {

class NetworkTool {
public:
    // True when the device reports a network by mobile data or by local area network; logs which.
    static bool IsNetworkReachability();
};

}  // namespace BrindleTools
