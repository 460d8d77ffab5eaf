/*
 * Builds the run's interface from code: the canvas with score, progress, stars, buttons, fever
 * gauge and banner, plus the tap and coin effects and the camera rig. AddTemplates pairs each
 * template name with a builder that takes a parent and returns the root it made; BuildCameraRig is
 * called on its own. The builders share a few small helpers for placed nodes, panels, labels, bars
 * and spark bursts. Icons are rasterised from polygons once and then shared. Animation clips
 * address children by object name, so renaming such a node means changing its clip as well.
 */
#include "Art/RunInterface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Art/PanelArt.h"
#include "Engine/Anim/AnimationClip.h"
#include "Engine/Anim/Animator.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Math/Vector2.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/ParticleSystem.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"

using Engine::Color;
using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;

namespace {

// Both anchors get the same point, so `size` is the node's full size and `pos` an offset from that
// point of the parent. The score's anchor {0.5, 1} with pos {0, -120} puts it 120 units below the
// middle of the top edge.
RectTransform* Node(const char* name, Engine::Transform* parent, Vector2 anchor, Vector2 pos, Vector2 size) {
    auto* o = Engine::SceneObject::CreateWith<RectTransform>(name, parent);
    // The cast is unchecked: it relies on CreateWith having given the object a RectTransform.
    auto* rt = static_cast<RectTransform*>(o->transform());
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setAnchoredPosition(pos);
    rt->setSizeDelta(size);
    return rt;
}

// Sliced drawing keeps the corners round while the middle stretches, so a radius of half the side
// makes a circle: 42 for the 84 unit pause button. Touches are off so that plain decoration
// doesn't take them from what lies behind; buttons switch them back on through the returned image.
Engine::Image* Panel(RectTransform* rt, Color color, int radius) {
    auto* img = rt->gameObject()->AddComponent<Engine::Image>();
    img->setSprite(PanelArt::RoundedRect(radius));
    img->setType(Engine::Image::Type::Sliced);
    img->setColor(color);
    img->raycastTarget = false;
    return img;
}

// Overflow lets a text wider than its box run on in one line instead of wrapping, which matters
// for texts that grow, such as the score.
Engine::Text* Label(RectTransform* rt, const std::string& s, int size, Color color) {
    auto* t = rt->gameObject()->AddComponent<Engine::Text>();
    t->setText(s);
    t->setFontSize(size);
    t->setAlignment(Engine::TextAnchor::MiddleCenter);
    t->setHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    t->setColor(color);
    t->raycastTarget = false;
    return t;
}

// A filled bar: dark track with a bright fill on top that grows from the left.
Engine::Image* Bar(const char* name, const char* fillName, Engine::Transform* parent, Vector2 anchor,
                   Vector2 pos, Vector2 size, Color fill) {
    RectTransform* track = Node(name, parent, anchor, pos, size);
    Panel(track, Color::FromBytes(255, 255, 255, 60), static_cast<int>(size.y / 2));
    // The fill is the same size as the track and centred on it; progress shows through the fill
    // amount, from 0 to 1, not by resizing. The callers here drop the returned image, so
    // `fillName` is the handle left for finding it.
    RectTransform* f = Node(fillName, track, {0.5f, 0.5f}, {0, 0}, size);
    auto* img = f->gameObject()->AddComponent<Engine::Image>();
    img->setSprite(PanelArt::RoundedRect(static_cast<int>(size.y / 2)));
    img->setType(Engine::Image::Type::Filled);
    img->setFillMethod(Engine::Image::FillMethod::Horizontal);
    img->setFillOrigin(0);
    img->setFillAmount(0.0f);
    img->setColor(fill);
    img->raycastTarget = false;
    return img;
}

// Even-odd test: counts the edges crossed by a ray going right from the point, and an odd count
// means inside. For the crown and point (0.5, 0.3), the right side is crossed at x 0.928 and flips
// the result, the left side at 0.072 doesn't, so the point is inside. An empty polygon skips the
// loop and gives false.
bool InsidePolygon(const std::vector<Vector2>& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vector2 a = poly[i], b = poly[j];
        // The first condition also guards the division: it holds only when the ends lie on
        // different sides of y, so b.y - a.y can't be zero and horizontal edges are skipped.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Polygon in unit coordinates (0..1, y up), 4x4 supersampled.
std::shared_ptr<Engine::Sprite> DrawIcon(const std::vector<Vector2>& poly, Color color, const char* name) {
    constexpr int kSize = 64;
    auto tex = std::make_shared<Engine::Texture>(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int hits = 0;
            // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the texel in each direction.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (InsidePolygon(poly, (x + (sx + 0.5f) / 4) / kSize, (y + (sy + 0.5f) / 4) / kSize))
                        ++hits;
            // Coverage scales only the alpha, so translucent colours keep their own strength: 8
            // hits of 16 halve it. The colour itself stays the same even in empty texels, which
            // avoids a dark fringe when neighbours are blended.
            Color c = color;
            c.a *= hits / 16.0f;
            tex->SetPixel(x, y, c);
        }
    // Has to follow the last SetPixel, so that the finished pixels are what the sprite shows.
    tex->Apply();
    tex->name = name;
    return Engine::Sprite::Create(tex, name);
}

// Ten corners 36 degrees apart, starting straight up, with tips at radius 0.48 and notches at 0.2.
// A star reaches less far down than up, so it is lowered by 0.03 to look centred: it spans about
// 0.08 to 0.95 in height.
std::vector<Vector2> StarShape() {
    std::vector<Vector2> p;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 == 0 ? 0.48f : 0.2f;
        const float a = 3.14159265f / 2 + i * 3.14159265f / 5;
        p.push_back({0.5f + r * std::cos(a), 0.5f + r * std::sin(a) - 0.03f});
    }
    return p;
}

std::vector<Vector2> CrownShape() {
    return {{0.08f, 0.18f}, {0.92f, 0.18f}, {0.96f, 0.78f}, {0.72f, 0.5f},
            {0.5f, 0.88f},  {0.28f, 0.5f},  {0.04f, 0.78f}};
}

Engine::ParticleSystem* Sparks(Engine::SceneObject* o, Color color, int count, float speed) {
    auto* ps = o->AddComponent<Engine::ParticleSystem>();
    ps->main.loop = false;
    ps->main.duration = 0.6f;
    ps->main.playOnAwake = false;
    ps->main.startLifetime = {0.3f, 0.6f};
    ps->main.startSpeed = {speed * 0.5f, speed};
    ps->main.startSize = {0.04f, 0.09f};
    ps->main.startColor = Engine::ParticleSystem::ColorRange(color);
    ps->main.simulationSpace = Engine::ParticleSystem::SimulationSpace::World;
    // With no steady rate, the burst below is the sole source of particles.
    ps->emission.rateOverTime = 0;
    ps->emission.SetBursts({Engine::ParticleSystem::Burst{0, count, 1, 0.01f}});
    ps->shape.shapeType = Engine::ParticleSystem::ShapeType::Hemisphere;
    ps->shape.radius = 0.15f;
    return ps;
}

}  // namespace

