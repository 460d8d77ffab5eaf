/*
 * Turns the frame's pointer input into enter, exit, press, release, click and drag calls on
 * components. OnPhase passes events in order to ProcessEvent, which keeps one PointerEventData per
 * pointer id and hands it to PointerDown, PointerMove or PointerUp. Those raycast at the pointer's
 * position and update the hover chain before they send press or drag calls. Objects are held
 * through Ref between events and read again after callbacks, since a handler can destroy them.
 */
#include "Engine/UI/EventSystem.h"

#include <exception>

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/Platform/Input.h"
#include "Engine/UI/UISystem.h"

namespace Engine {

namespace {

// A disabled or inactive component does not count, so the search in GetEventHandler goes on to the
// parent.
template <class H>
bool HasHandler(const SceneObject* o) {
    for (const auto& c : o->components())
        if (dynamic_cast<H*>(c.get()) && c->alive() && c->isActiveAndEnabled()) return true;
    return false;
}

// Calls every active handler of kind H on the object. A handler that throws is logged; the
// others and the rest of the frame go on.
template <class H, class F>
bool Execute(SceneObject* o, F&& call) {
    if (!o || !o->alive()) return false;
    bool any = false;
    const auto& comps = o->components();
    // Goes by index and reads the size on each round, because a handler may add components and so
    // invalidate iterators.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        auto* h = dynamic_cast<H*>(c);
        if (!h || !c->alive() || !c->isActiveAndEnabled()) continue;
        // Set before the call, so a handler that throws still counts as having been called.
        any = true;
        try {
            call(*h);
        } catch (const std::exception& e) {
            Log::Error("UI", "pointer handler on '", o->name(), "' failed: ", e.what());
        } catch (...) {
            Log::Error("UI", "pointer handler on '", o->name(), "' failed");
        }
    }
    return any;
}

template <class H>
SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* o = start; o; o = o->parentObject())
        if (HasHandler<H>(o)) return o;
    return nullptr;
}

// The call goes to a single object, the nearest one at or above start that has a handler, and not
// to its ancestors.
template <class H, class F>
SceneObject* ExecuteHierarchy(SceneObject* start, F&& call) {
    SceneObject* target = GetEventHandler<H>(start);
    if (target) Execute<H>(target, call);
    return target;
}

constexpr double kDoubleClickTime = 0.3;

}  // namespace

void EventSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Input || !sendPointerEvents) return;
    const auto& events = Input::frameEvents();
    bool anyPointer = false;
    for (const InputEvent& e : events)
        if (e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
            e.type == InputEvent::Type::PointerUp)
            anyPointer = true;
    // Frames without pointer events skip the refresh of the raycast targets.
    if (!anyPointer) return;
    App::Current().GetSystem<UISystem>().RefreshRaycastTargets();
    // A copy: a handler may inject more input, which belongs to the next frame.
    std::vector<InputEvent> frame = events;
    for (const InputEvent& e : frame) ProcessEvent(e);
}

void EventSystem::RaycastAll(Vector2 sp, std::vector<RaycastResult>& out) const {
    out.clear();
    if (auto* ui = App::Current().FindSystem<UISystem>()) ui->Raycast(sp, out);
}

RaycastResult EventSystem::RaycastTop(Vector2 pos) const {
    RaycastAll(pos, scratch_);
    // The first hit is taken as the top one; with no hits the result is a default one.
    return scratch_.empty() ? RaycastResult{} : scratch_.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return false;
    return it->second.pointerEnter() != nullptr;
}

const PointerEventData* EventSystem::GetPointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

