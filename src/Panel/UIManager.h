#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

class UIBase;

// Opens and closes every screen and dialog by its type. A panel is built from its template
// ("UIPanel/" + its resource name) the first time it is asked for, lives on as a child of the
// manager for the rest of the app, and is only shown and hidden afterwards.
//
// Panels of the stacked types are pushed on every opening, so the back key (Escape on desktop)
// closes the most recent one. The stack is deliberately loose: it may hold a panel twice, or a
// panel that is already closed, and HidePanel pops the top whichever panel that is.
//
// The manager belongs on the interface canvas of the first scene that opens panels; one made by
// Instance() brings a canvas of its own so panels can always show.
class UIManager : public Engine::Component {
public:
    enum class UIType : int32_t {
        SETTING = 0,
        GRADE = 1,
        COINSHOP = 2,
        // 3: reserved
        MAIN = 4,
        THEME_MAIN = 5,
        GAMEOVER = 6,
        REVIVE = 7,
        DOWNLOAD = 8,
        TIP = 9,
        MOREGAME = 10,
        RANK = 11,
        RATE = 12,
        DAILY = 13,
        // 14: reserved
        TASK = 15,
        TRIAL = 16,
        MATCH = 17,
        BATTLEEND = 18,
        CHALLENGE = 19,
        CHECKNET = 20,
        IMPORT = 21,
    };
    static constexpr int kTypeCount = 22;
    static constexpr const char* uiPath = "UIPanel/";
    // Reference size of the canvas a self-made manager brings.
    static constexpr float kReferenceWidth = 720.0f;
    static constexpr float kReferenceHeight = 1280.0f;

    // Resource name of each type's template, by type value (empty for the reserved values).
    std::array<std::string, kTypeCount> UInames;

    UIManager();

    // The current manager; made on a new "UIManager" canvas object, kept across scene switches,
    // when there is none.
    static UIManager* Instance();
    // The current manager, or null; never makes one (for code that only looks).
    static UIManager* Current() { return instance_.get(); }

    void Awake() override;
    void OnDestroy() override;
    // Handles the back key.
    void Update() override;

    // Opens the panel of `type` and returns it; null, with an error logged, when the type has no
    // template (or its template has no panel component).
    UIBase* ShowPanel(UIType type, bool aimation = true);
    // Closes the panel of `type` if it is open.
    void HidePanel(UIType type, bool aimation = true);
    // Closes every panel made so far; the stack is left as it is.
    void HideAllPanel(bool aimation);
    // Made and active: open, or still playing its close animation.
    bool IsActive(UIType type) const;
    bool IsCloseByBack(UIType type) const { return IsStacked(type); }
    bool IsAlwaysPanel(UIType /*type*/) const { return false; }
    void PausePanel(UIType type);
    void ResumePanel(UIType type);
    const std::map<UIType, Engine::Ref<UIBase>>& PanelDict() const { return panelDict; }
    // Opens the toast with `str` for `time` seconds.
    void ShowTip(const std::string& str, float time);

    // What the back key does, as if it had just been pressed. The current manager is the back
    // key's one owner in the app: a second manager (one placed in a scene beside one made by
    // Instance) leaves the key alone, and nothing else reads it.
    void OnBackKey();
    // What the back key does when no panel takes it (no stacked panel to close, no main menu to
    // offer the exit dialog on): the run pauses. One action at a time; it lapses with its owner.
    void SetBackKeyFallback(Engine::Ref<Engine::Component> owner, std::function<void()> action);
    // Drops the fallback if `owner` set it (a run that ends); another owner's stays.
    void ClearBackKeyFallback(const Engine::Component* owner);
    // While a full-screen ad plays, the back key is the ad's (as on a phone, where the ad's own
    // page takes it): nothing under it closes or pauses. The hold lapses with its holder.
    void HoldBackKey(Engine::Ref<Engine::Component> holder);
    void ReleaseBackKey(const Engine::Component* holder);
    bool BackKeyHeld();
    // Who set the fallback in force, null when there is none.
    Engine::Component* BackKeyFallbackOwner() const {
        return backFallback_ ? backFallbackOwner_.get() : nullptr;
    }

    static bool IsStacked(UIType type);
    // Open stacked panels, bottom first (read-only view for diagnostics and tests).
    const std::vector<Engine::Ref<UIBase>>& PanelStack() const { return panelStack; }
    // The panel of `type` if it has been made, else null.
    UIBase* GetPanel(UIType type) const;
    static const char* TypeName(UIType type);
    // The type of a name TypeName gives ("GAMEOVER"); nothing for another text or a reserved value.
    static std::optional<UIType> TypeFromName(const std::string& name);

private:
    UIBase* CreatePanel(UIType type);
    void AssignUICamera();

    std::map<UIType, Engine::Ref<UIBase>> panelDict;
    std::vector<Engine::Ref<UIBase>> panelStack;
    Engine::Ref<Engine::Component> backFallbackOwner_;
    std::function<void()> backFallback_;
    std::vector<Engine::Ref<Engine::Component>> backHolders_;

    static inline Engine::Ref<UIManager> instance_;
};
