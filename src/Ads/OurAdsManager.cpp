/*
 * Decides whether the in-house video may play and opens its player. A request compares the current
 * minute with the stored stamp of the last start, resets the count on a new day, then either
 * refuses or stores the new stamp and hands the callback to the panel. The count is not raised by
 * the request but by a separate call for a completed video, so an abandoned one uses up none of
 * the day's allowance. Count and stamp are loaded in Awake and written back at each change.
 */
#include "Ads/OurAdsManager.h"

#include <charconv>

#include "Engine/Core/Log.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Panel/UIManager.h"
#include "Records/PrefKeys.h"

namespace {
constexpr const char* kLog = "OurAdsManager";

// A stored stamp; anything that is not a plain number reads as none.
int64_t ParseStamp(const std::string& text) {
    int64_t v = 0;
    // The number must fill the whole text: "12x" stops at the x and gives 0, as do an empty text
    // and a number too large for 64 bits.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0) return 0;
    return v;
}
}  // namespace

OurAdsManager* OurAdsManager::Instance() {
    // The new object registers itself in Awake, so the return below relies on AddComponent having
    // run it.
    if (!instance_) {
        auto* go = Engine::SceneObject::Create("OurAdsManager");
        go->AddComponent<OurAdsManager>();
        Engine::DontDestroyOnLoad(go);
    }
    return instance_.get();
}

void OurAdsManager::Awake() {
    instance_ = this;
    Engine::DontDestroyOnLoad(gameObject());
    // Read at once, so a request on the manager's first frame already counts the stored day.
    dailyWatchCount = Engine::PlayerPrefs::GetInt(PrefKeys::DailyWatchOurAdsCount, 0);
    lastDailyWatchOurAdsTime =
        Engine::PlayerPrefs::GetString(PrefKeys::LastDailyWatchOurAdsTime, kNoneWatched);
}

void OurAdsManager::OnDestroy() {
    // Only the registered manager clears the reference, so destroying an older one leaves its
    // successor in place.
    if (instance_ == this) instance_.reset();
}

int64_t OurAdsManager::TimeStamp(const Engine::DateTime& t) {
    // Each step shifts by two decimal digits, so 9:05 ends in 0905 and later times compare
    // greater. The cast comes first because twelve digits do not fit in 32 bits.
    return ((((static_cast<int64_t>(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100) + t.minute;
}

void OurAdsManager::SetDailyWatchCount(int count) {
    dailyWatchCount = count;
    Engine::PlayerPrefs::SetInt(PrefKeys::DailyWatchOurAdsCount, count);
}

void OurAdsManager::UpdateDailyWatchOurAdsCount() {
    SetDailyWatchCount(dailyWatchCount + 1);
}

bool OurAdsManager::IsAdShowing() const {
    return adsPanel && adsPanel->gameObject()->activeSelf();
}

void OurAdsManager::ShowRewardedAd(std::function<void(bool)> callback) {
    const int64_t now = TimeStamp(Engine::DateTime::Now());
    const int64_t last = ParseStamp(lastDailyWatchOurAdsTime);
    if (lastDailyWatchOurAdsTime == kNoneWatched || last == 0 || last / 10000 < now / 10000) {
        SetDailyWatchCount(0);
    } else {
        // Same day. The difference is taken on the stamps: below 2 is this minute or the next.
        const bool refuse = now - last < 2 ? dailyWatchCount > 0 : dailyWatchCount > 2;
        // After a start at 12:30, a request at 12:31 differs by 1 and is refused if one video was
        // completed; at 12:32 it differs by 2 and is refused only from three on.
        if (refuse) {
            Engine::Log::Debug(kLog, "in-house ad refused: ", dailyWatchCount, " watched today, last at ",
                               last);
            if (callback) callback(false);
            UIManager::Instance()->ShowTip(kRefusalTip, kRefusalTipSeconds);
            return;
        }
    }
    lastDailyWatchOurAdsTime = std::to_string(now);
    Engine::PlayerPrefs::SetString(PrefKeys::LastDailyWatchOurAdsTime, lastDailyWatchOurAdsTime);
    if (!adsPanel) {
        Engine::Log::Warning(kLog, "no in-house ad player");
        UIManager::Instance()->ShowTip(kRefusalTip, kRefusalTipSeconds);
        return;
    }
    adsPanel->gameObject()->SetActive(true);
    adsPanel->RefreshPanel(IAdsPanel::AdType::VIDEO, std::move(callback));
}
