// The whole data file pipeline. The first byte picks the record reader (song list, chart, lane
// patterns); the rest is taken as the plain JSON of a data file, encrypted the way the content
// tool does, then decrypted, parsed and handed record by record to the reader, as the loaders
// do. Mutations therefore reach the JSON readers and the positional record rules.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BrindleTools/AESUtils.h"
#include "BrindleTools/TextEncoding.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Records/JsonArrayReader.h"
#include "Records/NoteData.h"
#include "Records/PathData.h"
#include "Records/SongData.h"

using BrindleTools::AESUtils;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Song records read the player's stored bests: keep them in memory, off the disk.
    Engine::PlayerPrefs::Open(":memory:");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int reader = data[0] % 3;
    std::string plain(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string key = AESUtils::aesKey();
    std::string file = AESUtils::AESEncrypt(plain, key);

    std::string text = AESUtils::AESDecrypt(file, key);
    if (text != BrindleTools::TextEncoding::ToValidUtf8(plain)) std::abort();

    size_t handed = 0;
    try {
        JsonArrayReader::ForEach(text, [&](const JsonElement& e) {
            ++handed;
            if (reader == 0) {
                SongData s(e);
                if (s.SongID != s.LevelID % 1000) std::abort();
                if (s.UnlockType == "video") std::abort();
            } else if (reader == 1) {
                NoteData n(e);
                int kind = static_cast<int>(n.Type);
                if (kind < 0 || kind > 5) std::abort();
            } else {
                PathData p(e);
                (void)p;
            }
        });
    } catch (const RecordError&) {
    } catch (const JsonArrayReader::Error&) {
        if (handed != 0) std::abort();  // the document is checked before any record goes out
    }
    return 0;
}
