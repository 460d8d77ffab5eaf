/*
 * Lays out the canvases, then walks their hierarchies to produce the screen-space triangles the
 * renderer draws and the list of graphics that pointers can hit. The refresh calls all go through
 * Walk, which prepares the root canvases, gives each a batch and lets Visit descend it with
 * inherited alpha, ray blocking and clipping. Visit calls Emit for geometry and records ray
 * entries; nested canvases with their own sorting become extra batches. Walk then sorts the
 * batches once and joins both lists in that order, so what is drawn last is hit first. Raycast
 * reads what the latest walk left, so a walk must come before it.
 */
#include "Engine/UI/UISystem.h"

#include <algorithm>
#include <cmath>

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasGroup.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Font.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/Mask.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"
#include "Engine/UI/SafeArea.h"

namespace Engine {

namespace {
// Disjoint rectangles give a zero size, never a negative one: x ranges 0..10 and 15..20 give x0 =
// 15, x1 = 10 and width 0.
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
// Touching edges count as overlap, so a graphic that just meets its clip rectangle is kept.
bool Overlaps(const Rect& a, float x0, float y0, float x1, float y1) {
    return x1 >= a.x && x0 <= a.x + a.width && y1 >= a.y && y0 <= a.y + a.height;
}
bool Contains(const Rect& r, Vector2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}
// Own rectangle of a rect transform given its parent's, without walking up the hierarchy again.
Rect RectIn(const RectTransform* rt, const Rect& parent) {
    // The anchors take a fraction of the parent and sizeDelta is added to it: a parent 200 wide
    // with anchors 0.25 to 0.75 and a sizeDelta of 20 gives 200 * 0.5 + 20 = 120. The pivot is the
    // origin of the result, so a pivot of 0.5 makes it start at x = -60.
    Vector2 span = rt->anchorMax() - rt->anchorMin();
    Vector2 size{parent.width * span.x + rt->sizeDelta().x, parent.height * span.y + rt->sizeDelta().y};
    return {-rt->pivot().x * size.x, -rt->pivot().y * size.y, size.x, size.y};
}
}  // namespace

UISystem::UISystem() {
    Font::RegisterLoader();
    // Input goes through the event system, which reads this system's raycast list.
    App::Current().GetSystem<EventSystem>();
}

// The renderer's callback holds only a weak reference to this flag, so once the system is gone it
// answers null instead of reading drawList_.
UISystem::~UISystem() {
    *alive_ = false;
}

void UISystem::RegisterWithRenderer() {
    if (providerRegistered_) return;
    auto* rs = App::Current().FindSystem<RenderSystem>();
    // With no renderer yet the flag stays false, and the next LateUpdate tries again.
    if (!rs) return;
    std::weak_ptr<bool> alive = alive_;
    rs->AddUIProvider([this, alive]() -> const UIDrawList* {
        auto a = alive.lock();
        return a && *a ? &drawList_ : nullptr;
    });
    providerRegistered_ = true;
}

void UISystem::OnPhase(FramePhase phase) {
    if (phase == FramePhase::LateUpdate) {
        RegisterWithRenderer();
        Rebuild();
    }
}

// Registering the same canvas twice leaves one entry, so Walk does not give it two root batches.
void UISystem::RegisterCanvas(Canvas* c) {
    for (auto& r : canvases_)
        if (r.get() == c) return;
    canvases_.push_back(Ref<Canvas>(c));
}

// Empty references are swept out along with the canvas asked for.
void UISystem::UnregisterCanvas(Canvas* c) {
    canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                   [c](const Ref<Canvas>& r) { return !r || r.get() == c; }),
                    canvases_.end());
}

void UISystem::RegisterSafeArea(SafeArea* s) {
    for (auto& r : safeAreas_)
        if (r.get() == s) return;
    safeAreas_.push_back(Ref<SafeArea>(s));
}

