#pragma once
#include <algorithm>
#include <vector>

#include "Engine/Math/Color.h"

// Colour keys along 0..1, blended linearly between neighbours; before the first key and after the
// last the end colours hold. An empty gradient is white.
struct ColorGradient {
    struct Key {
        float time = 0.0f;
        Engine::Color color;
    };
    std::vector<Key> keys;  // in rising time

    Engine::Color Evaluate(float t) const {
        if (keys.empty()) return Engine::Color::white();
        if (t <= keys.front().time) return keys.front().color;
        for (size_t i = 1; i < keys.size(); ++i) {
            if (t <= keys[i].time) {
                const Key& a = keys[i - 1];
                const Key& b = keys[i];
                float span = b.time - a.time;
                float f = span > 1e-6f ? (t - a.time) / span : 1.0f;
                return Engine::Color::Lerp(a.color, b.color, std::clamp(f, 0.0f, 1.0f));
            }
        }
        return keys.back().color;
    }
};
