#pragma once
#include <cstddef>
#include <memory>
#include <vector>

// Keeps every event bus purged after each scene unload of whichever App is running.
//
// Buses live for the whole process, but the scene-unloaded notification belongs to an App, and
// tests (and a restarted engine) create App after App. So the subscription is checked on every
// bus operation and made again when missing: the listener handed to the App captures a token
// whose only owner is that listener, and the registry watches it through a weak pointer. When the
// App goes, its scene manager drops the listener, the token dies, and the next bus operation under
// the new App subscribes afresh. Nothing compares App addresses, so an App built where the old one
// stood cannot be mistaken for it.
//
// Until some bus is used under a new App, a scene unload there purges nothing; the records it
// would have purged belong to destroyed owners, which every post skips anyway.
class EventBusRegistry {
public:
    using Purge = void (*)();

    // Adds a bus's purge (its RemoveRedundancies). Called once per bus, when it is created.
    static void Register(Purge purge);
    // Subscribes to the current App's scene-unloaded notification if not yet done. No App: no-op.
    static void EnsureSubscribed();
    // Runs every bus's purge.
    static void PurgeAll();
    static bool subscribed();
    static size_t busCount();
};
