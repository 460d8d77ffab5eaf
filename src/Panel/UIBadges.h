#pragma once
#include <string>

#include "Engine/Math/Color.h"
#include "Panel/UIStyle.h"

namespace Engine {
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace Engine
class UICoinCounter;
class UIStarRow;

// The small marks of the interface: corner badges, red dots, the coin counter, rows of stars or
// crowns.
class UIBadges {
public:
    // A corner badge: a small pill with a bold word ("NEW", "HOT", "Endless"); its width follows
    // the word. Returns the pill; the word is its child "Text".
    static Engine::Image* Badge(Engine::Transform* parent, const std::string& word,
                                Engine::Color fill = UIStyle::Palette::accent,
                                Engine::Color text = UIStyle::Palette::textOnLight,
                                const std::string& name = "badge");

    // The "AD" mark of a promoted app (its icon, its row, its banner): a small dark tag, placed
    // by the caller. Returns the tag; the word is its child "Text".
    static Engine::Image* AdMark(Engine::Transform* parent, const std::string& name = "AD");

    struct RedDotParts {
        Engine::RectTransform* root = nullptr;  // show and hide this
        Engine::Text* count = nullptr;          // its child "Text", empty for a plain dot
    };
    // The red dot on a button's top-right corner; with a count above 0 it carries the number and
    // widens for two or more digits.
    static RedDotParts RedDot(Engine::Transform* parent, int count = 0, const std::string& name = "redDot");
    // Shows `count` on a dot made by RedDot (0: a plain dot).
    static void SetRedDotCount(const RedDotParts& dot, int count);

    // The coin counter: the coin on a dark pill with the balance in "N0" format beside it, and a
    // "+" button at the right end when `plusButton` (the way to the coin shop).
    static UICoinCounter* CoinCounter(Engine::Transform* parent, bool plusButton = false,
                                      const std::string& name = "coinCounter");
    // `count` star slots in a row, `iconSize` units each; UIStarRow lights them.
    static UIStarRow* StarRow(Engine::Transform* parent, float iconSize = 40, int count = 3, float gap = 4,
                              const std::string& name = "stars");
};
