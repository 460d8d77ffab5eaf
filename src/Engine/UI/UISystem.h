#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Core/Ref.h"
#include "Engine/Render/RenderView.h"
#include "Engine/Render/UIDrawList.h"
#include "Engine/UI/RaycastResult.h"

namespace Engine {

class Canvas;
class Graphic;
class RectTransform;
class SafeArea;
class Transform;

// The interface: App::Current().GetSystem<UISystem>(). Canvases register themselves when
// enabled. Each frame it lays every canvas out (scalers, safe areas, rect transforms) and walks
// each canvas's hierarchy in sibling order: before the event system handles input (to know what
// lies under the pointers) and at LateUpdate, when it builds the frame's draw list and hands it
// to the renderer.
class UISystem : public EngineSystem {
public:
    UISystem();
    ~UISystem() override;
    void OnPhase(FramePhase phase) override;

    void RegisterCanvas(Canvas* c);
    void UnregisterCanvas(Canvas* c);
    void RegisterSafeArea(SafeArea* s);
    void UnregisterSafeArea(SafeArea* s);
    uint64_t NextCanvasOrder() { return ++canvasOrder_; }

    // Lays out every canvas now.
    void UpdateLayout();
    // Lays out and rebuilds the draw list and the raycast list (what LateUpdate does).
    void Rebuild();
    // Lays out and rebuilds the raycast list only (what happens before input is handled).
    void RefreshRaycastTargets();
    // The draw list built at the last LateUpdate (or Rebuild), in screen pixels.
    const UIDrawList& CurrentDrawList() const { return drawList_; }

    // Graphics under a screen point, topmost first, from the last rebuilt raycast list.
    void Raycast(Vector2 screenPosition, std::vector<RaycastResult>& out) const;

    // A graphic as the interface would draw it now.
    struct ShownGraphic {
        Graphic* graphic = nullptr;
        Rect screen;               // its box on the screen in pixels (origin bottom-left), cut by its masks
        bool catchesRays = false;  // a raycast target that its canvas groups let pointers reach
        float alpha = 1.0f;        // its colour's alpha under its canvas groups
        bool clipped = false;      // inside a mask: only `clipRect` of it shows
        Rect clipRect;             // on the screen
        float pixelScale = 1.0f;   // screen pixels per canvas unit
        bool hasView = false;      // a camera canvas: `view` projects it
        RenderView view;
        // A rectangle in the graphic's own space (as its rect) on the screen, uncut.
        Rect ToScreen(const Rect& local) const;
    };
    // Lays every canvas out and lists the graphics that would be drawn now (active, enabled, not
    // wholly transparent, not masked away), bottom first: the screen as a player sees it, for
    // tools that look for what is shown. Also refreshes the raycast list.
    void CollectShown(std::vector<ShownGraphic>& out);

    struct Stats {
        int canvases = 0;
        int graphics = 0;  // drawn
        int culled = 0;    // outside their clip rectangle
        int raycastTargets = 0;
        int commands = 0;
        int vertices = 0;
    };
    const Stats& lastStats() const { return stats_; }

private:
    struct Context {
        float alpha = 1.0f;
        bool raycasts = true;
        bool clip = false;
        Rect clipRect{};
    };
    struct Batch {
        Canvas* canvas = nullptr;
        Transform* root = nullptr;
        Context ctx;
        bool hasView = false;
        RenderView view;
        float pixelScale = 1.0f;
        int sortingOrder = 0;
        UIDrawList list;
    };
    struct RayEntry {
        Graphic* graphic;
        Canvas* canvas;
        int batch;
        bool clip;
        Rect clipRect;
        Rect bounds;  // on screen
    };

    void Walk(bool emit);
    void Visit(size_t batchIndex, Transform* node, Context ctx, const Rect& parentRect, bool emit,
               bool isRoot);
    void Emit(Batch& b, Graphic* g, const Rect& rect, const Context& ctx);
    Rect ScreenBounds(const Batch& b, const RectTransform* rt, const Rect& r) const;
    void RegisterWithRenderer();
    std::vector<UIVertex>& Target(UIDrawList& list, const std::shared_ptr<Texture>& tex, bool clip,
                                  const Rect& clipRect, bool alphaTexture);

    std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<SafeArea>> safeAreas_;
    uint64_t canvasOrder_ = 0;
    std::vector<std::unique_ptr<Batch>> batches_;
    size_t batchCount_ = 0;
    std::vector<std::vector<RayEntry>> batchRays_;
    std::vector<RayEntry> rayEntries_;  // in draw order
    std::vector<size_t> drawOrder_;     // batch indices, sorted
    UIDrawList drawList_;
    std::vector<std::vector<UIVertex>> vertexPool_;
    Stats stats_;
    // Set while CollectShown walks: what would be drawn, with the batch it belongs to.
    std::vector<std::pair<size_t, ShownGraphic>>* collecting_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool providerRegistered_ = false;
};

}  // namespace Engine
