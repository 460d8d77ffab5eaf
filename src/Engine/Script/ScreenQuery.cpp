/*
 * Answers what a player can see and press right now. Shown() lists the visible graphics cut to the
 * screen, and ShownTexts() and PressableButtons() are built from it. FindButton() matches a label
 * among those buttons, then raycasts at the tap point to confirm that a press would reach the
 * button. The results hold plain pointers, so use them before the objects can be destroyed.
 * Without an App the queries come back empty or null.
 */
#include "Engine/Script/ScreenQuery.h"

#include <algorithm>
#include <map>

#include "Engine/Core/App.h"
#include "Engine/Core/Scene.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Script/InputScript.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/EventInterfaces.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Graphic.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/UISystem.h"

namespace Engine {

namespace {

SceneObject* FindActiveIn(Transform* t, const std::string& name) {
    SceneObject* o = t->gameObject();
    // An inactive object ends the search of its whole branch, so a hidden namesake does not block
    // a visible one elsewhere. A parent is tested before its children.
    if (!o || !o->alive() || !o->activeInHierarchy()) return nullptr;
    if (o->name() == name) return o;
    for (Transform* c : t->children())
        if (SceneObject* found = FindActiveIn(c, name)) return found;
    return nullptr;
}

Rect OnScreen(const Rect& r) {
    const Platform& p = App::Current().platform();
    // A rectangle at x = -10 with width 30 becomes x = 0 with width 20. One wholly off the screen
    // gets zero width or height, which Empty() detects.
    const float x0 = std::max(r.x, 0.0f), y0 = std::max(r.y, 0.0f);
    const float x1 = std::min(r.x + r.width, static_cast<float>(p.screenWidth()));
    const float y1 = std::min(r.y + r.height, static_cast<float>(p.screenHeight()));
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Empty(const Rect& r) {
    return r.width <= 0.0f || r.height <= 0.0f;
}

Rect Union(const Rect& a, const Rect& b) {
    // Lets a union start from a fresh map entry without pulling in the screen corner. Only `a` is
    // tested; callers pass a `b` that has area.
    if (Empty(a)) return b;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Shown graphics, cut to the screen, bottom first.
std::vector<UISystem::ShownGraphic> Shown() {
    std::vector<UISystem::ShownGraphic> out;
    if (!App::Exists()) return out;
    auto* ui = App::Current().FindSystem<UISystem>();
    if (!ui) return out;
    ui->CollectShown(out);
    std::vector<UISystem::ShownGraphic> kept;
    kept.reserve(out.size());
    for (auto& g : out) {
        // Cutting comes before the test, so graphics wholly outside the screen are left out.
        g.screen = OnScreen(g.screen);
        if (!Empty(g.screen)) kept.push_back(g);
    }
    return kept;
}

// The nearest button at or above an object.
Button* ButtonAbove(SceneObject* o) {
    // A disabled button is passed over and the climb continues, so an enabled one further up can
    // still be found.
    for (; o; o = o->parentObject())
        if (auto* b = o->GetComponent<Button>(); b && b->isActiveAndEnabled()) return b;
    return nullptr;
}

// The object a click at that element goes to: the first click handler at or above it.
SceneObject* ClickTarget(SceneObject* o) {
    // Unlike ButtonAbove(), this stops at any active click handler, so a different control in
    // front takes the press. A null start gives null, which FindButton() relies on when the
    // raycast hits nothing.
    for (; o; o = o->parentObject())
        for (const auto& c : o->components())
            if (dynamic_cast<IPointerClickHandler*>(c.get()) && c->alive() && c->isActiveAndEnabled())
                return o;
    return nullptr;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

SceneObject* ScreenQuery::FindActiveObject(const std::string& name) {
    if (!App::Exists()) return nullptr;
    // The active scene is searched first, so it wins when both scenes hold the name.
    for (Scene* scene : {&SceneManager::GetActiveScene(), &SceneManager::PersistentScene()})
        for (Transform* root : scene->rootTransforms())
            if (SceneObject* o = FindActiveIn(root, name)) return o;
    return nullptr;
}

std::vector<ScreenQuery::ShownText> ScreenQuery::ShownTexts() {
    std::vector<ShownText> out;
    for (const auto& g : Shown())
        if (auto* t = dynamic_cast<Text*>(g.graphic); t && !t->text().empty()) out.push_back({t, g.screen});
    return out;
}

bool ScreenQuery::IsTextShown(const std::string& text) {
    // Part of a text is enough and case matters: "Play" is found in "Play now".
    for (const auto& t : ShownTexts())
        if (t.text->text().find(text) != std::string::npos) return true;
    return false;
}

std::vector<ScreenQuery::PressableButton> ScreenQuery::PressableButtons() {
    // Every shown graphic belongs to the nearest button above it, if any.
    std::vector<Button*> order;
    std::map<Button*, Rect> everything, own;
    for (const auto& g : Shown()) {
        Button* b = ButtonAbove(g.graphic->gameObject());
        if (!b || !b->IsInteractable()) continue;
        // Must run before the next line, whose map access inserts the button. It lists each button
        // once, at its lowest graphic.
        if (!everything.count(b)) order.push_back(b);
        everything[b] = Union(everything[b], g.screen);
        if (g.graphic == b->targetGraphic()) own[b] = g.screen;
    }
    std::vector<PressableButton> out;
    for (Button* b : order) {
        PressableButton p;
        p.button = b;
        // The target graphic is preferred because a label or icon sticking out of the button would
        // shift the centre. A target at (100, 100) sized 200x50 gives the tap point (200, 125).
        // Without a shown target, the union of its graphics is used.
        p.screen = own.count(b) ? own[b] : everything[b];
        p.tapPoint = {p.screen.x + p.screen.width * 0.5f, p.screen.y + p.screen.height * 0.5f};
        out.push_back(p);
    }
    return out;
}

std::string ScreenQuery::LabelOf(const Button& button) {
    // Blank texts are skipped, so a button with only an icon is known by its object name.
    for (Text* t : button.gameObject()->GetComponentsInChildren<Text>())
        if (!Trim(t->text()).empty()) return Trim(t->text());
    return button.gameObject()->name();
}

SceneObject* ScreenQuery::TopTarget(Vector2 screen) {
    if (!App::Exists()) return nullptr;
    std::vector<RaycastResult> hits;
    App::Current().GetSystem<EventSystem>().RaycastAll(screen, hits);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

bool ScreenQuery::FindButton(const std::string& label, PressableButton& out, std::string& why) {
    const std::vector<PressableButton> buttons = PressableButtons();
    std::string covered;
    // Buttons are listed bottom first, so going backwards prefers the one in front when several
    // match.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        Button* b = it->button;
        // The object's name or any one of its texts may match, but the whole trimmed text must be
        // equal, unlike in IsTextShown().
        bool match = b->gameObject()->name() == label;
        for (Text* t : b->gameObject()->GetComponentsInChildren<Text>())
            match = match || Trim(t->text()) == label;
        if (!match) continue;
        SceneObject* top = TopTarget(it->tapPoint);
        // The raycast often hits a label inside the button, so the comparison is with the object
        // that would handle the click, not with the hit itself.
        if (ClickTarget(top) == b->gameObject()) {
            out = *it;
            return true;
        }
        // The first obstacle is kept for the message while the search goes on, as another match
        // further back may be free.
        if (covered.empty()) covered = top ? top->name() : "nothing that takes a press";
    }
    // A covered match gets its own message; the list of labels below is for when nothing matched.
    if (!covered.empty()) {
        why = "the button " + InputScript::Quote(label) + " is covered by '" + covered + "'";
        return false;
    }
    std::vector<std::string> labels;
    for (const auto& p : buttons) labels.push_back(LabelOf(*p.button));
    why = "no visible, interactable button " + InputScript::Quote(label) +
          "; buttons on the screen: " + ListForMessage(labels);
    return false;
}

std::string ScreenQuery::ListForMessage(const std::vector<std::string>& items, size_t max) {
    if (items.empty()) return "none";
    std::string s;
    // Items a, b, c with max 2 give "a", "b", ... and a list of exactly max items gets no dots.
    for (size_t i = 0; i < items.size() && i < max; ++i) s += (i ? ", " : "") + InputScript::Quote(items[i]);
    if (items.size() > max) s += ", ...";
    return s;
}

}  // namespace Engine
