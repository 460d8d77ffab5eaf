#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "Engine/Render/GlFunctions.h"
#include "Engine/Render/GraphicsSurface.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/RenderBackend.h"
#include "Engine/Render/Texture.h"

namespace Engine {

class Material;

// Draws the render system's lists with OpenGL ES 3.0 (or desktop 3.3 core: the same shaders
// with another version line). Meshes and textures are uploaded on first use and again when
// their version changes; GPU copies of freed ones are released every few hundred frames.
class GlBackend : public RenderBackend {
public:
    // Null, with the reason logged, when the context lacks what the shaders need.
    static std::unique_ptr<GlBackend> Create(GraphicsSurface& surface);
    ~GlBackend() override;

    void BeginFrame(int width, int height) override;
    void DrawCamera(const RenderView& view, const ClearState& clear, const LightingState& light,
                    const std::vector<DrawItem>& items) override;
    void DrawUI(const std::vector<const UIDrawList*>& lists, int width, int height) override;
    bool ReadPixels(PixelBuffer& out) override;
    int dynamicVertices() const override { return dynamicVertices_; }

private:
    struct Program {
        GLuint id = 0;
        GLint model = -1, viewProj = -1, view = -1, normalMat = -1, uvRect = -1, baseColor = -1,
              emission = -1, baseMap = -1, lightDir = -1, lightColor = -1, ambient = -1, fogColor = -1,
              fogParams = -1;
    };
    struct UiProgram {
        GLuint id = 0;
        GLint screen = -1, tex = -1, alphaOnly = -1;
    };
    struct MeshGpu {
        std::weak_ptr<Mesh> ref;
        bool owned = false;  // the mesh is held by a shared_ptr, so its death can be seen
        GLuint vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        GLsizei count = 0;
    };
    struct TexGpu {
        std::weak_ptr<Texture> ref;
        GLuint id = 0;
        uint64_t version = 0;
    };

    explicit GlBackend(bool gles);
    bool Init();
    // Draws one tiny item through every program and state combination the lists use, so a
    // driver that compiles its shader variants at their first draw (Mesa's software rasteriser
    // takes a third of a second) does it now, before the first frame anyone sees.
    void WarmUp();
    bool BuildProgram(Program& p, bool lit);
    bool BuildUiProgram();
    GLuint Compile(const char* vs, const char* fs, const char* defines);
    MeshGpu* MeshFor(Mesh* m);
    GLuint TextureFor(const std::shared_ptr<Texture>& t);
    void Upload(TexGpu& g, const Texture& t);
    void SetBlend(int mode);  // 0 off, 1 alpha, 2 additive
    void SetCull(bool on, bool mirrored);
    void Sweep();

    bool gles_;
    Program lit_, unlit_;
    UiProgram ui_;
    GLuint dynVao_ = 0, dynVbo_ = 0, dynIbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0;
    std::unordered_map<const Mesh*, MeshGpu> meshes_;
    std::unordered_map<const Texture*, TexGpu> textures_;
    std::shared_ptr<Texture> white_;
    DynamicGeometry scratch_;
    std::vector<float> uiScratch_;
    int width_ = 0, height_ = 0;
    uint64_t frame_ = 0;
    int dynamicVertices_ = 0;
    int blend_ = -1;
    int cull_ = -1;
    bool errorReported_ = false;
};

}  // namespace Engine
