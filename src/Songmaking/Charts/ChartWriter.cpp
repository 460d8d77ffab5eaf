/*
 * Builds the chart's JSON text by hand. ToJson joins the notes with commas, NoteJson turns each
 * into an array read by position, and Quote and Decimal supply its strings and move speed. No
 * state is kept between calls.
 */
#include "Songmaking/Charts/ChartWriter.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace ContentTools {

std::string ChartWriter::Decimal(double v, int maxDecimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", maxDecimals, v);
    std::string s = buf;
    // Zeros are cut only behind a decimal point, so "10" printed with no decimals keeps its zero.
    // "1.250" becomes "1.25", and "2.000" loses its point too.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.0004 prints as "-0.000" and is trimmed to "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string ChartWriter::Quote(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and get escaped as control
    // characters.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    out += b;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

std::string ChartWriter::NoteJson(const ChartNote& n) {
    std::vector<std::string> pos = {
        std::to_string(n.time),   Quote(n.path),         std::to_string(static_cast<int>(n.type) + 1),
        std::to_string(n.length), Quote(n.offset),       std::to_string(n.hitInterval),
        Decimal(n.moveSpeed, 2),  std::to_string(n.key),
    };
    const std::vector<std::string> defaults = {"0", "\"\"", "1", "0", "\"\"", "0", "0", "0"};
    // Compared as text, so the defaults must match the order and formatting above. Cutting stops
    // at the first field that differs: a note with only its key set keeps all eight, since a gap
    // would shift the positions.
    size_t keep = pos.size();
    while (keep > 3 && pos[keep - 1] == defaults[keep - 1]) --keep;
    std::string out = "[";
    for (size_t i = 0; i < keep; ++i) {
        if (i) out += ",";
        out += pos[i];
    }
    return out + "]";
}

std::string ChartWriter::ToJson(const Chart& chart) {
    std::string out = "[";
    for (size_t i = 0; i < chart.notes.size(); ++i) {
        if (i) out += ",";
        out += NoteJson(chart.notes[i]);
    }
    return out + "]";
}

}  // namespace ContentTools
