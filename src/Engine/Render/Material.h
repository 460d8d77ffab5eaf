#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Math/Color.h"
#include "Engine/Math/Vector2.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/Texture.h"

namespace Engine {

// A shader plus its property values, addressed by property name or by Shader::PropertyToID.
// Copying a material makes an independent instance (what Renderer::material() hands out).
// Values set for names the shader does not read are kept, and simply not drawn.
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader = Shader::Lit());
    // A material for a shader by name; an unknown name logs and falls back to Lit.
    static std::shared_ptr<Material> Create(std::string_view shaderName);
    static std::shared_ptr<Material> Create(std::shared_ptr<Shader> shader, Color baseColor,
                                            std::shared_ptr<Texture> baseMap = nullptr);

    std::string name;

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    // Changing the shader keeps the values and takes the new shader's blend and sidedness.
    void setShader(std::shared_ptr<Shader> s);

    void SetColor(std::string_view property, Color c) { SetColor(Shader::PropertyToID(property), c); }
    void SetColor(int id, Color c);
    // Unset colours read as the shader's default: white for "_BaseColor", black otherwise.
    Color GetColor(std::string_view property) const { return GetColor(Shader::PropertyToID(property)); }
    Color GetColor(int id) const;

    void SetTexture(std::string_view property, std::shared_ptr<Texture> t) {
        SetTexture(Shader::PropertyToID(property), std::move(t));
    }
    void SetTexture(int id, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const {
        return GetTexture(Shader::PropertyToID(property));
    }
    std::shared_ptr<Texture> GetTexture(int id) const;

    void SetFloat(std::string_view property, float v) { SetFloat(Shader::PropertyToID(property), v); }
    void SetFloat(int id, float v);
    float GetFloat(std::string_view property) const { return GetFloat(Shader::PropertyToID(property)); }
    float GetFloat(int id) const;

    // Tiling and offset of a texture property ("_BaseMap" by default), as (scale, offset).
    // Per-frame callers pass the id (Shader::PropertyToID, resolved once).
    void SetTextureScale(std::string_view property, Vector2 s) {
        SetTextureScale(Shader::PropertyToID(property), s);
    }
    void SetTextureScale(int id, Vector2 s);
    void SetTextureOffset(std::string_view property, Vector2 o) {
        SetTextureOffset(Shader::PropertyToID(property), o);
    }
    void SetTextureOffset(int id, Vector2 o);
    Vector2 GetTextureScale(std::string_view property) const {
        return GetTextureScale(Shader::PropertyToID(property));
    }
    Vector2 GetTextureScale(int id) const;
    Vector2 GetTextureOffset(std::string_view property) const {
        return GetTextureOffset(Shader::PropertyToID(property));
    }
    Vector2 GetTextureOffset(int id) const;

    // The shader reads this property.
    bool HasProperty(std::string_view property) const { return shader_ && shader_->HasProperty(property); }
    bool HasProperty(int id) const { return shader_ && shader_->HasProperty(id); }

    // Shorthands for "_BaseColor" and "_BaseMap".
    Color color() const { return GetColor(ShaderProperty::BaseColor()); }
    void setColor(Color c) { SetColor(ShaderProperty::BaseColor(), c); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture(ShaderProperty::BaseMap()); }
    void setMainTexture(std::shared_ptr<Texture> t) { SetTexture(ShaderProperty::BaseMap(), std::move(t)); }

    BlendMode blendMode = BlendMode::Opaque;
    bool doubleSided = false;
    // -1: from the blend mode (Geometry when opaque, Transparent otherwise).
    void setRenderQueue(int q) { renderQueue_ = q; }
    int renderQueue() const {
        if (renderQueue_ >= 0) return renderQueue_;
        return blendMode == BlendMode::Opaque ? RenderQueue::Geometry : RenderQueue::Transparent;
    }
    bool transparent() const {
        return renderQueue() >= RenderQueue::Transparent || blendMode != BlendMode::Opaque;
    }

private:
    template <class T>
    struct Slot {
        int id;
        T value;
    };
    std::shared_ptr<Shader> shader_;
    std::vector<Slot<Color>> colors_;
    std::vector<Slot<std::shared_ptr<Texture>>> textures_;
    std::vector<Slot<float>> floats_;
    std::vector<Slot<std::pair<Vector2, Vector2>>> tiling_;  // (scale, offset)
    int renderQueue_ = -1;
};

}  // namespace Engine
