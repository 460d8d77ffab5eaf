#pragma once
#include <nlohmann/json.hpp>
#include <string>

// The autoplayed run's report: built as a JSON document, written in the layout the measurement
// scripts read: one member per line, one landing per line, every decimal with three places.
class RunReport {
public:
    using Document = nlohmann::ordered_json;

    // The text of `doc`, an object whose members are numbers, booleans, strings or arrays of flat
    // objects (the landings).
    static std::string Write(const Document& doc);
};
