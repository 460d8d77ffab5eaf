#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Render/DrawItem.h"
#include "Engine/Render/PixelBuffer.h"
#include "Engine/Render/RenderBackend.h"
#include "Engine/Render/UIDrawList.h"

namespace Engine {

class Renderer;
class Camera;
class Light;
class GraphicsSurface;

// The renderer: App::Current().GetSystem<RenderSystem>(). Works at FramePhase::Render.
//
// Each frame, for every enabled camera in order of depth: the renderers on the camera's layers
// give their draw items, which are frustum culled and sorted (opaque by queue, material and
// distance, front to back; transparent by queue, sortingOrder, then distance back to front).
// Then the interface is drawn over everything, in screen pixels.
//
// With a GL surface (SdlPlatform) the lists are drawn; headless, or when GL cannot start,
// they are built and counted exactly the same but not drawn (the null path).
//
// Interface hand-over: either register a provider, called once per frame while the interface is
// drawn (so it may build its list during the Render phase, in any system order):
//     int id = rs.AddUIProvider([this] { return &myDrawList; });   // RemoveUIProvider(id)
// or push a list during the frame with SubmitUI(list) (copied; drawn this frame only).
// Providers draw first, in registration order, then submitted lists in submission order.
class RenderSystem : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;
    void OnPhase(FramePhase phase) override;

    // True once a GL backend is drawing.
    bool drawing() const { return backend_ != nullptr; }

    // Interface hand-over (see above).
    int AddUIProvider(std::function<const UIDrawList*()> provider);
    void RemoveUIProvider(int id);
    void SubmitUI(const UIDrawList& list);

    // Calls `done` with the frame's pixels at the end of the next rendered frame (before it is
    // shown). Headless there are no pixels: `done` gets an empty image.
    void CaptureNextFrame(std::function<void(const PixelBuffer&)> done);
    // Writes the first frame rendered once `afterSeconds` of unscaled game time have passed to
    // a PNG at `path`, then calls `done` with success.
    void RequestScreenshot(const std::string& path, double afterSeconds,
                           std::function<void(bool ok)> done = {});
    bool screenshotPending() const { return !shots_.empty(); }

    struct FrameStats {
        int cameras = 0;
        int drawCalls = 0;  // draw items that survived culling
        int culled = 0;
        int transparent = 0;
        int uiCommands = 0;
        int uiVertices = 0;
        int dynamicVertices = 0;
    };
    const FrameStats& lastFrameStats() const { return stats_; }
    // Renderers in the order the last frame drew them (all cameras, one entry per item).
    const std::vector<const Renderer*>& lastDrawOrder() const { return drawOrder_; }

    // Registration, done by the components themselves when enabled and disabled.
    void AddRenderer(Renderer* r);
    void RemoveRenderer(Renderer* r);
    void AddCamera(Camera* c);
    void RemoveCamera(Camera* c);
    void AddLight(Light* l);
    void RemoveLight(Light* l);
    const std::vector<Camera*>& cameras() const { return cameras_; }
    // Registered renderers, in no particular order.
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    // Frames rendered so far (a renderer drawn in frame frameNumber() is visible).
    uint64_t frameNumber() const { return frame_; }

    // Renders the frame now (what the Render phase does); benchmarks and tools use it.
    void RenderFrame();

private:
    void TryStartBackend();
    void TraceStartup();
    LightingState CurrentLighting() const;
    void SortItems(const RenderView& view, std::vector<DrawItem>& items);
    void CompactRemoved();

    std::unique_ptr<RenderBackend> backend_;
    GraphicsSurface* surface_ = nullptr;
    bool backendTried_ = false;
    // Registration costs O(1) both ways: a renderer knows its slot, and removal moves the last
    // entry into it. During a frame a removed slot is only nulled and closed afterwards, so
    // hooks may enable or disable renderers without the frame copying its lists.
    std::vector<Renderer*> renderers_;
    std::vector<Renderer*> preRenderers_;  // those with a PreRender step
    bool iterating_ = false;
    bool removedWhileIterating_ = false;
    uint64_t frame_ = 0;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    struct Provider {
        int id;
        std::function<const UIDrawList*()> fn;
    };
    std::vector<Provider> providers_;
    int nextProviderId_ = 1;
    std::vector<UIDrawList> submitted_;
    std::vector<std::function<void(const PixelBuffer&)>> captures_;
    struct Shot {
        std::string path;
        double after;
        std::function<void(bool)> done;
    };
    std::vector<Shot> shots_;
    FrameStats stats_;
    std::vector<const Renderer*> drawOrder_;
    std::vector<DrawItem> items_;  // reused between cameras and frames
    struct SortKey {
        bool sorted;
        int queue;
        int order;
        uintptr_t material;
        float depth;
        uint64_t id;
        int part;
        uint32_t index;
    };
    std::vector<SortKey> keys_;
    std::vector<DrawItem> sorted_;
    std::vector<const UIDrawList*> uiLists_;
    // RHYTHMORA_STARTUP_TRACE=1: when the first frame with anything on it and the first frame
    // of the 3D scene were presented, from the process's start (logged once each).
    struct StartupTrace {
        bool on = false;
        bool contentSeen = false, sceneSeen = false;
        double renderMs = 0.0;
    } trace_;
};

}  // namespace Engine
