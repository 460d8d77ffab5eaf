#pragma once
#include <string>

// What a dialog's --show preview puts under it when the screen that opens it in the game is not
// shown: the night sky with the game's name, first under the panel manager so every panel draws
// over it.
class PreviewBackdrop {
public:
    static void Show(const std::string& title = "Rhythmora");
};
