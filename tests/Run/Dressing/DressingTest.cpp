// Scene dressings: loading, particles by quality, colour schemes and their fades, camera field of
// view, and the asset table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Art/RunArtwork.h"
#include "Art/SceneArtwork.h"
#include "Art/SoundBarList.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Resources/Resources.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Profile/PlayerLocalData.h"
#include "Records/PrefKeys.h"
#include "Run/CameraSetting.h"
#include "Run/EffectManager.h"
#include "Run/GameQuality.h"
#include "Run/GameResources.h"
#include "Run/RunRandom.h"
#include "Run/SceneDressing.h"
#include "Support/TestSupport.h"

using Engine::Color;

namespace {

// Compares all four channels, alpha included, with a strict limit for each. The default suits
// colours set outright; tests that sample a running fade pass 0.03 instead.
bool Near(Color a, Color b, float eps = 1e-3f) {
    return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps &&
           std::fabs(a.a - b.a) < eps;
}

class DressingTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The quality level is cached on its first read, so a level left by an earlier test would
        // stay in force. Dropping it here lets the first read in the test find the High stored on
        // the next line.
        GameQuality::Reset();
        PlayerLocalData::SetQuality(QualityLevel::High);
        parent = Engine::SceneObject::Create("track")->transform();
        dressing.parent = parent;
        dressing.assets = GameResources::Shared();
    }
    void TearDown() override {
        // A source set by a test captures that test's locals by reference, so it has to be
        // replaced before anything draws again after the body has ended.
        RunRandom::SetSource({});
        GameQuality::Reset();
        EngineTest::TearDown();
    }
    Engine::Transform* parent = nullptr;
    SceneDressing dressing;
};

TEST_F(DressingTest, EverySetUpPicksOneOfTheFiveWhateverIndexIsGiven) {
    // The draw decides; the index handed over does not.
    struct Case {
        int handed;
        int drawn;
    };
    // The handed index is in range in three cases and outside it in two (-7 and 99); since the
    // draw decides, neither kind may be refused or clamped. The drawn values cover 0 to 4 once
    // each.
    for (Case c : {Case{0, 3}, Case{2, 0}, Case{4, 4}, Case{-7, 1}, Case{99, 2}}) {
        SCOPED_TRACE(c.handed);
        // Starts at a value that the expected draw cannot give, so the check for 5 also proves
        // that the source was asked at all.
        int range = -1;
        RunRandom::SetSource([&](int lo, int hi) {
            range = hi - lo;
            return lo + c.drawn;
        });
        EXPECT_EQ(dressing.LoadSceneObj(c.handed), c.drawn);
        EXPECT_EQ(range, 5);
        EXPECT_EQ(dressing.CurrentSceneIndex, c.drawn);
        ASSERT_TRUE(dressing.currentScene);
        EXPECT_EQ(dressing.currentScene->name(), "Scene" + std::to_string(c.drawn));
        EXPECT_FALSE(dressing.isCanRoll);
        Step();  // the replaced backdrop goes at the end of the frame
    }
    // Only the last backdrop is left.
    int backdrops = 0;
    // rfind with position 0 matches only at the start of the name, so this adds 1 for each child
    // whose name begins with "Scene" and ignores other children of the track.
    for (int i = 0; i < parent->childCount(); ++i)
        backdrops += parent->GetChild(i)->name().rfind("Scene", 0) == 0;
    EXPECT_EQ(backdrops, 1);
}