void EventSystem::ProcessEvent(const InputEvent& e) {
    if (auto it = pointers_.find(e.pointerId); it != pointers_.end()) it->second.eventTime = e.time;
    switch (e.type) {
        case InputEvent::Type::PointerDown: {
            PointerEventData& d = pointers_[e.pointerId];
            d.pointerId = e.pointerId;
            d.eventTime = e.time;
            // Uses the last known position, so the old press ends where it was and not at the new
            // press.
            if (d.pressed_) PointerUp(d, d.position);  // a release we never heard of
            PointerDown(d, e.position);
            break;
        }
        case InputEvent::Type::PointerMove: {
            auto it = pointers_.find(e.pointerId);
            // Fingers exist only while down; the mouse hovers without a press.
            if (it == pointers_.end()) {
                if (e.pointerId != 0) return;
                it = pointers_.emplace(0, PointerEventData{}).first;
                it->second.pointerId = 0;
                it->second.position = e.position;
                it->second.eventTime = e.time;
            }
            PointerMove(it->second, e.position);
            break;
        }
        case InputEvent::Type::PointerUp: {
            auto it = pointers_.find(e.pointerId);
            if (it == pointers_.end()) return;
            PointerUp(it->second, e.position);
            // Erased only after PointerUp returns, since that works on a reference to this record.
            // Pointer 0 keeps its record and goes on hovering.
            if (e.pointerId != 0) pointers_.erase(e.pointerId);
            break;
        }
        default:
            break;
    }
}

