#pragma once
#include "Engine/Core/SceneObject.h"
#include "Engine/Tween/IColorOwner.h"
#include "Engine/Tween/Tween.h"
#include "Engine/Tween/TweenManager.h"
#include "Support/TestSupport.h"

namespace TweenTests {

// Steps of 1/8 s, so elapsed times are exact in floating point.
class TweenTest : public Test::EngineTest {
protected:
    static constexpr float kStep = 0.125f;
    void SetUp() override {
        EngineTest::SetUp();
        platform().setFixedDelta(kStep);
    }
    static Engine::Transform* NewObject(const char* name = "obj", Engine::Transform* parent = nullptr) {
        return Engine::SceneObject::Create(name, parent)->transform();
    }
    // Runs frames covering `seconds` of virtual time.
    void StepTime(float seconds) { Step(static_cast<int>(seconds / kStep + 0.5f)); }
};

// A component with one colour, as renderers and interface graphics have.
class Tint : public Engine::Component, public Engine::IColorOwner {
public:
    Engine::Color color() const override { return c; }
    void setColor(Engine::Color v) override { c = v; }
    Engine::Color c{1, 1, 1, 1};
};

}  // namespace TweenTests
