#pragma once
#include <string>
#include <vector>

#include "promo/PromoApps.h"

namespace ContentTools {

// The promotion server's catalogue: one "gift" element per app with its texts and the paths of
// its pictures. The games find "gift" elements at any depth, so the file groups them freely.
class PromoCatalogue {
public:
    static constexpr const char* kPath = "V2/GameAndroid.xml";
    // Apps up to this index go in the featured group, the rest in a nested one.
    static constexpr size_t kFeatured = 3;

    static std::string Xml(const std::vector<PromoApp>& apps);
    // Text made safe inside an element.
    static std::string Escape(const std::string& text);
};

}  // namespace ContentTools
