#pragma once
#include <functional>
#include <vector>

#include "BrindleTools/Singleton.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/SceneObject.h"

namespace BrindleTools {

// The app shell: one scene object, kept across every scene switch, carrying the app-wide
// services. They are created in the order they were listed and released in reverse at quit.
// A second shell (the first scene loaded again) destroys itself and leaves the running one alone.
class SDKManager : public Engine::Component {
public:
    static SDKManager* Instance() { return instance_.get(); }
    static Engine::SceneObject* rootObj() { return _rootObj.get(); }

    // The services the shell creates at start-up, in creation order.
    using ServiceFactory = std::function<void()>;
    static void SetServices(std::vector<ServiceFactory> services) { services_() = std::move(services); }
    template <class T>
    static ServiceFactory Service() {
        return [] { AddSingleton<T>(); };
    }

    // Adds T to the shell's object once, makes it Singleton<T>'s instance, initialises it and
    // remembers how to release it.
    template <class T>
    static void AddSingleton() {
        if (!_rootObj || _rootObj->GetComponent<T>()) return;
        T* t = _rootObj->AddComponent<T>();
        Singleton<T>::SetInstance(t);
        t->Init();
        Engine::Ref<T> ref(t);
        _singletonReleaseList.push_back([ref] {
            if (ref) ref->Release();
        });
    }

    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    static std::vector<ServiceFactory>& services_() {
        static std::vector<ServiceFactory> s;
        return s;
    }
    static inline Engine::Ref<SDKManager> instance_;
    static inline Engine::Ref<Engine::SceneObject> _rootObj;
    static inline std::vector<std::function<void()>> _singletonReleaseList;
    bool released_ = false;
};

}  // namespace BrindleTools
