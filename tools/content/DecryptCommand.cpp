/*
 * Decrypts one file with the key and IV from the command line or the configuration. Run takes the
 * cipher options out, reads its own words in a small loop, loads the whole input into memory and
 * decrypts it, and only then opens the output. A failed decryption therefore leaves an existing
 * OUT file untouched.
 */
#include "DecryptCommand.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "AtomicFile.h"
#include "BrindleTools/AESUtils.h"
#include "CipherOptions.h"

namespace ContentTools {
namespace {
int Fail(const std::string& message) {
    std::fprintf(stderr, "rhythmora-content decrypt: %s\n", message.c_str());
    return 1;
}
}  // namespace

const char* DecryptCommand::Usage() {
    static const std::string text = std::string(
                                        "usage: rhythmora-content decrypt FILE [-o OUT] [options]\n"
                                        "  Decrypts one data file to standard output, or to OUT.\n") +
                                    CipherOptions::Usage();
    return text.c_str();
}

int DecryptCommand::Run(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    CipherOptions cipher;
    std::string error;
    if (!cipher.Parse(args, error)) return Fail(error);
    std::string input, output;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" || args[i] == "--output") {
            if (i + 1 >= args.size()) return Fail(args[i] + " needs a value");
            output = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            // A lone "-" is too short for this branch and is taken as a file name.
            return Fail("unknown option " + args[i]);
        } else if (input.empty()) {
            input = args[i];
        } else {
            // A wrong number of files shows the usage and exits 2; failures reported through Fail
            // exit 1.
            std::fputs(Usage(), stderr);
            return 2;
        }
    }
    if (input.empty()) {
        std::fputs(Usage(), stderr);
        return 2;
    }
    std::ifstream in(input, std::ios::binary);
    if (!in) return Fail("cannot read " + input);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail("cannot read " + input);
    std::string plain;
    try {
        // An exception from the decryption becomes an ordinary error message that names the input
        // file.
        plain = BrindleTools::AESUtils::AESDecrypt(text, cipher.keyText, cipher.ivText);
    } catch (const std::exception& e) {
        return Fail(input + ": " + e.what());
    }
    if (output.empty()) {
        // The flush matters: fwrite may only fill the buffer, and a full disk or closed pipe would
        // show up after success had been reported.
        if (std::fwrite(plain.data(), 1, plain.size(), stdout) != plain.size() || std::fflush(stdout) != 0)
            return Fail("cannot write to standard output");
        return 0;
    }
    if (!AtomicFile::Write(output, plain, error)) return Fail(error);
    return 0;
}

}  // namespace ContentTools
