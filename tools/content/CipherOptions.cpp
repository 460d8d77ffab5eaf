/*
 * Separates the key and IV options from a command's words. Parse copies the words it does not know
 * into a new list, fills keyText and ivText, and takes the configured values for whichever was not
 * given.
 */
#include "CipherOptions.h"

#include <fstream>
#include <sstream>

#include "BrindleTools/AESUtils.h"

namespace ContentTools {

const char* CipherOptions::Usage() {
    return "  --key TEXT          key text (default: the configured key)\n"
           "  --key-file PATH     read the key text from a file (a final line break is dropped)\n"
           "  --iv-text TEXT      IV text (default: built from the configured IV constant)\n";
}

bool CipherOptions::Parse(std::vector<std::string>& args, std::string& error) {
    bool haveKey = false, haveIv = false;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue = a == "--key" || a == "--key-file" || a == "--iv-text";
        if (!takesValue) {
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return false;
        }
        const std::string& v = args[++i];
        if (a == "--iv-text") {
            ivText = v;
            haveIv = true;
            continue;
        }
        // --key and --key-file share this flag, so giving both, or one of them twice, is an error.
        // A repeated --iv-text is accepted and the last one wins.
        if (haveKey) {
            error = "give the key once (--key or --key-file)";
            return false;
        }
        haveKey = true;
        if (a == "--key") {
            keyText = v;
        } else {
            std::ifstream in(v, std::ios::binary);
            std::ostringstream ss;
            // Streaming an empty file sets the fail bit, so an empty key file is refused here as
            // well.
            if (!in || !(ss << in.rdbuf())) {
                error = "cannot read key file " + v;
                return false;
            }
            keyText = ss.str();
            // One line break goes, with "\n" tested before "\r": "abc\r\n" becomes "abc", while
            // "abc\n\n" keeps one "\n".
            if (!keyText.empty() && keyText.back() == '\n') keyText.pop_back();
            if (!keyText.empty() && keyText.back() == '\r') keyText.pop_back();
        }
    }
    if (!haveKey) keyText = BrindleTools::AESUtils::aesKey();
    if (!haveIv) ivText = BrindleTools::AESUtils::aesKeyStr();
    // The caller's list is replaced only on success; a bad option leaves it whole.
    args = std::move(rest);
    return true;
}

}  // namespace ContentTools
