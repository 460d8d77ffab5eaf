// The promotion catalogue's reader: any bytes give a list within the limits, of entries that are
// safe to cache (a package id, picture paths inside the server's folder), never this game's own,
// and the same list every time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BrindleTools/AndroidTool.h"
#include "Promotion/AppCatalogueReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string own = "com.rhythmora.game";
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const auto r = AppCatalogueReader::Read(xml, own);
    if (r.apps.size() > AppCatalogueReader::kMaxApps) std::abort();
    if (size > AppCatalogueReader::kMaxFileBytes && (!r.apps.empty() || r.error.empty())) std::abort();
    for (const auto& a : r.apps) {
        if (a.packageName == own || a.appId != a.packageName) std::abort();
        if (!BrindleTools::AndroidTool::IsValidPackageId(a.packageName)) std::abort();
        for (const auto* p : {&a.iconPath_down, &a.gifPath_down, &a.bannerPath_down})
            if (!AppCatalogueReader::IsSafePicturePath(*p)) std::abort();
        if (!a.iconPath.empty() || !a.gifPath.empty() || !a.bannerPath.empty()) std::abort();
    }
    const auto again = AppCatalogueReader::Read(xml, own);
    if (again.apps.size() != r.apps.size() || again.error != r.error) std::abort();
    for (size_t i = 0; i < r.apps.size(); ++i)
        if (again.apps[i].name != r.apps[i].name || again.apps[i].description != r.apps[i].description)
            std::abort();
    return 0;
}
