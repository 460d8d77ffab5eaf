/*
 * Checks how argument lists are parsed into a CommandLine, without starting the game. Parse
 * reports trouble through the error text of the object it returns, so a good list is recognised by
 * an empty error and a bad one by any text there. The tests look at the fields of accepted lists
 * first and then run tables of lists that must be refused, either for a value or for options that
 * do not go together.
 */
#include <gtest/gtest.h>

#include "App/CommandLine.h"

TEST(CommandLineRunOptions, AutoplayAndPlayOptions) {
    CommandLine c =
        CommandLine::Parse({"--headless", "--autoplay", "--song", "Neon Harbor", "--endless-loops", "5",
                            "--report", "r.json", "--autoplay-error", "0.2", "--seed", "7", "--jitter"});
    // This has to be an ASSERT: the fields are only worth comparing once the parse has succeeded,
    // and the error text says why it did not.
    ASSERT_TRUE(c.error.empty()) << c.error;
    EXPECT_TRUE(c.autoplay);
    EXPECT_EQ(c.song, "Neon Harbor");
    EXPECT_EQ(c.endlessLoops, 5);
    EXPECT_EQ(c.reportPath, "r.json");
    EXPECT_DOUBLE_EQ(c.autoplayError, 0.2);
    EXPECT_EQ(c.seed, 7);
    EXPECT_TRUE(c.jitter);

    CommandLine p = CommandLine::Parse({"--play", "Paper Lanterns"});
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.play, "Paper Lanterns");
    EXPECT_FALSE(p.autoplay);
}

TEST(CommandLineRunOptions, BadCombinationsAndValuesAreErrors) {
    // The table covers three kinds of mistake: an option without its partner (--autoplay without
    // --song, or --song and --report without --autoplay), a value that is missing, malformed or
    // out of range (-1 or 1.5 loops, an error of 2, run id 0), and two options that each choose
    // what to start, such as --replay with --play.
    const std::vector<std::vector<std::string>> bad{
        {"--autoplay"},
        {"--song", "x"},
        {"--report", "r.json"},
        {"--autoplay", "--song", "x", "--endless-loops", "-1"},
        {"--autoplay", "--song", "x", "--endless-loops", "1.5"},
        {"--autoplay", "--song", "x", "--autoplay-error", "2"},
        {"--autoplay", "--song", "x", "--play", "y"},
        {"--play"},
        {"--play", ""},
        {"--autoplay", "--song", "x", "--seed", "abc"},
        {"--replay", "0"},
        {"--replay", "2.5"},
        {"--replay", "12", "--play", "y"},
        {"--replay", "12", "--show", "TIP"},
        {"--import"},
        {"--import", ""},
        {"--import", "a.mp3", "--play", "x"},
        {"--import", "a.mp3", "--autoplay", "--song", "x"},
        {"--import", "a.mp3", "--show", "MAIN"},
    };
    for (const auto& args : bad) {
        // The arguments are joined only to name the failing list in the message.
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(CommandLine::Parse(args).error.empty()) << joined;
    }
}

TEST(CommandLineRunOptions, ImportTakesASongFileBesideAnOrdinaryStart) {
    // The path contains a space and must arrive whole, since each argument is one list element and
    // is not split again.
    const CommandLine c = CommandLine::Parse({"--import", "/music/my song.mp3", "--data-dir", "d"});
    EXPECT_TRUE(c.error.empty()) << c.error;
    EXPECT_EQ(c.importFile, "/music/my song.mp3");
}

TEST(CommandLineRunOptions, ReplayTakesARunId) {
    const CommandLine c = CommandLine::Parse({"--replay", "12", "--seed", "4", "--jitter"});
    EXPECT_TRUE(c.error.empty()) << c.error;
    EXPECT_EQ(c.replay, 12);
}

TEST(CommandLineToolOptions, ScriptScreenAndClock) {
    CommandLine c = CommandLine::Parse(
        {"--headless", "--input-script", "menu.txt", "--show", "TIP", "--now", "2024-12-31 23:59"});
    ASSERT_TRUE(c.error.empty()) << c.error;
    EXPECT_EQ(c.inputScript, "menu.txt");
    EXPECT_EQ(c.show, "TIP");
    ASSERT_TRUE(c.now.has_value());
    // The time given has no seconds, and they count as 0.
    EXPECT_EQ(*c.now, Engine::DateTime::Local(2024, 12, 31, 23, 59, 0));
    // Without --size the width stays 0, which tells an unset size from a chosen one.
    EXPECT_EQ(c.windowWidth, 0);
    CommandLine sized = CommandLine::Parse({"--show", "MAIN", "--size", "1600x900"});
    ASSERT_TRUE(sized.error.empty()) << sized.error;
    EXPECT_EQ(sized.windowWidth, 1600);
    EXPECT_EQ(sized.windowHeight, 900);

    // "2024-02-30 10:00" has the right shape but names a day that does not exist. "10x10" and
    // "99999x900" are likewise well formed and are refused for their range, while "1600x" and
    // "x900" lack one side.
    const std::vector<std::vector<std::string>> bad{
        {"--now", "tomorrow"},
        {"--now", "2024-02-30 10:00"},
        {"--now"},
        {"--input-script", ""},
        {"--show", ""},
        {"--show", "TIP", "--play", "x"},
        {"--show", "TIP", "--demo", "panels"},
        {"--show", "GAMEOVER", "--autoplay", "--song", "x"},
        {"--size", "1600"},
        {"--size", "1600x"},
        {"--size", "x900"},
        {"--size", "10x10"},
        {"--size", "99999x900"},
        {"--size"},
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(CommandLine::Parse(args).error.empty()) << joined;
    }
}
