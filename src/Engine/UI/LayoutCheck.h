#pragma once
#include <string>
#include <vector>

namespace Engine {

class SceneObject;

// Looks at the interface as it would be drawn now (UISystem::CollectShown) for the faults a player
// notices on a finished screen:
//  - overlap: two shown texts whose glyphs, as the text generator places them and the font draws
//    them, cover each other (unless something opaque drawn between them hides the lower one, or
//    one is the other's drop shadow: the same text a few pixels off);
//  - cut: a text that shows fewer lines than it has, breaks a word inside because the word is
//    wider than its box, has glyphs outside its own rectangle, or is cut by a mask or the screen's
//    edge (rows of a scroll view cut by its viewport are scrolling, not cut);
//  - placeholder: a shown image drawing the 8x8 stand-in of a picture that did not decode, a
//    sprite asked for and not found, or a raw image without a texture; a text drawing boxes for
//    characters its font lacks.
// Sizes are in screen pixels; a pixel and a half of slack goes to antialiasing and rounding.
class LayoutCheck {
public:
    enum class Kind { Overlap, Cut, Placeholder };
    struct Finding {
        Kind kind = Kind::Overlap;
        // One line naming the objects: overlap: 'Card/Title' "Rate us" and 'Card/Body' "Tell us"
        std::string message;
        SceneObject* object = nullptr;
        SceneObject* other = nullptr;  // the second text of an overlap
    };

    // Lays the interface out and checks it; findings in the order above, bottom texts first.
    // `texts` and `pictures`, when given, get how many shown ones were looked at.
    static std::vector<Finding> Run(int* texts = nullptr, int* pictures = nullptr);

    static const char* KindName(Kind kind);
    // An object's name with up to two of its parents: "Card/Buttons/Ok".
    static std::string PathOf(const SceneObject* object);

    static constexpr float kSlackPixels = 1.5f;
};

}  // namespace Engine
