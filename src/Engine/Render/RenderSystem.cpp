/*
 * Keeps the lists of renderers, cameras, lights and interface providers and builds a frame from
 * them in the Render phase. RenderFrame runs the pre-render hooks, then for each active camera
 * collects draw items, culls them against the frustum, sorts them and passes them to the backend.
 * Interface lists follow, and then any captures or screenshots read the finished image. Renderers
 * may come and go during the walk, so removal leaves null slots that are closed once the cameras
 * are done. With no backend the same lists are still built and counted.
 */
#include "Engine/Render/RenderSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/GlBackend.h"
#include "Engine/Render/GraphicsSurface.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderSettings.h"
#include "Engine/Render/Renderer.h"

namespace Engine {
namespace {
template <class T>
void AddUnique(std::vector<T*>& v, T* x) {
    // Makes a repeated registration harmless.
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}
template <class T>
void RemoveKeepOrder(std::vector<T*>& v, T* x) {
    // Erasing instead of swapping matters for order: cameras of equal depth and lights of equal
    // strength are ranked by their place in the list.
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) v.erase(it);
}

struct Frustum {
    Vector4 planes[6];
    explicit Frustum(const Matrix4x4& m) {
        // Adds and subtracts the first three matrix rows to and from the fourth, giving two
        // opposite planes per axis. A point is inside where all six values are zero or more; for i
        // = 0 that means w + x >= 0 and w - x >= 0.
        for (int i = 0; i < 3; ++i) {
            planes[2 * i] = {m(3, 0) + m(i, 0), m(3, 1) + m(i, 1), m(3, 2) + m(i, 2), m(3, 3) + m(i, 3)};
            planes[2 * i + 1] = {m(3, 0) - m(i, 0), m(3, 1) - m(i, 1), m(3, 2) - m(i, 2), m(3, 3) - m(i, 3)};
        }
    }
    bool Intersects(const Bounds& b) const {
        for (const Vector4& p : planes) {
            // r is how far the box reaches along the plane's normal. For plane (1, 0, 0, 1) and
            // extents of 1, a centre at x = -2.5 gives -1.5 < -1 and is rejected, while x = -1.5
            // gives -0.5 and is kept. The planes need no normalising, since both sides scale
            // alike. A box outside near a corner of the frustum can still pass.
            float r =
                std::fabs(p.x) * b.extents.x + std::fabs(p.y) * b.extents.y + std::fabs(p.z) * b.extents.z;
            if (p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w < -r) return false;
        }
        return true;
    }
};

double MsSinceLoaded() {
    return Application::msSinceLaunch();
}

// Everything from AlphaTest up to Transparent is drawn as opaque.
constexpr int kFirstSortedQueue = 2501;
}  // namespace

RenderSystem::RenderSystem() {
    const char* t = std::getenv("RHYTHMORA_STARTUP_TRACE");
    trace_.on = t && std::strcmp(t, "0") != 0;
}

RenderSystem::~RenderSystem() {
    // Clears the marks on objects that are still registered, so no renderer keeps a pointer to a
    // destroyed system. The null check covers slots emptied during a frame.
    for (Renderer* r : renderers_)
        if (r) {
            r->registered_ = false;
            r->system_ = nullptr;
        }
    for (Camera* c : cameras_) c->registered_ = false;
    for (Light* l : lights_) l->registered_ = false;
    backend_.reset();
}

void RenderSystem::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Render) RenderFrame();
}

void RenderSystem::AddRenderer(Renderer* r) {
    if (r->registered_) return;
    r->registered_ = true;
    r->system_ = this;
    r->drawnFrame_ = 0;
    // The renderer remembers its own slot, so removal needs no search through the list.
    r->index_ = renderers_.size();
    renderers_.push_back(r);
    if (r->wantsPreRender_) {
        r->preRenderIndex_ = preRenderers_.size();
        preRenderers_.push_back(r);
    }
}

