#pragma once
#include <string>

namespace Engine {

// What the video code shares about the codec libraries, without their headers: those stay in
// the .cpp files of this folder, so nothing else pays to compile them.
class LibavSupport {
public:
    // Routes the libraries' own warnings and errors into our log (once per process).
    static void Initialise();
    // The libraries' text for an error code.
    static std::string ErrorText(int code);

    // What a video file may be read as, and read through. A playlist or script format would let
    // a file pull in other files or addresses; plain local containers cannot.
    static constexpr const char* kAllowedFormats = "matroska,webm,mov,mp4,ogg,avi";
    static constexpr const char* kAllowedProtocols = "file";
};

}  // namespace Engine
