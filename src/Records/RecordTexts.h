#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Records/JsonArrayReader.h"

// A record (song, note or pattern) that cannot be read. The record fails as a whole.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The elements of one positional record, each read as its text: a JSON string gives its
// unescaped value, a JSON number its decimal text: a whole number as plain digits (1500, 1500.0
// and 1.5e3 all read "1500"), any other number in its shortest exact form (0.50 reads "0.5").
// Anything else (true, false, null, an array or an object) in a position that is read makes the
// record fail.
//
// The texts are views into the parsed document, the strings they were built from, or the
// object itself: use them while those live (the record constructors copy what they keep).
class RecordTexts {
public:
    // The longest record read by position; later positions are skipped unread.
    static constexpr size_t kCapacity = 17;

    RecordTexts() = default;
    // Reads the first `positions` elements (at most kCapacity); the rest are skipped unread.
    explicit RecordTexts(const JsonElement& record, size_t positions = kCapacity);
    explicit RecordTexts(const std::vector<std::string>& texts);
    RecordTexts(const RecordTexts&) = delete;  // views may point into this object
    RecordTexts& operator=(const RecordTexts&) = delete;

    // Ignored once kCapacity texts are held. The text must outlive this object.
    void Add(std::string_view text);
    size_t size() const { return count_; }
    std::string_view operator[](size_t i) const { return {items_[i].data, items_[i].size}; }

    // A position read as a number by the record rules: Int and Float go through the text, with a
    // shortcut for positions that came as whole JSON numbers (same result, no text round trip).
    int32_t Int(size_t i, const char* what) const;
    float Float(size_t i, const char* what) const;

    // Strict readers. An integer is optional white space, an optional sign and decimal digits
    // within 32 bits; a decimal may add a point and an exponent and must be finite. `what` names
    // the field in the error.
    static int32_t ToInt(std::string_view text, const char* what);
    static float ToFloat(std::string_view text, const char* what);
    static bool TryInt(std::string_view text, int32_t& out);
    static bool TryFloat(std::string_view text, float& out);
    // Splits at every separator, keeping empty pieces ("" gives one empty piece).
    static std::vector<std::string> Split(std::string_view text, char sep);

private:
    // Decimal text of a number, kept in this object.
    void AddInt(int64_t v);
    void AddUint(uint64_t v);
    void AddDouble(double v);

    // Plain pointer and length, so a record's table is not cleared before it is filled.
    struct Text {
        const char* data;
        size_t size;
    };
    Text items_[kCapacity];
    size_t count_ = 0;
    uint32_t wholeMask_ = 0;  // bit i: position i was a whole number, its value in wholes_[i]
    std::array<int64_t, kCapacity> wholes_;
    std::array<std::array<char, 32>, kCapacity> numbers_;
};
