/*
 * Stores property values in small vectors of id and value pairs, searched linearly by FindSlot.
 * Setters overwrite the slot with the given id or append one, so an id appears at most once per
 * vector; getters return a fixed default when there is no slot. The shader is kept apart from the
 * values and supplies the starting blend mode and sidedness.
 */
#include "Engine/Render/Material.h"

#include "Engine/Core/Log.h"

namespace Engine {

Material::Material(std::shared_ptr<Shader> shader) {
    // setShader ignores null, so Lit is substituted first; otherwise shader_ would stay empty.
    setShader(shader ? std::move(shader) : Shader::Lit());
}

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    auto s = Shader::Find(shaderName);
    if (!s) {
        Log::Warning("Render", "no shader named '", shaderName, "'; using Lit");
        s = Shader::Lit();
    }
    return std::make_shared<Material>(std::move(s));
}

std::shared_ptr<Material> Material::Create(std::shared_ptr<Shader> shader, Color baseColor,
                                           std::shared_ptr<Texture> baseMap) {
    auto m = std::make_shared<Material>(std::move(shader));
    // Only the colour slot changes: a baseColor with alpha 0.5 leaves blendMode at the shader's
    // default.
    m->setColor(baseColor);
    if (baseMap) m->setMainTexture(std::move(baseMap));
    return m;
}

void Material::setShader(std::shared_ptr<Shader> s) {
    if (!s) return;
    shader_ = std::move(s);
    // Overwrites any earlier choice, so callers set their own blendMode or doubleSided after
    // setShader; renderQueue_ is left as it was.
    blendMode = shader_->defaultBlend();
    doubleSided = shader_->defaultDoubleSided();
}

// V is named by the caller while T is deduced, which keeps Material's private Slot type out of the
// signature. The pointer is valid only until the vector grows.
template <class V, class T>
static V* FindSlot(std::vector<T>& slots, int id) {
    for (auto& s : slots)
        if (s.id == id) return &s.value;
    return nullptr;
}
template <class V, class T>
static const V* FindSlot(const std::vector<T>& slots, int id) {
    for (auto& s : slots)
        if (s.id == id) return &s.value;
    return nullptr;
}

void Material::SetColor(int id, Color c) {
    if (auto* v = FindSlot<Color>(colors_, id))
        *v = c;
    else
        colors_.push_back({id, c});
}

Color Material::GetColor(int id) const {
    if (auto* v = FindSlot<Color>(colors_, id)) return *v;
    return id == ShaderProperty::BaseColor() ? Color::white() : Color(0, 0, 0, 0);
}

void Material::SetTexture(int id, std::shared_ptr<Texture> t) {
    if (auto* v = FindSlot<std::shared_ptr<Texture>>(textures_, id))
        *v = std::move(t);
    else
        textures_.push_back({id, std::move(t)});
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
    if (auto* v = FindSlot<std::shared_ptr<Texture>>(textures_, id)) return *v;
    return nullptr;
}

void Material::SetFloat(int id, float f) {
    if (auto* v = FindSlot<float>(floats_, id))
        *v = f;
    else
        floats_.push_back({id, f});
}

float Material::GetFloat(int id) const {
    if (auto* v = FindSlot<float>(floats_, id)) return *v;
    return 0.0f;
}

// Scale and offset share one slot, so a new slot starts with offset (0, 0) here and with scale (1,
// 1) in SetTextureOffset, matching the getters' defaults.
void Material::SetTextureScale(int id, Vector2 s) {
    if (auto* v = FindSlot<std::pair<Vector2, Vector2>>(tiling_, id))
        v->first = s;
    else
        tiling_.push_back({id, {s, Vector2{0, 0}}});
}

void Material::SetTextureOffset(int id, Vector2 o) {
    if (auto* v = FindSlot<std::pair<Vector2, Vector2>>(tiling_, id))
        v->second = o;
    else
        tiling_.push_back({id, {Vector2{1, 1}, o}});
}

Vector2 Material::GetTextureScale(int id) const {
    if (auto* v = FindSlot<std::pair<Vector2, Vector2>>(tiling_, id)) return v->first;
    return {1, 1};
}

Vector2 Material::GetTextureOffset(int id) const {
    if (auto* v = FindSlot<std::pair<Vector2, Vector2>>(tiling_, id)) return v->second;
    return {0, 0};
}

}  // namespace Engine
