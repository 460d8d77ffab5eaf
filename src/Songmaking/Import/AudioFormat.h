#pragma once
#include <string>
#include <string_view>

namespace ContentTools {

// What a file's first bytes say it is, whatever its name says. Players rename files; a WAV
// called .mp3 is still a WAV, and an Ogg file is not an MP3 however it is called.
class AudioFormat {
public:
    enum class Kind { Mp3, Wav, Ogg, Flac, Mp4, Aiff, Wma, Midi, OtherRiff, Unknown };

    // `head` is the start of the file (64 KB is plenty).
    static Kind Sniff(std::string_view head);
    // "an Ogg file", "a FLAC file": for messages.
    static const char* Describe(Kind kind);
    static bool CanDecode(Kind kind) { return kind == Kind::Mp3 || kind == Kind::Wav; }

    // MPEG audio is recognised by three frames in a row whose headers agree (after an ID3 tag
    // when there is one), so that random bytes are not taken for music.
    static bool LooksLikeMpegAudio(std::string_view head);
};

}  // namespace ContentTools
