#pragma once
#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

namespace BrindleTools {

// Base of the app-wide services that live on the shell's scene object. The first instance set
// stays the instance; a destroyed one counts as none.
template <class T>
class Singleton : public Engine::Component {
public:
    static T* GetInstance() { return _instance.get(); }
    static void SetInstance(T* t) {
        if (!_instance) _instance = Engine::Ref<T>(t);
    }
    virtual void Init() {}
    virtual void Release() {}

protected:
    static inline Engine::Ref<T> _instance;
};

}  // namespace BrindleTools
