// The track's three colours in colour-blind mode, drawn in a real window (Xvfb + Mesa under CTest)
// and looked at as players with protanopia, deuteranopia and tritanopia see them: the read-back
// pixels go through the simulation matrices of Machado, Oliveira and Fernandes (2009) at full
// severity, in linear light. Under each, some of the three hues run together; yet every tile,
// decoy, colour-change tile and ball is still told apart by the shape of its pattern alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Art/ColorMarks.h"
#include "Art/RunArtwork.h"
#include "Art/RunTemplates.h"
#include "Engine/Core/App.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Platform/Sdl/SdlPlatform.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/RenderSystem.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {

// ---- Colour vision ----

struct Linear {
    float r = 0, g = 0, b = 0;
};

float ToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

struct Vision {
    const char* name;
    float m[3][3];
};

// Machado et al. 2009, severity 1.0, for linear RGB.
const Vision kNormal{"normal vision", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Vision kDeficiencies[] = {
    {"protanopia",
     {{0.152286f, 1.052583f, -0.204868f},
      {0.114503f, 0.786281f, 0.099216f},
      {-0.003882f, -0.048116f, 1.051998f}}},
    {"deuteranopia",
     {{0.367322f, 0.860646f, -0.227968f},
      {0.280085f, 0.672501f, 0.047413f},
      {-0.011820f, 0.042940f, 0.968881f}}},
    {"tritanopia",
     {{1.255528f, -0.076749f, -0.178779f},
      {-0.078411f, 0.930809f, 0.147602f},
      {0.004733f, 0.691367f, 0.303900f}}},
};

Linear Simulate(Color pixel, const Vision& v) {
    const float in[3] = {ToLinear(pixel.r), ToLinear(pixel.g), ToLinear(pixel.b)};
    float out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(v.m[i][0] * in[0] + v.m[i][1] * in[1] + v.m[i][2] * in[2], 0.0f, 1.0f);
    return {out[0], out[1], out[2]};
}

float Luminance(Linear c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// CIELAB lightness, chroma and hue angle (degrees) of a linear colour, D65 white.
struct Lch {
    float l = 0, c = 0, h = 0;
};
Lch ToLch(Linear c) {
    const float x = (0.4124f * c.r + 0.3576f * c.g + 0.1805f * c.b) / 0.95047f;
    const float y = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    const float z = (0.0193f * c.r + 0.1192f * c.g + 0.9505f * c.b) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    const float a = 500 * (f(x) - f(y)), b = 200 * (f(y) - f(z));
    float h = std::atan2(b, a) * 180.0f / 3.14159265f;
    if (h < 0) h += 360;
    return {116 * f(y) - 16, std::hypot(a, b), h};
}

float HueGap(float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

// ---- What is drawn ----

enum class Kind { Tile, Decoy, ColorChange, Ball };
const char* KindName(Kind k) {
    switch (k) {
        case Kind::Tile:
            return "tile";
        case Kind::Decoy:
            return "decoy";
        case Kind::ColorChange:
            return "colour-change tile";
        case Kind::Ball:
            return "ball";
    }
    return "?";
}

constexpr int kGrid = 32;  // masks are compared on this grid over each object's face
using Mask = std::array<bool, kGrid * kGrid>;

struct Piece {
    Kind kind;
    int color;
    Vector3 centre;    // of the face the camera sees
    Vector2 halfFace;  // half its width (x) and depth (z) that the masks look at
    float cellPixels;  // one pattern cell on screen
};

constexpr float kBallScale = 1.1f;
constexpr float kInkRatio = 0.6f;  // ink: darker than this share of the brightest pixel near it

class ColorBlindTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::ConfigureFromEnvironment(LogLevel::Warning);
        temp_ = std::make_unique<rhtest::TempDir>();
        Application::setPersistentDataPath(temp_->path());
        RenderSettings::Reset();
        SdlPlatform::Options o;
        o.width = 480;
        o.height = 640;
        o.title = "colour-blind track";
        std::string error;
        auto p = SdlPlatform::Create(o, &error);
        ASSERT_NE(p, nullptr) << error;
        app_ = std::make_unique<App>(std::move(p));
        // Straight down on the track, from above: x across, z along it (up the screen).
        auto* camObj = SceneObject::Create("Main Camera");
        camObj->tag = "MainCamera";
        camObj->transform()->setPosition({0, 10, 0});
        camObj->transform()->setEulerAngles({90, 0, 0});
        cam_ = camObj->AddComponent<Camera>();
        cam_->orthographic = true;
        cam_->orthographicSize = 3.2f;
        cam_->clearFlags = CameraClearFlags::SolidColor;
        cam_->backgroundColor = Color{0.05f, 0.04f, 0.12f, 1};
    }
    void TearDown() override {
        app_.reset();
        RenderSettings::Reset();
    }

    // Every kind in every colour, with or without the marks: a row of tiles, a row of decoys,
    // three colour-change tiles and a row of balls.
    void Lay(bool marked, int group) {
        for (SceneObject* o : laid_) Destroy(o);
        laid_.clear();
        pieces_.clear();
        app_->Frame();
        const float pxPerUnit = 640.0f / (2 * cam_->orthographicSize);
        const float xs[3] = {-1.2f, 0.0f, 1.2f};
        for (int c = 0; c < 3; ++c) {
            for (Kind kind : {Kind::Tile, Kind::Decoy}) {
                SceneObject* o = kind == Kind::Tile ? RunTemplates::BuildBlock(nullptr)
                                                    : RunTemplates::BuildBrokenBlock(nullptr);
                const Vector3 at{xs[c], 0, kind == Kind::Tile ? 2.3f : 1.3f};
                Place(o, at, RunArtwork::TileTexture(c, group, marked));
                pieces_.push_back({kind,
                                   c,
                                   at + Vector3{0, RunTemplates::kTileTop, 0},
                                   {RunTemplates::kTileWidth * 0.35f, RunTemplates::kTileDepth * 0.35f},
                                   RunTemplates::kTileWidth / RunArtwork::kTileCellsAcross * pxPerUnit});
            }
            SceneObject* wide = RunTemplates::BuildLongBlock(nullptr);
            const Vector3 at{0, 0, 0.3f - 0.85f * static_cast<float>(c)};
            Place(wide, at, RunArtwork::LongTileTexture(c, group, marked));
            pieces_.push_back({Kind::ColorChange,
                               c,
                               at + Vector3{0, RunTemplates::kTileTop, 0},
                               {RunTemplates::kLongTileWidth * 0.4f, RunTemplates::kTileDepth * 0.35f},
                               RunTemplates::kLongTileWidth / RunArtwork::kLongTileCellsAcross * pxPerUnit});

            SceneObject* ball = RunTemplates::BuildBall(nullptr);
            const Vector3 ballAt{xs[c], 0, -2.3f};
            ball->transform()->setPosition(ballAt);
            ball->transform()->setLocalScale(Vector3::one() * kBallScale);
            // The equator to the camera, as the ball shows it rolling along the track.
            ball->transform()->setEulerAngles({90, 0, 0});
            ball->GetComponent<MeshRenderer>()->material()->setMainTexture(
                RunArtwork::BallTexture(0, c, group, marked));
            laid_.push_back(ball);
            const float r = 0.5f * kBallScale;
            pieces_.push_back({Kind::Ball,
                               c,
                               ballAt + Vector3{0, r, 0},
                               {r * 0.62f, r * 0.62f},
                               3.14159265f * 2 * r / RunArtwork::kBallCellsAround * pxPerUnit});
        }
    }

    void Place(SceneObject* tile, Vector3 at, std::shared_ptr<Texture> texture) {
        tile->transform()->setPosition(at);
        tile->transform()->setLocalScale(Vector3::one());
        tile->transform()
            ->Find("top")
            ->gameObject()
            ->GetComponent<MeshRenderer>()
            ->material()
            ->setMainTexture(std::move(texture));
        laid_.push_back(tile);
    }

    PixelBuffer Render() {
        PixelBuffer img;
        app_->GetSystem<RenderSystem>().CaptureNextFrame([&](const PixelBuffer& i) { img = i; });
        app_->Frame();
        return img;
    }

    struct Box {
        int x0, y0, x1, y1;
    };
    Box ScreenBox(const Piece& p) const {
        const Vector3 a = cam_->WorldToScreenPoint(p.centre + Vector3{-p.halfFace.x, 0, -p.halfFace.y});
        const Vector3 b = cam_->WorldToScreenPoint(p.centre + Vector3{p.halfFace.x, 0, p.halfFace.y});
        return {static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)),
                static_cast<int>(std::max(a.x, b.x)), static_cast<int>(std::max(a.y, b.y))};
    }

    // Where the piece's face is inked, as the vision sees it, on the comparison grid.
    Mask InkMask(const PixelBuffer& img, const Piece& p, const Vision& v, float* inked = nullptr) const {
        const Box box = ScreenBox(p);
        const int w = box.x1 - box.x0 + 1, h = box.y1 - box.y0 + 1;
        std::vector<float> lum(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                lum[static_cast<size_t>(y * w + x)] =
                    Luminance(Simulate(img.GetPixel(box.x0 + x, box.y0 + y), v));
        const int reach = std::max(2, static_cast<int>(p.cellPixels * 0.75f));
        std::vector<bool> ink(lum.size());
        int count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float brightest = 0;
                for (int yy = std::max(0, y - reach); yy <= std::min(h - 1, y + reach); ++yy)
                    for (int xx = std::max(0, x - reach); xx <= std::min(w - 1, x + reach); ++xx)
                        brightest = std::max(brightest, lum[static_cast<size_t>(yy * w + xx)]);
                const bool dark = lum[static_cast<size_t>(y * w + x)] < kInkRatio * brightest;
                ink[static_cast<size_t>(y * w + x)] = dark;
                count += dark;
            }
        if (inked) *inked = static_cast<float>(count) / static_cast<float>(w * h);
        Mask m{};
        for (int gy = 0; gy < kGrid; ++gy)
            for (int gx = 0; gx < kGrid; ++gx) {
                const int x = std::min(w - 1, static_cast<int>((gx + 0.5f) * w / kGrid));
                const int y = std::min(h - 1, static_cast<int>((gy + 0.5f) * h / kGrid));
                m[static_cast<size_t>(gy * kGrid + gx)] = ink[static_cast<size_t>(y * w + x)];
            }
        return m;
    }

    // Mean colour of the piece's face as the vision sees it.
    Linear MeanColor(const PixelBuffer& img, Piece p, const Vision& v) const {
        p.halfFace = p.halfFace * 0.5f;
        const Box box = ScreenBox(p);
        Linear sum;
        int n = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const Linear c = Simulate(img.GetPixel(x, y), v);
                sum.r += c.r;
                sum.g += c.g;
                sum.b += c.b;
                ++n;
            }
        return {sum.r / n, sum.g / n, sum.b / n};
    }

    const Piece& Find(Kind kind, int color) const {
        for (const Piece& p : pieces_)
            if (p.kind == kind && p.color == color) return p;
        return pieces_.front();
    }

    std::unique_ptr<rhtest::TempDir> temp_;
    std::unique_ptr<App> app_;
    Camera* cam_ = nullptr;
    std::vector<SceneObject*> laid_;
    std::vector<Piece> pieces_;
};

