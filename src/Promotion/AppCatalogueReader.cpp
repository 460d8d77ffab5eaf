#include "Promotion/AppCatalogueReader.h"

#include <array>
#include <exception>
#include <pugixml.hpp>
#include <unordered_set>

#include "BrindleTools/AndroidTool.h"

namespace {

constexpr std::array<const char*, 6> kChildren = {"title",          "info",         "packagename",
                                                  "icon_imagePath", "icon_gifPath", "icon_bannerPath"};
constexpr size_t kMaxPathLength = 512;

std::string Trimmed(const char* text) {
    std::string_view s(text);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Nodes an unfinished parse left open: the last node in document order and its ancestors. Every
// other node was closed before the fault, so its content is complete.
std::unordered_set<const void*> OpenAtFault(const pugi::xml_document& doc) {
    std::unordered_set<const void*> open;
    pugi::xml_node n = doc;
    while (pugi::xml_node last = n.last_child()) n = last;
    for (; n; n = n.parent()) open.insert(n.internal_object());
    return open;
}

}  // namespace

bool AppCatalogueReader::IsSafePicturePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathLength || path.front() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '.' || c == '_' || c == '-';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

AppCatalogueReader::Result AppCatalogueReader::Read(std::string_view xml, const std::string& ownPackageId) {
    Result r;
    if (xml.size() > kMaxFileBytes) {
        r.error = "catalogue of " + std::to_string(xml.size()) + " bytes is over the limit of " +
                  std::to_string(kMaxFileBytes);
        return r;
    }
    try {
        pugi::xml_document doc;
        // The default options: no document type node and so no entity of the file's own.
        const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
        std::unordered_set<const void*> open;
        if (!parsed) open = OpenAtFault(doc);

        const pugi::xpath_node_set gifts = doc.select_nodes("//gift");
        for (const pugi::xpath_node& found : gifts) {
            const pugi::xml_node gift = found.node();
            if (open.count(gift.internal_object())) {
                r.error = std::string("the file breaks off inside an entry: ") + parsed.description() +
                          " at offset " + std::to_string(parsed.offset);
                break;
            }
            std::array<std::string, kChildren.size()> field;
            std::string missing;
            for (size_t i = 0; i < kChildren.size() && missing.empty(); ++i) {
                const pugi::xml_node child = gift.child(kChildren[i]);
                if (!child)
                    missing = kChildren[i];
                else
                    field[i] = Trimmed(child.text().get());
            }
            if (!missing.empty()) {
                r.error = "entry " + std::to_string(r.apps.size() + 1) + " has no <" + missing + ">";
                break;
            }
            const std::string& package = field[2];
            if (package == ownPackageId) continue;
            if (!BrindleTools::AndroidTool::IsValidPackageId(package)) {
                r.skipped.push_back("package id '" + package.substr(0, 80) + "' is not a package id");
                continue;
            }
            if (!IsSafePicturePath(field[3]) || !IsSafePicturePath(field[4]) ||
                !IsSafePicturePath(field[5])) {
                r.skipped.push_back(package + ": a picture path leaves the server's folder");
                continue;
            }
            if (r.apps.size() == kMaxApps) {
                r.error = "more than " + std::to_string(kMaxApps) + " apps; the rest are left out";
                break;
            }
            AppData app;
            app.name = field[0];
            app.description = field[1];
            app.appId = package;
            app.packageName = package;
            app.iconPath_down = field[3];
            app.gifPath_down = field[4];
            app.bannerPath_down = field[5];
            r.apps.push_back(std::move(app));
        }
        if (!parsed && r.error.empty())
            r.error = std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset);
    } catch (const std::exception& e) {
        r.error = std::string("catalogue could not be read: ") + e.what();
    }
    return r;
}