void UISystem::UnregisterSafeArea(SafeArea* s) {
    safeAreas_.erase(std::remove_if(safeAreas_.begin(), safeAreas_.end(),
                                    [s](const Ref<SafeArea>& r) { return !r || r.get() == s; }),
                     safeAreas_.end());
}

// Layout is not separate from the walk: this also refreshes the raycast list, the batch order and
// the stats, but leaves drawList_ as it was last built.
void UISystem::UpdateLayout() {
    Walk(false);
}
void UISystem::RefreshRaycastTargets() {
    Walk(false);
}

void UISystem::CollectShown(std::vector<ShownGraphic>& out) {
    out.clear();
    std::vector<std::pair<size_t, ShownGraphic>> found;
    // Visit appends to this local list while the pointer is set. It must be cleared after the
    // walk, or later walks would write to a dead vector.
    collecting_ = &found;
    Walk(false);
    collecting_ = nullptr;
    // Batches are found in hierarchy order but drawn in sorting order.
    std::vector<size_t> rank(batchCount_, 0);
    // Turns position-to-batch into batch-to-position: a drawOrder_ of {2, 0, 1} gives batch 2 rank
    // 0, batch 0 rank 1 and batch 1 rank 2.
    for (size_t i = 0; i < drawOrder_.size(); ++i) rank[drawOrder_[i]] = i;
    // The sort must be stable, as graphics of one batch compare equal and have to keep their
    // hierarchy order.
    std::stable_sort(found.begin(), found.end(),
                     [&rank](const auto& a, const auto& b) { return rank[a.first] < rank[b.first]; });
    out.reserve(found.size());
    for (auto& f : found) out.push_back(f.second);
}
void UISystem::Rebuild() {
    Walk(true);
}