float Overlap(const Mask& a, const Mask& b) {
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? static_cast<float>(both) / static_cast<float>(either) : 1.0f;
}

constexpr Kind kKinds[] = {Kind::Tile, Kind::Decoy, Kind::ColorChange, Kind::Ball};
constexpr const char* kColorNames[] = {"blue", "red", "yellow"};

}  // namespace

// Without the marks, colour is what tells the three apart, and under each deficiency it no longer
// does for at least one pair: the two come out in the same hue (within 20 degrees), or one of
// them with almost no hue at all, or with less than half the difference of hue and saturation
// that normal vision sees between them. With normal vision every pair stands well apart.
TEST_F(ColorBlindTrackTest, UnderEachDeficiencySomeColoursRunTogether) {
    for (int group : {0, 1}) {
        SCOPED_TRACE("texture set " + std::to_string(group));
        Lay(false, group);
        const PixelBuffer img = Render();
        ASSERT_FALSE(img.empty());
        auto colours = [&](const Vision& v) {
            std::array<Lch, 3> lch;
            for (int c = 0; c < 3; ++c) lch[c] = ToLch(MeanColor(img, Find(Kind::Tile, c), v));
            return lch;
        };
        // Distance in the plane of hue and saturation (CIELAB a*, b*), lightness left out.
        auto chromaGap = [](const Lch& a, const Lch& b) {
            const float ra = a.h * 3.14159265f / 180, rb = b.h * 3.14159265f / 180;
            return std::hypot(a.c * std::cos(ra) - b.c * std::cos(rb),
                              a.c * std::sin(ra) - b.c * std::sin(rb));
        };
        const auto normal = colours(kNormal);
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                EXPECT_GT(HueGap(normal[a].h, normal[b].h), 30.0f)
                    << kColorNames[a] << " and " << kColorNames[b];
                EXPECT_GT(std::min(normal[a].c, normal[b].c), 30.0f);
            }
        for (const Vision& v : kDeficiencies) {
            const auto seen = colours(v);
            std::string together;
            for (int a = 0; a < 3; ++a)
                for (int b = a + 1; b < 3; ++b) {
                    const bool sameHue = HueGap(seen[a].h, seen[b].h) < 20.0f;
                    const bool noHue = std::min(seen[a].c, seen[b].c) < 12.0f;
                    const bool faded = chromaGap(seen[a], seen[b]) < 0.5f * chromaGap(normal[a], normal[b]);
                    if (sameHue || noHue || faded)
                        together += std::string(kColorNames[a]) + "+" + kColorNames[b] + " ";
                }
            EXPECT_FALSE(together.empty()) << v.name << ": every pair still differs in colour";
        }
    }
}

