#include "Engine/Core/DateTime.h"

#include <tuple>

namespace Engine {
namespace {
DateTime::Clock& ClockStorage() {
    static DateTime::Clock c;
    return c;
}
bool IsLeap(int y) {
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

DateTime DateTime::Now() {
    if (ClockStorage()) return ClockStorage()();
    return FromTimeT(std::time(nullptr));
}

DateTime DateTime::FromTimeT(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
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
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

DateTime DateTime::AddSeconds(long long s) const {
    return FromTimeT(ToTimeT() + static_cast<std::time_t>(s));
}

int DateTime::dayOfYear() const {
    int n = day;
    for (int m = 1; m < month; ++m) n += DaysInMonth(year, m);
    return n;
}

double DateTime::SecondsSince(const DateTime& earlier) const {
    return std::difftime(ToTimeT(), earlier.ToTimeT());
}

bool DateTime::valid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
           second >= 0 && second < 60;
}

bool DateTime::operator<(const DateTime& o) const {
    return std::tie(year, month, day, hour, minute, second) <
           std::tie(o.year, o.month, o.day, o.hour, o.minute, o.second);
}

}  // namespace Engine