TEST_F(DressingTest, EveryDressingHasItsNamedNodesAndOnlyDressingTwoHasSoundBars) {
    for (int d = 0; d < SceneArtwork::kDressings; ++d) {
        SCOPED_TRACE(d);
        // On the first pass nothing has been loaded yet, so DestroyScene also has to cope with an
        // empty dressing.
        dressing.DestroyScene();
        ASSERT_TRUE(dressing.InitSceneData(d));
        EXPECT_TRUE(dressing.ground);
        EXPECT_TRUE(dressing.SceneParticle);
        EXPECT_TRUE(dressing.lineParticle);
        EXPECT_TRUE(dressing.lineFeverParticle);
        EXPECT_TRUE(dressing.xuancaiTransform);
        EXPECT_EQ(dressing.LineSprites().size(), 2u);
        EXPECT_EQ(dressing.blockPrefab, GameResources::Shared()->SceneDictionary.at(d).block);
        // Compares addresses: the dressing points into the shared asset table and holds no copy,
        // so the table has to outlive it.
        EXPECT_EQ(dressing.CurrentBlockColor, &GameResources::Shared()->blockColor);
        // The bar rows are optional references. Code that uses them must expect them to be empty
        // for dressings 0, 1, 3 and 4.
        EXPECT_EQ(static_cast<bool>(dressing.soundBarList), d == 2);
        EXPECT_EQ(static_cast<bool>(dressing.soundBarListMirror), d == 2);
    }
    // Dressing 2's rows make their 48 bars on their first frame.
    dressing.DestroyScene();
    ASSERT_TRUE(dressing.InitSceneData(2));
    Step();
    ASSERT_TRUE(dressing.soundBarList && dressing.soundBarListMirror);
    EXPECT_EQ(dressing.soundBarList->soundBarObjs.size(), 48u);
    EXPECT_EQ(dressing.soundBarListMirror->soundBarObjs.size(), 48u);
}

TEST_F(DressingTest, UnknownDressingIsRefusedAndNothingChanges) {
    ASSERT_TRUE(dressing.InitSceneData(1));
    // Kept to prove identity: an unknown index has to be turned down before the old backdrop is
    // torn down, not after, or this object would be gone or rebuilt.
    Engine::SceneObject* before = dressing.currentScene.get();
    rhtest::LogCapture log;
    EXPECT_FALSE(dressing.InitSceneData(9));
    EXPECT_EQ(dressing.currentScene.get(), before);
    EXPECT_EQ(dressing.CurrentSceneIndex, 1);
    EXPECT_TRUE(log.Contains("no scene dressing 9"));
}

TEST_F(DressingTest, SkinColoursAndCameraStartPosition) {
    Engine::SceneObject* rig = Engine::SceneObject::Create("bgCamera", parent);
    // A position away from the start, so that the y and z checks below can pass only if loading
    // moved the rig.
    rig->transform()->setLocalPosition({3, 3, 3});
    dressing.cameraNode = rig->transform();
    // Set before InitSceneData, because the skin is turned into a colour entry during that call.
    // Id 1003 gives ballColors[2], the third entry.
    dressing.ballSkinId = 1003;
    ASSERT_TRUE(dressing.InitSceneData(0));
    EXPECT_EQ(dressing.CurrentBallColor, &GameResources::Shared()->ballColors[2]);
    EXPECT_EQ(dressing.currentBallTextureGroup[1], GameResources::Shared()->ballColors[2].colorsGroup1[1]);
    EXPECT_EQ(dressing.currentTextureGroup[0], GameResources::Shared()->blockColor.colorsGroup1[0]);
    Engine::Vector3 p = rig->transform()->localPosition();
    EXPECT_FLOAT_EQ(p.y, dressing.cameraOrgPos.y);
    EXPECT_FLOAT_EQ(p.z, dressing.cameraOrgPos.z);
}

TEST_F(DressingTest, ParticlesShowOnlyAtHighQuality) {
    for (QualityLevel q : {QualityLevel::Low, QualityLevel::Mid, QualityLevel::High}) {
        SCOPED_TRACE(static_cast<int>(q));
        PlayerLocalData::SetQuality(q);
        // The new level takes effect only after the cache is dropped. Without this the second and
        // third passes would still run at the level read in the first.
        GameQuality::Reset();
        dressing.DestroyScene();
        ASSERT_TRUE(dressing.InitSceneData(3));
        // The argument true includes inactive objects. Below High the particle objects are
        // switched off, and a search of active ones alone would miss just those that the loop has
        // to check.
        auto all = dressing.currentScene->GetComponentsInChildren<Engine::ParticleSystem>(true);
        // Keeps the loop below from passing on an empty or short list.
        ASSERT_GE(all.size(), 3u);
        for (auto* ps : all) EXPECT_EQ(ps->gameObject()->activeSelf(), q == QualityLevel::High) << ps->name();
        EXPECT_EQ(dressing.lineParticle->gameObject()->activeSelf(), q == QualityLevel::High);
    }
}

