/*
 * Wraps a screen's callback so that the first answer, from whatever thread, reaches it on the main
 * thread, and passes the wrapped form to the ad controller.
 */
#include "Ads/RewardedVideo.h"

#include <atomic>
#include <memory>

#include "Ads/AdController.h"
#include "BrindleTools/MainThreadDispatcher.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Ref.h"
#include "Profile/TaskData.h"
#include "Profile/TaskManager.h"

void RewardedVideo::Request(const std::string& placement, const std::string& detail, Engine::Component* owner,
                            Result onResult) {
    // The answer may come from any thread and, from a misbehaving source, more than once.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // A null owner and a destroyed one look the same through the Ref, so this records which it
    // was.
    const bool watched = owner != nullptr;
    Engine::Ref<Engine::Component> ownerRef(owner);
    auto deliver = [answered, watched, ownerRef, onResult = std::move(onResult)](bool success,
                                                                                 AdType source) {
        // Reads and sets the flag in one step, so of two threads answering together only one gets
        // past.
        if (answered->exchange(true)) return;
        BrindleTools::MainThreadDispatcher::QueueOnMainThread([watched, ownerRef, onResult, success, source] {
            if (success) TaskManager::AddCompValueByType(TaskData::TaskType::VIDEO, 1);
            if (watched && !ownerRef) return;
            if (onResult) onResult(success, source);
        });
    };
    // Comes before `deliver` is handed out, as an answer may arrive at once.
    BrindleTools::MainThreadDispatcher::Initialize();
    AdController* controller = AdController::Instance();
    if (!controller) {
        Engine::Log::Error("RewardedVideo", "no ad controller: '", placement, "' gets no video");
        deliver(false, AdType::OurAd);
        return;
    }
    controller->_ShowRewardAd(deliver, placement, detail);
}
