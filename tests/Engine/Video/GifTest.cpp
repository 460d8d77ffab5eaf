/*
 * Builds small GIFs in memory with GifWriter, reads them back with GifAnimation, and compares what
 * GifCanvas or GifPlayer draws with colours known beforehand. As the writer makes the input, a
 * failure can lie on either side of the round trip. The tests of broken files change bytes of one
 * valid file at fixed offsets, so they depend on the writer's exact layout. The player tests run
 * in a headless app and move time on by steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Engine/Core/SceneObject.h"
#include "Engine/Core/Time.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RawImage.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/Video/GifAnimation.h"
#include "Engine/Video/GifCanvas.h"
#include "Engine/Video/GifPlayer.h"
#include "Engine/Video/GifWriter.h"
#include "Support/TestSupport.h"

using namespace Engine;

namespace {

// Palette of the small fixtures: 0 red, 1 green, 2 blue, 3 white.
const std::vector<uint8_t> kPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
constexpr uint32_t kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff, kWhite = 0xffffffff,
                   kClear = 0;

// Position and size are not checked against the screen, which lets a test place a picture partly
// or wholly outside it. Disposal 1 keeps the picture on screen.
GifWriter::Frame Solid(int left, int top, int w, int h, uint8_t index, int disposal = 1, int delay = 10) {
    GifWriter::Frame f;
    f.left = left, f.top = top, f.width = w, f.height = h;
    f.indices.assign(static_cast<size_t>(w) * h, index);
    f.disposal = disposal;
    f.delayCentiseconds = delay;
    return f;
}

std::string Encode(const GifWriter::Animation& a) {
    std::string error;
    std::string bytes = GifWriter::Encode(a, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// Four full-screen pictures in the four colours with delays of 10, 20, 50 and 5 hundredths.
std::string FourColours(int loopCount = 0) {
    GifWriter::Animation a;
    a.width = 8, a.height = 6;
    a.palette = kPalette;
    a.loopCount = loopCount;
    const int delays[] = {10, 20, 50, 5};
    for (int k = 0; k < 4; ++k) a.frames.push_back(Solid(0, 0, 8, 6, static_cast<uint8_t>(k), 1, delays[k]));
    return Encode(a);
}

// A pixel of a canvas in the file's own coordinates (top row 0), as 0xRRGGBBAA.
uint32_t At(const std::vector<uint8_t>& px, int w, int h, int x, int y) {
    // Canvas rows are stored bottom first, so the row is flipped here. In an 8 by 6 canvas, x 3
    // and y 2 lead to stored row 3, pixel 27 and byte 108.
    const uint8_t* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

TEST(GifAnimationTest, ReadsEveryPictureWithItsDelayAndTheRepeatCount) {
    std::string error;
    auto a = GifAnimation::Decode(FourColours(3), &error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->width(), 8);
    EXPECT_EQ(a->height(), 6);
    EXPECT_EQ(a->loopCount(), 3);
    ASSERT_EQ(a->frames().size(), 4u);
    const int stored[] = {10, 20, 50, 5};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a->frames()[k].delayCentiseconds, stored[k]);
        EXPECT_DOUBLE_EQ(a->frames()[k].delay, stored[k] / 100.0);
    }
    EXPECT_DOUBLE_EQ(a->duration(), 0.85);

    GifCanvas canvas(a);
    // The first Advance draws picture 0. The fifth expected colour is red again because the canvas
    // wraps from the last picture to the first.
    for (uint32_t want : {kRed, kGreen, kBlue, kWhite, kRed}) {
        canvas.Advance();
        EXPECT_EQ(At(canvas.pixels(), 8, 6, 3, 2), want);
    }

    // No repeat block: plays once. Zero and one hundredth play as a tenth, as browsers do.
    GifWriter::Animation once;
    once.width = once.height = 2;
    once.palette = kPalette;
    // -1 makes the writer leave out the repeat block, and the decoder must report the same -1
    // rather than a count.
    once.loopCount = -1;
    once.frames = {Solid(0, 0, 2, 2, 0, 1, 0), Solid(0, 0, 2, 2, 1, 1, 1), Solid(0, 0, 2, 2, 2, 1, 2)};
    auto b = GifAnimation::Decode(Encode(once), &error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->loopCount(), -1);
    EXPECT_DOUBLE_EQ(b->frames()[0].delay, 0.1);
    EXPECT_DOUBLE_EQ(b->frames()[1].delay, 0.1);
    EXPECT_DOUBLE_EQ(b->frames()[2].delay, 0.02);
}

// Each picture is drawn over what the one before it left, and a picture's disposal is carried out
// only when the next Advance comes. The checks therefore see the effect of a disposal one step
// after the picture that carries it.
TEST(GifAnimationTest, ComposesWithTransparencyAndEachDisposal) {
    GifWriter::Animation a;
    a.width = a.height = 4;
    a.palette = kPalette;
    a.frames.push_back(Solid(0, 0, 4, 4, 0, /*keep*/ 1));
    GifWriter::Frame hole = Solid(1, 1, 2, 2, 1, /*background*/ 2);
    // Index 3 is row 1, column 1 of the 2 by 2 square. With the square placed at (1, 1), that is
    // pixel (2, 2) of the screen.
    hole.indices[3] = 3;  // bottom-right of the square is transparent: the red shows through
    hole.transparentIndex = 3;
    a.frames.push_back(hole);
    a.frames.push_back(Solid(0, 0, 1, 1, 2, /*previous*/ 3));
    a.frames.push_back(Solid(3, 3, 1, 1, 3, 1));
    // From (2, 2) only columns and rows 2 and 3 lie inside the 4 by 4 screen, so 4 of the 25
    // pixels are drawn.
    GifWriter::Frame outside = Solid(2, 2, 5, 5, 2, 1);  // reaches past the screen: clipped
    a.frames.push_back(outside);
    a.frames.push_back(Solid(9, 9, 2, 2, 0, /*previous*/ 3));  // wholly off the screen: changes nothing
    std::string error;
    auto anim = GifAnimation::Decode(Encode(a), &error);
    ASSERT_TRUE(anim) << error;
    ASSERT_EQ(anim->frames()[1].disposal, GifAnimation::Disposal::Background);
    ASSERT_EQ(anim->frames()[2].disposal, GifAnimation::Disposal::Previous);
    GifCanvas c(anim);
    auto px = [&](int x, int y) { return At(c.pixels(), 4, 4, x, y); };

    c.Advance();
    EXPECT_EQ(px(0, 0), kRed);
    EXPECT_EQ(px(3, 3), kRed);
    c.Advance();
    EXPECT_EQ(px(1, 1), kGreen);
    EXPECT_EQ(px(2, 1), kGreen);
    EXPECT_EQ(px(1, 2), kGreen);
    EXPECT_EQ(px(2, 2), kRed) << "transparent pixel shows what is beneath";
    EXPECT_EQ(px(0, 0), kRed);
    c.Advance();  // the square is cleared to transparent, then blue at the corner
    EXPECT_EQ(px(1, 1), kClear);
    // Clearing covers the square's full rectangle, so the pixel that let the red through is wiped
    // too.
    EXPECT_EQ(px(2, 2), kClear);
    EXPECT_EQ(px(3, 1), kRed);
    EXPECT_EQ(px(0, 0), kBlue);
    c.Advance();  // the corner goes back to what it was before the blue
    // The state brought back is the one after the square was cleared, so the corner is red and the
    // hole stays clear.
    EXPECT_EQ(px(0, 0), kRed);
    EXPECT_EQ(px(1, 1), kClear);
    EXPECT_EQ(px(3, 3), kWhite);
    c.Advance();
    EXPECT_EQ(px(3, 3), kBlue);
    EXPECT_EQ(px(2, 2), kBlue);
    EXPECT_EQ(px(1, 1), kClear);
    const auto before = c.pixels();
    c.Advance();
    EXPECT_EQ(c.pixels(), before);
    c.Advance();  // round again: from a clear screen
    EXPECT_EQ(c.current(), 0);
    EXPECT_EQ(px(1, 1), kRed);
}

