#pragma once
#include <memory>

#include "Engine/Audio/AudioSource.h"
#include "Run/SceneDressing.h"

// A run-like view of one scene dressing for screenshots and frame-cost runs: the camera rig, the
// backdrop, a stretch of tiles in the scheme's colours and the ball, scrolling forward as in
// play; optionally in fever (fever lines, rainbow, fever tail).
class DressingScene {
public:
    DressingScene(int dressing, int scheme, bool fever);
    // Moves the camera rig on by one frame of play.
    void Advance(float dt);
    SceneDressing dressing;

private:
    Engine::Ref<Engine::Transform> rig_;
    Engine::Ref<Engine::Transform> ball_;
    float ballZ_ = 0.0f;
    Engine::Ref<Engine::AudioSource> music_;
};