TEST_F(DressingTest, QualityIsReadOnceAndDefaultsToHigh) {
    EXPECT_EQ(GameQuality::Level(), QualityLevel::High);
    PlayerLocalData::SetQuality(QualityLevel::Low);
    EXPECT_EQ(GameQuality::Level(), QualityLevel::High);  // cached
    GameQuality::Reset();
    EXPECT_EQ(GameQuality::Level(), QualityLevel::Low);
    // The stored value was Low, so the High read after this can come only from the default for a
    // missing key.
    Engine::PlayerPrefs::DeleteKey(PrefKeys::PlayerQualityLevel);
    GameQuality::Reset();
    EXPECT_EQ(GameQuality::Level(), QualityLevel::High);
}

TEST_F(DressingTest, SchemesAreIndexedByColourPlusThreeTimesSet) {
    auto assets = GameResources::Shared();
    for (int d = 0; d < SceneArtwork::kDressings; ++d) {
        const SceneAsset& a = assets->SceneDictionary.at(d);
        ASSERT_EQ(a.colorConfig.size(), 6u);
        // Holds the exact line colours, so a size of 6 at the end means that no two schemes of a
        // dressing share one.
        std::set<std::tuple<float, float, float>> distinct;
        for (int g = 0; g < 2; ++g)
            for (int c = 0; c < 3; ++c) {
                // The three colours of set 0 fill slots 0 to 2 and those of set 1 fill 3 to 5:
                // colour 1 of set 1 is 1 + 3 * 1 = 4.
                const SceneColor& sc = a.colorConfig[static_cast<size_t>(c + 3 * g)];
                ASSERT_FALSE(sc.spriteRenderColors.empty());
                ASSERT_FALSE(sc.materialStructs.empty());
                // The scheme's line colour leans the way the tile colour of that slot does.
                Color line = sc.spriteRenderColors[0].color, tile = RunArtwork::TileColor(c, g);
                // Gives 0 for red, 1 for green and 2 for blue. A tie goes to the earlier channel,
                // so (0.5, 0.5, 0.2) counts as red. Only the leaning is compared, as line and tile
                // need not have the same shade.
                auto strongest = [](Color k) { return k.r >= k.g && k.r >= k.b ? 0 : (k.g >= k.b ? 1 : 2); };
                EXPECT_EQ(strongest(line), strongest(tile)) << "dressing " << d << " scheme " << c + 3 * g;
                distinct.insert({line.r, line.g, line.b});
                for (const auto& ms : sc.materialStructs) EXPECT_TRUE(ms.material);
            }
        EXPECT_EQ(distinct.size(), 6u);
    }
}

// Adds a loaded dressing and the effect manager to the fixture. Each test calls Load first, then
// SetDefaultColor to get a known starting scheme, and only then SwitchColor.
class ColourTest : public DressingTest {
protected:
    void Load(int d) {
        ASSERT_TRUE(dressing.InitSceneData(d));
        Step();  // sound bars are made on their first frame
        fx = EffectManager::Instance();
        ASSERT_NE(fx, nullptr);
    }
    // Null until Load has run.
    EffectManager* fx = nullptr;
};

TEST_F(ColourTest, DefaultColourAppliesTheSchemeAtOnce) {
    Load(2);
    const SceneColor& sc = EffectManager::sceneObj->colorConfig[4];
    // No frame is stepped between this call and the checks, so the colours have to be in place
    // when it returns.
    fx->SetDefaultColor(4, dressing.LineSprites(), dressing.SoundBars(), dressing.SoundBarsMirror());
    EXPECT_EQ(fx->defaultColorIndex(), 4);
    for (const auto& ms : sc.materialStructs) EXPECT_TRUE(Near(ms.material->color(), ms.color));
    for (auto* sr : dressing.LineSprites()) EXPECT_TRUE(Near(sr->color, sc.spriteRenderColors[0].color));
    SoundBarList* bars = dressing.SoundBars();
    ASSERT_EQ(bars->soundBarObjs.size(), 48u);
    // Bar i samples the gradient at (i + 1) / 48: bar 0 at about 0.021, bar 23 at 0.5 and bar 47
    // at exactly 1. The mirrored row uses the same position for the same index and is not
    // reversed.
    for (int i : {0, 23, 47}) {
        Color want = sc.soundBarGradient.Evaluate(static_cast<float>(i + 1) / 48.0f);
        EXPECT_TRUE(Near(bars->soundBarObjs[static_cast<size_t>(i)]->Cube()->color, want)) << i;
        EXPECT_TRUE(
            Near(dressing.SoundBarsMirror()->soundBarObjs[static_cast<size_t>(i)]->Cube()->color, want))
            << i;
    }
}

