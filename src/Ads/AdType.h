#pragma once
#include <cstdint>

// The source that served a rewarded request.
enum class AdType : int32_t {
    Admob = 0,    // the mobile ads SDK (AdmobManager)
    VideoAd = 1,  // the second video network (VideoAdManager)
    OurAd = 2,    // the in-house ad (OurAdsManager)
};

inline const char* AdTypeName(AdType t) {
    switch (t) {
        case AdType::Admob:
            return "Admob";
        case AdType::VideoAd:
            return "VideoAd";
        case AdType::OurAd:
            return "OurAd";
    }
    return "(unknown)";
}
