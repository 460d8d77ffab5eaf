/*
 * Shows and hides panels by type and decides what a back key press does. Showing a type looks in
 * the panel table first and builds from the template only when no live panel is there; stacked
 * types are also pushed on a stack that hiding and the back key pop. Panels, back key holders and
 * the fallback's owner are kept as Refs that are tested before use, because their objects can be
 * destroyed while an entry remains. Awake must have run for a manager to be the current one, the
 * only one that answers the key.
 */
#include "Panel/UIManager.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/ManagerInstance.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Transform.h"
#include "Engine/Platform/Input.h"
#include "Engine/Render/Camera.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CanvasScaler.h"
#include "Engine/UI/RectTransform.h"
#include "Panel/IExitDialog.h"
#include "Panel/TipPanel.h"
#include "Panel/UIBase.h"
#include "Panel/UIStyle.h"

using Engine::Log;

namespace {

constexpr const char* kLog = "UIManager";

int Index(UIManager::UIType type) {
    return static_cast<int>(type);
}
// Guards the per-type arrays, since an enum value cast from a number can lie outside them. The
// reserved values 3 and 14 pass.
bool InRange(UIManager::UIType type) {
    return Index(type) >= 0 && Index(type) < UIManager::kTypeCount;
}

// First object of that name among the loaded scenes' objects, active scene first.
Engine::SceneObject* FindObject(const std::string& name) {
    // Each root is checked before its descendants, and a match in the active scene wins over one
    // in the persistent scene.
    for (Engine::Scene* scene :
         {&Engine::SceneManager::GetActiveScene(), &Engine::SceneManager::PersistentScene()}) {
        for (Engine::Transform* root : scene->rootTransforms()) {
            if (root->gameObject()->name() == name) return root->gameObject();
            if (Engine::Transform* t = root->FindDeep(name)) return t->gameObject();
        }
    }
    return nullptr;
}

}  // namespace

UIManager::UIManager() {
    // An entry's position is its type value, so the slots at 3 and 14 must stay to keep TaskPanel
    // at 15, which is TASK.
    UInames = {"SetPanel",
               "GradePanel",
               "CoinShopPanel",
               "",
               "MainView",
               "ThemePanel",
               "GameOverPanel",
               "RevivePanel",
               "DownLoadPanel",
               "TipPanel",
               "MoreGamePanel",
               "RankPanel",
               "RatePanel",
               "DailyPanel",
               "",
               "TaskPanel",
               "TrialPanel",
               "MatchPanel",
               "BattleEndPanel",
               "ChallengePanel",
               "CheckNetPanel",
               "ImportPanel"};
}

UIManager* UIManager::Instance() {
    // One made here brings the canvas its panels need.
    return Engine::FindOrCreateManager(instance_, "UIManager", [](const std::string& name) {
        auto* go = Engine::SceneObject::CreateWith<Engine::RectTransform>(name);
        UIStyle::MakeCanvas(go);
        return go;
    });
}

void UIManager::Awake() {
    // The latest manager to wake takes over, even when another one is current.
    instance_ = this;
    Engine::DontDestroyOnLoad(gameObject());
    if (!gameObject()->GetComponentInParent<Engine::Canvas>())
        Log::Error(kLog, "the panel manager is not on an interface canvas: its panels will not show");
    // The toast is the manager's own; a template registered earlier (a test's) is kept.
    if (!Engine::Resources::HasTemplate(std::string(uiPath) + "TipPanel")) TipPanel::RegisterTemplate();
}

void UIManager::OnDestroy() {
    // An older manager's end must not clear a newer one that has taken its place.
    if (instance_ == this) instance_.reset();
}

bool UIManager::IsStacked(UIType type) {
    // The panels the back key closes; 3 and 14 are reserved values that stay in the set.
    constexpr int stacked[] = {0, 1, 2, 3, 10, 11, 14, 15, 19};
    for (int v : stacked)
        if (v == Index(type)) return true;
    return false;
}

const char* UIManager::TypeName(UIType type) {
    // Ordered by type value like UInames. The leading parenthesis marks a reserved value, and
    // TypeFromName relies on it: "TASK" gives 15, "(14)" gives nothing.
    static constexpr const char* names[kTypeCount] = {
        "SETTING",  "GRADE", "COINSHOP",  "(3)",       "MAIN",     "THEME_MAIN", "GAMEOVER", "REVIVE",
        "DOWNLOAD", "TIP",   "MOREGAME",  "RANK",      "RATE",     "DAILY",      "(14)",     "TASK",
        "TRIAL",    "MATCH", "BATTLEEND", "CHALLENGE", "CHECKNET", "IMPORT"};
    return InRange(type) ? names[Index(type)] : "(unknown)";
}