TEST_F(ColourTest, ColourChangeFadesEveryMaterialLinearlyOverTwoSeconds) {
    Load(0);
    // Dressing 0 has no sound bars, so both rows are passed as null, which the colour calls have
    // to accept.
    fx->SetDefaultColor(0, dressing.LineSprites(), nullptr, nullptr);
    const SceneColor& from = EffectManager::sceneObj->colorConfig[0];
    const SceneColor& to = EffectManager::sceneObj->colorConfig[2];
    fx->SwitchColor(*GameResources::Shared(), 2, dressing.LineSprites(), nullptr, nullptr);
    // Half of the two seconds, where a linear fade is at 0.5. The wider tolerance allows for the
    // fade being sampled on a frame and not at the exact moment.
    StepSeconds(1.0);
    for (size_t k = 0; k < to.materialStructs.size(); ++k) {
        // The start colour comes from one scheme and the material from the other, at the same k.
        // This works because the schemes of a dressing list the same materials in the same order;
        // a reordered list would break the fade.
        Color mid = Color::Lerp(from.materialStructs[k].color, to.materialStructs[k].color, 0.5f);
        EXPECT_TRUE(Near(to.materialStructs[k].material->color(), mid, 0.03f)) << k;
    }
    Color lineMid = Color::Lerp(from.spriteRenderColors[0].color, to.spriteRenderColors[0].color, 0.5f);
    EXPECT_TRUE(Near(dressing.LineSprites()[0]->color, lineMid, 0.03f));
    // Brings the total to 2.1 s, just past the end, so the target has to be reached within the
    // strict tolerance.
    StepSeconds(1.1);
    for (const auto& ms : to.materialStructs) EXPECT_TRUE(Near(ms.material->color(), ms.color));
    EXPECT_TRUE(Near(dressing.LineSprites()[1]->color, to.spriteRenderColors[0].color));
}

TEST_F(ColourTest, SoundBarsOfDressingTwoFadeWithTheScheme) {
    Load(2);
    SoundBarList* rows[] = {dressing.SoundBars(), dressing.SoundBarsMirror()};
    fx->SetDefaultColor(1, dressing.LineSprites(), rows[0], rows[1]);
    const SceneColor& from = EffectManager::sceneObj->colorConfig[1];
    const SceneColor& to = EffectManager::sceneObj->colorConfig[3];
    fx->SwitchColor(*GameResources::Shared(), 3, dressing.LineSprites(), rows[0], rows[1]);
    StepSeconds(1.0);
    for (SoundBarList* row : rows)
        for (int i : {0, 30}) {
            float t = static_cast<float>(i + 1) / 48.0f;
            // Each bar blends between two sampled colours, one from each gradient at its own
            // position; bar 30 samples both at 31 / 48, about 0.646.
            Color mid = Color::Lerp(from.soundBarGradient.Evaluate(t), to.soundBarGradient.Evaluate(t), 0.5f);
            EXPECT_TRUE(Near(row->soundBarObjs[static_cast<size_t>(i)]->Cube()->color, mid, 0.03f)) << i;
        }
    StepSeconds(1.1);
    EXPECT_TRUE(Near(rows[1]->soundBarObjs[47]->Cube()->color, to.soundBarGradient.Evaluate(1.0f)));
}

