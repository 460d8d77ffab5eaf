#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

// Writes a WebM video: VP8 pictures and, when asked, a Vorbis sound track. Both codecs are free
// and every libavcodec build we meet decodes them. Used by the content build for the shipped
// promotional clip and by tests to make clips of known content. With the same input the same
// bytes come out (no dates, no random ids).
class VideoWriter {
public:
    struct Options {
        int width = 360;
        int height = 640;
        int framesPerSecond = 30;
        int videoKbps = 600;
        int keyFrameInterval = 60;  // pictures between key frames (seeking goes to one)
        bool audio = true;
        int audioChannels = 2;
        int audioRate = 44100;
        int audioKbps = 96;
    };

    // Null, with the reason in `error`, when the file cannot be made or a codec is missing.
    static std::unique_ptr<VideoWriter> Create(const std::string& path, const Options& options,
                                               std::string* error);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Queues sound (interleaved floats, -1..1, `frames` frames); it is written alongside the
    // pictures of the same time.
    bool WriteAudio(const float* interleaved, int64_t frames);
    // Writes the next picture: RGBA8, width × height, top row first.
    bool WriteFrame(const uint8_t* rgba);
    // Writes what is queued and closes the file. False (with the reason) when anything failed.
    bool Finish(std::string* error);

    int64_t framesWritten() const;
    const Options& options() const;

private:
    VideoWriter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
