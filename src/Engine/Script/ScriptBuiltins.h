#pragma once

namespace Engine {

// The engine's own script commands: the player's actions and the generic checks.
//
//   wait S                     S seconds of game time
//   until WORD ARGS [S]        wait until a condition holds; fails after S seconds (10 by default)
//   expect WORD ARGS           fail unless the condition holds now
//   tap "T"                    the visible, interactable button whose label or object name is T
//   tap-any "A" "B" ...        the first of these buttons that is there
//   tap-at X Y                 a tap at a point (720x1280 reference coordinates, y down)
//   drag X1 Y1 X2 Y2 S         press, move over S seconds, release
//   key NAME                   a key press (Escape is also the device's back key)
//   screenshot FILE            the next frame as a PNG (skipped, with a note, without a window)
//   quit                       end the script (exit code 0)
//
// Conditions: object NAME (an active object so named), text "T" (a shown text containing T),
// noobject NAME and notext "T" (their opposites), pref KEY VALUE (the preference store holds
// VALUE at KEY, whatever its type).
class ScriptBuiltins {
public:
    static constexpr double kDefaultUntilSeconds = 10.0;
    static void Register();
};

}  // namespace Engine