// With the marks, each object's pattern, seen through each deficiency, matches the pattern of
// its own colour (as normal vision sees it) far better than any other: the shapes alone say
// which colour is which, on every kind of object, in both texture sets.
TEST_F(ColorBlindTrackTest, EveryPieceIsToldApartByItsPattern) {
    for (int group : {0, 1}) {
        SCOPED_TRACE("texture set " + std::to_string(group));
        Lay(true, group);
        const PixelBuffer img = Render();
        ASSERT_FALSE(img.empty());
        for (Kind kind : kKinds) {
            SCOPED_TRACE(KindName(kind));
            Mask reference[3];
            for (int c = 0; c < 3; ++c) {
                float inked = 0;
                reference[c] = InkMask(img, Find(kind, c), kNormal, &inked);
                EXPECT_GT(inked, 0.12f) << kColorNames[c] << " carries its pattern";
                EXPECT_LT(inked, 0.75f) << kColorNames[c] << " is not inked all over";
            }
            for (const Vision& v : kDeficiencies)
                for (int c = 0; c < 3; ++c) {
                    const Mask seen = InkMask(img, Find(kind, c), v);
                    int best = 0;
                    float score[3];
                    for (int r = 0; r < 3; ++r) {
                        score[r] = Overlap(seen, reference[r]);
                        if (score[r] > score[best]) best = r;
                    }
                    EXPECT_EQ(best, c) << v.name << ": the " << kColorNames[c] << " " << KindName(kind)
                                       << " reads as " << kColorNames[best];
                    EXPECT_GT(score[c], 0.6f) << v.name << ": the " << kColorNames[c] << " pattern is lost";
                    for (int r = 0; r < 3; ++r) {
                        if (r == c) continue;
                        EXPECT_GT(score[c] - score[r], 0.2f)
                            << v.name << ": the " << kColorNames[c] << " " << KindName(kind)
                            << " is near the " << kColorNames[r] << " pattern";
                    }
                }
        }
    }
}