std::optional<UIManager::UIType> UIManager::TypeFromName(const std::string& name) {
    for (int i = 0; i < kTypeCount; ++i) {
        const auto type = static_cast<UIType>(i);
        if (TypeName(type)[0] != '(' && name == TypeName(type)) return type;
    }
    return std::nullopt;
}

UIBase* UIManager::GetPanel(UIType type) const {
    // find rather than operator[], so that asking adds no entry. A type never built and one whose
    // panel was destroyed both come back as null.
    auto it = panelDict.find(type);
    return it == panelDict.end() ? nullptr : it->second.get();
}

void UIManager::AssignUICamera() {
    auto* canvas = GetComponent<Engine::Canvas>();
    // A camera already set is kept. Otherwise the search is repeated for each panel built, until a
    // UICamera is found.
    if (!canvas || canvas->worldCamera()) return;
    if (Engine::SceneObject* o = FindObject("UICamera"))
        if (auto* cam = o->GetComponent<Engine::Camera>()) canvas->setWorldCamera(cam);
}

UIBase* UIManager::CreatePanel(UIType type) {
    // The range test has to come first: it keeps the index into UInames valid.
    if (!InRange(type) || UInames[Index(type)].empty()) {
        Log::Error(kLog, "panel type ", TypeName(type), " (", Index(type), ") has no template");
        return nullptr;
    }
    const std::string path = std::string(uiPath) + UInames[Index(type)];
    if (!Engine::Resources::HasTemplate(path)) {
        Log::Error(kLog, "missing panel template ", path, " for ", TypeName(type));
        return nullptr;
    }
    AssignUICamera();
    Engine::SceneObject* root = Engine::Resources::Instantiate(path, transform());
    if (!root) {
        Log::Error(kLog, "panel template ", path, " built nothing");
        return nullptr;
    }
    auto* panel = root->GetComponent<UIBase>();
    if (!panel) {
        Log::Error(kLog, "panel template ", path, " has no panel component");
        // The object tree was already built under the manager, so it is removed rather than left
        // there without a table entry.
        Engine::Destroy(root);
        return nullptr;
    }
    panelDict[type] = panel;
    return panel;
}

UIBase* UIManager::ShowPanel(UIType type, bool aimation) {
    UIBase* panel = GetPanel(type);
    if (!panel) panel = CreatePanel(type);  // also rebuilds one that was destroyed after all
    if (!panel) return nullptr;
    // Pushed before OnShow, so a stacked panel opened from inside OnShow lands above this one.
    // Showing an open panel again adds a second entry.
    if (IsStacked(type)) panelStack.push_back(panel);
    panel->OnShow(aimation);
    Log::Debug(kLog, "ShowPanel ", UInames[Index(type)]);
    return panel;
}

void UIManager::HidePanel(UIType type, bool aimation) {
    if (!IsActive(type)) return;
    UIBase* panel = GetPanel(type);
    if (IsStacked(type)) {
        // The back key removes a panel's entry at once, while the panel may stay active until its
        // close animation ends. A hide in that time stops here if nothing else is stacked.
        if (panelStack.empty()) return;
        panel->OnHide(aimation);
        // The top entry goes, whichever panel it is: closing a lower panel leaves its own entry.
        panelStack.pop_back();
        // With SETTING below GRADE, hiding GRADE pops it and resumes SETTING. A destroyed panel on
        // top is passed over without a resume.
        if (!panelStack.empty())
            if (UIBase* top = panelStack.back().get()) top->OnResume();
    } else {
        panel->OnHide(aimation);
    }
    Log::Debug(kLog, "HidePanel ", UInames[Index(type)]);
}

void UIManager::HideAllPanel(bool aimation) {
    // Copy first: a panel's close may open or close others.
    std::vector<Engine::Ref<UIBase>> panels;
    for (auto& [type, panel] : panelDict) panels.push_back(panel);
    for (auto& p : panels)
        if (p) p->OnHide(aimation);
}

bool UIManager::IsActive(UIType type) const {
    UIBase* panel = GetPanel(type);
    return panel && panel->gameObject()->activeSelf();
}

