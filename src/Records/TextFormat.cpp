/*
 * Builds the digits as text, then inserts commas counted from the right.
 */
#include "Records/TextFormat.h"

std::string TextFormat::FormatN0(long long value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the lowest long long from overflowing.
    unsigned long long v =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(v);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}