void RunInterface::AddTemplates(GameArt::TemplateList& list, const ArtFittings& fittings) {
    // The fittings are captured by copy because the builder can run long after the caller's
    // reference has gone.
    list.emplace_back(kCanvasTemplate,
                      [fittings](Engine::Transform* parent) { return BuildCanvas(parent, fittings); });
    list.emplace_back(kTapTemplate, &RunInterface::BuildTapEffect);
    list.emplace_back(kTapFeverTemplate, &RunInterface::BuildTapFeverEffect);
    list.emplace_back(kCoinTemplate, &RunInterface::BuildCoinEffect);
}

// Both versions are drawn on the first call, whichever is asked for, and later calls share them.
// The dark one is the same shape in faint white, so swapping sprites doesn't shift the icon.
std::shared_ptr<Engine::Sprite> RunInterface::StarSprite(bool bright) {
    static auto on = DrawIcon(StarShape(), Color::FromBytes(255, 214, 64), "starBright");
    static auto off = DrawIcon(StarShape(), Color::FromBytes(255, 255, 255, 70), "starDark");
    return bright ? on : off;
}

// Cached in the same way as the stars.
std::shared_ptr<Engine::Sprite> RunInterface::CrownSprite(bool bright) {
    static auto on = DrawIcon(CrownShape(), Color::FromBytes(255, 196, 40), "crownBright");
    static auto off = DrawIcon(CrownShape(), Color::FromBytes(255, 255, 255, 70), "crownDark");
    return bright ? on : off;
}