TEST_F(ColourTest, ANewerChangeTakesOverAFadeStillRunning) {
    Load(4);
    fx->SetDefaultColor(0, dressing.LineSprites(), nullptr, nullptr);
    fx->SwitchColor(*GameResources::Shared(), 1, dressing.LineSprites(), nullptr, nullptr);
    // A quarter of the first fade is done when the second begins. It would have ended at 2.0 s and
    // the second ends at 2.5 s, so by the check at 2.7 s both times have run out and the newer
    // scheme must be the one left.
    StepSeconds(0.5);
    fx->SwitchColor(*GameResources::Shared(), 5, dressing.LineSprites(), nullptr, nullptr);
    StepSeconds(2.2);
    for (const auto& ms : EffectManager::sceneObj->colorConfig[5].materialStructs)
        EXPECT_TRUE(Near(ms.material->color(), ms.color));
}

TEST_F(ColourTest, SchemeOutsideTheTableIsLoggedAndIgnored) {
    Load(1);
    fx->SetDefaultColor(3, dressing.LineSprites(), nullptr, nullptr);
    Color before = dressing.LineSprites()[0]->color;
    rhtest::LogCapture log;
    // The first index past the table, which holds schemes 0 to 5. Scheme 3 was applied beforehand
    // so that there is a known colour to keep.
    fx->SetDefaultColor(6, dressing.LineSprites(), nullptr, nullptr);
    EXPECT_TRUE(log.Contains("no colour scheme 6"));
    EXPECT_TRUE(Near(dressing.LineSprites()[0]->color, before));
}

TEST_F(DressingTest, FieldOfViewFollowsTheScreenShape) {
    CameraSetting setting;
    struct Case {
        int w, h;
        float fov;
    };
    // The portrait values lie on one line, 9 + 20.25 * height / width: 1920 / 1080 gives 45, 2048
    // / 1536 gives 36 and 2340 / 1080 = 2.1667 gives 52.875. The two landscape shapes do not
    // follow it and expect 45, where the line would give about 20.4.
    for (Case c :
         {Case{1080, 1920, 45.0f}, Case{1080, 2400, 54.0f}, Case{1536, 2048, 36.0f},
          Case{1080, 2340, 52.875f}, Case{720, 1280, 45.0f}, Case{1600, 900, 45.0f}, Case{1920, 1080, 45.0f}})
        EXPECT_NEAR(setting.FieldOfView(c.w, c.h), c.fov, 1e-3f) << c.w << "x" << c.h;

    // The screen size has to be set before the frame is stepped, since the component applies the
    // field of view to the camera on its own object during that frame.
    platform().setScreenSize(1080, 2340);
    Engine::SceneObject* o = Engine::SceneObject::Create("cam");
    auto* cam = o->AddComponent<Engine::Camera>();
    o->AddComponent<CameraSetting>();
    Step();
    EXPECT_NEAR(cam->fieldOfView, 52.875f, 1e-3f);
}

TEST_F(DressingTest, AssetTableListsTheDressingsByIndexOnce) {
    // A table of its own, so that the changes below do not reach the shared one. Its dictionary is
    // already filled when construction ends.
    GameResources table;
    ASSERT_EQ(table.SceneDictionary.size(), 5u);
    for (int d = 0; d < 5; ++d) EXPECT_EQ(table.SceneDictionary.at(d).scene, SceneArtwork::SceneTemplate(d));
    // The enable step fills an empty dictionary only.
    table.sceneObjects.push_back(table.sceneObjects[0]);
    // The copy gets an index no other entry uses. The first build must leave it out because the
    // dictionary still has five entries; after the clear the same call picks it up.
    table.sceneObjects.back().index = 7;
    table.BuildDictionary();
    EXPECT_EQ(table.FindScene(7), nullptr);
    table.SceneDictionary.clear();
    table.BuildDictionary();
    EXPECT_NE(table.FindScene(7), nullptr);
    for (auto* s : {table.starBrightSprite.get(), table.starDarkSprite.get(), table.crownBrightSprite.get(),
                    table.crownDarkSprite.get()})
        ASSERT_NE(s, nullptr);
    for (const std::string& t :
         {table.tapSystem, table.tapFeverSystem, table.starSystem, table.brokenSystem, table.clearSystem,
          table.allComboSystem, table.coinGameObject, table.extraCoin}) {
        // The effects are held as template names, so a misspelt or unregistered one shows up only
        // when it is instantiated. The message names the one that failed.
        Engine::SceneObject* o = Engine::Resources::Instantiate(t);
        EXPECT_NE(o, nullptr) << t;
    }
}

}  // namespace
