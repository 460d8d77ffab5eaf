/*
 * Adds the light to the render system when enabled and takes it out when disabled or destroyed,
 * provided registered_ is set and the App still exists.
 */
#include "Engine/Render/Light.h"

#include "Engine/Core/App.h"
#include "Engine/Render/RenderSystem.h"

namespace Engine {

Light::~Light() {
    if (registered_ && App::Exists())
        if (auto* rs = App::Current().FindSystem<RenderSystem>()) rs->RemoveLight(this);
}

void Light::OnEnable() {
    if (App::Exists()) App::Current().GetSystem<RenderSystem>().AddLight(this);
}

void Light::OnDisable() {
    if (registered_ && App::Exists())
        if (auto* rs = App::Current().FindSystem<RenderSystem>()) rs->RemoveLight(this);
}

}  // namespace Engine
