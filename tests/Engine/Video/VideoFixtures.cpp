/*
 * Writes short test clips whose pictures and sound can be worked out from the picture number and
 * the time, and reads or writes whole files as bytes. WriteClip hands over the entire sound first,
 * then the pictures in order, and closes the file with Finish.
 */
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "Engine/Video/VideoWriter.h"

namespace VideoTest {

Engine::Color FrameColour(int k) {
    // Picture 0 is (10, 240, 200) and picture 19 is (238, 12, 40). From picture 21 on, the sums
    // leave the byte range and wrap.
    return Engine::Color::FromBytes(static_cast<uint8_t>(10 + 12 * k), static_cast<uint8_t>(240 - 12 * k),
                                    k % 2 ? 40 : 200, 255);
}

bool WriteClip(const std::string& path, const ClipSpec& spec) {
    Engine::VideoWriter::Options o;
    o.width = spec.width;
    o.height = spec.height;
    o.framesPerSecond = spec.fps;
    o.videoKbps = 400;
    o.keyFrameInterval = 5;
    o.audio = spec.audioSeconds > 0;
    std::string error;
    auto w = Engine::VideoWriter::Create(path, o, &error);
    EXPECT_TRUE(w) << error;
    if (!w) return false;
    if (o.audio) {
        const auto n = static_cast<int64_t>(spec.audioSeconds * o.audioRate);
        std::vector<float> pcm(static_cast<size_t>(n) * 2);
        for (int64_t i = 0; i < n; ++i)
            pcm[i * 2] = pcm[i * 2 + 1] =
                kToneLevel *
                static_cast<float>(std::sin(2.0 * M_PI * kToneHz * static_cast<double>(i) / o.audioRate));
        // The count is in samples per channel, half the number of floats in the buffer.
        w->WriteAudio(pcm.data(), n);
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(spec.width) * spec.height * 4);
    for (int k = 0; k < spec.frames; ++k) {
        const Engine::Color c = FrameColour(k);
        // Rounded, since a byte that went through a float may come back just under its value.
        const uint8_t top[4] = {static_cast<uint8_t>(std::lround(c.r * 255)),
                                static_cast<uint8_t>(std::lround(c.g * 255)),
                                static_cast<uint8_t>(std::lround(c.b * 255)), 255};
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * spec.width + x) * 4];
                // Row 0 is the top row for the writer.
                if (y < spec.height / 2) {
                    p[0] = top[0], p[1] = top[1], p[2] = top[2];
                } else {
                    p[0] = p[1] = p[2] = 0;
                }
                p[3] = 255;
            }
        EXPECT_TRUE(w->WriteFrame(rgba.data()));
    }
    const bool ok = w->Finish(&error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

std::string ReadAll(const std::string& path) {
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace VideoTest
