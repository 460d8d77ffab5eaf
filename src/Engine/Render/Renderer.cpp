/*
 * Ties a renderer's life to the render system's lists, tells whether the last frame drew it, and
 * gives it a private material on demand.
 */
#include "Engine/Render/Renderer.h"

#include "Engine/Core/App.h"
#include "Engine/Render/RenderSystem.h"

namespace Engine {

Renderer::~Renderer() {
    // The system keeps raw pointers, so an entry still registered here would dangle.
    if (registered_ && App::Exists())
        if (auto* rs = App::Current().FindSystem<RenderSystem>()) rs->RemoveRenderer(this);
}

void Renderer::OnEnable() {
    if (App::Exists()) App::Current().GetSystem<RenderSystem>().AddRenderer(this);
}

bool Renderer::isVisible() const {
    // Frame 0 means not drawn yet, so it can't match a fresh system's counter.
    return system_ && drawnFrame_ != 0 && drawnFrame_ == system_->frameNumber();
}

void Renderer::OnDisable() {
    if (registered_ && App::Exists())
        if (auto* rs = App::Current().FindSystem<RenderSystem>()) rs->RemoveRenderer(this);
}

std::shared_ptr<Material> Renderer::material() {
    if (!instanced_) {
        // With nothing assigned, the default is copied, so edits never reach the shared default.
        material_ = std::make_shared<Material>(material_ ? *material_ : *DefaultMaterial());
        instanced_ = true;
    }
    return material_;
}

const std::shared_ptr<Material>& Renderer::DefaultMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto mat = std::make_shared<Material>(Shader::Lit());
        mat->name = "Default-Material";
        return mat;
    }();
    return m;
}

}  // namespace Engine