namespace {
// Takes `r` out of `list` at `slot`: nulled while a frame walks the list, else swapped out.
void Unlist(std::vector<Renderer*>& list, size_t slot, Renderer* r, bool iterating, size_t Renderer::*index) {
    if (slot >= list.size() || list[slot] != r) return;
    // During a walk the slot is only emptied. Swapping would move the last renderer into a slot
    // the loop may have passed already, and it would be left out.
    if (iterating) {
        list[slot] = nullptr;
        return;
    }
    // Removing A from [A, B, C] gives [C, B] with C's index set to 0. When r is itself the last
    // entry, the assignments change nothing and the pop removes it.
    Renderer* last = list.back();
    list[slot] = last;
    last->*index = slot;
    list.pop_back();
}
}  // namespace

void RenderSystem::RemoveRenderer(Renderer* r) {
    if (!r->registered_) return;
    r->registered_ = false;
    r->system_ = nullptr;
    Unlist(renderers_, r->index_, r, iterating_, &Renderer::index_);
    if (r->wantsPreRender_)
        Unlist(preRenderers_, r->preRenderIndex_, r, iterating_, &Renderer::preRenderIndex_);
    if (iterating_) removedWhileIterating_ = true;
}

// Closes the gaps and rewrites the stored slots in the same pass: [A, null, C] becomes [A, C] with
// C at index 1. The indices must match again before the next removal outside a frame.
void RenderSystem::CompactRemoved() {
    if (!removedWhileIterating_) return;
    removedWhileIterating_ = false;
    auto close = [](std::vector<Renderer*>& list, size_t Renderer::*index) {
        size_t kept = 0;
        for (Renderer* r : list)
            if (r) {
                r->*index = kept;
                list[kept++] = r;
            }
        list.resize(kept);
    };
    close(renderers_, &Renderer::index_);
    close(preRenderers_, &Renderer::preRenderIndex_);
}
void RenderSystem::AddCamera(Camera* c) {
    c->registered_ = true;
    AddUnique(cameras_, c);
}
void RenderSystem::RemoveCamera(Camera* c) {
    c->registered_ = false;
    RemoveKeepOrder(cameras_, c);
}
void RenderSystem::AddLight(Light* l) {
    l->registered_ = true;
    AddUnique(lights_, l);
}
void RenderSystem::RemoveLight(Light* l) {
    l->registered_ = false;
    RemoveKeepOrder(lights_, l);
}

int RenderSystem::AddUIProvider(std::function<const UIDrawList*()> provider) {
    // Ids count upwards instead of being list positions, so removing one provider leaves the
    // others' ids valid.
    int id = nextProviderId_++;
    providers_.push_back({id, std::move(provider)});
    return id;
}

void RenderSystem::RemoveUIProvider(int id) {
    providers_.erase(
        std::remove_if(providers_.begin(), providers_.end(), [id](const Provider& p) { return p.id == id; }),
        providers_.end());
}

void RenderSystem::SubmitUI(const UIDrawList& list) {
    // Stores a copy, so the caller may reuse its list at once. The copy lasts until the end of the
    // next RenderFrame.
    submitted_.push_back(list);
}

void RenderSystem::CaptureNextFrame(std::function<void(const PixelBuffer&)> done) {
    if (done) captures_.push_back(std::move(done));
}

void RenderSystem::RequestScreenshot(const std::string& path, double afterSeconds,
                                     std::function<void(bool)> done) {
    // The time is compared with Time::unscaledTime, so it is a point on that clock and not a delay
    // from this call. Negative values become zero, which is due at the next frame.
    shots_.push_back({path, std::max(0.0, afterSeconds), std::move(done)});
}

void RenderSystem::TryStartBackend() {
    if (backendTried_) return;
    // Set before the attempt, so a failed or headless start is not repeated in later frames.
    backendTried_ = true;
    if (!App::Exists()) return;
    Platform& p = App::Current().platform();
    if (p.headless()) return;
    if (auto* surface = dynamic_cast<GraphicsSurface*>(&p)) {
        // Kept even if creating the backend fails, because RenderFrame still reports drawn frames
        // to the surface.
        surface_ = surface;
        const double t0 = MsSinceLoaded();
        backend_ = GlBackend::Create(*surface);
        if (trace_.on)
            Log::Info("Startup", "GL backend ready at ", MsSinceLoaded(), " ms (", MsSinceLoaded() - t0,
                      " ms)");
        if (!backend_) Log::Error("Render", "no GL drawing on this machine; frames are built but not drawn");
    }
}

