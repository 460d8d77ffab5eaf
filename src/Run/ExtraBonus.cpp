/*
 * Hides its object at start, and again once time, summed only while isTimeCount is set, reaches
 * 1.0.
 */
#include "Run/ExtraBonus.h"

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"

void ExtraBonus::Start() {
    gameObject()->SetActive(false);
}

void ExtraBonus::Update() {
    if (!isTimeCount) return;
    time += Engine::Time::deltaTime;
    if (time >= 1.0f) {
        isTimeCount = false;
        gameObject()->SetActive(false);
    }
}
