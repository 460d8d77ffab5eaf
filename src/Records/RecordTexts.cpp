/*
 * Turns a positional record into a table of text views and converts single positions to numbers on
 * request. The JSON constructor sends strings to Add and numbers to the three number writers,
 * which keep their digits in this object. Whole numbers are also kept in binary, so Int and Float
 * can skip the text. The remaining reads go through the strict TryInt and TryFloat, whose refusals
 * ToInt and ToFloat turn into a RecordError.
 */
#include "Records/RecordTexts.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Only narrows the view; the result still points into the caller's text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string Quote(std::string_view text) {
    // Bounded, so a damaged file cannot flood the log through one error message.
    constexpr size_t kMax = 40;
    std::string q = "\"";
    q.append(text.substr(0, kMax));
    if (text.size() > kMax) q += "...";
    q += "\"";
    return q;
}

}  // namespace

// Elements past the limit are not even checked for type, so a null at position 6 does no harm when
// six positions are read.
RecordTexts::RecordTexts(const JsonElement& record, size_t positions) {
    simdjson::dom::array array;
    if (record.get_array().get(array)) throw RecordError("record is not a JSON array");
    // The arrays hold kCapacity entries, so a larger request is cut to that.
    if (positions > kCapacity) positions = kCapacity;
    size_t pos = 0;
    for (simdjson::dom::element v : array) {
        if (pos++ >= positions) break;
        switch (v.type()) {
            case simdjson::dom::element_type::STRING:
                // The unchecked getters are sound here because the case label has already
                // established the type.
                Add(v.get_string().value_unsafe());
                break;
            case simdjson::dom::element_type::INT64:
                AddInt(v.get_int64().value_unsafe());
                break;
            case simdjson::dom::element_type::UINT64:
                AddUint(v.get_uint64().value_unsafe());
                break;
            case simdjson::dom::element_type::DOUBLE:
                AddDouble(v.get_double().value_unsafe());
                break;
            default:
                // pos was advanced before the switch, so pos - 1 is the zero-based position.
                throw RecordError("position " + std::to_string(pos - 1) + " is neither text nor a number");
        }
    }
}

RecordTexts::RecordTexts(const std::vector<std::string>& texts) {
    for (const auto& s : texts) Add(s);
}

void RecordTexts::AddInt(int64_t v) {
    if (count_ >= kCapacity) return;
    // Each position writes into its own buffer, so the view stored below stays valid as more are
    // added. The longest 64-bit value takes 20 characters of the 32.
    auto& buf = numbers_[count_];
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    items_[count_] = {buf.data(), static_cast<size_t>(r.ptr - buf.data())};
    wholes_[count_] = v;
    // Marks wholes_[count_] as filled; that array is not initialised, so it may be read only where
    // the bit is set.
    wholeMask_ |= 1u << count_;
    ++count_;
}

// Leaves the whole-number bit clear, since the value may not fit the signed wholes_ entry; Int and
// Float then read the digits.
void RecordTexts::AddUint(uint64_t v) {
    if (count_ >= kCapacity) return;
    auto& buf = numbers_[count_];
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    items_[count_] = {buf.data(), static_cast<size_t>(r.ptr - buf.data())};
    ++count_;
}

void RecordTexts::AddDouble(double v) {
    if (count_ >= kCapacity) return;
    // Whole numbers that a double holds exactly read as plain digits, like integers do.
    constexpr double kExact = 9007199254740992.0;  // 2^53
    // 1500.0 passes and is stored as the integer 1500; 0.5 fails the first test and 1e300 the
    // second, which also keeps the cast within range.
    if (std::trunc(v) == v && std::fabs(v) < kExact) {
        AddInt(static_cast<int64_t>(v));
        return;
    }
    auto& buf = numbers_[count_];
    // Shortest text that reads back as the same double: 0.50 gives "0.5", 1e300 "1e+300".
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    items_[count_] = {buf.data(), static_cast<size_t>(r.ptr - buf.data())};
    ++count_;
}

// A fractional number such as 0.5 has no bit set, so it goes to ToInt and fails at the point.
int32_t RecordTexts::Int(size_t i, const char* what) const {
    if (wholeMask_ & (1u << i)) {
        int64_t v = wholes_[i];
        // The stored value has 64 bits, so 3000000000 must be refused here, as TryInt would refuse
        // its digits.
        if (v < INT32_MIN || v > INT32_MAX)
            throw RecordError(std::string(what) + " is out of range: " + Quote((*this)[i]));
        return static_cast<int32_t>(v);
    }
    return ToInt((*this)[i], what);
}

float RecordTexts::Float(size_t i, const char* what) const {
    // Converting the whole number rounds exactly as reading its digits would.
    if (wholeMask_ & (1u << i)) return static_cast<float>(wholes_[i]);
    return ToFloat((*this)[i], what);
}

void RecordTexts::Add(std::string_view text) {
    // Keeps the pointer only, without copying the characters.
    if (count_ < kCapacity) items_[count_++] = {text.data(), text.size()};
}

bool RecordTexts::TryInt(std::string_view text, int32_t& out) {
    std::string_view s = Trim(text);
    // from_chars takes a minus but no plus, so the plus is removed by hand; without the next check
    // "+-5" would then read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty()) return false;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    // from_chars stops at the first character it cannot use, so "12px" is refused by the end test
    // and "3000000000" by the error code. out keeps its old value on failure.
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = v;
    return true;
}

// Follows the same steps as TryInt, with a character filter in front of the conversion.
bool RecordTexts::TryFloat(std::string_view text, float& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty()) return false;
    // Digits, one point, an exponent: from_chars alone would also take "inf", "nan" and hex.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return false;
    float v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The filter lets misplaced signs and points through; "1.2.3" stops at the second point and
    // fails the end test, and "1e39" is beyond a float.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

int32_t RecordTexts::ToInt(std::string_view text, const char* what) {
    int32_t v;
    if (!TryInt(text, v)) throw RecordError(std::string(what) + " is not an integer: " + Quote(text));
    return v;
}

float RecordTexts::ToFloat(std::string_view text, const char* what) {
    float v;
    if (!TryFloat(text, v)) throw RecordError(std::string(what) + " is not a decimal: " + Quote(text));
    return v;
}

// Gives one more piece than there are separators: "1;2;" becomes "1", "2" and an empty piece.
std::vector<std::string> RecordTexts::Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t p = text.find(sep, start);
        if (p == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}
