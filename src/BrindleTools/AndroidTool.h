#pragma once
#include <string>
#include <vector>

namespace BrindleTools {

// The device bridge. On desktop the "installed packages" come from a list the player or a test
// provides (installed_packages.json in the persistent data folder), and store links open the
// https form of the store page.
class AndroidTool {
public:
    static constexpr int FLAG_SYSTEM = 1;
    struct InstalledPackage {
        std::string packageName;
        int flags = 0;
    };

    // True when a non-system app with this package name is installed. Any error gives false.
    static bool InstalledApk(const std::string& pgName);
    static void Application_link(const std::string& appPkg, const std::string& marketPkg);
    static void CallVoidFunction(const std::string& name);
    static std::string CallStringFunction(const std::string& name);
    static int GetAndroidStatusBarHeight() { return 0; }

    // Package ids: dot-separated names of letters, digits and underscores.
    static bool IsValidPackageId(const std::string& id);
    // Replaces the device's package list (tests); otherwise read from the data folder on each call.
    static void SetInstalledPackages(std::vector<InstalledPackage> list);
    static void ClearInstalledPackagesOverride();
};

}  // namespace BrindleTools
