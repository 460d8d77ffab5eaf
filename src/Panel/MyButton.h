#pragma once
#include "Engine/UI/Button.h"

// The button type the panel templates use. It behaves exactly as the standard button; having our
// own type keeps one place to change every panel button at once.
class MyButton : public Engine::Button {};
