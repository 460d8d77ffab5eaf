#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace AccountTools {

// The fields of an application/x-www-form-urlencoded body or a query string: "a=1&b=x%20y".
// "+" is a space; a malformed escape makes the whole text unreadable. Of a repeated name the
// first value counts.
class FormFields {
public:
    static std::optional<FormFields> Parse(std::string_view text);
    // Nothing when the field is absent.
    std::optional<std::string> Get(const std::string& name) const;

private:
    std::map<std::string, std::string> fields_;
};

}  // namespace AccountTools
