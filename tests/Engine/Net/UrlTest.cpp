/*
 * Checks how names become URL path segments: characters with a meaning in an address, such as '/',
 * '?', '#' and '%', are escaped, so a name can neither split into two segments nor start a query.
 */
#include <gtest/gtest.h>

#include "Engine/Net/Url.h"

using Engine::Url;

TEST(UrlTest, ANameIsOneSegmentWhateverItHolds) {
    struct Case {
        std::string name;
        std::string segment;
    } cases[] = {
        {"Lights", "Lights"},
        {"My Song", "My%20Song"},
        {"What?", "What%3F"},
        {"#1 Hit", "%231%20Hit"},
        {"AC/DC", "AC%2FDC"},
        {"100%", "100%25"},
        {"a&b=c+d;e", "a%26b%3Dc%2Bd%3Be"},
        {"..", ".."},  // a segment of its own, never a step up: the server refuses it
        {"Été 🎵", "%C3%89t%C3%A9%20%F0%9F%8E%B5"},
        {"safe-._~", "safe-._~"},
    };
    for (auto& c : cases) EXPECT_EQ(Url::EscapeSegment(c.name), c.segment) << c.name;
}

TEST(UrlTest, JoinPutsEachNameInItsOwnSegment) {
    EXPECT_EQ(Url::Join("http://h:8750", {"music", "audition", "What? #2.mp3"}),
              "http://h:8750/music/audition/What%3F%20%232.mp3");
    // The slash ending the base is not doubled, and the one inside the last name becomes %2F.
    EXPECT_EQ(Url::Join("http://h/base/", {"Rhythmora", "level", "a/b-hard.json"}),
              "http://h/base/Rhythmora/level/a%2Fb-hard.json");
    EXPECT_EQ(Url::Join("http://h", {}), "http://h");
}
