// Screenshots as PNG: orientation survives the round trip; a bad path fails cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Render/PixelBuffer.h"
#include "Engine/Render/Texture.h"
#include "Support/TestSupport.h"

using namespace Engine;

// Writes a small image to a PNG, loads it back as a texture and compares marked corners, which
// would trade places if rows were flipped on only one side. The second test covers writes that
// have to return false: one with no pixels and one into a folder that does not exist.
TEST(PixelBufferTest, PngRoundTripKeepsTheBottomLeftOrigin) {
    PixelBuffer img;
    img.width = 3;
    img.height = 2;
    // Everything starts opaque white. The helper below changes only red, green and blue, so alpha
    // stays 255 and the marked pixels equal the opaque named colours.
    img.rgba.assign(3 * 2 * 4, 255);
    auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        // Four bytes per pixel, three pixels per row: (2, 1) starts at byte (1 * 3 + 2) * 4 = 20.
        uint8_t* p = &img.rgba[(y * 3 + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    set(0, 0, 255, 0, 0);  // bottom-left red
    set(2, 1, 0, 0, 255);  // top-right blue
    rhtest::TempDir dir;
    std::string path = dir.file("shot.png");
    ASSERT_TRUE(img.WritePng(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".temp"));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto tex = Texture::FromEncoded(bytes.str());
    ASSERT_FALSE(tex->isPlaceholder());
    ASSERT_EQ(tex->width(), 3);
    ASSERT_EQ(tex->height(), 2);
    // Textures are stored bottom row first too.
    EXPECT_EQ(tex->GetPixel(0, 0), Color::red());
    EXPECT_EQ(tex->GetPixel(2, 1), Color::blue());
    EXPECT_EQ(img.GetPixel(0, 0), Color::red());
    // A position outside the image reads as clear instead of indexing past the array.
    EXPECT_EQ(img.GetPixel(5, 5), Color::clear());
}

TEST(PixelBufferTest, WritingFailsWithoutPixelsOrWithoutAFolder) {
    rhtest::LogCapture log;
    PixelBuffer empty;
    rhtest::TempDir dir;
    EXPECT_FALSE(empty.WritePng(dir.file("x.png")));
    PixelBuffer one;
    one.width = one.height = 1;
    one.rgba = {1, 2, 3, 4};
    EXPECT_FALSE(one.WritePng(dir.file("missing/folder/x.png")));
    EXPECT_TRUE(log.Contains("x.png"));
}
