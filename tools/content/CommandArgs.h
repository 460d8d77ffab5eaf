#pragma once
#include <map>
#include <string>
#include <vector>

namespace ContentTools {

// Options of the form "--name value" and "--flag", plus positional words, for the content
// subcommands. Unknown options are an error, so a typo never passes silently.
class CommandArgs {
public:
    // `valued`: options that take a value; `flags`: options that do not. Repeated valued options
    // keep every value in order.
    bool Parse(const std::vector<std::string>& args, const std::vector<std::string>& valued,
               const std::vector<std::string>& flags, std::string& error);
    bool Has(const std::string& name) const { return values_.count(name) > 0 || flags_.count(name) > 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> All(const std::string& name) const;
    // Whole numbers and decimals, with `error` naming the option when the text is not one.
    bool GetInt(const std::string& name, int& out, std::string& error) const;
    bool GetDouble(const std::string& name, double& out, std::string& error) const;
    const std::vector<std::string>& positional() const { return positional_; }

private:
    std::map<std::string, std::vector<std::string>> values_;
    std::map<std::string, bool> flags_;
    std::vector<std::string> positional_;
};

}  // namespace ContentTools
