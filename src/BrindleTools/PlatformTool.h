#pragma once
#include <string>

namespace BrindleTools {

// The game's platform-neutral front to store links and the installed-app check.
class PlatformTool {
public:
    static void Application_link(const std::string& pkgName, const std::string& marketPkg);
    // The store page of the app with this package id (the game passes its own).
    static void RateForUs(const std::string& appPackageId);
    static bool InstalledApk(const std::string& pkgName);
    // An http(s) page in the system's browser (the terms and the privacy policy).
    static bool OpenWebPage(const std::string& url);
};

// The same operations for an iOS build: never installed, store links to the review page.
class IOSTool {
public:
    static bool InstalledApk(const std::string&) { return false; }
    static void Application_link(const std::string& appId);
};

}  // namespace BrindleTools
