#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"

// The small "extra coin" notice: hidden at first; once counting it stays up for one second.
class ExtraBonus : public Engine::Component {
public:
    Engine::Ref<Engine::Image> coinImg;
    Engine::Ref<Engine::Image> coinLight;
    Engine::Ref<Engine::Text> coinText;
    float time = 0.0f;
    bool isTimeCount = false;

    void Start() override;
    void Update() override;
};