// Eleven rows give each of the four interlace passes at least one row: 0 and 8, then 4, then 2, 6
// and 10, then the odd rows. If the rows stayed in stored order, row 1 would show row 8's colour,
// index 0 instead of 1.
TEST(GifAnimationTest, InterlacedRowsAndLocalColourTablesLandRight) {
    GifWriter::Animation a;
    a.width = 3, a.height = 11;
    a.palette = kPalette;
    GifWriter::Frame f = Solid(0, 0, 3, 11, 0);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 3; ++x) f.indices[y * 3 + x] = static_cast<uint8_t>(y % 4);
    f.interlaced = true;
    f.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};  // its own table
    a.frames.push_back(f);
    std::string error;
    auto anim = GifAnimation::Decode(Encode(a), &error);
    ASSERT_TRUE(anim) << error;
    GifCanvas c(anim);
    c.Advance();
    for (int y = 0; y < 11; ++y) {
        const int k = y % 4;
        // Row 6 has k = 2 and must read 70, 80, 90 from the local table; the shared palette would
        // give blue.
        const uint32_t want =
            uint32_t(10 + 30 * k) << 24 | uint32_t(20 + 30 * k) << 16 | uint32_t(30 + 30 * k) << 8 | 255;
        EXPECT_EQ(At(c.pixels(), 3, 11, 1, y), want) << "row " << y;
    }
}