LightingState RenderSystem::CurrentLighting() const {
    LightingState s;
    const Light* best = nullptr;
    float bestPower = -1;
    for (const Light* l : lights_) {
        // A light's strength is its intensity times a weighted brightness of its colour: white at
        // intensity 1 scores 1.0 and beats pure red at intensity 2, which scores 0.6. On a tie the
        // light registered first stays. Starting from -1 lets a light of zero strength still win
        // over the default.
        if (!l->isActiveAndEnabled()) continue;
        float power = l->intensity * (0.3f * l->color.r + 0.59f * l->color.g + 0.11f * l->color.b);
        if (power > bestPower) {
            bestPower = power;
            best = l;
        }
    }
    if (best) {
        s.lightDirection = best->transform()->forward().normalized();
        s.lightColor = best->color * best->intensity;
    } else {
        s.lightDirection = RenderSettings::defaultLightDirection.normalized();
        s.lightColor = Color::white();
    }
    s.ambient = RenderSettings::ambientLight;
    s.fog = RenderSettings::fog;
    s.fogColor = RenderSettings::fogColor;
    s.fogStart = RenderSettings::fogStartDistance;
    s.fogEnd = RenderSettings::fogEndDistance;
    return s;
}

void RenderSystem::TraceStartup() {
    // Stops reading pixels back once both milestones have been logged.
    if (!backend_ || (trace_.contentSeen && trace_.sceneSeen)) return;
    // Read back what is about to be presented; only while tracing, it costs a few milliseconds.
    PixelBuffer img;
    backend_->ReadPixels(img);
    bool content = false;
    // Alpha is ignored; a pixel counts as content when one of its colour channels exceeds 8.
    for (size_t i = 0; i + 3 < img.rgba.size() && !content; i += 4)
        content = img.rgba[i] > 8 || img.rgba[i + 1] > 8 || img.rgba[i + 2] > 8;
    const double ms = MsSinceLoaded();
    Log::Info("Startup", "frame ", frame_, " drawn at ", ms, " ms (", trace_.renderMs,
              " ms of drawing): ", content ? "" : "black, ", stats_.drawCalls, " scene items");
    if (content && !trace_.contentSeen) {
        trace_.contentSeen = true;
        Log::Info("Startup", "first frame with anything on it: frame ", frame_, " at ", ms, " ms");
    }
    if (content && stats_.drawCalls > 0 && !trace_.sceneSeen) {
        trace_.sceneSeen = true;
        Log::Info("Startup", "first frame of the 3D scene: frame ", frame_, " at ", ms, " ms");
    }
}

