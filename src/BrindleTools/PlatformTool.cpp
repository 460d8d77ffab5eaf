#include "BrindleTools/PlatformTool.h"

#include <cctype>

#include "BrindleTools/AndroidTool.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"

namespace BrindleTools {

void PlatformTool::Application_link(const std::string& pkgName, const std::string& marketPkg) {
    AndroidTool::Application_link(pkgName, marketPkg);
}

void PlatformTool::RateForUs(const std::string& appPackageId) {
    Application_link(appPackageId, "com.android.vending");
}

bool PlatformTool::InstalledApk(const std::string& pkgName) {
    return AndroidTool::InstalledApk(pkgName);
}

bool PlatformTool::OpenWebPage(const std::string& url) {
    return Engine::Application::OpenURL(url);
}

void IOSTool::Application_link(const std::string& appId) {
    // Store app ids are numbers; anything else would change the address.
    bool digits = !appId.empty();
    for (char c : appId) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (!digits) {
        Engine::Log::Warning("IOSTool", "refused store link for app id '", appId, "'");
        return;
    }
    // A device opens the itms-apps form in the store app; a desktop browser takes the https form.
    Engine::Application::OpenURL("https://apps.apple.com/app/id" + appId + "?action=write-review");
}

}  // namespace BrindleTools
