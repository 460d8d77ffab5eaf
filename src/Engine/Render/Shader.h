#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// How a material's colour meets what is already on screen.
enum class BlendMode { Opaque, Alpha, Additive };

// Render queues as the editor numbers them: lower draws first; from Transparent on, objects are
// sorted back to front and do not write depth.
namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
}  // namespace RenderQueue

// One of the renderer's built-in programs, with the property names it reads.
//   Lit:       "_BaseMap", "_BaseColor", "_EmissionColor"; one directional light, ambient, fog
//   Unlit:     "_BaseMap", "_BaseColor"; fog
//   Particles: "_BaseMap", "_BaseColor", "_EmissionColor"; vertex colours, alpha blended
//   Sprites:   "_BaseMap", "_BaseColor"; vertex colours, alpha blended, both faces
class Shader {
public:
    enum class Kind { Lit, Unlit, Particles, Sprites };

    // By name: "Lit", "Unlit", "Particles", "Sprites", or the long names content uses
    // ("Universal Render Pipeline/Lit", ".../Unlit", ".../Particles/Unlit", "Sprites/Default").
    // Unknown names give null.
    static std::shared_ptr<Shader> Find(std::string_view name);
    static std::shared_ptr<Shader> Lit();
    static std::shared_ptr<Shader> Unlit();
    static std::shared_ptr<Shader> Particles();
    static std::shared_ptr<Shader> Sprites();

    // Stable small integers for property names, the same for the whole run.
    static int PropertyToID(std::string_view name);
    static std::string PropertyName(int id);

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }
    BlendMode defaultBlend() const { return blend_; }
    bool defaultDoubleSided() const { return doubleSided_; }
    bool usesVertexColor() const { return kind_ == Kind::Particles || kind_ == Kind::Sprites; }

    Shader(std::string name, Kind kind, BlendMode blend, bool doubleSided, std::vector<int> properties);

private:
    std::string name_;
    Kind kind_;
    BlendMode blend_;
    bool doubleSided_;
    std::vector<int> properties_;
};

// The property ids the renderer reads, resolved once.
namespace ShaderProperty {
int BaseMap();
int BaseColor();
int EmissionColor();
}  // namespace ShaderProperty

}  // namespace Engine