namespace {
// Projects all four corners because rotation or perspective can make any of them the extreme one.
// The result is the upright box around them, which for a turned element is larger than the element
// itself.
Rect BoxOnScreen(const RenderView* view, const RectTransform* rt, const Rect& r) {
    const Vector3 corners[4] = {
        {r.x, r.y, 0}, {r.x, r.y + r.height, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x + r.width, r.y, 0}};
    const Matrix4x4& m = rt->localToWorldMatrix();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& c : corners) {
        Vector2 s = RectTransformUtility::WorldToScreenPoint(view, m.MultiplyPoint3x4(c));
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// Uses the view copied when the graphic was collected but the transform as it is at the time of
// the call. No graphic or no rect transform gives an empty rectangle.
Rect UISystem::ShownGraphic::ToScreen(const Rect& local) const {
    const RectTransform* rt = graphic ? graphic->rectTransform() : nullptr;
    return rt ? BoxOnScreen(hasView ? &view : nullptr, rt, local) : Rect{};
}

Rect UISystem::ScreenBounds(const Batch& b, const RectTransform* rt, const Rect& r) const {
    return BoxOnScreen(b.hasView ? &b.view : nullptr, rt, r);
}

void UISystem::Walk(bool emit) {
    if (emit) Font::BeginFrameAll();
    stats_ = {};
    // Only the count is reset. Batch objects beyond it stay allocated for reuse, so whoever takes
    // a slot must overwrite its old contents.
    batchCount_ = 0;

    // Root canvases in the order they were enabled; canvases nested in another are reached
    // through their root.
    std::vector<Canvas*> roots;
    for (auto it = canvases_.begin(); it != canvases_.end();) {
        // Empty references are dropped on the way; erase already returns the next element, so the
        // increment is skipped.
        if (!*it) {
            it = canvases_.erase(it);
            continue;
        }
        Canvas* c = it->get();
        ++it;
        if (c->isActiveAndEnabled() && c->rectTransform() && c->isRootCanvas()) roots.push_back(c);
    }
    // Batch indices follow this order, and it later settles ties between equal sorting orders.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->registrationOrder() < b->registrationOrder(); });

    // Scalers and root transforms come before any batch is made, because newBatch copies
    // scaleFactor() and the camera view; a later change would not reach this walk's geometry.
    for (Canvas* c : roots) {
        if (auto* scaler = c->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) scaler->Handle();
        c->UpdateRootTransform();
    }
    for (auto it = safeAreas_.begin(); it != safeAreas_.end();) {
        if (!*it) {
            it = safeAreas_.erase(it);
            continue;
        }
        if ((*it)->isActiveAndEnabled()) (*it)->Apply();
        ++it;
    }

    // Takes the next slot and returns its index, growing batchRays_ along with batches_ so that
    // one index serves both.
    auto newBatch = [this](Canvas* canvas, Transform* root, const Context& ctx) {
        if (batchCount_ == batches_.size()) batches_.push_back(std::make_unique<Batch>());
        if (batchRays_.size() < batches_.size()) batchRays_.resize(batches_.size());
        Batch& b = *batches_[batchCount_];
        b.canvas = canvas;
        b.root = root;
        b.ctx = ctx;
        b.sortingOrder = canvas->sortingOrder;
        b.hasView = canvas->GetCameraView(b.view);
        b.pixelScale = canvas->scaleFactor();
        b.list.Clear();
        batchRays_[batchCount_].clear();
        return batchCount_++;
    };
    for (Canvas* c : roots) newBatch(c, c->transform(), Context{});

    // Nested canvases that sort on their own append batches while the walk goes on.
    for (size_t i = 0; i < batchCount_; ++i) {
        // This reference survives Visit appending batches, because the vector holds pointers and
        // growing it does not move the Batch objects.
        Batch& b = *batches_[i];
        auto* rootRect = dynamic_cast<RectTransform*>(b.root);
        // The recursion has no parent rectangle to hand over for a batch root, so it is asked of
        // the transform. Passing true for isRoot stops a nested canvas from being queued again.
        Visit(i, b.root, b.ctx, rootRect ? rootRect->parentRect() : Rect{}, emit, true);
    }
    stats_.canvases = static_cast<int>(batchCount_);

    // Camera canvases under overlay ones, then by sorting order, ties in discovery order.
    drawOrder_.resize(batchCount_);
    for (size_t i = 0; i < batchCount_; ++i) drawOrder_[i] = i;
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [this](size_t a, size_t b) {
        const Batch& x = *batches_[a];
        const Batch& y = *batches_[b];
        // Sorting orders are compared only within one kind: a camera canvas of order 10 still
        // comes before an overlay canvas of order 0.
        if (x.hasView != y.hasView) return x.hasView;
        return x.sortingOrder < y.sortingOrder;
    });

    // An entry's index here becomes its depth in Raycast, with the topmost graphic last.
    rayEntries_.clear();
    for (size_t i : drawOrder_)
        rayEntries_.insert(rayEntries_.end(), batchRays_[i].begin(), batchRays_[i].end());
    stats_.raycastTargets = static_cast<int>(rayEntries_.size());

    if (!emit) return;
    // Last frame's vertex lists go back to the pool only now, after Emit has filled this frame's,
    // so two sets of lists take turns. clear() keeps their capacity, which is what makes pooling
    // worthwhile.
    for (auto& cmd : drawList_.commands) {
        cmd.vertices.clear();
        vertexPool_.push_back(std::move(cmd.vertices));
    }
    drawList_.Clear();
    for (size_t i : drawOrder_) {
        auto& cmds = batches_[i]->list.commands;
        for (auto& cmd : cmds) {
            // Counted before the move below, which empties the source list.
            stats_.vertices += static_cast<int>(cmd.vertices.size());
            drawList_.commands.push_back(std::move(cmd));
        }
        cmds.clear();
    }
    stats_.commands = static_cast<int>(drawList_.commands.size());
}

// The context comes by value, so changes made at this node reach its descendants but not its
// siblings. A node's graphic is handled before its children, which puts the children on top.
void UISystem::Visit(size_t bi, Transform* node, Context ctx, const Rect& parentRect, bool emit,
                     bool isRoot) {
    SceneObject* obj = node->gameObject();
    if (!obj || !obj->activeInHierarchy()) return;
    auto* rt = dynamic_cast<RectTransform*>(node);
    // Children below get an empty parent rectangle, so in RectIn their anchors add nothing and
    // their size is sizeDelta alone.
    if (!rt) {
        // Plain transforms (3D decorations on a panel) hold no interface, but their children may.
        for (Transform* c : node->children()) Visit(bi, c, ctx, Rect{}, emit, false);
        return;
    }
    // A parent settles before its children are visited, and `own` becomes the rectangle they are
    // laid out in.
    rt->Settle(parentRect);
    const Rect own = RectIn(rt, parentRect);
    const RectTransform::UIParts& parts = rt->uiParts();

    // The batch's own root skips this block; otherwise a canvas that overrides sorting would queue
    // itself without end. A nested canvas without its own sorting falls through and is drawn as
    // part of the current batch.
    if (!isRoot && parts.canvas) {
        Canvas* nested = parts.canvas;
        if (!nested->enabled()) return;  // a disabled canvas hides what it holds
        if (nested->overrideSorting) {
            // The new batch shares its parent's view and pixel scale and keeps the inherited alpha
            // and clipping; only the sorting order is its own.
            Batch& parentBatch = *batches_[bi];
            if (batchCount_ == batches_.size()) batches_.push_back(std::make_unique<Batch>());
            if (batchRays_.size() < batches_.size()) batchRays_.resize(batches_.size());
            Batch& b = *batches_[batchCount_];
            b.canvas = nested;
            b.root = node;
            // Saved before this node's canvas groups are applied. They take effect once, when the
            // batch's own walk visits the node again.
            b.ctx = ctx;
            b.sortingOrder = nested->sortingOrder;
            b.hasView = parentBatch.hasView;
            b.view = parentBatch.view;
            b.pixelScale = parentBatch.pixelScale;
            b.list.Clear();
            batchRays_[batchCount_].clear();
            ++batchCount_;
            return;  // walked as a batch of its own, later
        }
    }

    // Under an inherited alpha of 0.5, a group of 0.5 gives 0.25, or 0.5 if it ignores its
    // parents. Ignoring them also lifts an inherited ray block, but clipping stays.
    for (CanvasGroup* g : parts.groups) {
        if (!g->enabled()) continue;
        if (g->ignoreParentGroups) {
            ctx.alpha = g->alpha();
            ctx.raycasts = g->blocksRaycasts;
        } else {
            ctx.alpha *= g->alpha();
            ctx.raycasts = ctx.raycasts && g->blocksRaycasts;
        }
    }

    Batch& b = *batches_[bi];
    Graphic* graphic = parts.graphic;
    Mask* mask = parts.mask && parts.mask->enabled() ? parts.mask : nullptr;
    if (graphic && graphic->enabled()) {
        if (emit) {
            // Tints advance only on emitting walks. The extra walks made for input or layout would
            // otherwise speed up the fades.
            graphic->StepTint(Time::deltaTime, Time::unscaledDeltaTime);
            if (!mask || mask->showMaskGraphic) Emit(b, graphic, own, ctx);
        }
        if (collecting_ && (!mask || mask->showMaskGraphic)) {
            // The same colour product as in Emit, so a graphic it would skip as transparent is not
            // listed either.
            const Color tint = graphic->color() * graphic->tintColor();
            Rect box = ScreenBounds(b, rt, own);
            if (ctx.clip) box = Intersect(box, ctx.clipRect);
            if (tint.a * ctx.alpha > 0.0f && box.width > 0.0f && box.height > 0.0f) {
                ShownGraphic shown;
                shown.graphic = graphic;
                shown.screen = box;
                shown.catchesRays = graphic->raycastTarget && ctx.raycasts;
                shown.alpha = tint.a * ctx.alpha;
                shown.clipped = ctx.clip;
                shown.clipRect = ctx.clipRect;
                shown.pixelScale = b.pixelScale;
                shown.hasView = b.hasView;
                if (b.hasView) shown.view = b.view;
                collecting_->push_back({bi, shown});
            }
        }
        // Neither alpha nor showMaskGraphic is tested here, so an invisible target still catches
        // pointers.
        if (graphic->raycastTarget && ctx.raycasts)
            batchRays_[bi].push_back(
                {graphic, b.canvas, static_cast<int>(bi), ctx.clip, ctx.clipRect, ScreenBounds(b, rt, own)});
    }

    // Clipping starts with the children: the mask's own graphic was handled above with the outer
    // clip.
    Context childCtx = ctx;
    if (mask || (parts.rectMask && parts.rectMask->enabled())) {
        Rect r = ScreenBounds(b, rt, own);
        // Nested masks narrow the area: an outer clip of x 0..100 and a mask at 60..140 leave
        // 60..100. The mask clips by its upright screen box, not by the shape of its graphic.
        childCtx.clipRect = ctx.clip ? Intersect(ctx.clipRect, r) : r;
        childCtx.clip = true;
    }
    for (Transform* c : node->children()) Visit(bi, c, childCtx, own, emit, false);
}

// The returned reference points into the last command of the list, so it holds only until a
// command is added or removed.
std::vector<UIVertex>& UISystem::Target(UIDrawList& list, const std::shared_ptr<Texture>& tex, bool clip,
                                        const Rect& clipRect, bool alphaTexture) {
    const size_t before = list.commands.size();
    std::vector<UIVertex>& out = list.TriangleTarget(tex, clip, clipRect, alphaTexture);
    // A new command takes a vertex list kept from an earlier frame, so steady frames allocate nothing.
    if (list.commands.size() != before && !vertexPool_.empty()) {
        // Pooled lists were cleared when handed back, so the swap brings capacity and the command
        // still starts empty.
        out.swap(vertexPool_.back());
        vertexPool_.pop_back();
    }
    return out;
}

void UISystem::Emit(Batch& b, Graphic* g, const Rect& rect, const Context& ctx) {
    Color tint = g->color() * g->tintColor();
    tint.a *= ctx.alpha;
    // Leaves before GetMesh, so a transparent graphic costs no mesh work and counts as neither
    // drawn nor culled.
    if (tint.a <= 0.0f) return;
    auto* rt = g->rectTransform();
    const std::vector<UIVertex>& mesh = g->GetMesh(b.pixelScale, rect);
    if (mesh.empty()) return;

    // Mesh points lie on the element's plane (z = 0): only the x, y and translation columns of
    // its matrix matter, projected through the camera for camera canvases.
    const Matrix4x4& m = rt->localToWorldMatrix();
    // Combined once here, so the loop below needs only a few products per vertex.
    const Matrix4x4 pm = b.hasView ? b.view.viewProjection * m : m;
    const float ax = pm(0, 0), bx = pm(0, 1), cx = pm(0, 3);
    const float ay = pm(1, 0), by = pm(1, 1), cy = pm(1, 3);
    const float aw = pm(3, 0), bw = pm(3, 1), cw = pm(3, 3);
    const Rect px = b.view.pixelRect;

    std::vector<UIVertex>& out =
        Target(b.list, g->mainTexture(), ctx.clip, ctx.clipRect, g->usesAlphaTexture());
    // Marks where this graphic's vertices begin, since the list may already hold those of earlier
    // graphics; culling cuts back to this point.
    const size_t first = out.size();
    out.resize(first + mesh.size());
    // Must be taken after the resize, which may move the storage.
    UIVertex* dst = out.data() + first;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const UIVertex& v : mesh) {
        float sx = ax * v.position.x + bx * v.position.y + cx;
        float sy = ay * v.position.x + by * v.position.y + cy;
        if (b.hasView) {
            float w = aw * v.position.x + bw * v.position.y + cw;
            // Keeps the perspective division away from zero for points level with the camera.
            if (std::fabs(w) < 1e-12f) w = 1e-12f;
            // Maps -1..1 to the camera's pixel rectangle: with px.x = 100, a width of 800 and sx /
            // w = 0.5 this gives 100 + 1.5 * 0.5 * 800 = 700. Without a view the matrix already
            // yields pixels.
            sx = px.x + (sx / w + 1.0f) * 0.5f * px.width;
            sy = px.y + (sy / w + 1.0f) * 0.5f * px.height;
        }
        x0 = std::min(x0, sx);
        y0 = std::min(y0, sy);
        x1 = std::max(x1, sx);
        y1 = std::max(y1, sy);
        *dst++ = {{sx, sy}, v.uv, v.color * tint};
    }
    if (ctx.clip && !Overlaps(ctx.clipRect, x0, y0, x1, y1)) {
        // Scrolled out of its view: nothing of it would show.
        out.resize(first);
        // The command goes only if this graphic opened it; one shared with earlier graphics keeps
        // their vertices. After the pop `out` refers to nothing, so it must not be used again.
        if (out.empty()) b.list.commands.pop_back();  // `out` is the last command's list
        ++stats_.culled;
        return;
    }
    ++stats_.graphics;
}

