#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Render/Bounds.h"
#include "Engine/Render/DrawItem.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderView.h"

namespace Engine {

class RenderSystem;

// Base of everything the cameras draw. Enabled renderers on active objects are known to the
// RenderSystem, which asks each for its draw items once per camera.
class Renderer : public Component {
public:
    Renderer() = default;
    ~Renderer() override;

    void OnEnable() override;
    void OnDisable() override;

    // The material as assigned, possibly shared with other renderers.
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<Material> m) {
        material_ = std::move(m);
        instanced_ = false;
    }
    // This renderer's own material: the first call copies the shared one, so changes made
    // through it touch this renderer only.
    std::shared_ptr<Material> material();
    void setMaterial(std::shared_ptr<Material> m) {
        material_ = std::move(m);
        instanced_ = true;
    }

    int sortingOrder = 0;
    // Drawn by a camera in the last rendered frame.
    bool isVisible() const;

    // World-space bounds of what is drawn.
    virtual Bounds bounds() const = 0;
    // Adds what this renderer draws for one camera.
    virtual void Collect(const RenderView& view, std::vector<DrawItem>& out) = 0;
    // Once per rendered frame, before any camera draws (trails follow their object here). Only
    // renderers that set wantsPreRender_ in their constructor are called.
    virtual void PreRender() {}
    // Renderers whose items have no mesh build world-space vertices for a camera here.
    virtual void BuildGeometry(const RenderView& /*view*/, const DrawItem& /*item*/,
                               DynamicGeometry& /*out*/) const {}

    // The material drawn when none is assigned: plain white, lit.
    static const std::shared_ptr<Material>& DefaultMaterial();

protected:
    Material* drawMaterial() const { return material_ ? material_.get() : DefaultMaterial().get(); }
    std::shared_ptr<Material> material_;
    bool wantsPreRender_ = false;

private:
    friend class RenderSystem;
    bool instanced_ = false;
    bool registered_ = false;
    // Where the render system keeps it (its lists remove by swapping with the last entry).
    RenderSystem* system_ = nullptr;
    size_t index_ = 0;
    size_t preRenderIndex_ = 0;
    uint64_t drawnFrame_ = 0;  // the render system's frame number when last drawn
};

}  // namespace Engine
