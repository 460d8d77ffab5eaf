#pragma once
#include <cassert>
#include <memory>
#include <type_traits>

#include "Engine/Core/Object.h"

namespace Engine {

// Weak handle to a component or scene object: tests false once the target is destroyed.
// Two handles to destroyed (or absent) objects compare equal, as engine references do.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->lifeToken() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.get()), life_(o.get() ? o.get()->lifeToken() : nullptr) {}

    explicit operator bool() const { return ptr_ && life_ && life_->alive; }
    T* get() const { return (ptr_ && life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const {
        assert(*this && "dereferencing a destroyed object");
        return ptr_;
    }
    T& operator*() const { return *operator->(); }

    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // Identity even after destruction, for bookkeeping maps.
    const T* raw() const { return ptr_; }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

template <class T>
Ref<T> MakeRef(T* p) {
    return Ref<T>(p);
}

}  // namespace Engine
