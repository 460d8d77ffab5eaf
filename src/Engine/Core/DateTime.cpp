/*
 * Converts between local calendar fields and time_t, and supplies the current time through a
 * replaceable clock. Now uses the clock in ClockStorage if one is set and the system's otherwise.
 * Adding and subtracting go through ToTimeT and FromTimeT, so they follow the C library's rules
 * for the local time zone.
 */
#include "Engine/Core/DateTime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>

#include "Engine/Core/App.h"

namespace Engine {
namespace {
DateTime::Clock& ClockStorage() {
    static DateTime::Clock c;
    return c;
}
bool IsLeap(int y) {
    // 2024 and 2000 are leap years, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : d[(m - 1) % 12];
}
}  // namespace

void DateTime::SetClock(Clock c) {
    ClockStorage() = std::move(c);
}

void DateTime::StartClockAt(const DateTime& start) {
    const std::time_t origin = start.ToTimeT();
    // Subtracting this reading makes the new clock show `start` now, however long the App has been
    // running. With no App yet, the count begins at the platform's own zero.
    const double base = App::Exists() ? App::Current().platform().Now() : 0.0;
    // Other threads see the time of the main thread's last reading.
    auto elapsed = std::make_shared<std::atomic<double>>(0.0);
    // The lambda shares `elapsed` by pointer because std::function needs a copyable callable and
    // an atomic cannot be copied. A reading below `base` counts as 0, so the clock does not show a
    // time before `start`. An elapsed 59.9999999 is taken as 60 seconds.
    SetClock([origin, base, elapsed] {
        // IsMainThread is also true when no App runs, so Exists must be tested before Current is
        // used.
        if (App::Exists() && App::IsMainThread())
            elapsed->store(std::max(0.0, App::Current().platform().Now() - base));
        // A step clock sums to a hair under whole seconds; that hair is not a second less.
        return FromTimeT(origin + static_cast<std::time_t>(std::floor(elapsed->load() + 1e-6)));
    });
}

std::optional<DateTime> DateTime::ParseLocal(const std::string& text) {
    // Digits where the pattern has 'd', the pattern's own character elsewhere.
    static const std::string withSeconds = "dddd-dd-dd dd:dd:dd";
    // Sixteen characters are the same pattern cut off before the seconds, so one pattern serves
    // both lengths.
    if (text.size() != 16 && text.size() != withSeconds.size()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (withSeconds[i] == 'd' ? !digit : text[i] != withSeconds[i]) return std::nullopt;
    }
    // Only digits reach this, four at most, so stoi can neither fail to parse nor overflow.
    auto number = [&text](size_t at, size_t len) { return std::stoi(text.substr(at, len)); };
    DateTime d{number(0, 4),  number(5, 2),  number(8, 2),
               number(11, 2), number(14, 2), text.size() > 16 ? number(17, 2) : 0};
    // The pattern lets 2023-02-29 or hour 25 through; this check turns them away.
    if (!d.valid()) return std::nullopt;
    return d;
}

std::string DateTime::ToString() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

DateTime DateTime::Now() {
    // Tested first because calling an empty std::function throws.
    if (ClockStorage()) return ClockStorage()();
    return FromTimeT(std::time(nullptr));
}

DateTime DateTime::FromTimeT(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 1 mean February 2024.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::time_t DateTime::ToTimeT() const {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date. Zero
    // would shift summer times by the saving in zones that have it.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

DateTime DateTime::AddSeconds(long long s) const {
    return FromTimeT(ToTimeT() + static_cast<std::time_t>(s));
}

int DateTime::dayOfYear() const {
    int n = day;
    // Adds the full months before this one: 1 March 2024 gives 1 + 31 + 29 = 61.
    for (int m = 1; m < month; ++m) n += DaysInMonth(year, m);
    return n;
}

double DateTime::SecondsSince(const DateTime& earlier) const {
    return std::difftime(ToTimeT(), earlier.ToTimeT());
}

bool DateTime::valid() const {
    // The month's range is checked before DaysInMonth uses it as an array index, so the order of
    // these tests matters.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
           second >= 0 && second < 60;
}

bool DateTime::operator<(const DateTime& o) const {
    return std::tie(year, month, day, hour, minute, second) <
           std::tie(o.year, o.month, o.day, o.hour, o.minute, o.second);
}

}  // namespace Engine
