#pragma once
#include <string>
#include <utility>
#include <vector>

namespace Engine {

// Fields of a form post, sent in the order they were added as
// application/x-www-form-urlencoded.
class WebForm {
public:
    void AddField(const std::string& name, const std::string& value) { fields_.emplace_back(name, value); }
    void AddField(const std::string& name, int value) { AddField(name, std::to_string(value)); }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

    // "a=1&b=x%20y": every byte outside the unreserved set is percent-encoded.
    std::string Encode() const;

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace Engine
