#pragma once
#include <string>

#include "Songmaking/Import/SongImporter.h"
#include "build/ContentSource.h"

namespace ContentTools {

// The content tool's `import`: a player's own song prepared by SongImporter, then added to a
// content source (its MP3 and analysis under imported/, its record at the end of songs.json).
class SourceImporter {
public:
    struct Request {
        std::string title;
        std::string artist;
        int difficulty = 0;   // 1..5; 0: from the song's tempo and density
        std::string pattern;  // lane pattern title; empty: the source's first
    };

    struct Result {
        bool ok = false;
        std::string error;  // what is wrong, in words a player can act on
        SongEntry entry;    // the record added to the catalogue
        SongImporter::Prepared song;
    };

    // The title must be a safe file name not already in the catalogue (in any case). On failure
    // the source is left as it was.
    static Result Import(const std::string& path, const Request& request,
                         const SongImporter::Progress& progress, const std::string& sourceDir);
};

}  // namespace ContentTools