void UIManager::PausePanel(UIType type) {
    if (UIBase* panel = GetPanel(type)) panel->OnPause();
}

void UIManager::ResumePanel(UIType type) {
    if (UIBase* panel = GetPanel(type)) panel->OnResume();
}

void UIManager::ShowTip(const std::string& str, float time) {
    // The cast gives null both when no panel could be shown and when the panel is of another
    // class. TIP is not stacked, so a toast never uses up a back press through the stack.
    auto* tip = dynamic_cast<TipPanel*>(ShowPanel(UIType::TIP, true));
    if (!tip) {
        Log::Error(kLog, "no toast to show \"", str, "\"");
        return;
    }
    tip->SetText(str, time);
}

void UIManager::Update() {
    // Two managers must not both answer one press: only the current one does.
    if (instance_.get() != this) return;
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Escape)) OnBackKey();
}

void UIManager::SetBackKeyFallback(Engine::Ref<Engine::Component> owner, std::function<void()> action) {
    backFallbackOwner_ = std::move(owner);
    backFallback_ = std::move(action);
}

void UIManager::ClearBackKeyFallback(const Engine::Component* owner) {
    // A null owner is turned away first, because an owner that was destroyed also reads as null
    // and would match it.
    if (!owner || backFallbackOwner_.get() != owner) return;
    backFallbackOwner_ = {};
    backFallback_ = nullptr;
}

void UIManager::HoldBackKey(Engine::Ref<Engine::Component> holder) {
    if (!holder) return;
    // A holder is listed once however often it asks, so a single release ends its hold.
    for (const auto& h : backHolders_)
        if (h.get() == holder.get()) return;
    backHolders_.push_back(std::move(holder));
}

void UIManager::ReleaseBackKey(const Engine::Component* holder) {
    std::erase_if(backHolders_, [holder](const auto& h) { return !h || h.get() == holder; });
}

bool UIManager::BackKeyHeld() {
    // Purging here keeps a holder destroyed without a release from blocking the key for good.
    std::erase_if(backHolders_, [](const auto& h) { return !h; });
    return !backHolders_.empty();
}

void UIManager::OnBackKey() {
    // The cases below run in order of priority, and the first that applies ends the press: hold,
    // stack, panel back action, other screens, main menu, fallback.
    if (BackKeyHeld()) return;
    if (!panelStack.empty()) {
        Engine::Ref<UIBase> top = panelStack.back();
        // Popped before the panel is told, so a panel that KeyBackAction opens is pushed on top
        // and stays there.
        panelStack.pop_back();
        // Closed again even when it is closed already: a stale entry still costs one press.
        if (top) {
            top->OnHide(true);
            top->KeyBackAction();
        }
        if (!panelStack.empty())
            if (UIBase* next = panelStack.back().get()) next->OnResume();
        return;
    }
    // The map runs in type order, so with two candidates open the lower value answers: MAIN (4)
    // before GAMEOVER (6).
    for (const auto& [type, panel] : panelDict)
        if (panel && panel->backAction && panel->gameObject()->activeSelf()) {
            // A copy: the action closes the screen and opens another.
            std::function<void()> action = panel->backAction;
            action();
            return;
        }
    // A screen opened on the manager's canvas outside the panel table (the run history) has its
    // own way back too; the topmost goes first.
    for (int i = transform()->childCount() - 1; i >= 0; --i) {
        Engine::SceneObject* child = transform()->GetChild(i)->gameObject();
        auto* screen = child->activeSelf() ? child->GetComponent<UIBase>() : nullptr;
        if (screen && screen->backAction) {
            std::function<void()> action = screen->backAction;
            action();
            return;
        }
    }
    if (IsActive(UIType::MAIN)) {
        // While the download panel is open over the main menu, the press is used up with no
        // effect.
        if (IsActive(UIType::DOWNLOAD)) return;
        UIBase* rate = ShowPanel(UIType::RATE, true);
        // The rate panel doubles as the exit dialog. The flag can only be set after ShowPanel,
        // which may have just built the panel.
        if (auto* exitForm = dynamic_cast<IExitDialog*>(rate))
            exitForm->SetIsExit(true);
        else if (rate)
            Log::Warning(kLog, "the rate dialog has no exit form");
        return;
    }
    // The stored action outlives its owner, so the owner is tested at the moment of the call.
    if (backFallback_ && backFallbackOwner_) backFallback_();
}