void EventSystem::PointerDown(PointerEventData& d, Vector2 pos) {
    d.delta = {};
    d.position = pos;
    d.pressPosition = pos;
    d.eligibleForClick = true;
    // Set again on each press, before OnInitializePotentialDrag, so a handler there can clear it
    // to start the drag without a threshold.
    d.useDragThreshold = true;
    d.dragging = false;
    d.used_ = false;
    d.pointerCurrentRaycast = RaycastTop(pos);
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    SceneObject* target = d.pointerCurrentRaycast.gameObject;
    // Comes before the press, so a finger that lands on an object sends enter first and down
    // second.
    HandleEnterExit(d, target);

    SceneObject* pressed =
        ExecuteHierarchy<IPointerDownHandler>(target, [&](auto& h) { h.OnPointerDown(d); });
    // An object that handles only clicks must become the pressed one too, because PointerUp clicks
    // only the object stored here.
    if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(target);
    const double now = Time::unscaledTime;
    // Measured from press to press in unscaled time. A press on the same object 0.2 seconds after
    // the last raises the count from 1 to 2; after 0.4 seconds it starts again at 1.
    if (pressed && pressed == d.lastPress_.get() && now - d.clickTime < kDoubleClickTime)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    d.pointerPress_ = Ref<SceneObject>(pressed);
    d.lastPress_ = Ref<SceneObject>(pressed);
    d.rawPointerPress_ = Ref<SceneObject>(target);
    // Looked up apart from the press, so the two can differ, as with a button inside a draggable
    // list.
    SceneObject* drag = GetEventHandler<IDragHandler>(target);
    d.pointerDrag_ = Ref<SceneObject>(drag);
    d.pressed_ = true;
    if (drag)
        Execute<IInitializePotentialDragHandler>(drag, [&](auto& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::PointerMove(PointerEventData& d, Vector2 pos) {
    // Needs the old position, so it comes before the assignment below.
    d.delta = pos - d.position;
    d.position = pos;
    d.pointerCurrentRaycast = RaycastTop(pos);
    HandleEnterExit(d, d.pointerCurrentRaycast.gameObject);
    if (d.pressed_) ProcessDrag(d);
}

void EventSystem::ProcessDrag(PointerEventData& d) {
    SceneObject* drag = d.pointerDrag();
    if (!drag) return;
    if (!d.dragging) {
        const float t = static_cast<float>(pixelDragThreshold);
        // Compares squares to avoid a root: with a threshold of 10, a move of (6, 8) gives 100
        // against 100 and starts the drag.
        if (!d.useDragThreshold || (d.position - d.pressPosition).sqrMagnitude() >= t * t) {
            Execute<IBeginDragHandler>(drag, [&](auto& h) { h.OnBeginDrag(d); });
            // Set after the call, so OnBeginDrag still sees dragging as false.
            d.dragging = true;
        }
    }
    if (!d.dragging) return;
    // Also true on later moves, when the press is already cleared; Execute ignores null, so the
    // release is not sent twice.
    if (d.pointerPress() != d.pointerDrag()) {
        // The gesture became a drag of something else: the press ends here, without a click.
        Execute<IPointerUpHandler>(d.pointerPress(), [&](auto& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        d.pointerPress_.reset();
        d.rawPointerPress_.reset();
    }
    // Read again because the handlers above may have destroyed the object.
    if ((drag = d.pointerDrag())) Execute<IDragHandler>(drag, [&](auto& h) { h.OnDrag(d); });
}

void EventSystem::PointerUp(PointerEventData& d, Vector2 pos) {
    // A release at a new place is handled as a move first, so hover and drag catch up; that move
    // can itself start a drag and cancel the click.
    if (pos != d.position) {
        PointerMove(d, pos);
    } else {
        d.delta = {};
        d.pointerCurrentRaycast = RaycastTop(pos);
    }
    if (!d.pressed_) return;
    SceneObject* current = d.pointerCurrentRaycast.gameObject;
    Execute<IPointerUpHandler>(d.pointerPress(), [&](auto& h) { h.OnPointerUp(d); });
    // The click needs the handler under the pointer now to be the pressed object: pressing one
    // button and releasing over another clicks neither.
    SceneObject* clickHandler = GetEventHandler<IPointerClickHandler>(current);
    if (d.pointerPress() && d.pointerPress() == clickHandler && d.eligibleForClick)
        Execute<IPointerClickHandler>(d.pointerPress(), [&](auto& h) { h.OnPointerClick(d); });
    if (d.dragging && d.pointerDrag())
        Execute<IEndDragHandler>(d.pointerDrag(), [&](auto& h) { h.OnEndDrag(d); });
    // Cleared only after the up, click and end-drag calls, whose handlers can still read the press
    // state.
    d.eligibleForClick = false;
    d.pointerPress_.reset();
    d.rawPointerPress_.reset();
    d.pointerDrag_.reset();
    d.dragging = false;
    d.pressed_ = false;
    // A finger leaves with its release; the mouse stays where it is.
    if (d.pointerId != 0)
        HandleEnterExit(d, nullptr);
    else
        HandleEnterExit(d, current);
}

void EventSystem::HandleEnterExit(PointerEventData& d, SceneObject* target) {
    // With nothing under the pointer, or no live entered object to compare with, the whole old
    // chain gets its exits. A new target then enters from an empty chain.
    if (!target || !d.pointerEnter()) {
        for (auto& h : d.hovered_)
            if (SceneObject* o = h.get())
                Execute<IPointerExitHandler>(o, [&](auto& x) { x.OnPointerExit(d); });
        d.hovered_.clear();
        d.pointerEnter_.reset();
        if (!target) return;
    }
    if (d.pointerEnter() == target) return;

    // The deepest object both the old and the new chain share keeps its hover.
    SceneObject* common = nullptr;
    // Walks up from the target, so the first match is the deepest. Moving from A to B, both under
    // P, finds P: A exits, B enters, and P gets neither call.
    for (SceneObject* o = target; o && !common; o = o->parentObject())
        for (auto& h : d.hovered_)
            if (h.get() == o) {
                common = o;
                break;
            }
    std::vector<Ref<SceneObject>> kept;
    for (auto& h : d.hovered_) {
        SceneObject* o = h.get();
        if (!o) continue;
        // Keeps common and all above it. The test must hold for common itself, or it would get an
        // exit without a new enter.
        if (common && common->transform()->IsChildOf(o->transform()))
            kept.push_back(h);
        else
            Execute<IPointerExitHandler>(o, [&](auto& x) { x.OnPointerExit(d); });
    }
    // Changed between the exits and the enters, so enter handlers already see the new target.
    d.pointerEnter_ = Ref<SceneObject>(target);
    std::vector<Ref<SceneObject>> entered;
    for (SceneObject* o = target; o && o != common; o = o->parentObject()) {
        entered.push_back(Ref<SceneObject>(o));
        Execute<IPointerEnterHandler>(o, [&](auto& x) { x.OnPointerEnter(d); });
    }
    // Entered objects are listed from the target upwards and the kept ones lie above them, so the
    // chain stays ordered deepest first.
    entered.insert(entered.end(), kept.begin(), kept.end());
    d.hovered_ = std::move(entered);
}

}  // namespace Engine