void RenderSystem::SortItems(const RenderView& view, std::vector<DrawItem>& items) {
    // Sorted through compact keys: the comparisons then touch one small array instead of the
    // renderers and materials scattered over the heap.
    keys_.clear();
    keys_.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        DrawItem& it = items[i];
        it.queue = it.material ? it.material->renderQueue() : RenderQueue::Geometry;
        // Depth is measured along the view direction to the centre of the bounds, not as a
        // straight-line distance.
        it.depth = Vector3::Dot(it.worldBounds.center - view.position, view.forward);
        SortKey k;
        k.queue = it.queue;
        k.sorted = it.queue >= kFirstSortedQueue;
        // Opaque: by material to save state changes, then front to back. Sorted: by sorting
        // order, then back to front.
        k.order = k.sorted ? (it.renderer ? it.renderer->sortingOrder : 0) : 0;
        // The address serves purely to group items that share a material; the order between groups
        // carries no meaning.
        k.material = k.sorted ? 0 : reinterpret_cast<uintptr_t>(it.material);
        // Negating the depth lets one ascending comparison serve both cases: depths 10 and 3
        // become -10 and -3, so the farther item comes first.
        k.depth = k.sorted ? -it.depth : it.depth;
        k.id = it.renderer ? it.renderer->GetInstanceID() : 0;
        k.part = it.part;
        k.index = static_cast<uint32_t>(i);
        keys_.push_back(k);
    }
    // For opaque items depth decides only within one material. The instance id and part settle
    // ties, because std::sort may otherwise reorder equal items from frame to frame and make them
    // flicker.
    std::sort(keys_.begin(), keys_.end(), [](const SortKey& a, const SortKey& b) {
        if (a.sorted != b.sorted) return !a.sorted;
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.order != b.order) return a.order < b.order;
        if (a.material != b.material) return a.material < b.material;
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.id != b.id) return a.id < b.id;
        return a.part < b.part;
    });
    sorted_.clear();
    sorted_.reserve(items.size());
    for (const SortKey& k : keys_) {
        // Items are moved out through their original index. The swap below then leaves the old
        // storage in sorted_ for reuse by the next camera.
        sorted_.push_back(std::move(items[k.index]));
        if (k.sorted) ++stats_.transparent;
    }
    items.swap(sorted_);
}

