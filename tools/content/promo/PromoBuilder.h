#pragma once
#include <functional>
#include <string>

namespace ContentTools {

// The promotion content: the in-house video the app ships and the promotion server folder.
//
// The app package (Resources/):  Video/promo.webm
// The promotion server folder:   V2/GameAndroid.xml, V2/icons/<package>.png,
//                                V2/gifs/<package>.gif, V2/banners/<package>.png
//
// The video takes seconds to render, so it is kept in the cache under a key of what made it;
// the pictures and catalogue take milliseconds and are drawn every time. Files whose bytes do
// not change are left untouched.
class PromoBuilder {
public:
    static constexpr const char* kVideoPath = "Video/promo.webm";
    // Part of the video's cache key: raise it when the video's look or sound changes.
    static constexpr const char* kVideoVersion = "promo-video-1";

    struct Options {
        std::string resourcesOut;  // empty: not written
        std::string serverOut;     // empty: not written
        std::string cacheDir;      // empty: the video is rendered every time
        std::string salt;
        std::string fontPath;      // regular weight
        std::string boldFontPath;  // bold weight
        std::function<void(const std::string&)> log;
    };
    struct Result {
        int apps = 0;
        int filesWritten = 0;
        bool videoFromCache = false;
        size_t videoBytes = 0;
        double seconds = 0;
    };

    static bool Build(const Options& options, Result& result, std::string& error);
};

}  // namespace ContentTools
