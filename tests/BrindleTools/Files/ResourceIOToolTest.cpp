/*
 * Checks that text written through the helper comes back unchanged, that reading tidies up
 * imperfect text, and that failures show as an empty string or false plus a log entry, without an
 * exception.
 */
#include <gtest/gtest.h>

#include "BrindleTools/ResourceIOTool.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

using BrindleTools::ResourceIOTool;

TEST(ResourceIOToolTest, WritesCreateFoldersAndReadsGiveTheTextBack) {
    rhtest::TempDir dir;
    const std::string path = dir.file("SavaData/deep/data.json");
    const std::string text = "{\"name\":\"曲\",\"v\":1}";
    ASSERT_TRUE(ResourceIOTool::WriteStringByFile(path, text));
    EXPECT_EQ(rhtest::ReadFile(path), text);
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(path), text);
    // Shorter than the first text, so leftovers of the old content would show.
    ASSERT_TRUE(ResourceIOTool::WriteStringByFile(path, "short"));  // replaces
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(path), "short");
    EXPECT_FALSE(rhtest::Exists(path + ".temp"));
}

TEST(ResourceIOToolTest, ReadsDropAByteOrderMarkAndRepairBrokenText) {
    rhtest::TempDir dir;
    rhtest::WriteFile(dir.file("bom.txt"), "\xEF\xBB\xBFhi");
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(dir.file("bom.txt")), "hi");
    rhtest::WriteFile(dir.file("bad.txt"), "a\xFFz");
    // FF can occur nowhere in UTF-8, so it is replaced by U+FFFD, the bytes EF BF BD, while its
    // neighbours a and z stay.
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(dir.file("bad.txt")), "a\xEF\xBF\xBDz");
}

TEST(ResourceIOToolTest, FailuresAreLoggedAndReportedNotRaised) {
    rhtest::TempDir dir;
    rhtest::LogCapture log;
    EXPECT_EQ(ResourceIOTool::ReadStringByFile(dir.file("none.json")), "");
    EXPECT_TRUE(log.Contains("path dont exists ! : " + dir.file("none.json")));
    rhtest::WriteFile(dir.file("file"), "x");
    // A folder where a file stands cannot be made.
    EXPECT_FALSE(ResourceIOTool::WriteStringByFile(dir.file("file/data.json"), "y"));
    EXPECT_TRUE(log.Contains("File Create Fail! \n"));
    EXPECT_EQ(rhtest::ReadFile(dir.file("file")), "x");
}
