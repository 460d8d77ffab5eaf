#pragma once
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace Engine {

// A local calendar date and time to the second, as the profile and the daily features count days.
// The clock behind Now() can be replaced so tests never depend on the machine's date.
struct DateTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;

    static DateTime Now();
    static DateTime MinValue() { return {}; }
    static DateTime FromTimeT(std::time_t t);
    static DateTime Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return {y, mo, d, h, mi, s};
    }
    // Seconds on the local clock; MinValue maps far into the past.
    std::time_t ToTimeT() const;
    DateTime AddSeconds(long long s) const;
    DateTime AddDays(int d) const { return AddSeconds(static_cast<long long>(d) * 86400); }
    // 1..366
    int dayOfYear() const;
    double SecondsSince(const DateTime& earlier) const;
    bool valid() const;

    bool operator==(const DateTime&) const = default;
    bool operator<(const DateTime& o) const;

    using Clock = std::function<DateTime()>;
    // Replaces the clock (nullptr restores the system's).
    static void SetClock(Clock c);
    // Sets the clock to `start` and lets it run on from there with the App's own clock (the
    // virtual one in headless runs), so the game can be started on any day and hour.
    static void StartClockAt(const DateTime& start);
    // "YYYY-MM-DD HH:MM" (seconds ":SS" optional), local time; nothing for any other text or an
    // impossible date.
    static std::optional<DateTime> ParseLocal(const std::string& text);
    // "YYYY-MM-DD HH:MM:SS", as ParseLocal reads it.
    std::string ToString() const;
};

}  // namespace Engine
