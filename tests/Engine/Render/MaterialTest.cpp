// Materials by shader property name, and how renderers share or own them.
#include <gtest/gtest.h>

#include "Engine/Core/SceneObject.h"
#include "Engine/Render/MeshFilter.h"
#include "Engine/Render/MeshRenderer.h"
#include "Support/TestSupport.h"

using namespace Engine;

// Checks that materials keep their values by shader property, that the shader sets the starting
// blend, and that the blend decides the render queue until one is set by hand. Those tests use
// Material alone. The renderer tests need the engine fixture because they attach components to
// scene objects. There, renderers share one material until material() is called on one of them,
// which gives it a copy that sharedMaterial() returns from then on.
TEST(MaterialTest, PropertiesByNameAndByIdAreTheSame) {
    Material m;
    int base = Shader::PropertyToID("_BaseColor");
    EXPECT_EQ(base, Shader::PropertyToID("_BaseColor"));
    EXPECT_NE(base, Shader::PropertyToID("_EmissionColor"));
    EXPECT_EQ(Shader::PropertyName(base), "_BaseColor");

    m.SetColor("_BaseColor", Color(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(m.GetColor(base), Color(0.2f, 0.4f, 0.6f, 0.8f));
    // color() reads the same slot as _BaseColor, just as mainTexture() below reads _BaseMap.
    EXPECT_EQ(m.color(), Color(0.2f, 0.4f, 0.6f, 0.8f));
    m.SetColor(Shader::PropertyToID("_EmissionColor"), Color::red());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::red());

    auto tex = Texture::Solid(Color::green());
    m.SetTexture(Shader::PropertyToID("_BaseMap"), tex);
    EXPECT_EQ(m.GetTexture("_BaseMap"), tex);
    EXPECT_EQ(m.mainTexture(), tex);

    m.SetFloat("_Smoothness", 0.25f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Smoothness"), 0.25f);
    // A second write to the same name must replace the first value, not sit behind it.
    m.SetFloat("_Smoothness", 0.75f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Smoothness"), 0.75f);
}

TEST(MaterialTest, UnsetValuesReadAsShaderDefaults) {
    Material m;
    EXPECT_EQ(m.GetColor("_BaseColor"), Color::white());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(0, 0, 0, 0));
    EXPECT_EQ(m.GetTexture("_BaseMap"), nullptr);
    // Even a name that was never set, on a material with no such value, reads as zero instead of
    // failing.
    EXPECT_FLOAT_EQ(m.GetFloat("_Anything"), 0.0f);
    // A scale of one leaves texture coordinates as they are; a zero default would squash them to a
    // single point.
    EXPECT_EQ(m.GetTextureScale("_BaseMap"), Vector2(1, 1));
}

TEST(MaterialTest, ShadersDeclareWhatTheyReadAndSetTheBlend) {
    struct Case {
        const char* shader;
        bool emission;
        BlendMode blend;
        bool transparent;
    };
    const Case cases[] = {
        {"Universal Render Pipeline/Lit", true, BlendMode::Opaque, false},
        {"Unlit", false, BlendMode::Opaque, false},
        {"Universal Render Pipeline/Particles/Unlit", true, BlendMode::Alpha, true},
        {"Sprites/Default", false, BlendMode::Alpha, true},
    };
    for (const Case& c : cases) {
        // Create copies the blend that suits the shader into the material, so the cases check it
        // without setting anything themselves.
        auto m = Material::Create(c.shader);
        EXPECT_TRUE(m->HasProperty("_BaseMap")) << c.shader;
        EXPECT_TRUE(m->HasProperty("_BaseColor")) << c.shader;
        EXPECT_EQ(m->HasProperty("_EmissionColor"), c.emission) << c.shader;
        EXPECT_EQ(m->blendMode, c.blend) << c.shader;
        EXPECT_EQ(m->transparent(), c.transparent) << c.shader;
    }
    // Find reports an unknown name with null, while Create below falls back to the lit shader and
    // logs the name.
    EXPECT_EQ(Shader::Find("No/Such/Shader"), nullptr);
    // The capture has to exist before Create runs, or the message would be missed.
    rhtest::LogCapture log;
    auto fallback = Material::Create("No/Such/Shader");
    EXPECT_EQ(fallback->shader(), Shader::Lit());
    EXPECT_TRUE(log.Contains("No/Such/Shader"));
}

TEST(MaterialTest, RenderQueueFollowsBlendUnlessSet) {
    Material m;
    EXPECT_EQ(m.renderQueue(), RenderQueue::Geometry);
    // The queue is worked out from the blend when read, so changing the field is enough.
    m.blendMode = BlendMode::Additive;
    EXPECT_EQ(m.renderQueue(), RenderQueue::Transparent);
    m.setRenderQueue(3100);
    EXPECT_EQ(m.renderQueue(), 3100);
    // The queue set by hand outranks the blend, so 3100 still stands after this line and
    // transparent() has to take it into account.
    m.blendMode = BlendMode::Opaque;
    EXPECT_TRUE(m.transparent());  // a transparent queue sorts it back to front
}

class RendererMaterialTest : public rhtest::EngineTest {};

TEST_F(RendererMaterialTest, MaterialIsAnInstanceAndSharedMaterialIsShared) {
    auto shared = Material::Create(Shader::Lit(), Color::blue());
    auto* a = SceneObject::Create("a")->AddComponent<MeshRenderer>(shared);
    auto* b = SceneObject::Create("b")->AddComponent<MeshRenderer>(shared);
    // Changing the shared material shows on both.
    a->sharedMaterial()->SetColor("_BaseColor", Color::green());
    EXPECT_EQ(b->sharedMaterial()->color(), Color::green());
    // The first material() call copies: the change stays on that renderer.
    auto own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->color(), Color::green());
    own->SetColor("_BaseColor", Color::red());
    // b still draws with the shared material, so red on a's copy may not leak into it.
    EXPECT_EQ(shared->color(), Color::green());
    EXPECT_EQ(a->material(), own);  // later calls return the same instance
    EXPECT_EQ(a->sharedMaterial(), own);
    // A renderer with no material still hands out one of its own.
    auto* c = SceneObject::Create("c")->AddComponent<MeshRenderer>();
    ASSERT_NE(c->material(), nullptr);
    c->material()->SetColor("_BaseColor", Color::black());
    // The default material stands in for many renderers. If c had been handed that one instead of
    // its own copy, this colour would have turned black for all of them.
    EXPECT_EQ(Renderer::DefaultMaterial()->color(), Color::white());
}
