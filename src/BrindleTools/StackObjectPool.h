/*
 * Recycles heap objects through a last-in, first-out stack, with a separate stack for each T.
 * GetObject hands ownership to the caller and PutObject takes it back; an object that is not
 * returned is simply freed by its unique_ptr. Types derived from IStackObjectInterface get OnInit
 * once when created, OnPop on each take and OnPush on each return.
 */
#pragma once
#include <map>
#include <memory>
#include <stack>
#include <string>
#include <type_traits>

namespace BrindleTools {

// Optional hooks of pooled objects.
class IStackObjectInterface {
public:
    virtual ~IStackObjectInterface() = default;
    virtual void OnInit() {}
    virtual void OnPop() {}
    virtual void OnPush() {}
};

// A static stack of reusable objects of one type.
template <class T>
class StackObjectPool {
public:
    static std::unique_ptr<T> GetObject() {
        std::unique_ptr<T> obj;
        if (pool().empty()) {
            obj = std::make_unique<T>();
            if constexpr (std::is_base_of_v<IStackObjectInterface, T>) obj->OnInit();
        } else {
            // Moves the pointer out first, because pop() destroys the slot and returns nothing.
            obj = std::move(pool().top());
            pool().pop();
        }
        if constexpr (std::is_base_of_v<IStackObjectInterface, T>) obj->OnPop();
        return obj;
    }
    static void PutObject(std::unique_ptr<T> obj) {
        // Null is dropped here, so GetObject never finds an empty pointer on the stack.
        if (!obj) return;
        if constexpr (std::is_base_of_v<IStackObjectInterface, T>) obj->OnPush();
        pool().push(std::move(obj));
    }
    static size_t GetCount() { return pool().size(); }

private:
    static std::stack<std::unique_ptr<T>>& pool() {
        static std::stack<std::unique_ptr<T>> p;
        return p;
    }
};

using SODict = std::map<std::string, std::string>;

// String-keyed dictionaries handed out cleared.
struct StackObjectPoolDicts {
    static std::unique_ptr<SODict> GetSODict() {
        auto d = StackObjectPool<SODict>::GetObject();
        // A reused dictionary still holds the entries it was returned with.
        d->clear();
        return d;
    }
    static void PutSODict(std::unique_ptr<SODict> d) { StackObjectPool<SODict>::PutObject(std::move(d)); }
};

}  // namespace BrindleTools