// Bytes of a small valid GIF, and where its first picture's compressed data starts.
struct Layout {
    std::string bytes;
    size_t lzwStart = 0;  // the code-size byte
};
// The offset is a fixed sum, 43, and holds only for this shape of file: a four-entry table, no
// repeat block, and a picture without a local table.
Layout OnePicture() {
    GifWriter::Animation a;
    a.width = a.height = 16;
    a.palette = kPalette;
    a.loopCount = -1;
    GifWriter::Frame f = Solid(0, 0, 16, 16, 0);
    for (size_t i = 0; i < f.indices.size(); ++i) f.indices[i] = static_cast<uint8_t>((i * 7) % 4);
    a.frames.push_back(f);
    Layout l;
    l.bytes = Encode(a);
    // Header 6, screen 7, table 4×3, graphic control 8, then the 10-byte picture header.
    l.lzwStart = 6 + 7 + 12 + 8 + 10;
    EXPECT_EQ(static_cast<uint8_t>(l.bytes[l.lzwStart - 10]), 0x2C);
    return l;
}

TEST(GifAnimationTest, BrokenAndAbsurdFilesAreRefusedWithAReason) {
    const Layout good = OnePicture();
    std::string error;
    ASSERT_TRUE(GifAnimation::Decode(good.bytes, &error)) << error;

    std::string badCodes = good.bytes;
    // lzwStart holds the code size and the next byte the block's length. Writing starts after
    // both, so the block structure stays whole and only the codes are spoilt.
    for (size_t i = good.lzwStart + 2; i < good.lzwStart + 12; ++i) badCodes[i] = '\xff';
    std::string badCodeSize = good.bytes;
    // GIF codes are at most 12 bits wide and the first ones are a bit wider than this size, so 12
    // would ask for 13.
    badCodeSize[good.lzwStart] = 12;
    // Screen, table and trailer but no picture.
    std::string noPictures = good.bytes.substr(0, 6 + 7 + 12) + ";";
    std::string hugeScreen = good.bytes;
    hugeScreen[6] = '\x88', hugeScreen[7] = '\x13';  // 5000 wide
    std::string hugePicture = good.bytes;
    // The width sits 5 bytes into the picture header, after the marker, left and top. The screen
    // keeps its 16.
    hugePicture[good.lzwStart - 10 + 5] = '\x88', hugePicture[good.lzwStart - 10 + 6] = '\x13';

    GifWriter::Animation many;
    many.width = many.height = 1;
    many.palette = kPalette;
    // One picture over the limit. The expected reason below spells out 1000, so a change of
    // kMaxFrames needs a change there.
    for (int i = 0; i < GifAnimation::kMaxFrames + 1; ++i) many.frames.push_back(Solid(0, 0, 1, 1, 0));
    const std::string tooMany = Encode(many);

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "not a GIF"},
        {"not a GIF", "hello, world", "not a GIF"},
        {"header only", good.bytes.substr(0, 10), "not a GIF"},
        {"cut inside the picture", good.bytes.substr(0, good.lzwStart + 8), "picture 0"},
        {"bad compressed codes", badCodes, "picture 0"},
        {"bad code size", badCodeSize, "damaged picture header"},
        {"no pictures", noPictures, "no pictures"},
        {"screen too large", hugeScreen, "out of range"},
        {"picture too large", hugePicture, "out of range"},
        {"too many pictures", tooMany, "more than 1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the reason from the case before cannot satisfy this one.
        error.clear();
        EXPECT_EQ(GifAnimation::Decode(c.bytes, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Only the closing byte missing: what is there plays.
    auto noTrailer = GifAnimation::Decode(good.bytes.substr(0, good.bytes.size() - 1), &error);
    ASSERT_TRUE(noTrailer) << error;
    EXPECT_EQ(noTrailer->frames().size(), 1u);
}

// Headless app with an interface canvas and a RawImage to play into.
class GifPlayerTest : public rhtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto* root = SceneObject::CreateWith<RectTransform>("Canvas");
        root->AddComponent<Canvas>();
        auto* go = SceneObject::CreateWith<RectTransform>("gif", root->transform());
        raw = go->AddComponent<RawImage>();
        player = go->AddComponent<GifPlayer>();
    }
    uint32_t Shown() const {
        const auto& t = *player->texture();
        return At(t.pixels(), t.width(), t.height(), 3, 2);
    }
    RawImage* raw = nullptr;
    GifPlayer* player = nullptr;
};

