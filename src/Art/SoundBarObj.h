#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Render/SpriteRenderer.h"

// One bar of a sound-bar row: the sprite that stretches with the music.
class SoundBarObj : public Engine::Component {
public:
    Engine::Ref<Engine::SpriteRenderer> cube;
    Engine::SpriteRenderer* Cube() const { return cube.get(); }
};
