/*
 * Draws the scene and the interface with OpenGL or OpenGL ES, keeping GPU copies of meshes and
 * textures that are uploaded again when their version changes. Create loads the entry points,
 * builds the programs and shared buffers and makes a warm-up pass, so a backend it returns is
 * ready to draw. A frame starts with BeginFrame, which sets the size and forgets cached state;
 * DrawCamera then runs per camera, and DrawUI goes on top. Blend and cull modes are cached in
 * fields, so code that changes the same GL state directly must also reset those fields. The GL
 * context must be current throughout, including in the destructor.
 */
#include "Engine/Render/GlBackend.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Engine/Core/Log.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/UIDrawList.h"

namespace Engine {
using namespace gl;

namespace {
// Attribute locations 0 to 3 must match the pointers set up in Init and MeshFor. uUvRect holds the
// offset in xy and the scale in zw. vDepth is the distance along the view axis, positive in front
// of the camera, and feeds the fog.
const char* kSceneVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform mat3 uNormalMat;
uniform vec4 uUvRect;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out float vDepth;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vNormal = uNormalMat * aNormal;
    vUv = aUv * uUvRect.zw + uUvRect.xy;
    vColor = aColor;
    vDepth = (uView * world).z;
}
)";

// Compiled twice, with and without LIT. uLightDir is the way the light travels, hence the minus
// sign, and back faces flip their normal so that both sides of a double-sided surface can be lit.
// Emission is added after lighting, so shade doesn't dim it, but before fog, so distance still
// hides it. With fog from 10 to 50, a point at depth 20 is a quarter fogged; the lower bound on
// the span avoids dividing by zero when start equals end.
const char* kSceneFs = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in float vDepth;
uniform sampler2D uBaseMap;
uniform vec4 uBaseColor;
uniform vec4 uEmission;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 uFogColor;
uniform vec3 uFogParams;  // start, end, on
out vec4 fragColor;
void main() {
    vec4 c = texture(uBaseMap, vUv) * uBaseColor * vColor;
#ifdef LIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float diffuse = max(dot(n, -uLightDir), 0.0);
    c.rgb *= uAmbient + uLightColor * diffuse;
#endif
    c.rgb += uEmission.rgb;
    if (uFogParams.z > 0.5) {
        float span = max(uFogParams.y - uFogParams.x, 1e-4);
        float f = clamp((vDepth - uFogParams.x) / span, 0.0, 1.0);
        c.rgb = mix(c.rgb, uFogColor.rgb, f);
    }
    fragColor = c;
}
)";

// Positions are in screen units with the origin at the bottom left: on a screen 800 wide, x = 400
// maps to 0, the middle of clip space.
const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// With uAlphaOnly set, the texture supplies only coverage and the vertex colour supplies the whole
// colour.
const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uAlphaOnly;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    if (uAlphaOnly > 0.5) t = vec4(1.0, 1.0, 1.0, t.a);
    fragColor = t * vColor;
}
)";

constexpr int kMeshStride = 12;  // position 3, normal 3, uv 2, colour 4
// Counted in frames: at 60 frames a second, about every four seconds.
constexpr uint64_t kSweepEvery = 240;

// Normals need the inverse transpose to stay perpendicular under uneven scale: stretching x by 2
// scales a normal's x by 0.5. The fragment shader normalizes the result, so its length doesn't
// matter.
void NormalMatrix(const Matrix4x4& model, float out[9]) {
    Matrix4x4 inv = model.inverse();
    // Inverse transpose of the upper 3x3, column-major.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) out[col * 3 + row] = inv(col, row);
}

// Only the sign is used: negative means the matrix mirrors, as a scale of (-1, 1, 1) does with -1,
// and this reverses the winding of triangles.
float Det3(const Matrix4x4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}
}  // namespace

