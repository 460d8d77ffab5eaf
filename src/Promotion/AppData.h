#pragma once
#include <string>

// One promoted app of the catalogue: its texts, its store package id, where its three pictures
// are on the promotion server and where they are cached on the device.
struct AppData {
    std::string name;         // "title"
    std::string description;  // "info"
    std::string appId;        // "packagename"
    std::string packageName;  // "packagename"
    // Relative to the promotion server's base address.
    std::string iconPath_down;
    std::string gifPath_down;
    std::string bannerPath_down;
    // Cache files: the cache folder + packageName + "_icon_.bytes", "_gif_.bytes", "_banner_.bytes".
    std::string iconPath;
    std::string gifPath;
    std::string bannerPath;
    // Carried by the record, shown nowhere.
    std::string bigPicturePath;
    std::string bigPicturePath_down;
};
