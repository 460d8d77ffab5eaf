#pragma once
#include <memory>
#include <string>

#include "Engine/Video/VideoFrame.h"

namespace Engine {

// The picture stream of a video file, decoded in order. One reader at a time (the decode
// thread); it knows nothing of clocks or threads.
class VideoFile {
public:
    // Pictures larger than this on a side are refused: a promotional clip is a phone screen.
    static constexpr int kMaxSide = 4096;

    // Null, with the reason in `error`, when the file cannot be read or holds no decodable picture.
    static std::unique_ptr<VideoFile> Open(const std::string& path, std::string* error);
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    int width() const;
    int height() const;
    // Seconds from the first picture to the end of the file (the longest stream).
    double length() const;
    // Pictures per second as the file states it (0 when it does not).
    double frameRate() const;
    bool hasAudio() const;
    const std::string& codecName() const;

    // Decodes the next picture into `out` (its buffer reused when it is the right size). False at
    // the end of the stream, or where damage makes going on pointless (logged once).
    bool Next(VideoFrame& out);
    // Moves to the key frame at or before `seconds`; Next() continues from there.
    bool Seek(double seconds);

private:
    VideoFile();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