std::unique_ptr<GlBackend> GlBackend::Create(GraphicsSurface& surface) {
    const char* missing = nullptr;
    // The loader takes a plain function; the surface it asks is the one being set up.
    static GraphicsSurface* s_surface = nullptr;
    // Assigned on each call, since a static's initializer runs only once; a later Create would
    // otherwise ask the first surface. A lambda without captures can still reach a static, which
    // lets it convert to a plain function pointer.
    s_surface = &surface;
    bool loaded = LoadFunctions([](const char* name) { return s_surface->GetProcAddress(name); }, &missing);
    if (!loaded) {
        Log::Error("Render", "GL entry point missing: ", missing ? missing : "?", "; drawing nothing");
        return nullptr;
    }
    std::unique_ptr<GlBackend> b(new GlBackend(surface.isGles()));
    // Must follow the loading of the entry points, since it already calls GL. On failure the
    // unique_ptr runs the destructor, which releases what was built so far.
    if (!b->Init()) return nullptr;
    b->WarmUp();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    Log::Info("Render", "GL ", version ? version : "?", " on ", renderer ? renderer : "?");
    return b;
}

GlBackend::GlBackend(bool gles) : gles_(gles) {}

GlBackend::~GlBackend() {
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    GLuint bufs[3] = {dynVbo_, dynIbo_, uiVbo_};
    glDeleteBuffers(3, bufs);
    GLuint vaos[2] = {dynVao_, uiVao_};
    glDeleteVertexArrays(2, vaos);
    if (lit_.id) glDeleteProgram(lit_.id);
    if (unlit_.id) glDeleteProgram(unlit_.id);
    if (ui_.id) glDeleteProgram(ui_.id);
}

