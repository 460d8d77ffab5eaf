#pragma once
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Ref.h"
#include "Records/EventBusRegistry.h"
#include "Records/ListenerInfo.h"

// The publish/subscribe bus. Each (event enumeration, payload types) pair is a bus of its own
// with its own listener table: EventManager<GameSceneEvent> carries events without payload,
// EventManager<GameSceneEvent, bool> events with a bool, and a post reaches only listeners of
// the same pair. Several payload types make one payload of that many values.
//
// Every registration belongs to an owner component. Destroyed owners are skipped by posts and
// purged after every scene unload (see EventBusRegistry), so components register once and rarely
// unregister. There is no duplicate test: registering twice means being called twice.
//
// Posts are synchronous, in registration order, on the caller's thread; a callback may post
// again and the nested post runs to completion first. An exception from a callback ends the post
// (later listeners are not called) and reaches the poster.
//
// A post walks a snapshot of the event's list: a listener added during the post is first called
// by the next post; a listener removed during the post (RemoveListener, RemoveCallback, a purge)
// is not called by it any more. Lists are shared copy-on-write, so a post copies nothing.
//
// Main thread only; no locking.
template <class Etype, class... Params>
class EventManager {
    static_assert(std::is_enum_v<Etype>, "events are values of an enumeration");

public:
    using Info = ListenerInfo<Params...>;
    using Callback = typename Info::Action;
    using ListenerList = std::vector<Info>;
    using ListenerMap = std::map<Etype, ListenerList>;

    static void AddListener(Etype eventName, const Engine::Ref<Engine::Component>& owner, Callback callback) {
        auto& self = Instance();
        auto& slot = self.listeners_[eventName];
        auto list = slot ? std::make_shared<ListenerList>(*slot) : std::make_shared<ListenerList>();
        list->push_back(Info{owner, std::move(callback), self.nextId_++});
        slot = std::move(list);
    }

    // Every registration of `owner` on this bus. Entries stay, possibly empty, until the next purge.
    // Owners compare as engine references do: all destroyed or absent owners are equal.
    static void RemoveListener(const Engine::Ref<Engine::Component>& owner) {
        auto& self = Instance();
        for (auto& [event, slot] : self.listeners_) self.RemoveFrom(slot, owner);
    }

    // Registrations of `owner` for one event. An event with no entry is an error: logged, false.
    static bool RemoveCallback(Etype eventName, const Engine::Ref<Engine::Component>& owner) {
        auto& self = Instance();
        auto it = self.listeners_.find(eventName);
        if (it == self.listeners_.end()) {
            Engine::Log::Warning("EventManager", "RemoveCallback: no listeners for event ",
                                 static_cast<long long>(eventName));
            return false;
        }
        self.RemoveFrom(it->second, owner);
        return true;
    }

    // Drops registrations of destroyed owners; events left with no registration lose their entry.
    static void RemoveRedundancies() {
        auto& self = Instance();
        std::map<Etype, SharedList> kept;
        bool removed = false;
        for (auto& [event, slot] : self.listeners_) {
            if (!slot || slot->empty()) continue;
            size_t alive = 0;
            for (const auto& rec : *slot)
                if (rec.owner) ++alive;
            if (alive == slot->size()) {
                kept.emplace(event, slot);
                continue;
            }
            removed = true;
            if (alive == 0) continue;
            auto list = std::make_shared<ListenerList>();
            list->reserve(alive);
            for (const auto& rec : *slot)
                if (rec.owner) list->push_back(rec);
            kept.emplace(event, std::move(list));
        }
        self.listeners_ = std::move(kept);
        if (removed) ++self.removals_;
    }

    static void PostNotification(Etype eventName, Engine::Component* sender, const Params&... param) {
        auto& self = Instance();
        auto it = self.listeners_.find(eventName);
        if (it == self.listeners_.end() || !it->second) return;
        SharedList snapshot = it->second;  // keeps the walked list alive whatever the callbacks change
        const uint64_t removalsAtStart = self.removals_;
        for (const Info& rec : *snapshot) {
            if (!rec.owner) continue;
            if (self.removals_ != removalsAtStart && !self.StillRegistered(eventName, rec.id)) continue;
            rec.action(sender, param...);
        }
    }

    // The listener table, read and replaced as a whole.
    static ListenerMap Listeners() {
        auto& self = Instance();
        ListenerMap out;
        for (const auto& [event, slot] : self.listeners_) out.emplace(event, slot ? *slot : ListenerList{});
        return out;
    }
    static void SetListeners(ListenerMap listeners) {
        auto& self = Instance();
        std::map<Etype, SharedList> next;
        for (auto& [event, list] : listeners) {
            for (auto& rec : list) rec.id = self.nextId_++;
            next.emplace(event, std::make_shared<ListenerList>(std::move(list)));
        }
        self.listeners_ = std::move(next);
        ++self.removals_;
    }

private:
    using SharedList = std::shared_ptr<const ListenerList>;

    EventManager() = default;

    // The bus's single instance, created on first use and never destroyed. Every operation passes
    // through here, which is also where the scene-unload subscription is kept current.
    static EventManager& Instance() {
        static EventManager* instance = [] {
            auto* m = new EventManager();
            EventBusRegistry::Register(&EventManager::RemoveRedundancies);
            return m;
        }();
        EventBusRegistry::EnsureSubscribed();
        return *instance;
    }

    void RemoveFrom(SharedList& slot, const Engine::Ref<Engine::Component>& owner) {
        if (!slot) return;
        bool any = false;
        for (const auto& rec : *slot)
            if (rec.owner == owner) any = true;
        if (!any) return;
        auto list = std::make_shared<ListenerList>();
        for (const auto& rec : *slot)
            if (!(rec.owner == owner)) list->push_back(rec);
        slot = std::move(list);
        ++removals_;
    }

    bool StillRegistered(Etype eventName, uint64_t id) const {
        auto it = listeners_.find(eventName);
        if (it == listeners_.end() || !it->second) return false;
        for (const auto& rec : *it->second)
            if (rec.id == id) return true;
        return false;
    }

    std::map<Etype, SharedList> listeners_;
    uint64_t nextId_ = 1;
    uint64_t removals_ = 0;  // bumped whenever a record leaves a list, so walks re-check
};
