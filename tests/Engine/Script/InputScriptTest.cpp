/*
 * Checks how script text turns into numbered lines of words, and what comes back when it cannot.
 * Parse() and Load() share one contract: they return true and fill the script, or return false and
 * put a message into the error string. The texts are given inline, so no script file is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Script/InputScript.h"

using Engine::InputScript;

TEST(InputScriptTest, LinesSplitIntoWordsWithQuotesAndComments) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(
        InputScript::Parse("# a comment\n"
                           "\n"
                           "  wait 0.5   # trailing comment\n"
                           "tap \"Play now\"\n"
                           "expect text \"say \\\"hi\\\" \\\\ there\"\r\n"
                           "tap-any \"A#1\" B \"\"\n"
                           "\t  \t\n"
                           "quit",
                           s, error))
        << error;
    // Eight lines go in and five come out: the comment, the empty line and the one of blanks are
    // dropped. They still count for the numbers, so quit keeps number 8.
    ASSERT_EQ(s.lines.size(), 5u);
    const std::vector<std::pair<int, std::vector<std::string>>> want = {
        {3, {"wait", "0.5"}},
        {4, {"tap", "Play now"}},
        {5, {"expect", "text", "say \"hi\" \\ there"}},
        {6, {"tap-any", "A#1", "B", ""}},
        {8, {"quit"}},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(s.lines[i].number, want[i].first);
        EXPECT_EQ(s.lines[i].words, want[i].second) << "line " << want[i].first;
    }
}

TEST(InputScriptTest, BadQuotingNamesItsLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait 1\ntap \"Play", "script line 2: a quote is not closed"},
        {"tap \"Play\"now", "script line 1: a closing quote must end its word"},
        {"wait 1\n\ntap Pl\"ay\"", "script line 3: a quote inside a word; quote the whole word"},
    };
    for (const Case& c : cases) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(s.lines.empty());
    }
}

TEST(InputScriptTest, MissingFileIsAnError) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(InputScript::Load("/nonexistent/script.txt", s, error));
    EXPECT_NE(error.find("/nonexistent/script.txt"), std::string::npos);
}
