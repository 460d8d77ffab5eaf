// Per-frame cost of the interface: layout and draw-list build of a 200-element screen (panels of
// sliced backgrounds, labels, buttons, progress bars and a scrolling list), headless.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Platform/Headless/HeadlessPlatform.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/ScrollRect.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/UISystem.h"

using namespace Engine;

namespace {

// CreateWith gives the new object a RectTransform as its transform, which is what makes the
// static_cast valid; the cast itself checks nothing. A sizeDelta is added to the span between the
// anchors, so anchors {0, 0} to {1, 1} with size {-40, -40} give a rectangle 40 units smaller than
// its parent, while equal anchors make the size absolute.
RectTransform* Rect(const std::string& name, Transform* parent, Vector2 aMin, Vector2 aMax, Vector2 pos,
                    Vector2 size) {
    auto* rt = static_cast<RectTransform*>(SceneObject::CreateWith<RectTransform>(name, parent)->transform());
    rt->setAnchorMin(aMin);
    rt->setAnchorMax(aMax);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(pos);
    return rt;
}

// The pointers do not own anything: the objects belong to the scene of the running App, so a
// Screen200 may only be used while that App lives. Build() leaves 4 counters, 8 bars (a bar and a
// ring per panel) and 24 movers (one icon per button) here.
struct Screen200 {
    std::vector<Text*> counters;
    std::vector<Image*> bars;
    std::vector<RectTransform*> movers;
    // Counts Image and Text components only. Canvas, groups, buttons, the mask and empty
    // containers are left out, so the number of scene objects differs from it.
    int elements = 0;
};

// Builds the interface and returns its animated parts.
Screen200 Build() {
    Screen200 s;
    auto* root = SceneObject::CreateWith<RectTransform>("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    auto tex = std::make_shared<Texture>(64, 64);
    auto sliced = Sprite::Create(tex, "panel");
    sliced->border = {12, 12, 12, 12};
    auto icon = Sprite::Create(tex, "icon");
    // Wraps the creation of a graphic, adds one to the total and hands the pointer back, so it
    // fits inside a chained call for both Image and Text. A graphic created without it would make
    // the row loop below overshoot 200.
    auto count = [&s](auto* c) {
        ++s.elements;
        return c;
    };
    // Four panels: background, title, six buttons with labels, a progress bar, a counter.
    for (int p = 0; p < 4; ++p) {
        // All four panels fill the same area and lie over one another. Each adds 23 elements:
        // background, title, 6 buttons of 3 graphics, bar, ring and counter, which makes 92 for
        // the four.
        auto* panel = Rect("panel", root->transform(), {0, 0}, {1, 1}, {0, 0}, {-40, -40});
        panel->gameObject()->AddComponent<CanvasGroup>();
        auto* bg = count(panel->gameObject()->AddComponent<Image>());
        bg->setSprite(sliced);
        bg->setType(Image::Type::Sliced);
        auto* title = count(
            Rect("title", panel, {0, 1}, {1, 1}, {0, -60}, {-40, 80})->gameObject()->AddComponent<Text>());
        title->setText("Panel title " + std::to_string(p));
        title->setFontSize(44);
        title->setAlignment(TextAnchor::MiddleCenter);
        for (int b = 0; b < 6; ++b) {
            // The buttons stand 110 apart and are 90 high, leaving gaps of 20: y runs 300, 190,
            // 80, -30, -140, -250.
            auto* br = Rect("button", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300.0f - b * 110}, {400, 90});
            auto* img = count(br->gameObject()->AddComponent<Image>());
            img->setSprite(sliced);
            img->setType(Image::Type::Sliced);
            br->gameObject()->AddComponent<Button>();
            auto* label =
                count(Rect("Text", br, {0, 0}, {1, 1}, {0, 0}, {0, 0})->gameObject()->AddComponent<Text>());
            label->setText("Button " + std::to_string(b));
            label->setFontSize(32);
            label->setAlignment(TextAnchor::MiddleCenter);
            auto* ic = count(Rect("icon", br, {0, 0.5f}, {0, 0.5f}, {50, 0}, {60, 60})
                                 ->gameObject()
                                 ->AddComponent<Image>());
            ic->setSprite(icon);
            // Kept for the animated benchmark, which shifts the icons sideways around this same x
            // of 50.
            s.movers.push_back(ic->rectTransform());
        }
        auto* bar = count(
            Rect("bar", panel, {0.1f, 0}, {0.9f, 0}, {0, 120}, {0, 30})->gameObject()->AddComponent<Image>());
        bar->setSprite(icon);
        bar->setType(Image::Type::Filled);
        bar->setFillMethod(Image::FillMethod::Horizontal);
        s.bars.push_back(bar);
        auto* ring = count(
            Rect("ring", panel, {1, 1}, {1, 1}, {-80, -80}, {100, 100})->gameObject()->AddComponent<Image>());
        ring->setSprite(icon);
        ring->setType(Image::Type::Filled);
        s.bars.push_back(ring);
        auto* counter = count(
            Rect("counter", panel, {0, 0}, {1, 0}, {0, 60}, {0, 50})->gameObject()->AddComponent<Text>());
        counter->setFontSize(36);
        s.counters.push_back(counter);
    }
    // A scrolling list of rows (cover, name, artist, favourite), most of them outside the view.
    auto* view = Rect("list", root->transform(), {0, 0}, {1, 0.6f}, {0, 0}, {0, 0});
    view->gameObject()->AddComponent<RectMask2D>();
    // Fully transparent, yet it counts as an element, so the rows start from 93.
    count(view->gameObject()->AddComponent<Image>())->setColor(Color::clear());
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    auto* content = Rect("content", view, {0, 1}, {1, 1}, {0, 0}, {0, 0});
    // With the pivot on the top edge the content grows downwards when its height is set after the
    // loop, and the rows, anchored to that edge, keep their places.
    content->setPivot({0.5f, 1});
    scroll->setContent(content);
    int row = 0;
    // Fills the screen up to exactly 200, whatever the panels used. From 93, 26 full rows of 4
    // graphics reach 197, and a 27th row takes the last 3: background, cover and name, without an
    // artist. The checks inside the body are what stop a row halfway; changing the panels shifts
    // the cut by itself.
    while (s.elements < 200) {
        // Rows are 150 high on a pitch of 160: row 0 is centred at -80 and row 1 at -240, which
        // leaves 10 between neighbours.
        auto* r = Rect("row", content, {0, 1}, {1, 1}, {0, -80.0f - row * 160}, {-20, 150});
        count(r->gameObject()->AddComponent<Image>())->setSprite(sliced);
        if (s.elements < 200)
            count(Rect("cover", r, {0, 0.5f}, {0, 0.5f}, {80, 0}, {120, 120})
                      ->gameObject()
                      ->AddComponent<Image>())
                ->setSprite(icon);
        if (s.elements < 200) {
            auto* name = count(
                Rect("name", r, {0, 0.5f}, {1, 1}, {80, 0}, {-200, 0})->gameObject()->AddComponent<Text>());
            name->setText("Song number " + std::to_string(row));
            name->setFontSize(34);
        }
        if (s.elements < 200) {
            auto* artist = count(
                Rect("artist", r, {0, 0}, {1, 0.5f}, {80, 0}, {-200, 0})->gameObject()->AddComponent<Text>());
            artist->setText("Artist " + std::to_string(row));
            artist->setFontSize(26);
        }
        ++row;
    }
    // The height is known only once the rows are counted: 27 rows give 27 * 160 = 4320.
    content->setSizeDelta({0, row * 160.0f});
    return s;
}

// Everything a benchmark needs before its timed loop. Constructing it replaces no state by hand:
// the App must come first because Build() creates objects in its scene, and it must outlive the
// pointers kept in screen.
struct Fixture {
    Fixture() {
        Log::SetConsoleLevel(LogLevel::Error);
        Resources::SetRoot(std::string(RH_BIN_DIR) + "/Resources");
        app = std::make_unique<App>(std::make_unique<HeadlessPlatform>(1.0 / 60.0, 720, 1280));
        screen = Build();
        // Two frames run ahead of the measurement, so the work of first frames stays out of the
        // timings.
        app->Frame();
        app->Frame();
    }
    std::unique_ptr<App> app;
    Screen200 screen;
};

// Called after the timed loop, so it costs the result nothing. The element count comes from
// Build(), while the other three are what UISystem last recorded; comparing elements with drawn
// shows how many graphics reached the draw list.
void Report(benchmark::State& state, const Fixture& f) {
    const auto& st = App::Current().GetSystem<UISystem>().lastStats();
    state.counters["elements"] = f.screen.elements;
    state.counters["drawn"] = st.graphics;
    state.counters["commands"] = st.commands;
    state.counters["vertices"] = st.vertices;
}

// Layout only: scalers, anchors and local positions of every element.
void BM_UI_Layout200(benchmark::State& state) {
    // The library may call a benchmark function several times while it looks for an iteration
    // count; each call builds a new App and screen, outside the timed loop.
    Fixture f;
    auto& ui = App::Current().GetSystem<UISystem>();
    for (auto _ : state) ui.UpdateLayout();
    Report(state, f);
}
BENCHMARK(BM_UI_Layout200)->Unit(benchmark::kMicrosecond);

// Layout and draw list of an unchanging screen (meshes come from their caches).
void BM_UI_DrawList200_Static(benchmark::State& state) {
    Fixture f;
    auto& ui = App::Current().GetSystem<UISystem>();
    for (auto _ : state) {
        ui.Rebuild();
        // Makes the compiler treat the finished command list as used, so the build cannot be
        // dropped as dead work.
        benchmark::DoNotOptimize(ui.CurrentDrawList().commands.data());
    }
    Report(state, f);
}
BENCHMARK(BM_UI_DrawList200_Static)->Unit(benchmark::kMicrosecond);

// A busy frame: every counter shows a new number, every bar a new fill, icons move.
void BM_UI_DrawList200_Animated(benchmark::State& state) {
    Fixture f;
    auto& ui = App::Current().GetSystem<UISystem>();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // The text differs from the previous frame's every time: 1037, 1074, 1111 and so on,
        // always a step of 37.
        for (Text* t : f.screen.counters) t->setText(std::to_string(1000 + frame * 37));
        // Fills go 0.01, 0.02 up to 0.99, then drop to 0 at frame 100 and start over.
        for (Image* b : f.screen.bars) b->setFillAmount((frame % 100) / 100.0f);
        // x runs from 51 to 69, returns to 50 at frame 20 and repeats, so an icon has a new
        // position in every frame.
        for (RectTransform* m : f.screen.movers) m->setAnchoredPosition({50.0f + frame % 20, 0});
        ui.Rebuild();
        benchmark::DoNotOptimize(ui.CurrentDrawList().commands.data());
    }
    Report(state, f);
}
BENCHMARK(BM_UI_DrawList200_Animated)->Unit(benchmark::kMicrosecond);

// A whole headless frame with the interface (event system, component updates, draw list).
void BM_UI_HeadlessFrame200(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.app->Frame();
    Report(state, f);
}
BENCHMARK(BM_UI_HeadlessFrame200)->Unit(benchmark::kMicrosecond);

// One pointer ray through the 200 elements.
void BM_UI_Raycast200(benchmark::State& state) {
    Fixture f;
    auto& es = App::Current().GetSystem<EventSystem>();
    // Declared outside the loop so that the casts share one vector and its storage.
    std::vector<RaycastResult> hits;
    for (auto _ : state) {
        // x = 360 is the middle of the 720 wide screen, the column in which the panels' buttons
        // are centred.
        es.RaycastAll({360, 700}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    // Read after the loop, so it shows what the last cast left in the vector.
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_UI_Raycast200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
