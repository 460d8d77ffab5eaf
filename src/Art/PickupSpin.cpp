/*
 * Scales the turn by frame time: 120 degrees per second over 0.02 s gives 2.4.
 */
#include "Art/PickupSpin.h"

#include "Engine/Core/Time.h"
#include "Engine/Core/Transform.h"

void PickupSpin::Update() {
    transform()->Rotate({0, degreesPerSecond * Engine::Time::deltaTime, 0});
}
