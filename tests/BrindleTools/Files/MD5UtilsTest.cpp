/*
 * Pins the MD5 helpers to known digests and checks that reading a file in pieces agrees with
 * hashing the same bytes in memory. An empty file still has a digest, so an empty result is left
 * to mean failure.
 */
#include <gtest/gtest.h>

#include "BrindleTools/MD5Utils.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

using BrindleTools::MD5Utils;

TEST(MD5UtilsTest, DigestsOfFilesAreLowerCaseHex) {
    rhtest::TempDir dir;
    struct Case {
        std::string bytes, md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (auto& c : cases) {
        rhtest::WriteFile(dir.file("f"), c.bytes);
        EXPECT_EQ(MD5Utils::GetMD5HashFromFile(dir.file("f")), c.md5);
        EXPECT_EQ(MD5Utils::GetMD5Hash(c.bytes), c.md5);
    }
    // Read in pieces: the piece size never changes the digest.
    std::string big = rhtest::RandomBytes(100003, 5);
    rhtest::WriteFile(dir.file("big"), big);
    // Pieces of 7 bytes do not divide 100003 evenly: 14286 full ones leave a single byte, so a
    // short last piece is covered too.
    EXPECT_EQ(MD5Utils::GetMD5HashFromFile(dir.file("big"), 7), MD5Utils::GetMD5Hash(big));
    EXPECT_EQ(MD5Utils::GetMD5HashFromFile(dir.file("big")), MD5Utils::GetMD5Hash(big));
}

TEST(MD5UtilsTest, MissingFileIsEmptyAndAFolderIsAReportedFailure) {
    rhtest::TempDir dir;
    EXPECT_EQ(MD5Utils::GetMD5HashFromFile(dir.file("none")), "");
    rhtest::LogCapture log;
    EXPECT_EQ(MD5Utils::GetMD5HashFromFile(dir.path()), "");
    EXPECT_TRUE(log.Contains("GetMD5HashFromFile() fail,error:"));
}
