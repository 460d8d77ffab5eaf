#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"

// A value that tells its readers when it changes, so a screen binds to it once instead of polling
// or copying it. Each reader belongs to an owner component: a destroyed owner is never called and
// is dropped. Readers are told in the order they subscribed, after the value has changed; setting
// the value it already has tells no one. A reader may set the value or subscribe others while it
// is told; those are told by the next change. Main thread only.
template <class T>
class ObservableValue {
public:
    using Reader = std::function<void(const T& value)>;

    explicit ObservableValue(T initial = T{}) : value_(std::move(initial)) {}
    ObservableValue(const ObservableValue&) = delete;
    ObservableValue& operator=(const ObservableValue&) = delete;

    const T& Get() const { return value_; }

    // Sets the value; true (and every reader told) when it changed.
    bool Set(T value) {
        if (value == value_) return false;
        value_ = std::move(value);
        Notify();
        return true;
    }

    // `reader` hears of every change while `owner` lives; with `now`, it is also called at once
    // with the current value (what a screen wants when it binds).
    void Subscribe(const Engine::Ref<Engine::Component>& owner, Reader reader, bool now = true) {
        auto entry = std::make_shared<Entry>(Entry{owner, std::move(reader)});
        readers_.push_back(entry);
        if (now && owner) entry->reader(value_);
    }
    // Every reader of `owner` stops hearing.
    void Unsubscribe(const Engine::Component* owner) {
        for (auto& e : readers_)
            if (e->owner.raw() == owner) e->removed = true;
        Purge();
    }
    // Readers whose owner still lives.
    size_t ReaderCount() const {
        return static_cast<size_t>(std::count_if(readers_.begin(), readers_.end(),
                                                 [](const auto& e) { return !e->removed && e->owner; }));
    }

private:
    struct Entry {
        Engine::Ref<Engine::Component> owner;
        Reader reader;
        bool removed = false;
    };

    void Notify() {
        const auto snapshot = readers_;
        const T value = value_;  // every reader of this change hears the same value
        for (const auto& e : snapshot)
            if (!e->removed && e->owner) e->reader(value);
        Purge();
    }
    void Purge() {
        readers_.erase(std::remove_if(readers_.begin(), readers_.end(),
                                      [](const auto& e) { return e->removed || !e->owner; }),
                       readers_.end());
    }

    T value_;
    std::vector<std::shared_ptr<Entry>> readers_;
};
