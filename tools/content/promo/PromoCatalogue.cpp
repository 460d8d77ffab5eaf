/*
 * Builds the promotion catalogue as one XML string: the order of the list alone decides which
 * group an app lands in, and each field's text passes through Escape on its way in.
 */
#include "promo/PromoCatalogue.h"

namespace ContentTools {

// Works character by character in one pass, so the ampersands it writes are not escaped again.
// Text that is already escaped would be, so pass it raw.
std::string PromoCatalogue::Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string PromoCatalogue::Xml(const std::vector<PromoApp>& apps) {
    auto gift = [](const PromoApp& a, const std::string& indent) {
        auto field = [&](const char* name, const std::string& value) {
            return indent + "  <" + name + ">" + Escape(value) + "</" + name + ">\n";
        };
        return indent + "<gift>\n" + field("title", a.title) + field("info", a.info) +
               field("packagename", a.packageName) + field("icon_imagePath", a.IconPath()) +
               field("icon_gifPath", a.GifPath()) + field("icon_bannerPath", a.BannerPath()) + indent +
               "</gift>\n";
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<promotion version=\"2\">\n  <featured>\n";
    for (size_t i = 0; i < apps.size() && i < kFeatured; ++i) xml += gift(apps[i], "    ");
    xml += "  </featured>\n  <more>\n    <group name=\"casual\">\n";
    // With five apps, indexes 0 to 2 are featured and 3 and 4 land here. With three or fewer the
    // group stays empty.
    for (size_t i = kFeatured; i < apps.size(); ++i) xml += gift(apps[i], "      ");
    xml += "    </group>\n  </more>\n</promotion>\n";
    return xml;
}

}  // namespace ContentTools