void UISystem::Raycast(Vector2 sp, std::vector<RaycastResult>& out) const {
    out.clear();
    // Runs backwards through the draw order, so the results come out topmost first.
    for (int i = static_cast<int>(rayEntries_.size()) - 1; i >= 0; --i) {
        const RayEntry& e = rayEntries_[i];
        if (e.clip && !Contains(e.clipRect, sp)) continue;
        if (!Contains(e.bounds, sp)) continue;  // cheap screen box first; exact test below
        Graphic* g = e.graphic;
        // The list dates from the last walk, and a graphic disabled since then must not be hit.
        if (!g || !g->alive() || !g->isActiveAndEnabled()) continue;
        const Batch& b = *batches_[e.batch];
        RectTransform* rt = g->rectTransform();
        // The walk has just settled every rectangle: intersect the pointer's line with the
        // element's plane directly.
        Vector3 origin, dir;
        RectTransformUtility::ScreenPointToRay(b.hasView ? &b.view : nullptr, sp, origin, dir);
        const Matrix4x4& m = rt->localToWorldMatrix();
        // In the element's own space its plane is z = 0, which reduces the hit test to one
        // division even for turned or tilted elements.
        const Matrix4x4 inv = m.inverse();
        Vector3 lo = inv.MultiplyPoint3x4(origin);
        Vector3 ld = inv.MultiplyVector(dir);
        // The line runs parallel to the plane and has no single crossing point.
        if (std::fabs(ld.z) < 1e-12f) continue;
        // With lo.z = 10 and ld.z = -2, t is 5; lo.x = 1 and ld.x = 3 then put the hit at x = 16.
        const float t = -lo.z / ld.z;
        const Vector2 local{lo.x + ld.x * t, lo.y + ld.y * t};
        Rect r = rt->rect();
        // Needed after the box test because the box around a turned element also covers corners
        // outside it.
        if (local.x < r.x || local.x > r.x + r.width || local.y < r.y || local.y > r.y + r.height) continue;
        // Asked last, so the graphic judges only points already inside its rectangle.
        if (!g->IsRaycastLocationValid(local)) continue;
        RaycastResult res;
        res.gameObject = g->gameObject();
        res.graphic = g;
        res.canvas = e.canvas;
        res.depth = i;
        res.sortingOrder = b.sortingOrder;
        res.screenPosition = sp;
        res.worldPosition = m.MultiplyPoint3x4({local.x, local.y, 0});
        out.push_back(res);
    }
}

}  // namespace Engine
