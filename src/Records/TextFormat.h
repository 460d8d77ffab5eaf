#pragma once
#include <string>

// Texts the interface shows numbers in, formatted one way for the whole game.
struct TextFormat {
    // Whole numbers with thousands separators and no decimals ("N0"): 1234567 -> "1,234,567".
    static std::string FormatN0(long long value);
};
