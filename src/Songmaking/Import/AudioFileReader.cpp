/*
 * Chooses a decoder by a file's content. Open sniffs the first 64 KB, refuses formats that cannot
 * be decoded, and hands the path to the WAV or MP3 reader, which opens the file again itself. The
 * caller owns the reader returned.
 */
#include "Songmaking/Import/AudioFileReader.h"

#include <fstream>

#include "Songmaking/Import/Mp3FileReader.h"
#include "Songmaking/Import/WavFileReader.h"

namespace ContentTools {

std::unique_ptr<AudioFileReader> AudioFileReader::Open(const std::string& path, std::string& error) {
    std::string head(65536, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "the file cannot be read";
            return nullptr;
        }
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // A file shorter than the buffer ends the read early; cutting to the bytes read keeps the
        // padding zeros out of the sniffing.
        head.resize(static_cast<size_t>(in.gcount()));
    }
    const AudioFormat::Kind kind = AudioFormat::Sniff(head);
    if (!AudioFormat::CanDecode(kind)) {
        error = std::string("not an audio file the game can play: it is ") + AudioFormat::Describe(kind) +
                ", not an MP3 or a WAV (unsupported format)";
        return nullptr;
    }
    std::string why;
    if (kind == AudioFormat::Kind::Wav) {
        auto r = std::make_unique<WavFileReader>();
        if (r->Open(path, why)) return r;
    } else {
        auto r = std::make_unique<Mp3FileReader>();
        if (r->Open(path, why)) return r;
    }
    // Reached when the chosen reader failed; its own reason goes in brackets.
    error = std::string("not an audio file the game can play: it is ") + AudioFormat::Describe(kind) +
            " that cannot be decoded (" + why + ")";
    return nullptr;
}

}  // namespace ContentTools
