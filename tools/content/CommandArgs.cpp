/*
 * Sorts command words into valued options, flags and positional words, then answers typed
 * questions about them. Parse must run first, since the getters read the maps it fills; a second
 * Parse on the same object would add to what is there.
 */
#include "CommandArgs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ContentTools {

bool CommandArgs::Parse(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                        const std::vector<std::string>& flags, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A bare "--" and words with a single dash, such as "-5", fail this test and count as
        // positional.
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
                flags_[a] = true;
                continue;
            }
            if (std::find(valued.begin(), valued.end(), a) == valued.end()) {
                error = "unknown option " + a;
                return false;
            }
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // The next word is taken whatever it looks like, so "--cache --quiet" stores "--quiet"
            // as the folder.
            values_[a].push_back(args[++i]);
            continue;
        }
        positional_.push_back(a);
    }
    return true;
}

std::string CommandArgs::Get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    // When an option is repeated the last value wins; All gives the whole list.
    return it == values_.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> CommandArgs::All(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

bool CommandArgs::GetInt(const std::string& name, int& out, std::string& error) const {
    // An option that was not given is a success and leaves out alone, so callers put their default
    // there first.
    if (!values_.count(name)) return true;
    const std::string t = Get(name);
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // A stop before the end of the text means stray characters: "12x" stops at "x" and is refused.
    if (t.empty() || *end || v < -2147483647L || v > 2147483647L) {
        error = name + " needs a whole number, not \"" + t + "\"";
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool CommandArgs::GetDouble(const std::string& name, double& out, std::string& error) const {
    if (!values_.count(name)) return true;
    const std::string t = Get(name);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // strtod also reads "inf" and "nan", and turns "1e999" into infinity; isfinite refuses all
    // three.
    if (t.empty() || *end || !std::isfinite(v)) {
        error = name + " needs a number, not \"" + t + "\"";
        return false;
    }
    out = v;
    return true;
}

}  // namespace ContentTools
