#include "Promotion/AppCatalogueReader.h"

#include <algorithm>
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

// The elements an unfinished parse left open. They all lie on the path from the document to its
// last node: every element off that path was closed before the fault. Along the path, the end
// tags found between the last node's content and the fault close its deepest elements, one each.
// An entry whose six children are closed is whole even when the file breaks off before its own
// end tag; one whose child is open may have lost part of that child's text.
std::unordered_set<const void*> OpenAtFault(const pugi::xml_document& doc, std::string_view source,
                                            size_t faultAt) {
    std::vector<pugi::xml_node> path;  // deepest first
    pugi::xml_node n = doc;
    while (pugi::xml_node last = n.last_child()) n = last;
    for (pugi::xml_node a = n; a && a.type() != pugi::node_document; a = a.parent()) path.push_back(a);
    faultAt = std::min(faultAt, source.size());

    // Where the last node's own text ends in the file.
    size_t pos = std::string_view::npos;
    size_t closed = 0;
    const auto at = static_cast<size_t>(std::max<ptrdiff_t>(0, n.offset_debug()));
    switch (n.type()) {
        case pugi::node_pcdata:
            pos = source.find('<', at);
            break;
        case pugi::node_cdata:
            pos = source.find("]]>", at);
            if (pos != std::string_view::npos) pos += 3;
            break;
        case pugi::node_element:
            pos = source.find('>', at);
            if (pos != std::string_view::npos) {
                if (pos > 0 && source[pos - 1] == '/') ++closed;  // <info/> closes itself
                ++pos;
            }
            break;
        default:
            break;  // comments and the like: count the path as open
    }
    if (pos != std::string_view::npos) {
        auto starts = [&](std::string_view p) { return source.substr(pos, p.size()) == p; };
        while (pos < faultAt) {
            const char c = source[pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos;
                continue;
            }
            size_t next = std::string_view::npos;
            if (starts("<!--")) {
                next = source.find("-->", pos);
                if (next != std::string_view::npos) next += 3;
            } else if (starts("<?")) {
                next = source.find("?>", pos);
                if (next != std::string_view::npos) next += 2;
            } else if (starts("</")) {
                next = source.find('>', pos);
                if (next != std::string_view::npos && next < faultAt) {
                    ++next;
                    ++closed;
                } else {
                    next = std::string_view::npos;
                }
            }
            if (next == std::string_view::npos || next > faultAt) break;
            pos = next;
        }
    }
    std::unordered_set<const void*> open;
    size_t elements = 0;
    for (const pugi::xml_node& node : path) {
        if (node.type() != pugi::node_element) continue;
        if (elements++ < closed) continue;
        open.insert(node.internal_object());
    }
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
        // UTF-8, as the file says of itself; the fault's offset then counts the file's own bytes.
        const pugi::xml_parse_result parsed =
            doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
        std::unordered_set<const void*> open;
        // The reader reports the byte it stopped at: the last one of a file that ends too soon, the
        // name of a wrong end tag.
        if (!parsed)
            open = OpenAtFault(doc, xml, static_cast<size_t>(std::max<ptrdiff_t>(0, parsed.offset)) + 1);

        const pugi::xpath_node_set gifts = doc.select_nodes("//gift");
        for (const pugi::xpath_node& found : gifts) {
            const pugi::xml_node gift = found.node();
            std::array<std::string, kChildren.size()> field;
            std::string missing, cut;
            for (size_t i = 0; i < kChildren.size() && missing.empty() && cut.empty(); ++i) {
                const pugi::xml_node child = gift.child(kChildren[i]);
                if (!child)
                    missing = kChildren[i];
                else if (open.count(child.internal_object()))
                    cut = kChildren[i];
                else
                    field[i] = Trimmed(child.text().get());
            }
            // The fault is inside this entry: its texts may be cut short.
            if (!cut.empty()) {
                r.error = "the file breaks off in <" + cut + "> of entry " +
                          std::to_string(r.apps.size() + 1) + ": " + parsed.description() + " at offset " +
                          std::to_string(parsed.offset);
                break;
            }
            if (!missing.empty()) {
                r.error = "entry " + std::to_string(r.apps.size() + 1) + " has no <" + missing + ">";
                if (!parsed) r.error += std::string(" (") + parsed.description() + ")";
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
