#pragma once
#include <optional>
#include <string>

#include "Records/JsonArrayReader.h"

namespace rhtest {

// Reads one record from its JSON text exactly as the data loaders hand elements out.
template <class T>
T ReadRecord(const std::string& recordJson) {
    std::optional<T> out;
    JsonArrayReader::ForEach("[" + recordJson + "]", [&](const JsonElement& e) { out.emplace(e); });
    return std::move(*out);
}

}  // namespace rhtest
