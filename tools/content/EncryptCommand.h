#pragma once
#include <string>
#include <vector>

namespace ContentTools {

// `rhythmora-content encrypt SOURCE_DIR TARGET_DIR [cipher options]`: encrypts every file whose
// name ends in ".json" under SOURCE_DIR (searched recursively, the files of a folder, by name,
// before its subfolders) into TARGET_DIR under its own file name, replacing what is there.
//
// Every source is read, checked (UTF-8, JSON) and encrypted before anything is written, so a
// bad source leaves the target folder untouched; each file is written under a temporary name and
// renamed into place.
class EncryptCommand {
public:
    static int Run(const std::vector<std::string>& args);
    static const char* Usage();
};

}  // namespace ContentTools
