/*
 * Derives the skin lists' label fonts from the bold interface face and keeps each until the
 * resource folder changes.
 */
#include "Screens/SkinLabelFonts.h"

#include <string>

#include "Engine/Resources/Resources.h"
#include "Engine/UI/Font.h"
#include "Panel/UIStyle.h"

namespace {

// Made from the interface's bold face once per resource folder (tests switch folders).
std::shared_ptr<Engine::Font> Derived(std::shared_ptr<Engine::Font>& cache, std::string& root,
                                      const char* name,
                                      std::vector<Engine::Font::Substitution> substitutions) {
    // A missing font is not remembered: when the base face could not be had, the next call tries
    // again.
    if (cache && root == Engine::Resources::Root()) return cache;
    root = Engine::Resources::Root();
    std::shared_ptr<Engine::Font> base = UIStyle::BoldFont();
    cache = base ? Engine::Font::WithSubstitutions(*base, name, std::move(substitutions)) : nullptr;
    return cache;
}

}  // namespace

std::shared_ptr<Engine::Font> SkinLabelFonts::VideoCount() {
    // Each derived font has statics of its own; shared ones would hand one font's drawing to the
    // other.
    static std::shared_ptr<Engine::Font> font;
    static std::string root;
    return Derived(font, root, "SkinVideoCount", {{U"6", U"/"}});
}

std::shared_ptr<Engine::Font> SkinLabelFonts::Price() {
    return UIStyle::BoldFont();
}

std::shared_ptr<Engine::Font> SkinLabelFonts::VideoButton() {
    static std::shared_ptr<Engine::Font> font;
    static std::string root;
    // "065" is drawn as the play triangle, a space, the times sign and 5.
    return Derived(font, root, "SkinVideoButton", {{U"06", std::u32string{kVideoMark, U' ', U'\u00d7'}}});
}
