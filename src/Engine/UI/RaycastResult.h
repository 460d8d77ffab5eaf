#pragma once
#include "Engine/Math/Vector2.h"
#include "Engine/Math/Vector3.h"

namespace Engine {

class SceneObject;
class Graphic;
class Canvas;

// One interface element under a screen point. Results come topmost first.
struct RaycastResult {
    SceneObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    int depth = -1;  // position in draw order; higher is drawn later (on top)
    int sortingOrder = 0;
    Vector2 screenPosition;
    Vector3 worldPosition;
    bool isValid() const { return gameObject != nullptr; }
};

}  // namespace Engine
