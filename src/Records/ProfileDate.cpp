/*
 * Writes and reads dates in one fixed-width text form and compares a stored date with the present
 * one by year and day of the year.
 */
#include "Records/ProfileDate.h"

#include <cctype>
#include <cstdio>

using Engine::DateTime;

std::string ProfileDate::Format(const DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
                  t.second);
    return buf;
}

bool ProfileDate::TryParse(const std::string& s, DateTime& out) {
    // Exactly "MM/dd/yyyy HH:mm:ss": fixed widths, so nothing locale-dependent can slip in.
    static const char* shape = "99/99/9999 99:99:99";
    // Checked first, so the loop below can index both strings up to 18.
    if (s.size() != 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        if (shape[i] == '9') {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        } else if (s[i] != shape[i]) {
            return false;
        }
    }
    // The shape check has already proved these positions to be digits, so no test is needed here.
    auto num = [&](size_t at, size_t len) {
        int v = 0;
        for (size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    DateTime t{num(6, 4), num(0, 2), num(3, 2), num(11, 2), num(14, 2), num(17, 2)};
    // The shape alone would let month 99 pass, so valid() has the last word; out is written only
    // on success.
    if (!t.valid()) return false;
    out = t;
    return true;
}

DateTime ProfileDate::Parse(const std::string& text) {
    DateTime t;
    return TryParse(text, t) ? t : DateTime::MinValue();
}

bool ProfileDate::IsNewDay(const DateTime& stored, const DateTime& now) {
    if (now.year - stored.year > 0) return true;
    return now.dayOfYear() - stored.dayOfYear() > 0;
}