TEST_F(GifPlayerTest, PlaysEachPictureForItsDelayInRealTime) {
    ASSERT_TRUE(player->Load(FourColours(0)));
    ASSERT_TRUE(player->texture());
    EXPECT_EQ(raw->texture(), player->texture());
    EXPECT_TRUE(player->isPlaying());
    Time::timeScale = 0.0f;  // the game's pause does not hold promotion pictures
    // Pictures start at 0, 0.1, 0.3 and 0.8 s; a pass is 0.85 s.
    const struct {
        double at;
        int frame;
        uint32_t colour;
    } marks[] = {{0.05, 0, kRed},   {0.15, 1, kGreen}, {0.5, 2, kBlue},
                 {0.82, 3, kWhite}, {0.9, 0, kRed},    {1.0, 1, kGreen}};
    double now = 0;
    for (const auto& m : marks) {
        // StepSeconds takes a duration, so only the gap since the last mark is passed. 0.9 s is
        // 0.05 s into the second pass, red again, and 1.0 s is 0.15 s into it, green.
        StepSeconds(m.at - now);
        now = m.at;
        EXPECT_EQ(player->frameIndex(), m.frame) << "at " << m.at;
        EXPECT_EQ(Shown(), m.colour) << "at " << m.at;
    }
    EXPECT_EQ(player->loopsCompleted(), 1);
    // The scale is global, so it is put back. With time running normally, it is Pause that must
    // hold the picture.
    Time::timeScale = 1.0f;
    player->Pause();
    StepSeconds(1.0);
    EXPECT_EQ(player->frameIndex(), 1);
}

TEST_F(GifPlayerTest, RepeatCountIsKeptThenItStopsOnTheLastPicture) {
    int finished = 0;
    player->finished.AddListener([&](GifPlayer*) { ++finished; });
    ASSERT_TRUE(player->Load(FourColours(1)));  // one repeat: two passes
    // Two passes take 1.7 s; the extra half second would show a third pass or a second finished
    // event.
    StepSeconds(0.85 * 2 + 0.5);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->frameIndex(), 3);
    EXPECT_EQ(Shown(), kWhite);
    player->Play();  // again from the top
    Step();
    EXPECT_EQ(player->frameIndex(), 0);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(GifPlayerTest, ABrokenGifEmptiesThePlayerAndItsImage) {
    // A good GIF goes in first, so the failed load has something to clear.
    ASSERT_TRUE(player->Load(FourColours()));
    ASSERT_TRUE(raw->texture());
    rhtest::LogCapture log;
    const Layout good = OnePicture();
    EXPECT_FALSE(player->Load(good.bytes.substr(0, good.lzwStart + 8), "icon_gif"));
    EXPECT_TRUE(log.Contains("GIF 'icon_gif' does not play"));
    EXPECT_FALSE(player->isLoaded());
    EXPECT_EQ(player->texture(), nullptr);
    EXPECT_EQ(raw->texture(), nullptr);
    EXPECT_EQ(player->frameIndex(), -1);
    player->Play();
    StepSeconds(0.3);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->LoadFile(dataDir() + "/missing.gif"));
    // A huge file is not read at all.
    const std::string huge = dataDir() + "/huge.gif";
    { std::ofstream(huge) << FourColours(); }
    // The braces above close the stream before the file is grown to one byte over the limit. Its
    // start is still a valid GIF, so size alone is the ground for refusal.
    std::filesystem::resize_file(huge, GifAnimation::kMaxFileBytes + 1);
    std::string error;
    EXPECT_EQ(GifAnimation::FromFile(huge, &error), nullptr);
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
}

TEST_F(GifPlayerTest, PlaysIntoAnImageWhenTold) {
    auto* go = SceneObject::CreateWith<RectTransform>("image");
    auto* image = go->AddComponent<Image>();
    // Set before Load, so the pictures go to this Image and the RawImage on the player's own
    // object stays empty.
    player->setTarget(image);
    ASSERT_TRUE(player->Load(FourColours()));
    ASSERT_TRUE(image->sprite());
    EXPECT_EQ(image->sprite()->texture, player->texture());
    EXPECT_EQ(raw->texture(), nullptr);
    StepSeconds(0.15);
    const auto& t = *image->sprite()->texture;
    EXPECT_EQ(At(t.pixels(), t.width(), t.height(), 1, 1), kGreen);
    player->Clear();
    EXPECT_EQ(image->sprite(), nullptr);
}

}  // namespace