void RenderSystem::RenderFrame() {
    const double frameStartMs = trace_.on ? MsSinceLoaded() : 0.0;
    TryStartBackend();
    stats_ = {};
    drawOrder_.clear();
    const int width = Screen::width(), height = Screen::height();
    if (backend_) backend_->BeginFrame(width, height);

    ++frame_;
    // Hooks may enable or disable renderers: the walk goes by index and removals wait (see
    // RemoveRenderer); renderers added meanwhile are drawn from the next camera on.
    iterating_ = true;
    // The size is read again on every pass, so a renderer added by a hook gets its own PreRender
    // in this same frame. An exception is logged and costs that one hook, not the frame.
    for (size_t i = 0; i < preRenderers_.size(); ++i) {
        Renderer* r = preRenderers_[i];
        if (!r) continue;
        try {
            r->PreRender();
        } catch (const std::exception& e) {
            Log::Error("Render", "renderer on '", r->name(), "' failed: ", e.what());
        }
    }

    // Cameras are re-sorted only when a depth changed or one was added.
    auto byDepth = [](Camera* a, Camera* b) { return a->depth < b->depth; };
    // The stable sort keeps cameras of equal depth in their existing order.
    if (!std::is_sorted(cameras_.begin(), cameras_.end(), byDepth))
        std::stable_sort(cameras_.begin(), cameras_.end(), byDepth);
    LightingState lighting = CurrentLighting();
    for (size_t ci = 0; ci < cameras_.size(); ++ci) {
        Camera* cam = cameras_[ci];
        if (!cam->isActiveAndEnabled()) continue;
        RenderView view = cam->MakeView();
        if (view.pixelRect.width < 1 || view.pixelRect.height < 1) continue;
        ++stats_.cameras;
        items_.clear();
        const auto mask = static_cast<uint32_t>(view.cullingMask);
        for (size_t i = 0; i < renderers_.size(); ++i) {
            Renderer* r = renderers_[i];
            if (!r) continue;
            int layer = r->gameObject() ? r->gameObject()->layer : 0;
            // The range check comes first because shifting a 32-bit value by a negative amount or
            // by more than 31 is undefined. Layer 5 tests bit 0x20 of the mask.
            if (layer < 0 || layer > 31 || !(mask & (1u << layer))) continue;
            r->Collect(view, items_);
        }
        Frustum frustum(view.viewProjection);
        size_t kept = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            // Items with cull off skip the test, as particle systems do. Kept items slide down
            // over the rejected ones without changing order.
            if (items_[i].cull && !frustum.Intersects(items_[i].worldBounds)) {
                ++stats_.culled;
                continue;
            }
            if (kept != i) items_[kept] = std::move(items_[i]);
            ++kept;
        }
        items_.resize(kept);
        SortItems(view, items_);
        for (const DrawItem& it : items_) {
            // Marks the renderer as drawn in this frame; items culled above do not reach this
            // point.
            it.renderer->drawnFrame_ = frame_;
            drawOrder_.push_back(it.renderer);
        }
        stats_.drawCalls += static_cast<int>(items_.size());
        ClearState clear;
        // Skybox and SolidColor clear both colour and depth, Nothing clears neither, and any other
        // flag clears depth alone, so the picture of earlier cameras stays behind the new one.
        clear.color =
            cam->clearFlags == CameraClearFlags::Skybox || cam->clearFlags == CameraClearFlags::SolidColor;
        clear.depth = cam->clearFlags != CameraClearFlags::Nothing;
        clear.background = cam->backgroundColor;
        if (backend_) backend_->DrawCamera(view, clear, lighting, items_);
    }
    // No loop walks the lists any more, so empty slots can be closed and later removals may swap
    // directly.
    iterating_ = false;
    CompactRemoved();

    std::vector<const UIDrawList*>& lists = uiLists_;
    lists.clear();
    for (size_t i = 0; i < providers_.size(); ++i) {
        try {
            // A null list means the provider has nothing to show. The pointer is kept, so the list
            // must stay valid until DrawUI returns.
            if (const UIDrawList* l = providers_[i].fn()) lists.push_back(l);
        } catch (const std::exception& e) {
            Log::Error("Render", "interface provider failed: ", e.what());
        }
    }
    // Submitted lists come after the providers' lists. These pointers refer into submitted_, which
    // is therefore cleared at the very end of the frame.
    for (const UIDrawList& l : submitted_) lists.push_back(&l);
    for (const UIDrawList* l : lists) {
        stats_.uiCommands += static_cast<int>(l->commands.size());
        for (const UIDrawCommand& c : l->commands) stats_.uiVertices += static_cast<int>(c.vertices.size());
    }
    if (backend_) {
        backend_->DrawUI(lists, width, height);
        stats_.dynamicVertices = backend_->dynamicVertices();
    }
    if (trace_.on) {
        trace_.renderMs = MsSinceLoaded() - frameStartMs;
        TraceStartup();
    }
    // Without GL nothing will ever be drawn: let the window show what it can.
    if (surface_) surface_->FrameDrawn(!backend_ || stats_.drawCalls > 0 || stats_.uiCommands > 0);

    bool shotDue = false;
    // The small slack keeps rounding in the clock from delaying a screenshot by a frame.
    for (const Shot& s : shots_) shotDue = shotDue || Time::unscaledTime + 1e-9 >= s.after;
    if (!captures_.empty() || shotDue) {
        // One readback serves every capture and due screenshot of the frame. Without a backend the
        // image stays empty: captures still run, and screenshots report false.
        PixelBuffer img;
        if (backend_) backend_->ReadPixels(img);
        // Taken out of the member first, so a callback that calls CaptureNextFrame queues for the
        // next frame instead of changing the list being walked.
        auto captures = std::move(captures_);
        captures_.clear();
        for (auto& c : captures) {
            try {
                c(img);
            } catch (const std::exception& e) {
                Log::Error("Render", "frame capture callback failed: ", e.what());
            }
        }
        // Due shots leave shots_ before their callbacks run, so a callback may request another
        // screenshot without disturbing this loop.
        std::vector<Shot> due;
        for (auto it = shots_.begin(); it != shots_.end();) {
            if (Time::unscaledTime + 1e-9 >= it->after) {
                due.push_back(std::move(*it));
                it = shots_.erase(it);
            } else {
                ++it;
            }
        }
        for (Shot& s : due) {
            bool ok = false;
            if (img.empty())
                Log::Error("Render", "no window to take a screenshot of; ", s.path, " not written");
            else
                ok = img.WritePng(s.path);
            if (ok) Log::Info("Render", "screenshot written to ", s.path);
            if (s.done) {
                try {
                    s.done(ok);
                } catch (const std::exception& e) {
                    Log::Error("Render", "screenshot callback failed: ", e.what());
                }
            }
        }
    }
    submitted_.clear();
}

}  // namespace Engine