Engine::SceneObject* RunInterface::BuildCanvas(Engine::Transform* parent, const ArtFittings& fittings) {
    auto* root = Engine::SceneObject::CreateWith<RectTransform>("GameCanvas", parent);
    // Under every panel, drawn and touched: its full-screen steering area would otherwise take
    // the taps meant for a dialog opened over the run (the revive offer, the results).
    root->AddComponent<Engine::Canvas>()->sortingOrder = kCanvasSortingOrder;
    // The whole 720x1280 layout stays in view and at its size on any screen: matched to the
    // width alone, a wide desktop window blew the score and stars up over the track.
    root->AddComponent<Engine::CanvasScaler>()->screenMatchMode =
        Engine::CanvasScaler::ScreenMatchMode::Expand;
    auto* rootRt = static_cast<RectTransform*>(root->transform());
    Engine::Transform* r = rootRt;

    // Steering: the whole screen, behind everything else.
    RectTransform* touch = Node("TouchArea", r, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Anchors at opposite corners with a zero size make the node fill its parent at any screen
    // size.
    touch->setAnchorMin({0, 0});
    touch->setAnchorMax({1, 1});
    auto* touchImg = touch->gameObject()->AddComponent<Engine::Image>();
    // Invisible, but there to be touched: unlike Panel, this leaves raycastTarget alone.
    touchImg->setColor({0, 0, 0, 0});
    // The callback is optional, and gets the object once its image is in place.
    if (fittings.steeringArea) fittings.steeringArea(touch->gameObject());

    const Color white = Color::FromBytes(250, 248, 240);
    // Score, large, top centre.
    RectTransform* score = Node("scoreText", r, {0.5f, 1.0f}, {0, -120}, {400, 90});
    Label(score, "0", 72, white);

    // Song progress under the score, with the three icons riding on it.
    RectTransform* progress = Node("progress", r, {0.5f, 1.0f}, {0, -190}, {440, 14});
    Bar("progressBg", "progressImg", progress, {0.5f, 0.5f}, {0, 0}, {440, 14},
        Color::FromBytes(120, 220, 255));
    RectTransform* stars = Node("stars", r, {0.5f, 1.0f}, {0, -232}, {440, 56});
    for (int i = 0; i < 3; ++i) {
        // Centres at x -146, 0 and 146, close to the middles of the three thirds of the 440 wide
        // bar.
        RectTransform* s = Node(("starImage" + std::to_string(i)).c_str(), stars, {0.5f, 0.5f},
                                {static_cast<float>(-146 + 146 * i), 0}, {48, 48});
        auto* img = s->gameObject()->AddComponent<Engine::Image>();
        // All three start unlit.
        img->setSprite(StarSprite(false));
        img->raycastTarget = false;
    }

    // Pause, top left.
    RectTransform* pause = Node("pauseButton", r, {0.0f, 1.0f}, {70, -70}, {84, 84});
    // Panel switched touches off; the button needs them to be pressed.
    Panel(pause, Color::FromBytes(0, 0, 0, 90), 42)->raycastTarget = true;
    // Bars 12 wide centred at -12 and 12 leave a gap of 12 between them.
    for (float x : {-12.0f, 12.0f}) {
        RectTransform* barRt = Node("bar", pause, {0.5f, 0.5f}, {x, 0}, {12, 36});
        Panel(barRt, white, 5);
    }
    pause->gameObject()->AddComponent<Engine::Button>();

    // Fever gauge and badge, top right.
    RectTransform* fever = Node("fever", r, {1.0f, 1.0f}, {-120, -70}, {180, 60});
    Bar("feverBg", "feverProgressBar", fever, {0.5f, 0.0f}, {0, 12}, {160, 16},
        Color::FromBytes(255, 120, 200));
    auto* sparkle = Engine::SceneObject::Create("feverParticle", fever);
    // Looping repeats the burst every 0.6 seconds once played, unlike the one-shot collect bursts
    // below.
    Sparks(sparkle, Color::FromBytes(255, 180, 230), 8, 1.0f)->main.loop = true;
    RectTransform* badge = Node("feverStatusObj", fever, {0.5f, 1.0f}, {0, -14}, {150, 40});
    Panel(badge, Color::FromBytes(255, 70, 160, 220), 20);
    Label(Node("label", badge, {0.5f, 0.5f}, {0, 0}, {150, 40}), "FEVER", 28, white);
    badge->gameObject()->SetActive(false);
    for (int i = 0; i < 2; ++i) {
        auto* c = Engine::SceneObject::Create("collectParticle" + std::to_string(i), fever);
        Sparks(c, i == 0 ? Color::FromBytes(255, 220, 90) : Color::FromBytes(140, 240, 255), 12, 2.0f);
    }

    // Start hint, lower middle.
    RectTransform* tips = Node("startTips", r, {0.5f, 0.3f}, {0, 0}, {520, 90});
    Panel(tips, Color::FromBytes(0, 0, 0, 110), 45);
    Label(Node("label", tips, {0.5f, 0.5f}, {0, 0}, {520, 90}), "Drag to start", 40, white);

    // Loop banner, centre, shown for two seconds at each loop.
    RectTransform* banner = Node("endlessSpeed", r, {0.5f, 0.62f}, {0, 0}, {560, 110});
    auto* anim = banner->gameObject()->AddComponent<Engine::Animator>();
    auto clip = std::make_shared<Engine::AnimationClip>("show");
    // A quick pop: from 0.6 up to 1.1, settling at 1 after 0.3 seconds. The clip scales the child
    // named "Endless", not the banner holding the animator, and doesn't hide anything, so ending
    // the display is up to whoever shows the banner.
    clip->SetScale("Endless", {{0.0f, {0.6f, 0.6f, 1}}, {0.2f, {1.1f, 1.1f, 1}}, {0.3f, {1, 1, 1}}});
    anim->AddState("show", clip);
    RectTransform* endless = Node("Endless", banner, {0.5f, 0.5f}, {0, 0}, {560, 110});
    Panel(endless, Color::FromBytes(30, 20, 60, 200), 30);
    Label(Node("Title", endless, {0.5f, 0.5f}, {-60, 0}, {300, 80}), "LOOP", 48,
          Color::FromBytes(255, 214, 64));
    Label(Node("Text", endless, {0.5f, 0.5f}, {110, 0}, {120, 80}), "1", 64, white);
    // Hidden until a loop is announced, whereas the start hint above begins visible.
    banner->gameObject()->SetActive(false);

    // Skin button, bottom right, and the (empty until filled) skin view.
    RectTransform* skinBtn = Node("skinViewBtn", r, {1.0f, 0.0f}, {-80, 90}, {100, 100});
    Panel(skinBtn, Color::FromBytes(0, 0, 0, 90), 50)->raycastTarget = true;
    auto* dot = Node("ball", skinBtn, {0.5f, 0.5f}, {0, 0}, {48, 48});
    Panel(dot, Color::FromBytes(255, 200, 90), 24);
    skinBtn->gameObject()->AddComponent<Engine::Button>();
    // Anchored to the bottom edge: centred at 220 and 360 tall, it covers heights 40 to 400.
    RectTransform* skinView = Node("skinView", r, {0.5f, 0.0f}, {0, 220}, {660, 360});
    Panel(skinView, Color::FromBytes(20, 22, 34, 230), 30);
    skinView->gameObject()->SetActive(false);

    // Touch bursts outside play: the whole screen, drawn over the panels shown above the run.
    RectTransform* clicks = Node("TouchEffect", r, {0.5f, 0.5f}, {0, 0}, {0, 0});
    clicks->setAnchorMin({0, 0});
    clicks->setAnchorMax({1, 1});
    auto* clickCanvas = clicks->gameObject()->AddComponent<Engine::Canvas>();
    // Without the override this nested canvas would sort with the root canvas, below the panels.
    clickCanvas->overrideSorting = true;
    clickCanvas->sortingOrder = kClickLayerOrder;
    if (fittings.clickLayer) fittings.clickLayer(clicks->gameObject());
    return root;
}

// The sparks sit on the root itself, so the returned object is the one to play.
Engine::SceneObject* RunInterface::BuildTapEffect(Engine::Transform* parent) {
    auto* o = Engine::SceneObject::Create("TapEffect", parent);
    Sparks(o, Color::FromBytes(200, 240, 255), 14, 1.5f);
    return o;
}

// Same build as the plain tap, but denser and faster: 22 sparks at up to 2.2 against 14 at up to
// 1.5.
Engine::SceneObject* RunInterface::BuildTapFeverEffect(Engine::Transform* parent) {
    auto* o = Engine::SceneObject::Create("TapFeverEffect", parent);
    Sparks(o, Color::FromBytes(255, 140, 220), 22, 2.2f);
    return o;
}

// The animator sits on the root and moves the child, so the root can be placed anywhere and the
// clip's positions stay relative to it.
Engine::SceneObject* RunInterface::BuildCoinEffect(Engine::Transform* parent) {
    auto* o = Engine::SceneObject::Create("CoinEffect", parent);
    auto* coin = Engine::SceneObject::Create("coin", o->transform());
    Sparks(coin, Color::FromBytes(255, 210, 60), 10, 1.0f);
    auto* anim = o->AddComponent<Engine::Animator>();
    auto clip = std::make_shared<Engine::AnimationClip>("get_coins");
    // Rises 0.5 in the first 0.4 seconds and just 0.1 in the last 0.2, slowing towards the top.
    clip->SetPosition("coin", {{0.0f, {0, 0, 0}}, {0.4f, {0, 0.5f, 0}}, {0.6f, {0, 0.6f, 0}}});
    // Grows to full size by 0.3 seconds, then shrinks to nothing exactly as the rise ends, so the
    // coin is gone without being switched off.
    clip->SetScale("coin", {{0.0f, {0.5f, 0.5f, 0.5f}}, {0.3f, {1, 1, 1}}, {0.6f, {0, 0, 0}}});
    anim->AddState("get_coins", clip);
    return o;
}

// Returns the rig, not the camera: moving it carries the camera and the particle emitter together.
Engine::Transform* RunInterface::BuildCameraRig(Engine::Transform* parent) {
    auto* rig = Engine::SceneObject::Create("bgCamera", parent);
    rig->transform()->setLocalEulerAngles({10, 0, 0});
    auto* line = rig->AddComponent<Engine::ParticleSystem>();
    line->main.loop = true;
    line->main.playOnAwake = false;
    line->main.startLifetime = 1.0f;
    line->main.startSpeed = 0.0f;
    line->main.startSize = {0.01f, 0.03f};
    line->main.startColor = Engine::ParticleSystem::ColorRange(Color::FromBytes(255, 255, 255, 120));
    // With a lifetime of one second, about 20 specks are alive at a time.
    line->emission.rateOverTime = 20;
    auto* camObj = Engine::SceneObject::Create("Main Camera", rig->transform());
    camObj->transform()->setLocalPosition({0, 1.4f, -2.6f});
    // Adds to the rig's own tilt about the same axis: 10 + 13 gives 23 degrees in all. The offset
    // above is turned by the rig too, so changing the rig's angle also shifts the camera.
    camObj->transform()->setLocalEulerAngles({13, 0, 0});
    auto* cam = camObj->AddComponent<Engine::Camera>();
    cam->fieldOfView = 60.0f;
    cam->clearFlags = Engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::FromBytes(18, 16, 40);
    return rig->transform();
}
