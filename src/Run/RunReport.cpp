#include "Run/RunReport.h"

#include <cstdio>
#include <sstream>

namespace {

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Scalar(const RunReport::Document& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::string:
            return Quoted(v.get<std::string>());
        case nlohmann::json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::number_integer:
            return std::to_string(v.get<long long>());
        case nlohmann::json::value_t::number_unsigned:
            return std::to_string(v.get<unsigned long long>());
        case nlohmann::json::value_t::number_float: {
            std::ostringstream o;
            o.setf(std::ios::fixed);
            o.precision(3);
            o << v.get<double>();
            return o.str();
        }
        default:
            return "null";
    }
}

// A flat object on one line: {"a": 1, "b": "x"}.
std::string Inline(const RunReport::Document& object) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : object.items()) {
        out += (first ? "" : ", ") + Quoted(key) + ": " + Scalar(value);
        first = false;
    }
    return out + "}";
}

}  // namespace

std::string RunReport::Write(const Document& doc) {
    std::string out = "{\n";
    size_t n = 0;
    for (const auto& [key, value] : doc.items()) {
        out += "  " + Quoted(key) + ": ";
        if (value.is_array()) {
            out += "[";
            for (size_t i = 0; i < value.size(); ++i) out += (i ? ",\n    " : "\n    ") + Inline(value[i]);
            out += value.empty() ? "]" : "\n  ]";
        } else {
            out += Scalar(value);
        }
        out += ++n < doc.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}