// Returns the linked program, or 0 after logging the reason. The version line has to come first in
// the source, so the head is put together here and the shader bodies carry none; the defines
// follow it and precede the body.
GLuint GlBackend::Compile(const char* vsBody, const char* fsBody, const char* defines) {
    std::string head = gles_ ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    head += defines;
    auto stage = [&](GLenum type, const char* body) -> GLuint {
        GLuint s = glCreateShader(type);
        std::string src = head + body;
        const char* p = src.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            Log::Error("Render", "shader did not compile: ", log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = stage(GL_VERTEX_SHADER, vsBody);
    GLuint fs = stage(GL_FRAGMENT_SHADER, fsBody);
    // Both stages are compiled before this check, so one run logs the errors of both. The stage
    // that did compile has to be deleted here, as no program will own it.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // Deleting an attached shader only marks it; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(prog, sizeof log - 1, nullptr, log);
        Log::Error("Render", "shader did not link: ", log);
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

bool GlBackend::BuildProgram(Program& p, bool lit) {
    p.id = Compile(kSceneVs, kSceneFs, lit ? "#define LIT 1\n" : "");
    if (!p.id) return false;
    // A uniform the compiler dropped, such as the light in the unlit program, gives location -1.
    // GL ignores writes to -1, so DrawCamera can set both programs in the same way.
    auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.model = u("uModel");
    p.viewProj = u("uViewProj");
    p.view = u("uView");
    p.normalMat = u("uNormalMat");
    p.uvRect = u("uUvRect");
    p.baseColor = u("uBaseColor");
    p.emission = u("uEmission");
    p.baseMap = u("uBaseMap");
    p.lightDir = u("uLightDir");
    p.lightColor = u("uLightColor");
    p.ambient = u("uAmbient");
    p.fogColor = u("uFogColor");
    p.fogParams = u("uFogParams");
    // glUniform writes to the program in use, so it must be bound first. The sampler keeps unit 0
    // for the program's lifetime, and the draw calls bind textures to that unit.
    glUseProgram(p.id);
    glUniform1i(p.baseMap, 0);
    return true;
}

bool GlBackend::BuildUiProgram() {
    ui_.id = Compile(kUiVs, kUiFs, "");
    if (!ui_.id) return false;
    ui_.screen = glGetUniformLocation(ui_.id, "uScreen");
    ui_.tex = glGetUniformLocation(ui_.id, "uTex");
    ui_.alphaOnly = glGetUniformLocation(ui_.id, "uAlphaOnly");
    glUseProgram(ui_.id);
    glUniform1i(ui_.tex, 0);
    return true;
}

bool GlBackend::Init() {
    if (!BuildProgram(lit_, true) || !BuildProgram(unlit_, false) || !BuildUiProgram()) return false;
    // Stands in wherever a texture is null: multiplying by white leaves the material and vertex
    // colours unchanged.
    white_ = Texture::Solid(Color::white(), 2);
    white_->name = "white";

    glGenVertexArrays(1, &dynVao_);
    glGenBuffers(1, &dynVbo_);
    glGenBuffers(1, &dynIbo_);
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    // The vertex array remembers its index buffer, so DrawCamera can fill and draw indices after
    // binding only dynVao_. The GL_ARRAY_BUFFER binding isn't remembered, which is why it is bound
    // again before each upload.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo_);
    const GLsizei ds = sizeof(DynamicVertex);
    // Location 1, the normal, stays disabled because DynamicVertex has none; DrawCamera supplies
    // one constant normal instead.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ds,
                          reinterpret_cast<void*>(offsetof(DynamicVertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, ds, reinterpret_cast<void*>(offsetof(DynamicVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, ds,
                          reinterpret_cast<void*>(offsetof(DynamicVertex, color)));

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    // Position 2, uv 2, colour 4: the order in which DrawUI packs its floats.
    const GLsizei us = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);

    // Rows are packed without padding, both for uploads and for ReadPixels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Front faces wind clockwise on screen in the engine's left-handed space.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        Log::Error("Render", "GL set-up failed (error 0x", std::hex, err, ")");
        return false;
    }
    return true;
}

// Creates the GL texture on first use and replaces its pixels afterwards under the same id. Wrap
// and filter modes are applied only here, so changing them on a texture takes effect at its next
// upload. Leaves the texture bound.
void GlBackend::Upload(TexGpu& g, const Texture& t) {
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t.pixels().data());
    GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t.linearFilter) {
        // The mipmapped minifying filter needs the full chain, which must be rebuilt after every
        // change of the pixels.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // Has to be set even without mipmaps: GL's default minifying filter expects them, and a
        // texture lacking them would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    g.version = t.version();
}

GLuint GlBackend::TextureFor(const std::shared_ptr<Texture>& tex) {
    const std::shared_ptr<Texture>& t = tex ? tex : white_;
    // The map key is a bare address and the entry holds a weak reference, so the cache doesn't
    // keep a texture alive; Sweep deletes the GL copy once its owner is gone.
    TexGpu& g = textures_[t.get()];
    // A different object at a freed one's address, or new pixels: upload again.
    if (g.ref.lock() != t || g.version != t->version() || !g.id) {
        g.ref = t;
        Upload(g, *t);
    }
    return g.id;
}

GlBackend::MeshGpu* GlBackend::MeshFor(Mesh* m) {
    MeshGpu& g = meshes_[m];
    // Null for a mesh that no shared_ptr owns. Such an entry is checked by address and version
    // alone, Sweep passes over it, and its buffers stay until the destructor.
    std::shared_ptr<Mesh> owner = m->weak_from_this().lock();
    // An owned mesh is also compared by identity, because a new mesh may land on a freed one's
    // address with the same version number.
    bool stale = !g.vao || g.version != m->version() || (g.owned && g.ref.lock() != owner);
    if (!stale) return &g;
    g.ref = owner;
    g.owned = owner != nullptr;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    // Separate arrays are interleaved into one buffer. Normals, uv and colours may be shorter than
    // the vertex list; the vertices they don't reach get an up normal, zero uv and white.
    std::vector<float> v(m->vertices.size() * kMeshStride);
    for (size_t i = 0; i < m->vertices.size(); ++i) {
        float* o = &v[i * kMeshStride];
        Vector3 p = m->vertices[i];
        Vector3 n = i < m->normals.size() ? m->normals[i] : Vector3{0, 1, 0};
        Vector2 uv = i < m->uv.size() ? m->uv[i] : Vector2{};
        Color c = i < m->colors.size() ? m->colors[i] : Color::white();
        const float vals[kMeshStride] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        std::copy(vals, vals + kMeshStride, o);
    }
    // Indices past the vertex list would read outside the buffer: drop those triangles.
    std::vector<uint32_t> idx;
    idx.reserve(m->triangles.size());
    // Indices left over at the end that don't form a triangle are ignored: seven indices give two
    // triangles.
    for (size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
        uint32_t a = m->triangles[i], b = m->triangles[i + 1], c = m->triangles[i + 2];
        if (a < m->vertices.size() && b < m->vertices.size() && c < m->vertices.size())
            idx.insert(idx.end(), {a, b, c});
    }
    // Bound before the index buffer, because that binding is recorded in whichever vertex array is
    // current.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = kMeshStride * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    // Counts the indices that were kept, so it can be zero; DrawCamera then skips the draw.
    g.count = static_cast<GLsizei>(idx.size());
    g.version = m->version();
    return &g;
}

// Frees GPU copies whose mesh or texture no longer exists. erase returns the next entry, so the
// iterator moves on only when nothing was removed. The white texture stays, since the backend
// itself holds a reference.
void GlBackend::Sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owned && it->second.ref.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.ref.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Modes are 0 opaque, 1 alpha and 2 additive. The depth mask goes with the mode: blended surfaces
// are still tested against depth but don't write it, so they can't hide what is drawn behind them
// later. Code that calls glDepthMask itself must set blend_ to -1, or the early return would keep
// the wrong mask.
void GlBackend::SetBlend(int mode) {
    if (mode == blend_) return;
    blend_ = mode;
    if (mode == 0) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        return;
    }
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (mode == 1)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
}

void GlBackend::SetCull(bool on, bool mirrored) {
    // 0 is off, 1 normal winding, 2 mirrored. A mirrored model's front faces wind the other way,
    // so without the swap its outside would be culled and its inside shown.
    int want = on ? (mirrored ? 2 : 1) : 0;
    if (want == cull_) return;
    cull_ = want;
    if (!on) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glFrontFace(mirrored ? GL_CCW : GL_CW);
}

// Drivers may put off shader and state work until the first draw, which would show up as a stall.
// This draws a box with each pairing of four shaders, three blend modes and one or two sides, 24
// materials in all, plus a few interface quads. It needs the programs and the white texture from
// Init, and leaves the frame size at 1 by 1 until the next BeginFrame.
void GlBackend::WarmUp() {
    auto mesh = Mesh::Box();
    // The draw items hold raw pointers, so this list must outlive DrawCamera.
    std::vector<std::shared_ptr<Material>> mats;
    for (const char* shader : {"Lit", "Unlit", "Particles", "Sprites"}) {
        for (BlendMode blend : {BlendMode::Opaque, BlendMode::Alpha, BlendMode::Additive})
            for (bool twoSided : {false, true}) {
                auto m = Material::Create(shader);
                m->blendMode = blend;
                m->doubleSided = twoSided;
                mats.push_back(m);
            }
    }
    std::vector<DrawItem> items;
    for (auto& m : mats) {
        DrawItem it;
        it.mesh = mesh.get();
        it.material = m.get();
        items.push_back(it);
    }
    RenderView view;
    view.pixelRect = {0, 0, 1, 1};
    ClearState clear;
    clear.color = clear.depth = true;
    BeginFrame(1, 1);
    DrawCamera(view, clear, LightingState{}, items);
    UIDrawList ui;
    const Vector2 pos[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ui.AddQuad(white_, pos, uv, Color::white());
    ui.AddQuad(white_, pos, uv, Color::white(), true, {0, 0, 1, 1});
    ui.AddQuad(white_, pos, uv, Color::white(), false, {}, true);
    DrawUI({&ui}, 1, 1);
    glFinish();
    // The box's GPU copy goes with the next sweep; the frame's first clear hides the rest.
    dynamicVertices_ = 0;
}

void GlBackend::BeginFrame(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    dynamicVertices_ = 0;
    if (++frame_ % kSweepEvery == 0) Sweep();
    // Reported once: a driver that keeps failing would otherwise fill the log every frame.
    if (GLenum err = glGetError(); err != GL_NO_ERROR && !errorReported_) {
        errorReported_ = true;
        Log::Error("Render", "GL error 0x", std::hex, err, " during the last frame");
    }
    // -1 matches no mode, so the next SetBlend and SetCull are sure to reach GL whatever was
    // changed between frames.
    blend_ = cull_ = -1;
    // glClear obeys the scissor and the write masks, so leftovers from earlier drawing must be
    // undone before it. Parts of the window that no camera covers stay black.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width_, height_);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws the items in the order given, so they must arrive sorted. Each camera clears and draws
// within its own rectangle of the shared frame.
void GlBackend::DrawCamera(const RenderView& view, const ClearState& clear, const LightingState& light,
                           const std::vector<DrawItem>& items) {
    GLint x = static_cast<GLint>(std::floor(view.pixelRect.x)),
          y = static_cast<GLint>(std::floor(view.pixelRect.y));
    GLsizei w = static_cast<GLsizei>(std::ceil(view.pixelRect.width)),
            h = static_cast<GLsizei>(std::ceil(view.pixelRect.height));
    glViewport(x, y, w, h);
    if (clear.color || clear.depth) {
        // glClear ignores the viewport; only the scissor keeps it from wiping other cameras' parts
        // of the window.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glDepthMask(GL_TRUE);
        // The mask was just set behind SetBlend's back, so its cached mode no longer holds.
        blend_ = -1;
        glClearColor(clear.background.r, clear.background.g, clear.background.b, clear.background.a);
        glClear((clear.color ? GL_COLOR_BUFFER_BIT : 0) | (clear.depth ? GL_DEPTH_BUFFER_BIT : 0));
        glDisable(GL_SCISSOR_TEST);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    // Uniforms belong to a program, so what is constant for this camera goes to both. The fog
    // colour is missing here because it depends on each item's blend mode.
    for (Program* p : {&lit_, &unlit_}) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, view.viewProjection.data());
        glUniformMatrix4fv(p->view, 1, GL_FALSE, view.view.data());
        glUniform3f(p->lightDir, light.lightDirection.x, light.lightDirection.y, light.lightDirection.z);
        glUniform3f(p->lightColor, light.lightColor.r, light.lightColor.g, light.lightColor.b);
        glUniform3f(p->ambient, light.ambient.r, light.ambient.g, light.ambient.b);
        glUniform3f(p->fogParams, light.fogStart, light.fogEnd, light.fog ? 1.0f : 0.0f);
    }
    const Program* current = nullptr;
    glActiveTexture(GL_TEXTURE0);
    const int emissionId = ShaderProperty::EmissionColor();
    for (const DrawItem& it : items) {
        const Material* mat = it.material ? it.material : Renderer::DefaultMaterial().get();
        const Shader* sh = mat->shader().get();
        const Program* prog = (sh && sh->kind() == Shader::Kind::Lit) ? &lit_ : &unlit_;
        if (prog != current) {
            glUseProgram(prog->id);
            current = prog;
        }
        // An opaque blend mode still becomes alpha blending when the material reports itself
        // transparent.
        int blend = mat->blendMode == BlendMode::Opaque ? (mat->transparent() ? 1 : 0)
                                                        : (mat->blendMode == BlendMode::Alpha ? 1 : 2);
        SetBlend(blend);
        // Geometry built by a renderer is already in world space.
        Matrix4x4 model = it.mesh ? it.model : Matrix4x4::identity();
        SetCull(!mat->doubleSided, Det3(model) < 0);

        Color base = mat->color() * it.tint;
        glUniform4f(prog->baseColor, base.r, base.g, base.b, base.a);
        Color em = (sh && sh->HasProperty(emissionId)) ? mat->GetColor(emissionId) : Color(0, 0, 0, 0);
        glUniform4f(prog->emission, em.r, em.g, em.b, 0);
        // Additive colours fade out into the fog rather than towards the fog colour.
        Color fogColor = blend == 2 ? Color(0, 0, 0, 0) : light.fogColor;
        glUniform4f(prog->fogColor, fogColor.r, fogColor.g, fogColor.b, 1);
        Vector2 ts = mat->GetTextureScale(ShaderProperty::BaseMap()),
                to = mat->GetTextureOffset(ShaderProperty::BaseMap());
        // Folds two steps into one: the item's rectangle first, then the material's scale and
        // offset. Rectangle offset 0.5 and scale 0.5 with material scale 2 and offset 0.1 give
        // offset 1.1 and scale 1, so uv 1 lands on 2.1 either way.
        glUniform4f(prog->uvRect, it.uvRect.x * ts.x + to.x, it.uvRect.y * ts.y + to.y, it.uvRect.z * ts.x,
                    it.uvRect.w * ts.y);
        // The item's own texture wins over the material's. TextureFor may upload and bind on the
        // way, but it runs before this bind.
        glBindTexture(GL_TEXTURE_2D, TextureFor(it.texture ? it.texture : mat->mainTexture()));
        glUniformMatrix4fv(prog->model, 1, GL_FALSE, model.data());
        float nm[9];
        NormalMatrix(model, nm);
        glUniformMatrix3fv(prog->normalMat, 1, GL_FALSE, nm);

        if (it.mesh) {
            MeshGpu* g = MeshFor(it.mesh);
            if (!g || g->count == 0) continue;
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
        } else if (it.renderer) {
            // The scratch buffers are shared by all items, so old geometry must go first; clearing
            // keeps their memory for reuse.
            scratch_.Clear();
            it.renderer->BuildGeometry(view, it, scratch_);
            if (scratch_.indices.empty()) continue;
            dynamicVertices_ += static_cast<int>(scratch_.vertices.size());
            glBindVertexArray(dynVao_);
            // The constant normal for the disabled location 1. It is context state, not part of
            // the vertex array.
            glVertexAttrib4f(1, 0, 0, -1, 0);
            glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
            // Fresh storage for each draw lets the driver keep the old contents for draws still
            // pending instead of waiting for them.
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(scratch_.vertices.size() * sizeof(DynamicVertex)),
                         scratch_.vertices.data(), GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(scratch_.indices.size() * sizeof(uint32_t)),
                         scratch_.indices.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(scratch_.indices.size()), GL_UNSIGNED_INT,
                           nullptr);
        }
    }
    glBindVertexArray(0);
    // Turns depth writes back on, so a later depth clear isn't masked.
    SetBlend(0);
}

// Packs the vertices of all lists into one buffer, uploads it once, then draws each command as a
// range of it. Depth testing is off, so later lists and commands cover earlier ones. width and
// height give the extent of the interface's coordinates; zero or less falls back to the frame
// size.
void GlBackend::DrawUI(const std::vector<const UIDrawList*>& lists, int width, int height) {
    size_t total = 0;
    for (const UIDrawList* l : lists)
        for (const UIDrawCommand& c : l->commands) total += c.vertices.size();
    if (total == 0) return;
    uiScratch_.resize(total * 8);
    size_t o = 0;
    for (const UIDrawList* l : lists)
        for (const UIDrawCommand& c : l->commands)
            for (const UIVertex& v : c.vertices) {
                const float vals[8] = {v.position.x, v.position.y, v.uv.x,    v.uv.y,
                                       v.color.r,    v.color.g,    v.color.b, v.color.a};
                std::copy(vals, vals + 8, &uiScratch_[o]);
                o += 8;
            }
    // The last camera may have left a smaller viewport.
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    SetCull(false, false);
    SetBlend(1);
    glUseProgram(ui_.id);
    glUniform2f(ui_.screen, static_cast<float>(width > 0 ? width : width_),
                static_cast<float>(height > 0 ? height : height_));
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiScratch_.size() * sizeof(float)),
                 uiScratch_.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    GLint first = 0;
    for (const UIDrawList* l : lists)
        for (const UIDrawCommand& c : l->commands) {
            GLsizei n = static_cast<GLsizei>(c.vertices.size());
            if (n == 0) continue;
            if (c.clip) {
                if (c.clipRect.width <= 0 || c.clipRect.height <= 0) {
                    // Skipped vertices are still in the buffer, so the offset must move past them:
                    // with commands of 6, 12 and 6 vertices, the third starts at 18 even when the
                    // second is clipped away.
                    first += n;
                    continue;
                }
                glEnable(GL_SCISSOR_TEST);
                GLint sx = static_cast<GLint>(std::floor(c.clipRect.x)),
                      sy = static_cast<GLint>(std::floor(c.clipRect.y));
                // Rounding the far edge rather than the width keeps partly covered pixels: x =
                // 10.9 with width 5 spans 10 to 16, six pixels, where the width alone would give
                // five.
                glScissor(sx, sy, static_cast<GLsizei>(std::ceil(c.clipRect.x + c.clipRect.width)) - sx,
                          static_cast<GLsizei>(std::ceil(c.clipRect.y + c.clipRect.height)) - sy);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glUniform1f(ui_.alphaOnly, c.alphaTexture ? 1.0f : 0.0f);
            glBindTexture(GL_TEXTURE_2D, TextureFor(c.texture));
            glDrawArrays(GL_TRIANGLES, first, n);
            first += n;
        }
    // A scissor left on would limit the next clear.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    SetBlend(0);
}

// Copies the current frame as RGBA bytes, with rows from the bottom up as GL delivers them. The
// size is the one given to BeginFrame. On failure the buffer comes back empty, so no half-filled
// picture is passed on.
bool GlBackend::ReadPixels(PixelBuffer& out) {
    out.width = width_;
    out.height = height_;
    out.rgba.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    glFinish();
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        Log::Error("Render", "reading the frame back failed (GL error ", err, ")");
        out = {};
        return false;
    }
    return true;
}

}  // namespace Engine
